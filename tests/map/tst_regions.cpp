/*
 * Checks how regions and patrol routes take their defaults, read a stored protobuf message and
 * write one back. The tests construct the data objects straight from a message or from null, with
 * no window or scene, and some save and load again to compare both ends. Two tests also build the
 * graphics items for a region or a route node and read the keys that lead from an item back to its
 * owner.
 */
#include "regiondata.h"
#include "regionitems.h"
#include "routedata.h"
#include "routenodeitems.h"
#include "ruravor.pb.h"

#include <memory>

#include <QGraphicsPolygonItem>
#include <QRegularExpression>
#include <QtTest>

class TestRegions : public QObject
{
    Q_OBJECT

private slots:
    void newRegionDefaults();
    void newRegionSavesWithoutTeleporterFields();
    void teleporterRoundTrip();
    void highlightColorReading_data();
    void highlightColorReading();
    void idRefRules_data();
    void idRefRules();
    void newRouteDefaults();
    void storedRouteKeepsIndicesWithoutMap();
};

// The form of a generated id: 24 lowercase hex digits and nothing else. The fixed ids in these
// tests fit it too, so a match alone does not show that an id is new.
static const QRegularExpression HexId(QStringLiteral("^[0-9a-f]{24}$"));

void TestRegions::newRegionDefaults()
{
    RegionData region(nullptr, false);
    QCOMPARE(region.name, QStringLiteral("New Region"));
    QVERIFY(!region.isCamera && !region.isTeleporter);
    QVERIFY(region.enabledAtStart);
    QVERIFY(HexId.match(region.idRef).hasMatch());
    // -1 is the facing of a region that was never saved; newRegionSavesWithoutTeleporterFields()
    // shows it turn into 0 on loading.
    QCOMPARE(region.teleportFacing, -1);
    QVERIFY(region.teleportPcOnly);
    QVERIFY(region.loopCombatMusic);
    QCOMPARE(region.lightDirection[0], -0.5f);
    QCOMPARE(region.lightDirection[1], -1.0f);
    QCOMPARE(region.lightDirection[2], -0.75f);
    QCOMPARE(region.ambientLightColor, QColor(128, 128, 128, 255));
    QCOMPARE(region.directionalLightColor, QColor(128, 128, 128, 255));
    // Every item drawing it answers with the same owner, layer, number and hover text.
    RegionItems drawn(&region);
    drawn.show(region, nullptr);
    for (QGraphicsItem *item : drawn.items()) {
        // Key 34 holds the owner's address, 35 the layer, 36 the number and 38 the name. Regions
        // use layer 6 and route nodes 7, so the layer has to be read before the pointer is cast to
        // a type.
        QCOMPARE(item->data(34).value<void *>(), static_cast<void *>(&region));
        QCOMPARE(item->data(35).toInt(), 6);
        QCOMPARE(item->data(36).toInt(), region.uniqueId());
        QCOMPARE(item->data(38).toString(), region.name);
    }
    QVERIFY(drawn.outlineItem->isVisible());
    QVERIFY(!drawn.frameLines[0]->isVisible());
}

void TestRegions::newRegionSavesWithoutTeleporterFields()
{
    RegionData region(nullptr, false);
    // The caller owns the returned message, hence the unique_ptr.
    std::unique_ptr<ruravor::RegionDef> def(region.toRegionDef());
    QVERIFY(def->has_highlight_color());
    QCOMPARE(def->highlight_color().r(), 0.0f);
    QCOMPARE(def->highlight_color().a(), 1.0f);
    QVERIFY(!def->highlight_color().has_hex());
    // The teleporter fields are left out unless the region is a teleporter. Presence is tested
    // because an absent field would read as a default value and look the same.
    QVERIFY(!def->has_teleport_facing());
    QVERIFY(!def->has_teleport_pc_only());
    QVERIFY(!def->has_linked_teleporter_region());
    QCOMPARE(QString::fromStdString(def->idref().id()), region.idRef);

    RegionData loaded(def.get(), true);
    // The facing was not written, so it comes back as the protobuf default 0 and not as the -1 of
    // a new region.
    QCOMPARE(loaded.teleportFacing, 0);
    QCOMPARE(loaded.idRef, region.idRef);
}

