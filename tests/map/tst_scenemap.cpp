// The map's data without a window or a view: read, checked, props set aside, placed, written
// back and saved. No pack is in use, so every prop's family counts as missing.
#include "projectfileindex.h"
#include "propgrid.h"
#include "ruravor.pb.h"
#include "scenemap.h"
#include "testfiles.h"

#include <climits>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Parses a fixture written in protobuf text format. It returns a value, so QVERIFY, which returns
// from the calling function without one, cannot be used here. A typo in a fixture therefore stops
// the whole run instead of failing one row.
ruravor::MapDef mapOf(const char *text)
{
    ruravor::MapDef map;
    if (!google::protobuf::TextFormat::ParseFromString(text, &map))
        qFatal("fixture does not parse");
    return map;
}

// Fields no edit touches, and props of two families no pack holds.
const char *const Quay = R"pb(
    name: "quay" description: "The old quay" minX: 2 minZ: 3 numX: 4 numZ: 5
    properties { property_id: "weather" string_value: "rain" }
    props { name: "ts_crate_big" gridPoint { x: 3 y: 0 z: 4 } orientation: ORIENTATION_N }
    props { name: "ts_barrel" gridPoint { x: 4 y: 0 z: 5 } orientation: ORIENTATION_N }
    props { name: "ts_crate_big" gridPoint { x: 5 y: 0 z: 6 } orientation: ORIENTATION_N })pb";

} // namespace

// Each test builds its own SceneMap and works on files in a temporary folder. The usual path is
// read, then setAsideUnplaceable, then place, then writeMapDef or save. The message is handed from
// step to step by unique_ptr, so a caller must use what a step returns and not the pointer it gave
// away.
class TestSceneMap : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before every test function, and again before each row of a data-driven
    // one.
    void init();
    void readRefusesWhatCannotBePlaced_data();
    void readRefusesWhatCannotBePlaced();
    void propsSetAsideAreWrittenBack();
    void definitionsWithHostileGridsAreSetAside_data();
    void definitionsWithHostileGridsAreSetAside();
    void extentIsTheStatedBounds_data();
    void extentIsTheStatedBounds();
    void saveGivesTheReason();
    void boundsOfAnEmptyMap_data();
    void boundsOfAnEmptyMap();

private:
    // Held by pointer so that init can put a new folder in place of the old one. Dropping a
    // QTemporaryDir removes the folder from disk, so paths from an earlier row no longer exist.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSceneMap::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The home lies inside the temporary folder, so it is removed along with it.
    useTemporaryHome(m_dir->filePath(QStringLiteral("home")));
}

// The why column holds only the text after the "Error in Map" heading, because the path differs
// from run to run. An empty why means that read leaves its message empty, which is so for a map
// that opens and also for one that does not parse.
void TestSceneMap::readRefusesWhatCannotBePlaced_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("why");
    QTest::newRow("fields only") << textOf(mapOf("name: \"quay\" numX: 2 numZ: 2")) << true
                                 << QString();
    // The read itself has told what went wrong: nothing more to show.
    QTest::newRow("unreadable") << QByteArray("numX: {{") << false << QString();
    // Quay places three props of two families. The message counts each family once and lists them
    // by name, so ts_barrel comes before ts_crate_big although a crate stands first in the map.
    QTest::newRow("families no pack holds")
        << textOf(mapOf(Quay)) << false
        << QStringLiteral("Missing 2 prop definition(s), please refresh content pack(s) and "
                          "reload.\n\nUndefined props:\n\tts_barrel\n\tts_crate_big\n");
}

void TestSceneMap::readRefusesWhatCannotBePlaced()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, opens);
    QFETCH(QString, why);
    const QString path = m_dir->filePath(QStringLiteral("pack/data/maps/quay.qvm.txt"));
    QVERIFY(writeFile(path, content));
    // Starts with some text, so the comparison with an empty string below shows that read clears
    // the message even when it has nothing to report.
    QString said = QStringLiteral("not cleared");
    const std::unique_ptr<ruravor::MapDef> map = SceneMap().read(path, QString(), &said);
    QCOMPARE(bool(map), opens);
    if (why.isEmpty())
        QCOMPARE(said, QString());
    else
        QCOMPARE(said, QStringLiteral("Error in Map: %1\n\n").arg(path) + why);
}

