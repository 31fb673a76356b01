/*
 * Checks what a placed prop or actor holds after it is constructed, turned, given another
 * definition, renamed or cloned, and what a map view then draws for it. The tests build
 * definitions in memory, construct instances on them and read back the accessors, the protobuf
 * message and, in many cases, the tile from the view. One main window lives for the whole run and
 * lends its scene. Before each test call that scene gets its player spawner and team names again
 * and a new view is made, so a row that changes them does not affect the next.
 */
#include "mainwindow.h"
#include "maphighlight.h"
#include "mapitemkeys.h"
#include "mapview.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenemodel.h"
#include "sceneplacement.h"
#include "testfiles.h"
#include "tile.h"

#include <memory>

#include <QGraphicsPixmapItem>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A definition with views of the given orientations, family "props/tiles_crate_big_n.png".
ruravor::PropDef definition(std::initializer_list<int> orientations, const char *uiName = "Crate")
{
    ruravor::PropDef def;
    def.set_ui_name(uiName);
    def.set_maplayer(ruravor::MAPLAYER_PROPS);
    for (int o : orientations) {
        ruravor::PropView *view = def.add_views();
        // North is 0 and leaves the field unset, so code reading such a view has to work from the
        // protobuf default and not from a stored value.
        if (o != 0)
            view->set_orientation(static_cast<ruravor::Orientation>(o));
        view->mutable_texture()->set_filename("props/tiles_crate_big_n.png");
        // The width is the orientation plus one, so a footprint tells which view was chosen:
        // south, 2, gives 3 by 1, while north, 0, gives 1 by 1.
        view->mutable_grid_data()->set_width(o + 1);
        view->mutable_grid_data()->set_depth(1);
    }
    return def;
}

} // namespace

// A slot ending in _data fills the table for the slot named without that ending. QtTest then runs
// that slot once per row, with init() before and cleanup() after each row, not once per function.
class TestPropInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void orientationFallback_data();
    void orientationFallback();
    void storedOrientationIsKept();
    void newPropMessage();
    void idRefRules_data();
    void idRefRules();
    void viewlessDefinitionIsMissing();
    void loadedPropDisplayName();
    void actorDefaults_data();
    void actorDefaults();
    void newActorTeamAndCharacter();
    void fxScriptAnyPosition();
    void cloneKeepsContentsWithNewNumber();
    void setPropDefRefusesViewless();
    void definitionIsNamedByIdentifier_data();
    void definitionIsNamedByIdentifier();
    void itemLayerTellsWhatItIs_data();
    void itemLayerTellsWhatItIs();
    void gridPointLeavesTile();

private:
    QTemporaryDir m_home;
    // Made once in initTestCase() and shared by all tests, so a change to its scene outlasts the
    // test that made it unless init() sets the same thing again.
    MainWindow *m_window = nullptr;
    // Shows the instances whose tiles a test reads.
    MapView *m_view = nullptr;
};

void TestPropInstance::initTestCase()
{
    // The home directory has to be switched before the window is constructed, or the window would
    // start up with the home of the user running the tests.
    useTemporaryHome(m_home.path());
    m_window = new MainWindow(QString());
}

void TestPropInstance::cleanupTestCase()
{
    delete m_window;
}

void TestPropInstance::init()
{
    // A view of each test's own: the props a test shows are registered nowhere, so nothing
    // takes their tiles off the view when they go.
    m_view = new MapView;
    // The definitions' image is not on disk: the view's one box about it would wait for a click.
    m_view->claimMissingImageReport(QStringLiteral("tiles_crate_big_n.png"));
    SceneDocument *scene = m_window->getActiveScene();
    // actorDefaults() takes this definition away for one of its rows, so it is set again before
    // each call. It has a north view only, while the actors tested have a south one; they share
    // the name, not the views.
    scene->editorLibraries()->setPlayerSpawner(
        std::make_unique<ruravor::PropDef>(definition({ 0 }, "Player Spawner")));
    // The order of the names matters: newActorTeamAndCharacter() expects a new actor to join "t1",
    // the first of them.
    TeamRelations teams;
    teams.teamNames = QStringList { QStringLiteral("t1"), QStringLiteral("t2") };
    scene->sceneModel()->setTeamRelations(teams);
}