void TestRegions::teleporterRoundTrip()
{
    RegionData region(nullptr, false);
    region.name = QStringLiteral("Gate");
    // The message stores a flat rectangle: its y is the map's z and its height the size along z.
    // Anchor (10, 0, 5) with size (3, 0, 2) becomes x 10, y 5, width 3, height 2.
    region.anchorPosition = QVector3(10, 0, 5);
    region.size = QVector3(3, 0, 2);
    region.isTeleporter = true;
    region.destinationRegion = QStringLiteral("0123456789abcdef01234567");
    // The values differ from the defaults of a new region, so a field missed in saving or loading
    // shows up. This one, for example, is true by default.
    region.teleportPcOnly = false;
    region.teleportFacing = 6;
    region.teleportSoundEffect = QStringLiteral("whoosh");
    region.teleportSoundVolume = 0.5f;
    region.teleportSourceFx = QStringLiteral("out");
    region.teleportDestinationFx = QStringLiteral("in");
    // The channels are saved as fractions from 0 to 1 and have to come back as the same whole
    // numbers, small ones and alpha included.
    region.highlightColor = QColor(10, 20, 30, 40);
    region.ambientLightColor = QColor(1, 2, 3, 4);
    region.defaultMusic = QStringLiteral("calm");
    region.loopDefaultMusic = true;
    region.noFowInRegion = true;
    std::unique_ptr<ruravor::RegionDef> def(region.toRegionDef());
    QCOMPARE(def->position().x(), 10.0f);
    QCOMPARE(def->position().y(), 5.0f);
    QCOMPARE(def->position().width(), 3.0f);
    QCOMPARE(def->position().height(), 2.0f);

    RegionData loaded(def.get(), true);
    QCOMPARE(loaded.name, QStringLiteral("Gate"));
    QCOMPARE(loaded.anchorPosition, QVector3(10, 0, 5));
    QCOMPARE(loaded.size, QVector3(3, 0, 2));
    QVERIFY(loaded.isTeleporter);
    QCOMPARE(loaded.destinationRegion, region.destinationRegion);
    QVERIFY(!loaded.teleportPcOnly);
    QCOMPARE(loaded.teleportFacing, 6);
    QCOMPARE(loaded.teleportSoundEffect, QStringLiteral("whoosh"));
    QCOMPARE(loaded.teleportSoundVolume, 0.5f);
    QCOMPARE(loaded.teleportSourceFx, QStringLiteral("out"));
    QCOMPARE(loaded.teleportDestinationFx, QStringLiteral("in"));
    QCOMPARE(loaded.highlightColor, QColor(10, 20, 30, 40));
    QCOMPARE(loaded.ambientLightColor, QColor(1, 2, 3, 4));
    QCOMPARE(loaded.defaultMusic, QStringLiteral("calm"));
    QVERIFY(loaded.loopDefaultMusic);
    QVERIFY(loaded.noFowInRegion);
    QCOMPARE(loaded.idRef, region.idRef);
}

void TestRegions::highlightColorReading_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<bool>("hasAlpha");
    QTest::addColumn<QColor>("expected");
    // The hex text decides the whole colour: the row also has an alpha of 0.5, yet the result is
    // fully opaque.
    QTest::newRow("hex wins over r g b") << QStringLiteral("#ff0000") << true << QColor(255, 0, 0);
    // Each channel is multiplied by 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153. Alpha 0.5
    // gives 127.5, of which the fraction is dropped. Without alpha the colour is opaque.
    QTest::newRow("channels with alpha") << QString() << true << QColor(51, 102, 153, 127);
    QTest::newRow("channels without alpha") << QString() << false << QColor(51, 102, 153, 255);
}