// Follows a map with no placeable props through the whole path: every prop is set aside, the rest
// is placed, and writing joins the two again. A second call then shows that the set-aside props
// belong to the latest map alone.
void TestSceneMap::propsSetAsideAreWrittenBack()
{
    const ruravor::MapDef original = mapOf(Quay);
    const QString path = m_dir->filePath(QStringLiteral("pack/data/maps/quay.qvm.txt"));
    SceneMap map;
    QString warning;
    // The call takes ownership of its argument, so it gets a copy and the original stays for the
    // comparison at the end. What comes back is the message without the props that cannot be
    // placed.
    std::unique_ptr<ruravor::MapDef> rest =
        map.setAsideUnplaceable(path, std::make_unique<ruravor::MapDef>(original), &warning);
    QVERIFY(rest);
    QCOMPARE(rest->props_size(), 0);
    // The warning counts props, three here, but names families, two here.
    QVERIFY2(warning.contains(QStringLiteral("places 3 prop(s)")), qPrintable(warning));
    QVERIFY2(warning.contains(QStringLiteral("\tts_barrel\n\tts_crate_big\n")),
             qPrintable(warning));
    QVERIFY(map.unplacedProps());
    QCOMPARE(map.unplacedProps()->props_size(), 3);

    // Placing succeeds with no props left and makes no instances. It also sets the map's path, and
    // the maps folder follows from that path.
    QVERIFY(map.place(path, std::move(rest)));
    QVERIFY(map.propInstances().isEmpty());
    QCOMPARE(map.mapPath(), path);
    QCOMPARE(map.mapsFolder(), QFileInfo(path).path());
    // The fields as loaded and the props as stored, in their order; the stated bounds hold
    // the props set aside, so they stay.
    ruravor::MapDef written;
    map.writeMapDef(&written);
    // Comparing the printed messages covers every field that is set and the order of the props,
    // with no need to name the fields one by one.
    QCOMPARE(QString::fromStdString(written.DebugString()),
             QString::fromStdString(original.DebugString()));

    // Nothing set aside: the earlier ones are not kept.
    std::unique_ptr<ruravor::MapDef> plain = map.setAsideUnplaceable(
        path, std::make_unique<ruravor::MapDef>(mapOf("numX: 1 numZ: 1")), &warning);
    // The warning still held the text of the first call, so an empty one here shows that it was
    // cleared.
    QVERIFY(plain);
    QCOMPARE(warning, QString());
    QVERIFY(!map.unplacedProps());
}

void TestSceneMap::definitionsWithHostileGridsAreSetAside_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("placed");
    QTest::newRow("negative width") << -1 << 1 << false;
    QTest::newRow("negative depth") << 1 << INT_MIN << false;
    // A view with no cells stands on its one cell, as the prop editor stores it.
    QTest::newRow("zero") << 0 << 0 << true;
    // The other side is 1, so the number of cells alone would still fit an int. The limit is on
    // the side.
    QTest::newRow("huge") << INT_MAX << 1 << false;
    // The limit is inclusive: a side of MaxPropGridSide is placed, and one more is refused even
    // when the other side is 1.
    QTest::newRow("just inside") << MaxPropGridSide << MaxPropGridSide << true;
    QTest::newRow("just outside") << 1 << MaxPropGridSide + 1 << false;
}