void TestPropInstance::cleanup()
{
    // A test's local instances are already destroyed when this runs, so the view outlives them and
    // its leftover tiles go with it here. A test must not ask for the tile of an instance that is
    // gone.
    delete m_view;
    m_view = nullptr;
}

void TestPropInstance::orientationFallback_data()
{
    QTest::addColumn<QList<int>>("views");
    QTest::addColumn<int>("asked");
    // An asked value of -1 means that no turn is made and the row tests the orientation chosen by
    // the constructor alone.
    QTest::addColumn<int>("expected");
    // The first three rows show the choice for a new prop: south if there is such a view, even
    // when north is listed first, and otherwise the view that exists, with east taken before west.
    QTest::newRow("N and S, new") << QList<int> { 0, 2 } << -1 << 2;
    QTest::newRow("N only, new") << QList<int> { 0 } << -1 << 0;
    QTest::newRow("E and W only, new") << QList<int> { 1, 3 } << -1 << 1;
    // A turn to a side without a view lands on the opposite side in both rows: west, 3, becomes
    // east, 1, although south is there too, and east, 1, becomes west, 3.
    QTest::newRow("W asked of N E S") << QList<int> { 0, 1, 2 } << 3 << 1;
    QTest::newRow("E asked of W only") << QList<int> { 3 } << 1 << 3;
}

void TestPropInstance::orientationFallback()
{
    QFETCH(QList<int>, views);
    QFETCH(int, asked);
    QFETCH(int, expected);
    ruravor::PropDef def;
    def.set_maplayer(ruravor::MAPLAYER_PROPS);
    for (int o : views) {
        ruravor::PropView *view = def.add_views();
        view->set_orientation(static_cast<ruravor::Orientation>(o));
        view->mutable_texture()->set_filename("props/tiles_crate_big_n.png");
    }
    // The null third argument makes this a new prop; a message there makes it a loaded one. The
    // next two flags are whether to keep the stored id and whether it is an actor, as idRefRules()
    // passes them.
    PropInstance prop(&def, QStringLiteral("pack"), nullptr, true, false, nullptr);
    if (asked >= 0)
        prop.setOrientation(asked);
    // The fallback has to reach the accessor, the message to be saved and the chosen view alike.
    // If only one were adjusted, the map and the saved scene would disagree.
    QCOMPARE(prop.orientation(), expected);
    QCOMPARE(int(prop.instanceData()->orientation()), expected);
    QCOMPARE(int(prop.propView().orientation()), expected);
    if (asked >= 0)
        QCOMPARE(m_view->showTile(&prop)->orientation, expected);
}

void TestPropInstance::storedOrientationIsKept()
{
    // Stored west, on a definition with a south view only.
    ruravor::PropDef def = definition({ 2 });
    ruravor::PropInstance stored;
    stored.set_name("tiles_crate_big");
    stored.set_orientation(ruravor::ORIENTATION_W);
    PropInstance prop(&def, QStringLiteral("pack"), &stored, true, false, nullptr);
    // Holds while the stored value and the drawn one differ as they should: the accessor and the
    // message say west, 3, while the view and the tile use south, 2. The tile is requested anew on
    // each call, so it reflects the instance at that moment.
    auto kept = [this, &prop] {
        return prop.orientation() == 3
            && prop.instanceData()->orientation() == ruravor::ORIENTATION_W
            && prop.propView().orientation() == ruravor::ORIENTATION_S
            && m_view->showTile(&prop)->orientation == 2;
    };
    QVERIFY(kept());
    prop.setPosition(QVector3(1, 0, 2));
    QVERIFY(kept());
    // Asking for the value it already has must not count as a turn. If the fallback ran here, the
    // stored 3 would become 2 and saving would change a prop nobody turned.
    prop.setOrientation(3);
    QVERIFY(kept());
    // The same definition is set again, as a reload might do, and the stored west must survive
    // that as well.
    QVERIFY(prop.setPropDef(PropInstance::sharedPropDef(&def)));
    QVERIFY(kept());
    std::unique_ptr<PropInstance> copy(prop.clone(true, false));
    QCOMPARE(copy->orientation(), 3);

    // A turn falls back as before; giving the old value back restores it exactly.
    prop.setOrientation(1);
    QCOMPARE(prop.orientation(), 2);
    QCOMPARE(int(prop.instanceData()->orientation()), 2);
    // Unlike setOrientation(), this writes the value without looking for a matching view. An undo
    // needs that: setOrientation(3) would fall back to 2 here and the original value would be
    // lost.
    prop.restoreOrientation(3);
    QVERIFY(kept());
}