void TestRegions::highlightColorReading()
{
    QFETCH(QString, hex);
    QFETCH(bool, hasAlpha);
    QFETCH(QColor, expected);
    ruravor::RegionDef def;
    ruravor::ColorValue *color = def.mutable_highlight_color();
    color->set_r(0.2f);
    color->set_g(0.4f);
    color->set_b(0.6f);
    if (hasAlpha)
        color->set_a(0.5f);
    if (!hex.isEmpty())
        color->set_hex(hex.toStdString());
    // A hex text on the ambient colour is not read.
    def.mutable_ambient_light_color()->set_hex("#00ff00");
    def.mutable_ambient_light_color()->set_r(1.0f);
    RegionData region(&def, true);
    QCOMPARE(region.highlightColor, expected);
    // Red comes from the channel, green and blue were not set and read as 0, and the missing alpha
    // counts as 255.
    QCOMPARE(region.ambientLightColor, QColor(255, 0, 0, 255));
}

void TestRegions::idRefRules_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("kept");
    // The old id survives only if it is both stored and asked to be kept; in the other rows the
    // region gets a new one, never an empty one.
    QTest::newRow("not kept") << false << true << false;
    QTest::newRow("kept") << true << true << true;
    QTest::newRow("kept but absent") << true << false << false;
}

void TestRegions::idRefRules()
{
    QFETCH(bool, keep);
    QFETCH(bool, stored);
    QFETCH(bool, kept);
    const QString old = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");
    ruravor::RegionDef def;
    if (stored)
        def.mutable_idref()->set_id(old.toStdString());
    RegionData region(&def, keep);
    QVERIFY(HexId.match(region.idRef).hasMatch());
    QCOMPARE(region.idRef == old, kept);
}

void TestRegions::newRouteDefaults()
{
    RouteData route(nullptr);
    QCOMPARE(route.name, QStringLiteral("New Patrol Route"));
    QCOMPARE(route.pathType, 0);
    QVERIFY(!route.canMoveBeyondNode);
    QVERIFY(route.nodes.isEmpty());
    QVERIFY(HexId.match(route.idRef).hasMatch());
}

void TestRegions::storedRouteKeepsIndicesWithoutMap()
{
    ruravor::PathRoute stored;
    stored.set_name("Gate");
    stored.mutable_idref()->set_id("bbbbbbbbbbbbbbbbbbbbbbbb");
    // The indices have gaps and do not start at 0, so renumbering by place in the list would show:
    // the second node must stay 7, not become 1.
    for (int index : { 5, 7, 9 }) {
        ruravor::PathNode *node = stored.add_nodes();
        node->set_index(index);
        node->mutable_position()->set_x(float(index));
        // Height and name are set here only to be dropped: the loaded position has y 0, and
        // neither field is written back.
        node->mutable_position()->set_y(3.0f);
        node->mutable_position()->set_z(1.0f);
        node->set_name("ignored");
    }
    RouteData route(&stored);
    QCOMPARE(route.idRef, QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbb"));
    QCOMPARE(route.nodes.size(), 3);
    QCOMPARE(route.nodes[1]->index, 7);
    QCOMPARE(route.nodes[1]->position, QVector3(7, 0, 1));
    QCOMPARE(route.nodes[1]->routeIdRef, route.idRef);
    // Each node points back at its route object, so the route has to stay at the same address
    // while its nodes are in use.
    QCOMPARE(route.nodes[1]->route, &route);
    const RouteNodeItems drawn(route.nodes[1]);
    for (const QGraphicsItem *item : drawn.items()) {
        QCOMPARE(item->data(34).value<void *>(), static_cast<void *>(route.nodes[1]));
        QCOMPARE(item->data(35).toInt(), 7);
        QCOMPARE(item->data(36).toInt(), route.nodes[1]->uniqueId());
    }

    std::unique_ptr<ruravor::PathRoute> written(route.writeToPathRoute());
    QCOMPARE(written->nodes_size(), 3);
    QCOMPARE(written->nodes(2).index(), 9);
    QVERIFY(!written->nodes(2).has_name());
    QVERIFY(!written->nodes(2).position().has_y());
    QCOMPARE(written->nodes(2).position().x(), 9.0f);
}

QTEST_MAIN(TestRegions)
#include "tst_regions.moc"