// A pack holds the crate with that grid beside a sound barrel: the map opens, and a crate
// refused is kept as stored, out of sight, named with why.
void TestSceneMap::definitionsWithHostileGridsAreSetAside()
{
    QFETCH(int, width);
    QFETCH(int, depth);
    QFETCH(bool, placed);
    const QString pack = m_dir->filePath(QStringLiteral("pack"));
    // Writes a one-view prop definition into the pack. The file name and ui_name are both the
    // given name, which is also how the map's props refer to it.
    const auto definition = [&](const char *name, int w, int d) {
        return writeFile(pack + QStringLiteral("/data/props/%1.pb.txt").arg(name),
                         QStringLiteral("ui_name: \"%1\" views { orientation: ORIENTATION_N "
                                        "grid_data { width: %2 depth: %3 } }\n")
                             .arg(name)
                             .arg(w)
                             .arg(d)
                             .toUtf8());
    };
    QVERIFY(writeFile(pack + QStringLiteral("/project.cpack.txt"), "project_id: \"pack\"\n"));
    QVERIFY(definition("crate", width, depth));
    QVERIFY(definition("barrel", 1, 1));
    // The index is shared by the whole process. Clearing it first drops entries left by a row that
    // failed before its own clearing at the end, and whose folder is gone by now.
    ProjectFileIndex::instance()->clearFiles();
    // Comes after the project file and the definitions are written, so that there is something to
    // index.
    IndexContentPackFiles(pack, pack, QStringLiteral("pack"), false, false);
    const QString path = pack + QStringLiteral("/data/maps/quay.qvm.txt");
    QVERIFY(writeFile(path, textOf(mapOf(R"pb(
        numX: 8 numZ: 8
        props { name: "crate" gridPoint { x: 1 y: 0 z: 1 } orientation: ORIENTATION_N }
        props { name: "barrel" gridPoint { x: 3 y: 0 z: 3 } orientation: ORIENTATION_N })pb"))));

    SceneMap map;
    QString why;
    // Both families are in the pack, so read accepts the map even in the rows with a refused grid.
    // The grid matters only in the next step.
    std::unique_ptr<ruravor::MapDef> read = map.read(path, QStringLiteral("pack"), &why);
    QVERIFY2(read, qPrintable(why));
    QCOMPARE(why, QString());
    QString warning;
    std::unique_ptr<ruravor::MapDef> rest =
        map.setAsideUnplaceable(path, std::move(read), &warning);
    QVERIFY(map.place(path, std::move(rest)));
    QCOMPARE(map.propInstances().size(), placed ? 2 : 1);
    // Nothing was refused, so nothing may be reported or kept. This branch returns early and has
    // to clear the shared index itself.
    if (placed) {
        QCOMPARE(warning, QString());
        QVERIFY(!map.unplacedProps());
        ProjectFileIndex::instance()->clearFiles();
        return;
    }
    // Views are counted from 1 in the message. For the row "negative width" it speaks of a grid of
    // -1 x 1 cells.
    QVERIFY2(warning.contains(QStringLiteral("These definitions are refused:\n\tcrate: its view 1 "
                                             "has a grid of %1 x %2 cells, and a side has 0 "
                                             "to %3")
                                  .arg(width)
                                  .arg(depth)
                                  .arg(MaxPropGridSide)),
             qPrintable(warning));
    QVERIFY2(!warning.contains(QStringLiteral("barrel")), qPrintable(warning));
    QCOMPARE(map.unplacedProps()->props_size(), 1);
    // The crate is written back as it was stored.
    ruravor::MapDef written;
    map.writeMapDef(&written);
    // The placed barrel and the crate set aside make two.
    QCOMPARE(written.props_size(), 2);
    ProjectFileIndex::instance()->clearFiles();
}

void TestSceneMap::extentIsTheStatedBounds_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QRect>("extent");
    // The rectangle takes minX and minZ as its corner and numX and numZ as its size, so z runs
    // along the height of the QRect.
    QTest::newRow("stated") << QByteArray("minX: 2 minZ: 3 numX: 4 numZ: 5") << QRect(2, 3, 4, 5);
    QTest::newRow("none stated") << QByteArray("name: \"open\"") << QRect();
    QTest::newRow("one side missing") << QByteArray("numX: 4") << QRect();
    QTest::newRow("empty") << QByteArray("numX: 0 numZ: 3") << QRect();
    QTest::newRow("wider than a map may be") << QByteArray("numX: 4097 numZ: 3") << QRect();
    // Each number fits an int, but 2147483000 + 4000 is 2147487000, past the largest int,
    // 2147483647. The sum must not wrap into a rectangle that looks usable.
    QTest::newRow("far edge past the largest cell")
        << QByteArray("minX: 2147483000 numX: 4000 numZ: 3") << QRect();
}

void TestSceneMap::extentIsTheStatedBounds()
{
    QFETCH(QByteArray, fields);
    QFETCH(QRect, extent);
    SceneMap map;
    auto message = std::make_unique<ruravor::MapDef>(mapOf(fields.constData()));
    // Bounds that give no extent do not stop the map from being placed.
    QVERIFY(map.place(m_dir->filePath(QStringLiteral("quay.qvm.txt")), std::move(message)));
    QCOMPARE(map.extent(), extent);
    // A new map in place of it starts over.
    map.reset();
    QCOMPARE(map.extent(), QRect());
    QCOMPARE(map.mapPath(), QString());
}

void TestSceneMap::saveGivesTheReason()
{
    SceneMap map;
    map.setMapsFolder(m_dir->filePath(QStringLiteral("maps")));
    // Without a name there is no file to speak of, so the path is empty and not just the folder
    // with a suffix.
    QCOMPARE(map.savePath(QString(), true), QString());
    // The flag picks the format: true gives the text suffix, false the binary one.
    const QString text = map.savePath(QStringLiteral("quay"), true);
    QCOMPARE(text, map.mapsFolder() + QStringLiteral("/quay.qvm.txt"));
    QCOMPARE(map.savePath(QStringLiteral("quay"), false),
             map.mapsFolder() + QStringLiteral("/quay.qvm.bytes"));
    QVERIFY(map.place(text, std::make_unique<ruravor::MapDef>(mapOf("name: \"quay\""))));

    QString why;
    QVERIFY2(map.save(text, true, &why), qPrintable(why));
    ruravor::MapDef saved;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(readFile(text).toStdString(), &saved));
    QCOMPARE(saved.name(), std::string("quay"));
    // An empty map that states no extent writes none (not the bounds of no cells).
    QVERIFY(!saved.has_minx());
    QVERIFY(!saved.has_numx());

    // A file stands where the folder should be.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("blocked")), "x"));
    QVERIFY(!map.save(m_dir->filePath(QStringLiteral("blocked/quay.qvm.txt")), true, &why));
    QVERIFY(!why.isEmpty());
}

void TestSceneMap::boundsOfAnEmptyMap_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("stated") << QByteArray("minX: 2 minZ: 3 numX: 4 numZ: 5")
                            << QByteArray("minX: 2 minZ: 3 numX: 4 numZ: 5");
    QTest::newRow("none stated") << QByteArray("name: \"open\"") << QByteArray("name: \"open\"");
    // Bounds that describe no map are kept as the file has them.
    QTest::newRow("empty") << QByteArray("numX: 0 numZ: 3") << QByteArray("numX: 0 numZ: 3");
    // The prop set aside still counts for the bounds. Its z of 7.5 lies in cell 7 and its x in
    // cell -2, so one cell is written: corner (-2, 7), size 1 by 1.
    QTest::newRow("set aside only") << QByteArray(
        "props { name: \"ts_barrel\" gridPoint { x: -2 y: 0 z: 7.5 } orientation: ORIENTATION_N }")
                                    << QByteArray("minX: -2 minZ: 7 numX: 1 numZ: 1");
}