void TestPropInstance::newPropMessage()
{
    ruravor::PropDef def = definition({ 0, 2 });
    for (const char *id : { "a", "b" }) {
        ruravor::CustomProperty *property = def.add_properties();
        property->set_property_id(id);
        property->set_int_value(7);
    }
    PropInstance prop(&def, QStringLiteral("pack"), nullptr, true, false, nullptr);
    const ruravor::PropDef unnamed = definition({ 0 }, "");
    // The family is the file name without its folder and without the "_n.png" ending, so
    // "props/tiles_crate_big_n.png" gives "tiles_crate_big".
    QCOMPARE(prop.familyName(), QStringLiteral("tiles_crate_big"));
    // Called what its definition calls it, as a loaded prop is; by its image's family only
    // where the definition has no name.
    QCOMPARE(prop.displayName(), QStringLiteral("Crate"));
    QCOMPARE(
        PropInstance(&unnamed, QStringLiteral("pack"), nullptr, true, false, nullptr).displayName(),
        prop.familyName());
    const ruravor::PropInstance &message = *prop.instanceData();
    QCOMPARE(QString::fromStdString(message.name()), prop.familyName());
    QCOMPARE(int(message.orientation()), 2);
    // The level is written out even though it is 0, while the grid point and display name stay
    // absent until something sets them. Presence is tested and not just the value, because an
    // unset field would also read as 0 or empty.
    QVERIFY(message.has_lod());
    QCOMPARE(message.lod(), 0);
    QVERIFY(!message.has_gridpoint());
    QVERIFY(!message.has_displayname());
    // The definition's properties arrive in the new message in their order, so "b" is at index 1.
    QCOMPARE(message.properties_size(), 2);
    QCOMPARE(message.properties(1).property_id(), std::string("b"));
    // South was chosen from north and south, and its view is 2 + 1 = 3 wide.
    QCOMPARE(prop.getFootprintSize(), qMakePair(3, 1));
    QVERIFY(prop.uniqueId() > 0);
    // The tile carries the instance's number, which is how an item on the map is matched to its
    // owner.
    QCOMPARE(MapItemKeys::uniqueId(m_view->showTile(&prop)), prop.uniqueId());
}

void TestPropInstance::idRefRules_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("storedIdRef");
    QTest::addColumn<bool>("interaction");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("actor");
    QTest::addColumn<int>("expected"); // 0 none, 1 the stored one, 2 a new one
    // A new prop has no stored id to keep, so keeping yields none, while not keeping makes one. An
    // actor gets an id either way, and so does a loaded prop with an interaction root but no id.
    QTest::newRow("new prop, kept") << false << false << false << true << false << 0;
    QTest::newRow("new prop, not kept") << false << false << false << false << false << 2;
    QTest::newRow("new actor, kept") << false << false << false << true << true << 2;
    QTest::newRow("loaded with interaction") << true << false << true << true << false << 2;
    QTest::newRow("loaded with id, kept") << true << true << false << true << false << 1;
    QTest::newRow("loaded with id, not kept") << true << true << false << false << false << 2;
    QTest::newRow("loaded plain, kept") << true << false << false << true << false << 0;
}

void TestPropInstance::idRefRules()
{
    QFETCH(bool, stored);
    QFETCH(bool, storedIdRef);
    QFETCH(bool, interaction);
    QFETCH(bool, keep);
    QFETCH(bool, actor);
    QFETCH(int, expected);
    const std::string old = "cccccccccccccccccccccccc";
    ruravor::PropDef def = definition({ 2 });
    ruravor::PropInstance message;
    message.set_name("tiles_crate_big");
    if (storedIdRef)
        message.mutable_idref()->set_id(old);
    if (interaction)
        message.mutable_interactionroot();
    // The message is prepared in all rows but passed only when the row is a loaded one; a null
    // pointer stands for a new instance.
    PropInstance prop(&def, QStringLiteral("pack"), stored ? &message : nullptr, keep, actor,
                      nullptr);
    switch (expected) {
    case 0:
        QVERIFY(!prop.instanceData()->has_idref());
        break;
    case 1:
        QCOMPARE(prop.instanceData()->idref().id(), old);
        break;
    default:
        QVERIFY(prop.instanceData()->has_idref());
        // The old id is 24 characters long too, so the length alone would not show that a new one
        // was made; the comparison with the old id does.
        QCOMPARE(prop.instanceData()->idref().id().size(), size_t(24));
        QVERIFY(prop.instanceData()->idref().id() != old);
    }
}