// No prop placed: what a save writes, and what the recovery copy writes from the same cells
// (the fields alone, the props' cells taken by the caller: here none).
void TestSceneMap::boundsOfAnEmptyMap()
{
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, written);
    const QString path = m_dir->filePath(QStringLiteral("quay.qvm.txt"));
    SceneMap map;
    QString warning;
    std::unique_ptr<ruravor::MapDef> rest = map.setAsideUnplaceable(
        path, std::make_unique<ruravor::MapDef>(mapOf(fields.constData())), &warning);
    QVERIFY(rest);
    QVERIFY(map.place(path, std::move(rest)));
    ruravor::MapDef expected = mapOf(written.constData());
    ruravor::MapDef saved;
    map.writeMapDef(&saved, false);
    ruravor::MapDef copied;
    // Each minimum is above its maximum, as in a scan for the smallest and largest cell that has
    // met none. Such a range must not be written as bounds.
    map.writeMapFields(&copied, INT_MAX, INT_MIN, INT_MAX, INT_MIN);
    for (const ruravor::MapDef *message : { &saved, &copied }) {
        // Presence is compared apart from the value, since an unset field also reads as 0. In the
        // row "empty", numX is 0 and yet has to be written.
        QCOMPARE(message->has_minx(), expected.has_minx());
        QCOMPARE(message->has_numx(), expected.has_numx());
        QCOMPARE(message->minx(), expected.minx());
        QCOMPARE(message->minz(), expected.minz());
        QCOMPARE(message->numx(), expected.numx());
        QCOMPARE(message->numz(), expected.numz());
    }
}

QTEST_MAIN(TestSceneMap)
#include "tst_scenemap.moc"