void TestPropInstance::viewlessDefinitionIsMissing()
{
    ruravor::PropDef def;
    def.set_ui_name("Broken");
    // This has to precede the constructor, which logs the line. QtTest fails the test if the
    // announced message does not come, so the log output is checked as well.
    QTest::ignoreMessage(QtDebugMsg, "ERROR: MISSING PROPDEF!!!");
    PropInstance prop(&def, QStringLiteral("pack"), nullptr, true, false, nullptr);
    QVERIFY(!prop.propDef());
    QVERIFY(!prop.instanceData());
    // Without a definition there is nothing to draw, so the view returns null. Callers that may
    // hold an empty instance have to check the tile, the definition and the message.
    QVERIFY(!m_view->showTile(&prop));
    QVERIFY(!PropInstance::isPlaceable(&def));
    // The operations of an empty instance do nothing rather than crash.
    prop.setPosition(QVector3(1, 0, 1));
    prop.setOrientation(1);
    prop.writeLod(2);
    QVERIFY(!prop.clone(true, false));
}

void TestPropInstance::loadedPropDisplayName()
{
    ruravor::PropDef def = definition({ 2 });
    ruravor::PropInstance message;
    message.set_name("old_family");
    // The message has neither a display name nor a grid point. The name shown then comes from the
    // definition, the position is the origin, and the saved "old_family" is not replaced by the
    // image's family.
    PropInstance plain(&def, QStringLiteral("pack"), &message, true, false, nullptr);
    QCOMPARE(plain.displayName(), QStringLiteral("Crate"));
    QCOMPARE(plain.instanceData()->name(), std::string("old_family"));
    QCOMPARE(plain.position(), QVector3());
    message.set_displayname("Big crate");
    message.mutable_gridpoint()->set_x(1.5f);
    message.mutable_gridpoint()->set_z(-2.0f);
    PropInstance named(&def, QStringLiteral("pack"), &message, true, false, nullptr);
    QCOMPARE(named.displayName(), QStringLiteral("Big crate"));
    // The y coordinate was not set in the message and reads as 0.
    QCOMPARE(named.position(), QVector3(1.5, 0, -2));
}

void TestPropInstance::actorDefaults_data()
{
    QTest::addColumn<bool>("spawnerDefinition");
    QTest::addColumn<bool>("isSpawner");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("expectedSpawn");
    QTest::addColumn<QString>("expectedArchetype");
    // Stored spawn number 2 is reset to -1 for an actor that is not the player spawner. That needs
    // a spawner definition to compare with; without one, the next row keeps the 2.
    QTest::newRow("loaded actor") << true << false << true << -1 << QStringLiteral("Boss");
    QTest::newRow("loaded actor, no spawner definition")
        << false << false << true << 2 << QStringLiteral("Boss");
    // A new spawner starts at 0 with the archetype "Player", while a loaded one keeps its stored 2
    // and "Boss".
    QTest::newRow("new spawner") << true << true << false << 0 << QStringLiteral("Player");
    QTest::newRow("loaded spawner keeps archetype")
        << true << true << true << 2 << QStringLiteral("Boss");
}

void TestPropInstance::actorDefaults()
{
    QFETCH(bool, spawnerDefinition);
    QFETCH(bool, isSpawner);
    QFETCH(bool, stored);
    QFETCH(int, expectedSpawn);
    QFETCH(QString, expectedArchetype);
    if (!spawnerDefinition) {
        // Undone by init(), which sets the definition again before the next row.
        m_window->getActiveScene()->editorLibraries()->setPlayerSpawner(nullptr);
    }
    // The two kinds of row differ in the definition's name only. Both have the same image and
    // view, so neither of those can be what marks a spawner.
    ruravor::PropDef def = definition({ 2 }, isSpawner ? "Player Spawner" : "Thug");
    ruravor::PropInstance message;
    message.set_name("x");
    message.mutable_character_instance()->set_pc_spawn_number(2);
    message.mutable_character_instance()->set_char_name("Ann");
    message.mutable_character_instance()->mutable_character_mod()->set_archetypename("Boss");
    // The scene it is placed in tells the player's spawns from other actors.
    PropInstance actor(&def, QStringLiteral("pack"), stored ? &message : nullptr, true, true,
                       nullptr, QString(), PlacementIn(*m_window->getActiveScene(), !stored));
    QCOMPARE(actor.isPlayerSpawner(), isSpawner);
    const ruravor::CharacterInstance &character = actor.instanceData()->character_instance();
    QCOMPARE(character.pc_spawn_number(), expectedSpawn);
    QCOMPARE(QString::fromStdString(character.character_mod().archetypename()), expectedArchetype);
    if (isSpawner && !stored) {
        // Presence and value are both checked, so that the flag is written to the message and not
        // merely left to a default.
        QVERIFY(character.has_enabled_at_start() && character.enabled_at_start());
        QCOMPARE(character.char_name(), std::string("New Actor"));
    }
}

void TestPropInstance::newActorTeamAndCharacter()
{
    ruravor::PropDef def = definition({ 2 }, "Thug");
    const SceneDocument &scene = *m_window->getActiveScene();
    // No stored message and no character are given, so the actor gets the default name and the
    // scene's first team.
    PropInstance plain(&def, QStringLiteral("pack"), nullptr, true, true, nullptr, QString(),
                       PlacementIn(scene, true));
    QCOMPARE(plain.instanceData()->character_instance().team_id(), std::string("t1"));
    QCOMPARE(plain.instanceData()->character_instance().char_name(), std::string("New Actor"));

    ruravor::CharacterInstance character;
    character.set_char_name("Ann");
    character.set_character_sheet_id("sheet");
    // A character handed in brings its own name and sheet. With false in the placement the actor
    // is put into no team, so the field stays unset instead of holding "t1".
    PropInstance given(&def, QStringLiteral("pack"), nullptr, true, true, &character, QString(),
                       PlacementIn(scene, false));
    QVERIFY(!given.instanceData()->character_instance().has_team_id());
    QCOMPARE(given.instanceData()->character_instance().char_name(), std::string("Ann"));
    QCOMPARE(given.instanceData()->character_instance().character_sheet_id(), std::string("sheet"));
}

void TestPropInstance::fxScriptAnyPosition()
{
    ruravor::PropDef def = definition({ 2 });
    PropInstance none(&def, QStringLiteral("pack"), nullptr, true, false, nullptr);
    // Checked before the definition gets its properties, so the two instances cover the absent and
    // the present case.
    QVERIFY(!none.getFxScript());
    def.add_properties()->set_property_id("other");
    // Added second on purpose: a search that looked at the first property only would find "other"
    // and miss it.
    def.add_properties()->set_property_id("fxScript");
    PropInstance second(&def, QStringLiteral("pack"), nullptr, true, false, nullptr);
    QVERIFY(second.getFxScript());
}

void TestPropInstance::cloneKeepsContentsWithNewNumber()
{
    ruravor::PropDef def = definition({ 0, 2 });
    // Not keeping ids gives this new prop an id of its own. With true it would have none, and the
    // comparison of ids below would hold for two empty texts.
    PropInstance prop(&def, QStringLiteral("pack"), nullptr, false, false, nullptr);
    prop.setGridPoint(QVector3(2.5, 1, 3));
    prop.writeLod(2);
    prop.instanceData()->add_generaltags("crates");
    for (bool keep : { true, false }) {
        std::unique_ptr<PropInstance> copy(prop.clone(keep, false));
        QCOMPARE(copy->position(), prop.position());
        QCOMPARE(copy->orientation(), prop.orientation());
        QCOMPARE(copy->lod(), 2);
        QCOMPARE(copy->getTags(), QStringList { QStringLiteral("crates") });
        QCOMPARE(copy->propDef(), prop.propDef());
        // The number differs even when the id is kept: it tells instances apart while the program
        // runs, whereas the id is part of the saved message.
        QVERIFY(copy->uniqueId() != prop.uniqueId());
        // With keep the two ids must be equal, without it they must differ; one comparison covers
        // both passes.
        QCOMPARE(copy->instanceData()->idref().id() == prop.instanceData()->idref().id(), keep);
        // A copy is on no view, so nothing draws it.
        QVERIFY(!m_view->tileOf(copy.get()));
    }
}

void TestPropInstance::definitionIsNamedByIdentifier_data()
{
    QTest::addColumn<bool>("actor");
    QTest::addColumn<QString>("given"); // the identifier the creator names
    QTest::addColumn<QString>("named"); // what the new message names
    QTest::newRow("prop") << false << "tiles_crate_big_v2"
                          << "tiles_crate_big_v2";
    QTest::newRow("actor, named") << true << "marker"
                                  << "marker";
    // An actor created without an identifier gets this fixed name and not the image's family,
    // which is what newPropMessage() expects for a prop.
    QTest::newRow("actor, unnamed") << true << ""
                                    << "chars_icon_playerIcon";
}

void TestPropInstance::definitionIsNamedByIdentifier()
{
    QFETCH(bool, actor);
    QFETCH(QString, given);
    QFETCH(QString, named);
    // The image's family is "tiles_crate_big", whatever the identifier.
    ruravor::PropDef def = definition({ 2 });
    PropInstance prop(&def, QStringLiteral("pack"), nullptr, true, actor, nullptr, given);
    QCOMPARE(prop.familyName(), QStringLiteral("tiles_crate_big"));
    QCOMPARE(prop.propDefId(), named);
    QCOMPARE(QString::fromStdString(prop.instanceData()->name()), named);
    // Another definition, even one without an image folder, changes what is drawn, not the name.
    ruravor::PropDef other = definition({ 2 }, "Other");
    // A file name without a folder leaves nothing to cut off before the family, and the name must
    // hold even then.
    other.mutable_views(0)->mutable_texture()->set_filename("bare.png");
    QVERIFY(prop.setPropDef(PropInstance::sharedPropDef(&other)));
    QCOMPARE(QString::fromStdString(prop.instanceData()->name()), named);
    // A rename names the new identifier; a copy keeps it.
    prop.setPropDefId(QStringLiteral("renamed"));
    QCOMPARE(prop.instanceData()->name(), std::string("renamed"));
    std::unique_ptr<PropInstance> copy(prop.clone(true, actor));
    QCOMPARE(copy->propDefId(), QStringLiteral("renamed"));
}

void TestPropInstance::setPropDefRefusesViewless()
{
    ruravor::PropDef def = definition({ 2 });
    PropInstance prop(&def, QStringLiteral("pack"), nullptr, true, false, nullptr);
    // Shown first so that a tile already exists when the definition changes, and the later checks
    // see it brought up to date.
    QVERIFY(m_view->showTile(&prop));
    const auto old = prop.propDef();
    // Both a null definition and one without views are refused, and the old one stays in place, so
    // a failed change leaves a usable instance.
    QVERIFY(!prop.setPropDef(nullptr));
    QVERIFY(!prop.setPropDef(std::make_shared<const ruravor::PropDef>()));
    QCOMPARE(prop.propDef(), old);

    ruravor::PropDef walls = definition({ 1 });
    walls.set_maplayer(ruravor::MAPLAYER_WALLS);
    QVERIFY(prop.setPropDef(PropInstance::sharedPropDef(&walls)));
    QCOMPARE(prop.mapLayer(), int(ruravor::MAPLAYER_WALLS));
    QCOMPARE(m_view->showTile(&prop)->mapLayer, int(ruravor::MAPLAYER_WALLS));
    // A new definition is no turn: the orientation stays, the tile draws the fallback view.
    QCOMPARE(prop.orientation(), 2);
    QCOMPARE(m_view->showTile(&prop)->orientation, 1);
    // The tile refers to the very definition object the instance holds, not to an equal one.
    QCOMPARE(m_view->showTile(&prop)->propDef, prop.propDef().get());
}

void TestPropInstance::itemLayerTellsWhatItIs_data()
{
    // The first column is the layer written in the definition, the last the layer the instance and
    // its items must report.
    QTest::addColumn<int>("defined");
    QTest::addColumn<bool>("actor");
    QTest::addColumn<int>("shown");
    QTest::newRow("prop on the region layer")
        << int(ruravor::MAPLAYER_REGIONS) << false << int(ruravor::MAPLAYER_PROPS);
    QTest::newRow("prop on the route layer")
        << int(ruravor::MAPLAYER_PATHS) << false << int(ruravor::MAPLAYER_PROPS);
    QTest::newRow("prop on the character layer")
        << int(ruravor::MAPLAYER_CHARACTERS) << false << int(ruravor::MAPLAYER_PROPS);
    QTest::newRow("prop on the wall layer")
        << int(ruravor::MAPLAYER_WALLS) << false << int(ruravor::MAPLAYER_WALLS);
    QTest::newRow("actor on the prop layer")
        << int(ruravor::MAPLAYER_PROPS) << true << int(ruravor::MAPLAYER_CHARACTERS);
}

// The map takes an item on the region or route layer for a region or a route node, one on
// the character layer for an actor, and acts on its owner as one: a prop must not pass for
// any of them, nor an actor for a prop.
void TestPropInstance::itemLayerTellsWhatItIs()
{
    QFETCH(int, defined);
    QFETCH(bool, actor);
    QFETCH(int, shown);
    ruravor::PropDef def = definition({ 2 });
    def.set_maplayer(ruravor::MapLayer(defined));
    PropInstance prop(&def, QStringLiteral("pack"), nullptr, true, actor, nullptr);
    QCOMPARE(prop.mapLayer(), shown);
    QCOMPARE(MapItemKeys::layer(m_view->showTile(&prop)), shown);
    // Only the reported layer is replaced; the definition itself keeps the one it was given.
    QCOMPARE(int(prop.propDef()->maplayer()), defined);
    // Hovering it recolours its own tile.
    HighlightMapItem(m_view->tileOf(&prop), 1);
    QCOMPARE(m_view->tileOf(&prop)->highlightState(), 1);
    HighlightMapItem(m_view->tileOf(&prop), 0);
    QCOMPARE(m_view->tileOf(&prop)->highlightState(), 0);

    // A definition changed later moves the tile's and the badge's keys too.
    ruravor::PropDef other = definition({ 2 });
    other.set_maplayer(ruravor::MAPLAYER_UNDERFLOOR);
    PropInstance changed(&other, QStringLiteral("pack"), nullptr, true, actor, nullptr);
    // The badge is fetched before the change and read again after it, so showing the instance a
    // second time must update its items in place. Replacing them would leave this pointer
    // dangling.
    QGraphicsPixmapItem *badge = m_view->showTile(&changed)->getBadge();
    QVERIFY(changed.setPropDef(PropInstance::sharedPropDef(&def)));
    QCOMPARE(changed.mapLayer(), shown);
    // Unregistered, nothing tells the view: it is shown again as it is now.
    QCOMPARE(MapItemKeys::layer(m_view->showTile(&changed)), shown);
    QCOMPARE(MapItemKeys::layer(badge), shown);
    // The badge is an item of its own, yet hovering it has to colour the tile it belongs to.
    HighlightMapItem(badge, 1);
    QCOMPARE(m_view->tileOf(&changed)->highlightState(), 1);
}

void TestPropInstance::gridPointLeavesTile()
{
    ruravor::PropDef def = definition({ 2 });
    PropInstance prop(&def, QStringLiteral("pack"), nullptr, true, false, nullptr);
    const QPointF before = m_view->showTile(&prop)->pos();
    prop.setGridPoint(QVector3(4, 0, 4));
    QCOMPARE(prop.position(), QVector3(4, 0, 4));
    QCOMPARE(prop.instanceData()->gridpoint().x(), 4.0f);
    // Read with tileOf(), which only looks the tile up. showTile() would bring it up to date and
    // hide whether setGridPoint() moved it.
    QCOMPARE(m_view->tileOf(&prop)->pos(), before);
}

// Q_OBJECT is used in a source file, so the generated moc code has to be included after the class
// for the test to link.
QTEST_MAIN(TestPropInstance)
#include "tst_propinstance.moc"
