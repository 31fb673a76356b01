/*
 * Runs the analysis dock inside the real main window, on a small content pack written to a
 * temporary home. The files are written and the window opened once; the scene is opened anew for
 * each test and its map closed afterwards, so tests share the window and the dock but not the map.
 * Changes are pushed as undo commands, and the dock has to follow them, their undo and their redo
 * on its own; where a test goes round the commands, it starts the analysis itself. Results are
 * read from the dock's entry maps, texture counts and totals, and from the tree rows built out of
 * them.
 */
#include "appfixtures.h"
#include "commandcontext.h"
#include "commandpropinstanceadd.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancelod.h"
#include "commandpropinstancemove.h"
#include "commandpropinstancepaste.h"
#include "commandpropinstancerotate.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "piechartwidget.h"
#include "projectfileindex.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "sceneanalysisview.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "testfiles.h"
#include "tile.h"
#include "triggerdata.h"
#include "triggermodel.h"
#include "triggerviews.h"

#include <cmath>
#include <google/protobuf/text_format.h>
#include <memory>
#include <numeric>

#include <QIcon>
#include <QImage>
#include <QProgressBar>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>
#include <QtTest>

namespace {

const QString PackId = QStringLiteral("analysispack");
// These ids are written into the scene file, so the tests can find the two actors with
// findActorById. An actor's id is also the target its tree rows carry.
const QString RunnerId = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");
const QString GuardId = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbb");

// Ends the program when the text does not parse. A typing slip in a test message would otherwise
// leave it half filled, and the failure would show up far away, as a wrong rating.
template<typename Message> Message parsed(const QString &text)
{
    Message message;
    if (!google::protobuf::TextFormat::ParseFromString(text.toStdString(), &message))
        qFatal("test message does not parse: %s", qPrintable(text));
    return message;
}

// Builds a definition with one view for each of the orientations 0 to 3, all with the same image
// except for the sign. Every view covers one grid cell, so a prop's extent on the map is just its
// grid point.
ruravor::PropDef propDef(const QString &name, int layer, const QString &image, bool fx)
{
    ruravor::PropDef def;
    def.set_ui_name(name.toStdString());
    def.set_maplayer(ruravor::MapLayer(layer));
    for (int orientation = 0; orientation < 4; ++orientation) {
        ruravor::PropView *view = def.add_views();
        view->set_orientation(ruravor::Orientation(orientation));
        // The sign shows a small board when it faces north.
        const QString file = name == "sign" && orientation == ruravor::ORIENTATION_N
            ? QStringLiteral("props/board.png")
            : QStringLiteral("props/%1.png").arg(image);
        view->mutable_texture()->set_filename(file.toStdString());
        view->mutable_grid_data()->set_width(1);
        view->mutable_grid_data()->set_depth(1);
    }
    // This property is what makes a prop an effects prop: getFxScript() and the dock's VFX count
    // go by it.
    if (fx) {
        ruravor::CustomProperty *property = def.add_properties();
        property->set_property_id("fxScript");
        property->set_string_value("sparks");
    }
    return def;
}

ruravor::TsFunction function(const QString &name, const QString &group,
                             const QStringList &params = {})
{
    ruravor::TsFunction fn;
    fn.set_name(name.toStdString());
    fn.set_group(group.toStdString());
    for (const QString &param : params) {
        ruravor::TsParam *p = fn.add_params();
        p->set_name(param.toStdString());
        // The underscore comes from protobuf, which adds one to accessors whose field name is a
        // C++ keyword.
        p->set_typename_("Any");
    }
    return fn;
}

// The library's names as the game's function library gives them, with the parameters whose
// first argument the analysis looks into.
ruravor::TsLibrary functionLibrary()
{
    // All functions used by the test triggers must be declared here, since triggerRatings requires
    // that the model knows every name. Some are near misses on purpose: a lower-case "on actor
    // start turn", a group "eventfunction" and a group "MyEventFunctions" show that the analysis
    // matches names and groups by their letter case.
    ruravor::TsLibrary library;
    const QString event = QStringLiteral("EventFunction");
    const QString effect = QStringLiteral("EffectFunction");
    const QString data = QStringLiteral("DataFunction");
    for (const char *name :
         { "On Actor Start Turn", "On Actor Movement Finished", "On Actor Clicked",
           "On Region Entered", "On Scene Start", "on actor start turn", "On AI Alerted" })
        *library.add_functions() = function(name, event, { "actor" });
    *library.add_functions() = function("On Goal Updated Late", "eventfunction");
    *library.add_functions() = function("On Region Exited", "MyEventFunctions");
    for (const char *name : { "Add Item to Actor", "Remove Item from Actor" })
        *library.add_functions() = function(name, effect, { "item", "actor" });
    // Declared without parameters: its calls carry nothing to look into.
    *library.add_functions() = function("Add Item to Team", effect);
    *library.add_functions() =
        function("Remove Item from Actor by Item Type", effect, { "type", "actor" });
    // The group here is "Scene.EffectFunction", not plain "EffectFunction" as above, and these
    // calls must be rated all the same.
    for (const char *name :
         { "Order Actor to Move", "Order Actor to Attack", "Kill Actor", "Spawn Actor",
           "Teleport Actor Now", "Delete Prop Now", "Send Event After Delay" })
        *library.add_functions() =
            function(name, QStringLiteral("Scene.EffectFunction"), { "actor", "where" });
    *library.add_functions() = function("Get Map Item (Item)", data, { "item" });
    *library.add_functions() = function("Get Preset Value (int)", data, { "type", "value" });
    *library.add_functions() = function("Specific Actor", data, { "actor" });
    *library.add_functions() = function("All Actors In Team", data, { "team" });
    *library.add_functions() = function("Actor Is Alive", data, { "actor" });
    return library;
}

QStringList childNames(const QStandardItem *parent)
{
    QStringList names;
    for (int row = 0; row < parent->rowCount(); ++row)
        names.append(parent->child(row, 0)->text());
    return names;
}

// Every entry of a map in the group, by name, sorted.
QStringList entryNames(const CostEntryMap *entries, const QString &group)
{
    QStringList names;
    // Walks the whole map and keeps the names as often as they occur, so two equal entries of one
    // trigger show up as two.
    for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
        if (it.key() == group)
            names.append(it.value().name);
    }
    // Sorted by name, so the expected lists do not depend on the order in which the analysis added
    // the entries.
    names.sort();
    return names;
}

// Searches all groups and gives the first match in map order, or null. The pointer goes into the
// map itself, so it must not be used after the next analysis, which builds the entries anew.
const CostEntry *findEntry(const CostEntryMap *entries, const QString &name)
{
    for (auto it = entries->cbegin(); it != entries->cend(); ++it) {
        if (it.value().name == name)
            return &it.value();
    }
    return nullptr;
}

// The tree row (its Name cell) under a parent whose Name reads the text.
// What the dock shows of the map and the actors, without the unique numbers a paste's redo
// may give anew, and without each texture's level and effects flag: those speak for the
// texture's latest counted prop, which a turn or a change of level makes latest again.
QStringList figuresOf(const SceneAnalysisView *dock)
{
    // arg() writes a double with six significant digits, so totals that differ in their last bits
    // after adding and taking away still read the same.
    QStringList figures { QStringLiteral("props %1, effects %2, cpu %3, memory %4")
                              .arg(dock->propCount)
                              .arg(dock->vfxPropCount)
                              .arg(double(dock->cpuTotal))
                              .arg(double(dock->memoryTotal)) };
    for (auto it = dock->propUsage.cbegin(); it != dock->propUsage.cend(); ++it)
        figures << QStringLiteral("%1 x%2 effects %3")
                       .arg(it.key())
                       .arg(it.value().count)
                       .arg(it.value().fxCount);
    // Name and description are taken but not the target, which can be a prop's unique number. The
    // trigger maps are left out, as the steps compared here change props and actors.
    for (const CostEntryMap *entries : { dock->mapDataEntries, dock->sceneActorEntries }) {
        QStringList rows;
        for (const CostEntry &entry : *entries)
            rows << entry.name + QStringLiteral(": ") + entry.description;
        // Entries of one group may come in the order they were added, which an undo can change.
        // Sorting makes two states with the same entries equal.
        rows.sort();
        figures << rows;
    }
    return figures;
}

// Looks at the direct children alone and returns the first match, or null when there is none.
// doubleClick checks for the null, so its callers may pass the result straight on.
QStandardItem *rowNamed(QStandardItem *parent, const QString &name)
{
    for (int row = 0; row < parent->rowCount(); ++row) {
        if (parent->child(row, 0)->text() == name)
            return parent->child(row, 0);
    }
    return nullptr;
}

} // namespace

// The dock in the main window on a pack written here: opened scenes and maps, map edits and
// their undo, the LOD filter, closing the map, and double clicks that select what a row rates.
class TestSceneAnalysisWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase and cleanupTestCase once around the whole class, and init and
    // cleanup around each test function, or around each row of one that has data.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void openedSceneIsRated();
    void addingAPropAndUndo();
    void lodFilterCycles();
    void closingTheMapDropsItsData();
    void mapOpenedAgainIsRatedAsBefore();
    void selectingFromTheTree();
    void actorRowSelectsTheActor();
    void actorUndoKeepsTreeState();
    void positionAndCategoryRows();
    void triggerRatings_data();
    void triggerRatings();
    void actorTextures_data();
    void actorTextures();
    void sharedTextureRemovals();
    void countedAgainManyTimes();
    void rotationMovesAProp();
    void movingAPropRatesTheMapSize();
    void mapStepsKeepTheCounts_data();
    void mapStepsKeepTheCounts();
    void hugeTextureTotal();

private:
    // An empty argument gives the pack folder with a slash at its end, which initTestCase cuts off
    // before opening the pack.
    QString packPath(const QString &relative) const
    {
        return m_home.path() + QStringLiteral("/packs/Yard/") + relative;
    }
    SceneAnalysisView *analysis() const { return m_window->getSceneAnalysisView(); }
    // Asked of the window at each call, since closing and opening maps changes the view; after
    // closeMapWindow this is null.
    MapView *view() const { return m_window->getMapView(); }
    SceneDocument *scene() const { return m_window->getActiveScene(); }
    QTreeView *tree() const { return analysis()->findChild<QTreeView *>("detailTree"); }
    // The nth placed prop of a definition, by the definition's name.
    PropInstance *propNamed(const QString &name, int nth = 0) const;
    void doubleClick(QStandardItem *cell);
    // The middle of the visible part in scene coordinates, to be compared with what gridToScene
    // gives for a grid point.
    QPointF viewCentre() const { return view()->mapToScene(view()->viewport()->rect().center()); }
    // Takes a grid point as x and z. The view scrolls by whole scroll bar steps, so its centre can
    // miss the target slightly; up to 3 scene units are allowed.
    bool centredOn(double a, double b) const
    {
        const QPointF target = MapView::gridToScene(int(a), int(b));
        return QLineF(viewCentre(), target).length() <= 3.0;
    }
    QString entryDescription(const CostEntryMap *entries, const QString &name) const
    {
        const CostEntry *entry = findEntry(entries, name);
        return entry ? entry->description : QStringLiteral("<none>");
    }
    // The map dimensions row the map's props give, measured over all of them.
    QString mapDimensionsNow() const
    {
        // Measures over all props, independently of what the dock has kept from earlier steps. The
        // bounds are the lowest and highest cells used, both included, hence the + 1. The opened
        // map uses x from 1 to 9 and z from 1 to 7, which gives 9 x 7, or 63 tiles.
        int lowX = 0, highX = 0, lowZ = 0, highZ = 0;
        view()->sceneMap()->propBounds(lowX, highX, lowZ, highZ);
        // A map without props has no extent.
        const bool empty = view()->sceneMap()->propInstances().isEmpty();
        const int x = empty ? 0 : highX + 1 - lowX;
        const int z = empty ? 0 : highZ + 1 - lowZ;
        return QStringLiteral("Total map dimensions are %1 x %2, (%3 tiles)")
            .arg(x)
            .arg(z)
            .arg(x * z);
    }

    // Members are destroyed in reverse order, so the folder declared here outlasts the window that
    // works on it.
    QTemporaryDir m_home;
    std::unique_ptr<MainWindow> m_window;
    // The history of the scene shown: each scene opened has one of its own.
    QUndoStack *stack() const { return m_window->sceneDocument()->undoStack(); }
    // Commands are handed the addresses of these two definitions. As members they outlast every
    // command in the history, undone ones included.
    ruravor::PropDef m_crate;
    ruravor::PropDef m_actor;
};

// The order matters: the home is redirected first, then the pack is written, and the window that
// reads it comes last.
void TestSceneAnalysisWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    writeFile(packPath("project.cpack.txt"), textOf(packProject(PackId, "Yard")));

    // QImage::save makes no folders, so this one has to be there before the images are written.
    QDir().mkpath(packPath("art/props"));
    // The sizes set the expected figures, at four bytes a pixel: crate 6400, sign 96000 and lamp
    // 4800 bytes make 107200, shown as 0.107 MB. The board counts only once the sign faces north,
    // and the actors' image is no part of the prop textures.
    const struct
    {
        const char *name;
        QSize size;
    } images[] = { { "crate", { 40, 40 } },
                   { "sign", { 600, 40 } },
                   { "board", { 30, 30 } },
                   { "lamp", { 20, 60 } },
                   { "actor", { 30, 70 } } };
    for (const auto &image : images) {
        QImage pixels(image.size, QImage::Format_ARGB32);
        // A new QImage holds whatever was in memory, so it is filled before it is saved.
        pixels.fill(Qt::red);
        QVERIFY(pixels.save(packPath(QStringLiteral("art/props/%1.png").arg(image.name))));
    }
    m_crate = propDef("crate", ruravor::MAPLAYER_PROPS, "crate", false);
    m_actor = propDef("actor", ruravor::MAPLAYER_CHARACTERS, "actor", false);
    writeFile(packPath("data/props/crate.pb.txt"), textOf(m_crate));
    // Shares the crate's image but carries the effects property. Both kinds are therefore counted
    // under "crate.png", and the tests can tell counting by texture from counting by prop.
    writeFile(packPath("data/props/sparkcrate.pb.txt"),
              textOf(propDef("sparkcrate", ruravor::MAPLAYER_PROPS, "crate", true)));
    writeFile(packPath("data/props/sign.pb.txt"),
              textOf(propDef("sign", ruravor::MAPLAYER_PROPS, "sign", false)));
    writeFile(packPath("data/props/lamp.pb.txt"),
              textOf(propDef("lamp", ruravor::MAPLAYER_LIGHTS, "lamp", false)));
    writeFile(packPath("data/props/actor.pb.txt"), textOf(m_actor));
    // The scene places its actors with the player definitions.
    writeFile(packPath("data/props/chars_icon_playerIcon.pb.txt"), textOf(m_actor));
    writeFile(packPath("data/props/system_spawner_playerSpawner.pb.txt"), textOf(m_actor));
    writeFile(packPath("data/misc/functions.tlib.txt"), textOf(functionLibrary()));

    // One item that is an outfit and one that is not. Only the first gives an actor a texture to
    // stitch.
    writeFile(packPath("data/items/outfit1.item.txt"),
              textOf(parsed<ruravor::ItemDef>("id: \"outfit1\" type: ItemType_Outfit")));
    writeFile(packPath("data/items/knife.item.txt"),
              textOf(parsed<ruravor::ItemDef>("id: \"knife\"")));
    // The outfit stands second, after the knife, so a search that looked at the first piece alone
    // would miss it.
    writeFile(packPath("data/chars/outfits.eq_sht.txt"),
              textOf(parsed<ruravor::EquipmentSheet>(
                  "unique_id: \"outfits\" equipment { prefab_name: \"knife\" } "
                  "equipment { prefab_name: \"outfit1\" }")));

    // The effects crate first: the crate texture's last counted instance is a plain crate.
    writeFile(
        packPath("data/maps/yard.qvm.txt"),
        textOf(parsed<ruravor::MapDef>(
            "props { name: \"sparkcrate\" gridPoint { x: 1 y: 0 z: 1 } orientation: ORIENTATION_S }"
            "props { name: \"crate\" gridPoint { x: 3 y: 0 z: 3 } orientation: ORIENTATION_S }"
            "props { name: \"crate\" gridPoint { x: 5 y: 0 z: 5 } orientation: ORIENTATION_S }"
            "props { name: \"sign\" displayName: \"Ferry Sign\" gridPoint { x: 7 y: 0 z: 7 } "
            "  orientation: ORIENTATION_S }"
            "props { name: \"lamp\" gridPoint { x: 9 y: 0 z: 2 } orientation: ORIENTATION_S "
            "  light { } }")));
    // Three actors with a part each: Runner has a core body and wears the outfit through the
    // sheet, Guard is a standard prefab, and Crowd shares that prefab but is a prop character, not
    // enabled at the start. Patrol has a frequent event with a kill and a team order; Idle has no
    // event and one timed action. Together the two triggers hold three actions.
    writeFile(
        packPath("data/scenes/yard.qvt.txt"),
        textOf(parsed<ruravor::SceneDef>(
            QStringLiteral(
                "mapName: \"yard\""
                "characters { name: \"actor\" gridPoint { x: 2 y: 0 z: 6 } "
                "  orientation: ORIENTATION_S idRef { id: \"%1\" }"
                "  character_instance { prefab_name: \"Core/Male\" char_name: \"Runner\""
                "    equipment_sheet_id: \"outfits\" } }"
                "characters { name: \"actor\" gridPoint { x: 6 y: 0 z: 2 } "
                "  orientation: ORIENTATION_S idRef { id: \"%2\" }"
                "  character_instance { prefab_name: \"Guards/Standard\" char_name: \"Guard\" } }"
                "characters { name: \"actor\" gridPoint { x: 8 y: 0 z: 8 } "
                "  orientation: ORIENTATION_S idRef { id: \"cccccccccccccccccccccccc\" }"
                "  character_instance { prefab_name: \"Guards/Standard\" char_name: \"Crowd\""
                "    enabled_at_start: false is_prop_character: true } }"
                "triggers { name: \"Patrol\" idRef { id: \"dddddddddddddddddddddddd\" }"
                "  events { ops { functionName: \"On Actor Start Turn\" } }"
                "  conditions { ops { functionName: \"Actor Is Alive\" } }"
                "  actions { ops { functionName: \"Kill Actor\" }"
                "    ops { functionName: \"Order Actor to Move\" args { call_value {"
                "      functionName: \"All Actors In Team\" args { string_value: \"Guards\" } } } "
                "} } }"
                "triggers { name: \"Idle\" idRef { id: \"eeeeeeeeeeeeeeeeeeeeeeee\" }"
                "  actions { ops { functionName: \"Send Event After Delay\" } } }")
                .arg(RunnerId, GuardId))));

    m_window.reset(new MainWindow(QString()));
    m_window->openContentPack(packPath(QString()).chopped(1), false);
    QCOMPARE(m_window->getActiveProjectId(), PackId);
    m_window->show();
    // The clicks in the tests need a window that is shown and laid out, or they find no row to
    // land on.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Opens the scene again for every test, which drops whatever the last one did to it. The history
// is emptied at the end, so a test's own steps start at index 0.
void TestSceneAnalysisWindow::init()
{
    QVERIFY(scene()->openScene(ProjectFileIndex::instance()->getProjectFile("yard.qvt")));
    QVERIFY(view());
    // Five although the scene has three actors as well: actors belong to the scene and are not in
    // the map's list of props.
    QCOMPARE(view()->sceneMap()->propInstances().size(), 5);
    stack()->clear();
}

void TestSceneAnalysisWindow::cleanup()
{
    stack()->clear();
    m_window->sceneDocument()->undoStack()->setClean();
    m_window->closeMapWindow();
    // The dock lives on between tests, so a filter left at another level would change the ratings
    // in the next one. A click goes from 3 to 2, 1, 0 and back to 3, so the loop ends after three
    // clicks at most.
    while (analysis()->lodFilter != 3)
        analysis()->findChild<QToolButton *>("lodButton")->click();
}

void TestSceneAnalysisWindow::cleanupTestCase()
{
    // The window goes first, so nothing is left that could look into the registry when it is
    // emptied.
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

// Goes by the definition's name, not the name shown: "sign" finds the prop that the dock lists as
// "Ferry Sign". Returns null when the map has fewer than nth + 1 such props, as after a delete.
PropInstance *TestSceneAnalysisWindow::propNamed(const QString &name, int nth) const
{
    for (PropInstance *prop : view()->sceneMap()->propInstances()) {
        // nth is counted down only on a name that matches, since && stops before it otherwise. For
        // nth = 1 the first crate brings it to 0 and the second is returned.
        if (prop->propDef() && prop->propDef()->ui_name() == name.toStdString() && nth-- == 0)
            return prop;
    }
    return nullptr;
}

void TestSceneAnalysisWindow::doubleClick(QStandardItem *cell)
{
    // A QVERIFY that fails here leaves this helper, not the test that called it. The test is
    // marked as failed but goes on to its next line.
    QVERIFY(cell);
    const QModelIndex index = cell->index();
    // The press goes to a point in the viewport, so the row must first be scrolled into sight. A
    // row below a collapsed parent has no valid rectangle, which the next check would catch.
    tree()->scrollTo(index);
    const QRect rect = tree()->visualRect(index);
    QVERIFY(rect.isValid());
    // A double click as the mouse gives it: a click, then the second press.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, rect.center());
}

// Nothing is started by hand: opening the scene in init must have rated all four categories. The
// expected figures follow from the files written in initTestCase.
void TestSceneAnalysisWindow::openedSceneIsRated()
{
    SceneAnalysisView *dock = analysis();
    const QStandardItem *root = dock->detailModel->invisibleRootItem();

    // Map data: three textures, one of them used once and large, the lamp used once.
    QCOMPARE(dock->propCount, 5);
    QCOMPARE(dock->vfxPropCount, 1);
    QCOMPARE(dock->propUsage.keys(), QStringList({ "crate.png", "lamp.png", "sign.png" }));
    // Two plain crates and the effects crate. Use is counted by texture, so the effects crate is
    // not listed under "Props Used Once", although its definition is placed a single time.
    QCOMPARE(dock->propUsage.value("crate.png").count, 3);
    QCOMPARE(dock->propUsage.value("sign.png").imageSize, QSize(600, 40));
    const CostEntryMap *map = dock->mapDataEntries;
    // Each is listed by its own name: the one it was given, else its definition's.
    QCOMPARE(entryNames(map, "Props Used Once"), QStringList({ "Ferry Sign", "lamp" }));
    // 600 x 40 pixels at four bytes each are 96000 bytes.
    QCOMPARE(entryDescription(map, "Large Prop"),
             QStringLiteral("\"sign.png\" has the dimensions 600x40, (96000 bytes)"));
    QCOMPARE(entryDescription(map, "Prop Count"), QStringLiteral("5 Props"));
    QCOMPARE(entryDescription(map, "VFX Prop Count"), QStringLiteral("1 VFX Props"));
    QCOMPARE(entryDescription(map, "Total Prop Texture Size"),
             QStringLiteral("Prop Textures (0.107 MB)"));
    QCOMPARE(entryDescription(map, "Map Dimensions"),
             QStringLiteral("Total map dimensions are 9 x 7, (63 tiles)"));
    QCOMPARE(entryDescription(map, "Light Objects"), QStringLiteral("1 light props in scene"));
    QVERIFY(!findEntry(map, "Large Map Size"));

    // Actors: the core-body runner wears an outfit through its equipment sheet.
    const CostEntryMap *actors = dock->sceneActorEntries;
    // The Guard's prefab needs no stitching, so an entry of that name can only be the Runner's,
    // and looking it up by name alone is enough below.
    QCOMPARE(entryNames(actors, "Runner"),
             QStringList({ "Actor Spawning", "Required Texture Stitching" }));
    QCOMPARE(entryDescription(actors, "Required Texture Stitching"),
             QStringLiteral("Actor requires stitched outfit texture (2.097 MB), 1 pt per 5MB"));
    // Not enabled at the start and a prop character, so Crowd has no entries of its own. It still
    // counts among the three actors and as the ambient one.
    QCOMPARE(entryNames(actors, "Crowd"), QStringList());
    QCOMPARE(entryDescription(actors, "Actor Count"), QStringLiteral("3 Actors in Scene"));
    // Guard and Crowd use the same prefab, and the dock reports 1.
    QCOMPARE(entryDescription(actors, "Prefab Texture Usage"),
             QStringLiteral("There are 1 standard actor prefabs in the scene, (1.049 MB), 1 pt "
                            "per 5MB"));
    QCOMPARE(entryDescription(actors, "Ambient Actors"),
             QStringLiteral("1 Actors in Scene are Ambient"));

    // Triggers: the frequent event lets the pathing costs show.
    QCOMPARE(entryNames(dock->generalTriggerEntries, "Patrol"),
             QStringList({ "Action Count", "On Actor Start Turn" }));
    // Killing an actor and ordering one to move may each change the paths, so the recalculation
    // appears twice. The order also gives the movement event, and being given to a whole team, the
    // simultaneous one.
    QCOMPARE(entryNames(dock->movementTriggerEntries, "Patrol"),
             QStringList({ "Movement Event", "Possible Pathing Recalculation",
                           "Possible Pathing Recalculation", "Simultaneous Movement Event" }));
    // Idle has no event, so just its action and the timer are rated. The action is also the third
    // one in the total below.
    QCOMPARE(entryNames(dock->generalTriggerEntries, "Idle"),
             QStringList({ "Action Count", "Timer Event" }));
    QCOMPARE(entryDescription(dock->generalTriggerEntries, "Total Trigger Action Count"),
             QStringLiteral("3 total Trigger actions"));

    // The category rows show their totals, and the totals add up.
    float cpu = 0.0f, memory = 0.0f;
    // A category without points would pass the sums unnoticed, so each must have some. Adding the
    // four pairs up must then give the dock's own totals.
    for (int category = 0; category < 4; ++category) {
        const QPair<float, float> pair = dock->categoryTotals[category];
        QVERIFY(pair.first + pair.second > 0.0f);
        cpu += pair.first;
        memory += pair.second;
        // The category rows are sorted by points, so a category's number is not its row; the item
        // has to be picked by category and asked where it stands.
        const QStandardItem *item = category == GeneralTriggers ? dock->generalTriggersItem
            : category == MovementTriggers                      ? dock->movementTriggersItem
            : category == SceneActors                           ? dock->sceneActorsItem
                                                                : dock->mapDataItem;
        QCOMPARE(root->child(item->row(), 3)->text(),
                 SceneAnalysisView::formatCostValue(pair.first + pair.second));
    }
    QCOMPARE(dock->cpuTotal, cpu);
    QCOMPARE(dock->memoryTotal, memory);
    QCOMPARE(childNames(dock->movementTriggersItem), QStringList({ "Patrol" }));

    // The bars show the totals, coloured against a scale of 1000.
    auto *cpuBar = dock->findChild<QProgressBar *>("cpuBar");
    auto *memoryBar = dock->findChild<QProgressBar *>("memoryBar");
    // The bar holds whole numbers and drops the fraction of the total.
    QCOMPARE(cpuBar->value(), int(dock->cpuTotal));
    QCOMPARE(memoryBar->value(), int(dock->memoryTotal));
    QCOMPARE(cpuBar->text(), QStringLiteral("%1 / 1000").arg(int(dock->cpuTotal)));
    // The 0 as the second argument means no maximum of its own, so the scale of 1000 applies.
    QCOMPARE(cpuBar->styleSheet(), SceneAnalysisView::barStyleFor(dock->cpuTotal, 0.0f));
    QCOMPARE(memoryBar->styleSheet(), SceneAnalysisView::barStyleFor(dock->memoryTotal, 0.0f));
}

// Pushing, undoing and redoing is all the test does; the dock must have followed by the time each
// call returns.
void TestSceneAnalysisWindow::addingAPropAndUndo()
{
    SceneAnalysisView *dock = analysis();
    m_window->pushUndoCommand(
        new CommandPropInstanceAdd(scene(), &m_crate, PackId, QVector3(12, 0, 3), false, nullptr));
    QCOMPARE(entryDescription(dock->mapDataEntries, "Prop Count"), QStringLiteral("6 Props"));
    QCOMPARE(dock->propUsage.value("crate.png").count, 4);
    // The new crate at x = 12 stretches the map from 1 to 12 in x and leaves z as it was: 12 x 7
    // makes 84 tiles.
    QCOMPARE(entryDescription(dock->mapDataEntries, "Map Dimensions"),
             QStringLiteral("Total map dimensions are 12 x 7, (84 tiles)"));
    stack()->undo();
    QCOMPARE(entryDescription(dock->mapDataEntries, "Prop Count"), QStringLiteral("5 Props"));
    QCOMPARE(dock->propUsage.value("crate.png").count, 3);
    stack()->redo();
    QCOMPARE(entryDescription(dock->mapDataEntries, "Prop Count"), QStringLiteral("6 Props"));

    // An actor added and taken back: the actor rows follow.
    m_window->pushUndoCommand(
        new CommandPropInstanceAdd(scene(), &m_actor, PackId, QVector3(4, 0, 9), true, nullptr));
    QCOMPARE(entryDescription(dock->sceneActorEntries, "Actor Count"),
             QStringLiteral("4 Actors in Scene"));
    // Still the five props of the map and the crate put back by the redo: an actor is not counted
    // as a prop.
    QCOMPARE(dock->propCount, 6);
    stack()->undo();
    QCOMPARE(entryDescription(dock->sceneActorEntries, "Actor Count"),
             QStringLiteral("3 Actors in Scene"));
}

// An entry is kept while its prop's level is not above the filter. The sign at level 1 is listed
// at 3, 2 and 1 and drops out at 0.
void TestSceneAnalysisWindow::lodFilterCycles()
{
    SceneAnalysisView *dock = analysis();
    // The sign goes to level of detail 1: filtered out from level 0 on.
    PropInstance *sign = propNamed("sign");
    QVERIFY(sign);
    // The command is given the sign's tile directly, so nothing has to be selected.
    m_window->pushUndoCommand(new CommandPropInstanceLOD(
        scene(), CommandContext::mapObjectsOf(QList<QGraphicsItem *> { mapTileOf(sign) }), 1));
    QCOMPARE(dock->propUsage.value("sign.png").lod, 1);
    QVERIFY(findEntry(dock->mapDataEntries, "Large Prop"));

    auto *button = dock->findChild<QToolButton *>("lodButton");
    auto *memoryBar = dock->findChild<QProgressBar *>("memoryBar");
    // Four clicks go once round and end where they began, so the last pass also checks that the
    // entry comes back.
    for (int expected : { 2, 1, 0, 3 }) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(dock->lodFilter, expected);
        // Icons cannot be compared, so both are drawn at the same size and their pixels compared.
        const QImage shown = button->icon().pixmap(16, 16).toImage();
        const QImage wanted =
            QIcon(QStringLiteral(":/images/resources/ed_lod_%1.png").arg(expected))
                .pixmap(16, 16)
                .toImage();
        QCOMPARE(shown, wanted);
        QCOMPARE(bool(findEntry(dock->mapDataEntries, "Large Prop")), expected != 0);
        // The summary follows every click.
        QCOMPARE(memoryBar->value(), int(dock->memoryTotal));
    }
    stack()->undo();
    QCOMPARE(dock->propUsage.value("sign.png").lod, 0);
}

// Closing the map must take away everything counted from it and leave the actors' and triggers'
// shares of the totals standing.
void TestSceneAnalysisWindow::closingTheMapDropsItsData()
{
    SceneAnalysisView *dock = analysis();
    QVERIFY(dock->mapDataItem->rowCount() > 0);
    auto *cpuBar = dock->findChild<QProgressBar *>("cpuBar");
    auto *memoryBar = dock->findChild<QProgressBar *>("memoryBar");
    // Kept to show that the bar really goes down. Matching it with the total alone would also pass
    // if neither had changed.
    const int memoryBefore = memoryBar->value();

    m_window->closeMapWindow();
    QVERIFY(!view());
    QCOMPARE(dock->mapDataItem->rowCount(), 0);
    QCOMPARE(dock->propCount, 0);
    QVERIFY(dock->propUsage.isEmpty());
    QCOMPARE(dock->categoryTotals[MapData].first, 0.0f);
    const QStandardItem *root = dock->detailModel->invisibleRootItem();
    QCOMPARE(root->child(dock->mapDataItem->row(), 3)->text(), QStringLiteral("----"));
    // The bars and the pie are drawn again without the map.
    QCOMPARE(cpuBar->value(), int(dock->cpuTotal));
    QCOMPARE(memoryBar->value(), int(dock->memoryTotal));
    QVERIFY(memoryBar->value() < memoryBefore);
    auto *pie = dock->findChild<QWidget *>("pieWidget");
    QVERIFY(pie);
    // Slice 3 is the map data. The slice stays in the pie at value 0.
    QCOMPARE(dock->findChild<PieChartWidget *>("pieWidget")->slices.at(3).value, 0.0);
    // A refresh without a map keeps the category empty.
    dock->refresh();
    QCOMPARE(dock->mapDataItem->rowCount(), 0);
}

// The map's props are found by their numbers in the scene's model, which registers them
// before any view shows them: the map opened again is rated as it was.
void TestSceneAnalysisWindow::mapOpenedAgainIsRatedAsBefore()
{
    SceneAnalysisView *dock = analysis();
    const QStringList before = figuresOf(dock);
    QCOMPARE(dock->propCount, 5);
    // Has to be read before the map closes, as the path is asked of the map itself.
    const QString mapPath = scene()->sceneMap()->mapPath();
    QVERIFY(!mapPath.isEmpty());
    m_window->closeMapWindow();
    QCOMPARE(dock->propCount, 0);
    // The same scene opens its map again.
    QVERIFY(scene()->openMap(mapPath, PackId, false));
    QVERIFY(view());
    QCOMPARE(figuresOf(dock), before);
    // One entry and not two: opening again must replace the old rating, not add to it.
    const QStringList entries = entryNames(dock->mapDataEntries, QStringLiteral("Map Dimensions"));
    QCOMPARE(entries, QStringList({ "Map Dimensions" }));
}

void TestSceneAnalysisWindow::selectingFromTheTree()
{
    SceneAnalysisView *dock = analysis();
    PropInstance *sign = propNamed("sign");
    PropInstance *lamp = propNamed("lamp");
    // The lamp is selected to begin with.
    m_window->beginUndoMacro(QStringLiteral("Add Selected"));
    // With the lamp as the one thing selected, a later selection of just the sign shows that the
    // double click replaces the selection and does not add to it.
    m_window->getMapView()->clearSelection();
    m_window->getMapView()->addToSelection(mapTileOf(lamp));
    m_window->endUndoMacro();
    // Takes the view elsewhere first, so that being centred on the sign afterwards can only come
    // from the double click.
    m_window->centerMapViewOn(QPointF(40, 40));
    // Read after the macro, so whatever the macro put into the history is already counted.
    const int steps = stack()->count();

    // "Props Used Once" gathers two rows: the sign's is the one whose target is its number.
    QStandardItem *group = rowNamed(dock->mapDataItem, "Props Used Once");
    QVERIFY(group);
    QStandardItem *signRow = nullptr;
    for (int row = 0; row < group->rowCount(); ++row) {
        // Prop rows carry the prop's unique number as text. The row is found by that number and
        // its name checked afterwards, so the name shown and the target are tested apart.
        if (group->child(row, 0)->data(CostValueRole).toString()
            == QString::number(sign->uniqueId()))
            signRow = group->child(row, 0);
    }
    QVERIFY(signRow);
    QCOMPARE(signRow->text(), QStringLiteral("Ferry Sign"));
    doubleClick(signRow);
    QVERIFY(centredOn(sign->position().x, sign->position().z));
    QCOMPARE(view()->selectedItems(), QList<QGraphicsItem *>({ mapTileOf(sign) }));
    auto *browser = m_window->findChild<PropertyBrowser *>();
    QVERIFY(browser);
    // The property browser must follow the selection made from the tree as it does one made on the
    // map.
    QCOMPARE(browser->selectedPropInstance(), sign);
    // Selecting is no step of the undo history.
    QCOMPARE(stack()->count(), steps);

    // The group row gathers two entries: it has no target and does nothing.
    doubleClick(group);
    QCOMPARE(stack()->index(), steps);
    QCOMPARE(view()->selectedItems(), QList<QGraphicsItem *>({ mapTileOf(sign) }));
}

// Actors are targeted by their id, where props go by number, so both kinds of target need a test.
void TestSceneAnalysisWindow::actorRowSelectsTheActor()
{
    SceneAnalysisView *dock = analysis();
    PropInstance *guard = scene()->actors().findActorById(GuardId);
    QVERIFY(guard && mapTileOf(guard));
    m_window->centerMapViewOn(QPointF(-30, 50));
    const int steps = stack()->count();
    // The guard's one entry is its group row; its Description cell serves as well as its name.
    QStandardItem *row = rowNamed(dock->sceneActorsItem, "Guard");
    QVERIFY(row);
    QCOMPARE(row->data(CostValueRole).toString(), GuardId);
    // A top-level item has no parent() and must be reached through the model, so both cases are
    // covered. Column 5 is the Description: any cell of the row has to lead to the target,
    // although the Name cell is the one that holds it.
    doubleClick(row->parent() ? row->parent()->child(row->row(), 5)
                              : dock->detailModel->item(row->row(), 5));
    QVERIFY(centredOn(guard->position().x, guard->position().z));
    QCOMPARE(view()->selectedItems(), QList<QGraphicsItem *>({ mapTileOf(guard) }));
    QCOMPARE(m_window->findChild<PropertyBrowser *>()->selectedPropInstance(), guard);
    QCOMPARE(stack()->count(), steps);

    // The runner's group gathers two entries; one of them selects the runner.
    PropInstance *runner = scene()->actors().findActorById(RunnerId);
    // The group row itself has no target, so the click goes to the first of its two entries.
    // Either would lead to the runner.
    QStandardItem *runnerGroup = rowNamed(dock->sceneActorsItem, "Runner");
    QVERIFY(runnerGroup && runnerGroup->rowCount() == 2);
    doubleClick(runnerGroup->child(0, 0));
    QCOMPARE(view()->selectedItems(), QList<QGraphicsItem *>({ mapTileOf(runner) }));
    QCOMPARE(stack()->count(), steps);
}

// Rows come and go around the user's place in the tree. What is current, selected and expanded
// must survive that, which it would not if the category were emptied and built again.
void TestSceneAnalysisWindow::actorUndoKeepsTreeState()
{
    SceneAnalysisView *dock = analysis();
    QTreeView *detail = tree();
    // Every row with children shows them.
    auto collapsedRows = [&] {
        QStringList names;
        // Walks the tree with a list of parents still to visit instead of recursion. It starts
        // from the hidden root, which is not tested itself, and collects the rows that have
        // children but do not show them.
        QList<QStandardItem *> parents { dock->detailModel->invisibleRootItem() };
        while (!parents.isEmpty()) {
            QStandardItem *parent = parents.takeLast();
            for (int row = 0; row < parent->rowCount(); ++row) {
                QStandardItem *child = parent->child(row);
                if (child->rowCount() > 0 && !detail->isExpanded(child->index()))
                    names.append(child->text());
                parents.append(child);
            }
        }
        return names;
    };
    QCOMPARE(collapsedRows(), QStringList());
    QStandardItem *runner = rowNamed(dock->sceneActorsItem, "Runner");
    QVERIFY(runner && runner->rowCount() == 2);
    const QModelIndex selected = runner->child(1, 0)->index();
    // The text is kept, not the index: a plain QModelIndex is not carried along when rows are
    // added, moved or removed.
    const QString selectedText = selected.data().toString();
    detail->setCurrentIndex(selected);

    // The new actor's group, with two entries below it, comes and goes around the rows the
    // user is looking at.
    const auto newcomer = parsed<ruravor::CharacterInstance>(
        "char_name: \"Newcomer\" prefab_name: \"Core/Female\" equipment_sheet_id: \"outfits\"");
    m_window->pushUndoCommand(
        new CommandPropInstanceAdd(scene(), &m_actor, PackId, QVector3(4, 0, 9), true, &newcomer));
    // Step 0 looks at the push itself, step 1 at the undo and step 2 at the redo. The new group
    // has two entries after the first and the last, and is gone in between.
    for (int step = 0; step < 3; ++step) {
        if (step == 1)
            stack()->undo();
        else if (step == 2)
            stack()->redo();
        QStandardItem *added = rowNamed(dock->sceneActorsItem, "Newcomer");
        QCOMPARE(added ? added->rowCount() : 0, step == 1 ? 0 : 2);
        QCOMPARE(collapsedRows(), QStringList());
        QCOMPARE(detail->currentIndex().data().toString(), selectedText);
        // "Newcomer" has entries of the same names as "Runner", so the text alone would not show
        // that the current row had slipped into the other group.
        QCOMPARE(detail->currentIndex().parent().data().toString(), QStringLiteral("Runner"));
        // The current row and the selected row are kept apart in Qt, so one can be lost while the
        // other stays.
        QVERIFY(detail->selectionModel()->isRowSelected(detail->currentIndex().row(),
                                                        detail->currentIndex().parent()));
    }
}

void TestSceneAnalysisWindow::positionAndCategoryRows()
{
    SceneAnalysisView *dock = analysis();
    // Makes a row by hand whose target is a place: "12|7" means the grid point x = 12, z = 7. It
    // goes straight into the tree, with no entry behind it.
    dock->mapDataItem->appendRow(
        SceneAnalysisView::makeCostRow("Spot", 1.0f, 0.0f, MapData, "a place", "12|7"));
    const int steps = stack()->count();
    const QList<QGraphicsItem *> selection = view()->selectedItems();
    doubleClick(rowNamed(dock->mapDataItem, "Spot"));
    QVERIFY(centredOn(12, 7));
    QCOMPARE(stack()->count(), steps);
    // Going to a place moves the view and leaves the selection and the history alone.
    QCOMPARE(view()->selectedItems(), selection);

    // A category row and a trigger row change nothing on the map.
    const QPointF centre = viewCentre();
    doubleClick(dock->sceneActorsItem);
    doubleClick(rowNamed(dock->generalTriggersItem, "Idle"));
    // Compared exactly, without the tolerance of centredOn, because here the view must not move at
    // all.
    QCOMPARE(viewCentre(), centre);
    QCOMPARE(stack()->count(), steps);
}

void TestSceneAnalysisWindow::triggerRatings_data()
{
    // The first column is the trigger in text form without its name, which triggerRatings puts in
    // front. The other two are the entry names expected in each category, sorted by name because
    // entryNames returns them so.
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QStringList>("general");
    QTest::addColumn<QStringList>("movement");

    const QString startTurn = "events { ops { functionName: \"On Actor Start Turn\" } } ";
    const QString kill = "ops { functionName: \"Kill Actor\" } ";
    auto actions = [](const QString &ops) { return "actions { " + ops + "} "; };
    // With an empty argument this gives a call that has no arguments, which one of the rows below
    // needs.
    auto order = [](const QString &argument) {
        return "ops { functionName: \"Order Actor to Move\" " + argument + "} ";
    };
    // The analysis looks into the first argument: a nested "Specific Actor" call means one actor,
    // "All Actors In Team" several at once.
    const QString specific =
        "args { call_value { functionName: \"Specific Actor\" args { string_value: \"x\" } } } ";
    const QString team = "args { call_value { functionName: \"All Actors In Team\" args { "
                         "string_value: \"t\" } } } ";
    // Here the item's id sits two calls deep. Whether it is an outfit can be told only by looking
    // the item up in the pack.
    auto item = [](const QString &id) {
        return "ops { functionName: \"Add Item to Actor\" args { call_value { "
               "functionName: \"Get Map Item (Item)\" args { string_value: \""
            + id + "\" } } } } ";
    };
    // The item type is the second argument of the nested call, after the text "ItemType". The rows
    // below expect 18 to count as an outfit and 17 not to.
    auto byType = [](int type) {
        return QStringLiteral("ops { functionName: \"Remove Item from Actor by Item Type\" args { "
                              "call_value { functionName: \"Get Preset Value (int)\" "
                              "args { string_value: \"ItemType\" } args { int_value: %1 } } } } ")
            .arg(type);
    };
    const QStringList none;
    const QStringList actionCount { "Action Count" };
    const QStringList pathing { "Possible Pathing Recalculation" };

    // A kill by itself shows no recalculation; it takes an event that can come often. The next
    // rows go through events that let it show and events that do not.
    QTest::newRow("start turn and kill")
        << startTurn + actions(kill) << QStringList { "Action Count", "On Actor Start Turn" }
        << pathing;
    QTest::newRow("unlisted event hides pathing")
        << "events { ops { functionName: \"On Scene Start\" } } " + actions(kill) << actionCount
        << none;
    // This event has no entry of its own among the general ones, but the recalculation of the kill
    // still shows. The two effects of an event are separate.
    QTest::newRow("clicked event shows pathing")
        << "events { ops { functionName: \"On Actor Clicked\" } } " + actions(kill) << actionCount
        << pathing;
    QTest::newRow("AI event shows pathing") << "events { ops { functionName: \"On AI Alerted\" } } "
            + actions(kill) << actionCount << pathing;
    // The trigger has no actions, so there is no "Action Count" either.
    QTest::newRow("region event") << "events { ops { functionName: \"On Region Entered\" } } "
                                  << QStringList { "On Region Entered" } << none;
    QTest::newRow("lower-case event name")
        << "events { ops { functionName: \"on actor start turn\" } } " + actions(kill)
        << actionCount << none;
    QTest::newRow("lower-case event group")
        << "events { ops { functionName: \"On Goal Updated Late\" } } " + actions(kill)
        << actionCount << none;
    QTest::newRow("group only containing EventFunction")
        << "events { ops { functionName: \"On Region Exited\" } } " << none << none;
    // A single actor told to move gives the movement event alone, even under a frequent event.
    // Compare the same order for a team below, which adds the recalculation.
    QTest::newRow("order a specific actor") << startTurn + actions(order(specific))
                                            << QStringList { "Action Count", "On Actor Start Turn" }
                                            << QStringList { "Movement Event" };
    QTest::newRow("order by plain value") << actions(order("args { string_value: \"x\" } "))
                                          << actionCount << QStringList { "Movement Event" };
    QTest::newRow("order a team, frequent")
        << startTurn + actions(order(team)) << QStringList { "Action Count", "On Actor Start Turn" }
        << QStringList { "Movement Event", "Possible Pathing Recalculation",
                         "Simultaneous Movement Event" };
    QTest::newRow("order a team, not frequent")
        << actions(order(team)) << actionCount
        << QStringList { "Movement Event", "Simultaneous Movement Event" };
    // Each order has its own movement event, but the simultaneous one is listed once for the
    // trigger. Two orders to single actors are enough to bring it about.
    QTest::newRow("two specific orders")
        << actions(order(specific) + order(specific)) << actionCount
        << QStringList { "Movement Event", "Movement Event", "Simultaneous Movement Event" };
    // An order to attack is no movement event, though it may change the paths.
    QTest::newRow("AI order") << startTurn
            + actions("ops { functionName: \"Order Actor to Attack\" } ")
                              << QStringList { "Action Count", "On Actor Start Turn" } << pathing;
    QTest::newRow("spawn") << startTurn + actions("ops { functionName: \"Spawn Actor\" } ")
                           << QStringList { "Action Count", "Actor Spawning",
                                            "On Actor Start Turn" }
                           << pathing;
    // Actions of the else branch count like the others.
    QTest::newRow("timer") << "elseActions { ops { functionName: \"Send Event After Delay\" } } "
                           << QStringList { "Action Count", "Timer Event" } << none;
    QTest::newRow("conditions cost nothing")
        << "conditions { ops { functionName: \"Actor Is Alive\" } "
           "ops { functionName: \"Actor Is Alive\" } } "
        << none << none;
    QTest::newRow("outfit item") << actions(item("outfit1"))
                                 << QStringList { "Action Count", "Possible Texture Stitching" }
                                 << none;
    // Item ids are matched without regard to case, unlike the names of events above.
    QTest::newRow("outfit item, any letter case")
        << actions(item("OUTFIT1")) << QStringList { "Action Count", "Possible Texture Stitching" }
        << none;
    QTest::newRow("other item") << actions(item("knife")) << actionCount << none;
    QTest::newRow("unknown item") << actions(item("nothing_here")) << actionCount << none;
    // The id is right, but it is given directly and not through the nested item call, so it is not
    // looked up.
    QTest::newRow("item as a plain value") << actions(
        "ops { functionName: \"Add Item to Actor\" args { string_value: \"outfit1\" } } ")
                                           << actionCount << none;
    QTest::newRow("outfit type") << actions(byType(18))
                                 << QStringList { "Action Count", "Possible Texture Stitching" }
                                 << none;
    QTest::newRow("other type") << actions(byType(17)) << actionCount << none;
    // Calls saved before their functions gained parameters.
    QTest::newRow("no arguments at all")
        << startTurn + actions(order("") + "ops { functionName: \"Add Item to Actor\" } ")
        << QStringList { "Action Count", "On Actor Start Turn" }
        << QStringList { "Movement Event" };
    // The nested call is the right one but carries no id. There is nothing to look up, and the
    // missing argument must not be read.
    QTest::newRow("nested item call without arguments")
        << actions("ops { functionName: \"Add Item to Actor\" args { call_value { "
                   "functionName: \"Get Map Item (Item)\" } } } ")
        << actionCount << none;
    // Here 18 stands in the first place. Since the type is read from the second, which is missing,
    // the call counts as no outfit.
    QTest::newRow("nested type call without its second argument") << actions(
        "ops { functionName: \"Remove Item from Actor by Item Type\" args { call_value { "
        "functionName: \"Get Preset Value (int)\" args { int_value: 18 } } } } ")
                                                                  << actionCount << none;
    QTest::newRow("function without parameters") << actions(
        "ops { functionName: \"Add Item to Team\" args { call_value { "
        "functionName: \"Get Map Item (Item)\" args { string_value: \"outfit1\" } } } } ")
                                                 << actionCount << none;
}

void TestSceneAnalysisWindow::triggerRatings()
{
    QFETCH(QString, trigger);
    QFETCH(QStringList, general);
    QFETCH(QStringList, movement);
    SceneAnalysisView *dock = analysis();
    // Takes the triggers of the scene file away, so "Rated" is alone and the totals below are its
    // own.
    scene()->clearTriggers();
    const auto def = parsed<ruravor::TsTriggerDef>("name: \"Rated\" " + trigger);
    TriggerModel *model =
        TriggerViews::of(scene())->tree(scene()->addStoredTrigger(&def)->objectId());
    QVERIFY(model);
    // Guards the data rows: a function name misspelt there would be unknown, and the row could
    // pass for the wrong reason by showing no entry.
    QVERIFY(model->unknownFunctionNames().isEmpty());
    // A trigger edit ends in a recount, which the dock follows on its own.
    scene()->names().recountReferences(true);
    QCOMPARE(entryNames(dock->generalTriggerEntries, "Rated"), general);
    QCOMPARE(entryNames(dock->movementTriggerEntries, "Rated"), movement);
    // The same run twice gives the same tree and totals.
    const QPair<float, float> before = dock->categoryTotals[MovementTriggers];
    const QStringList rows = childNames(dock->generalTriggersItem);
    // Started again by hand with nothing changed in between. A run that added to the last one
    // would double the totals or the rows.
    dock->analyzeTriggers(false);
    QCOMPARE(dock->categoryTotals[MovementTriggers], before);
    QCOMPARE(childNames(dock->generalTriggersItem), rows);
    // Every entry about the trigger double-clicks to it.
    for (auto it = dock->generalTriggerEntries->cbegin(); it != dock->generalTriggerEntries->cend();
         ++it) {
        // Both its own group and its target are checked, so no other entry, such as the total
        // action count, is expected to lead to the trigger.
        if (it.key() == "Rated")
            QCOMPARE(it.value().target, model->objectId);
    }
}

void TestSceneAnalysisWindow::actorTextures_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("size"); // empty: no texture entry
    // The points follow the binary logarithm of the bytes, as log2(bytes) x 1e-07 x 100. 2.097 MB
    // is 2^21 bytes and gives 2.1e-04, 4.194 MB is 2^22 and gives 2.2e-04, 1.049 MB is 2^20 and
    // gives 2e-04.
    QTest::addColumn<float>("memoryPoints");

    QTest::newRow("outfit of its own")
        << "prefab_name: \"Core/Female\" equipment { prefab_name: \"outfit1\" }"
        << "2.097 MB" << 2.1000001e-04f;
    // A "b" anywhere in the portrait code takes the outfit from 2.097 to 4.194 MB.
    QTest::newRow("outfit and a portrait code with b")
        << "prefab_name: \"Core/Female\" equipment { prefab_name: \"outfit1\" } "
           "portrait_code_override: \"xb\""
        << "4.194 MB" << 2.1999999e-04f;
    QTest::newRow("outfit through a sheet")
        << "prefab_name: \"Core/Female\" equipment_sheet_id: \"outfits\""
        << "2.097 MB" << 2.1000001e-04f;
    QTest::newRow("left cyberware arm only")
        << "prefab_name: \"Core/Female\" cyberware_left_arm: \"arm\""
        << "1.049 MB" << 2e-04f;
    // An arm alone needs 1.049 MB; with an "h" in the portrait code it is 4.194 MB.
    QTest::newRow("right arm and a portrait code with h")
        << "prefab_name: \"Core/Female\" cyberware_right_arm: \"arm\" portrait_code_override: \"h\""
        << "4.194 MB" << 2.1999999e-04f;
    // The letters of the portrait code raise a texture that is needed anyway. Without an outfit or
    // an arm they cause none.
    QTest::newRow("nothing to stitch, whatever its portrait")
        << "prefab_name: \"Core/Female\" equipment { prefab_name: \"knife\" } "
           "portrait_code_override: \"bht\""
        << "" << 0.0f;
    // An actor of a standard prefab is not stitched, even with an outfit among its equipment.
    QTest::newRow("standard prefab") << "prefab_name: \"Guards/Heavy\" equipment { prefab_name: "
                                        "\"outfit1\" }"
                                     << "" << 0.0f;
}

void TestSceneAnalysisWindow::actorTextures()
{
    QFETCH(QString, character);
    QFETCH(QString, size);
    QFETCH(float, memoryPoints);
    SceneAnalysisView *dock = analysis();
    const auto instance = parsed<ruravor::CharacterInstance>("char_name: \"Tested\" " + character);
    // Adds the actor without an undo command, so the analysis is started by hand below and the
    // actor removed again at the end.
    PropInstance *actor =
        scene()->actors().addActor(QVector3(3, 0, 9), &m_actor, nullptr, &instance);
    QVERIFY(actor);
    dock->analyzeActors(false);
    const CostEntry *entry = nullptr;
    // The Runner has an entry of the same name, so the group has to match too; findEntry would not
    // do here.
    for (auto it = dock->sceneActorEntries->cbegin(); it != dock->sceneActorEntries->cend(); ++it) {
        if (it.key() == "Tested" && it.value().name == "Required Texture Stitching")
            entry = &it.value();
    }
    if (size.isEmpty()) {
        QVERIFY(!entry);
    } else {
        QVERIFY(entry);
        QCOMPARE(
            entry->description,
            QStringLiteral("Actor requires stitched outfit texture (%1), 1 pt per 5MB").arg(size));
        // QCOMPARE allows floats a difference relative to their size, so even values this small
        // are told apart.
        QCOMPARE(entry->memoryPoints, memoryPoints);
        QCOMPARE(entry->cpuPoints, 0.0f);
    }
    // The actor's message is only read.
    QVERIFY(actor->instanceData()->has_character_instance());
    scene()->actors().removeActor(actor);
}

void TestSceneAnalysisWindow::sharedTextureRemovals()
{
    SceneAnalysisView *dock = analysis();
    // Three props on one texture, one of them with effects. They are removed in an order that
    // shows whether the dock follows the props or just the texture's record.
    PropInstance *spark = propNamed("sparkcrate");
    PropInstance *crateA = propNamed("crate", 0);
    PropInstance *crateB = propNamed("crate", 1);
    QVERIFY(spark && crateA && crateB);
    QCOMPARE(dock->vfxPropCount, 1);

    // The effects crate goes: the effects count follows it, not the texture's last prop.
    view()->selectItems({ mapTileOf(spark) });
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
    QCOMPARE(dock->vfxPropCount, 0);
    QCOMPARE(dock->propCount, 4);
    QCOMPARE(dock->propUsage.value("crate.png").count, 2);
    QCOMPARE(entryDescription(dock->mapDataEntries, "VFX Prop Count"),
             QStringLiteral("0 VFX Props"));
    stack()->undo();
    QCOMPARE(dock->vfxPropCount, 1);
    // Looked up again, so the test does not depend on the undo bringing back the very same object.
    spark = propNamed("sparkcrate");

    // Both plain crates go: the one left is the effects crate, and its row targets it.
    view()->selectItems({ mapTileOf(crateA), mapTileOf(crateB) });
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
    // A copy, so it stays as it was while later steps change the dock's counts.
    const PropUsage usage = dock->propUsage.value("crate.png");
    QCOMPARE(usage.count, 1);
    // With both plain crates gone, the record must speak for the prop that is left: its number and
    // its effects flag, not those of the last crate counted.
    QCOMPARE(usage.uniqueId, spark->uniqueId());
    QVERIFY(usage.hasFxScript);
    QCOMPARE(dock->vfxPropCount, 1);
    QStringList targets;
    for (auto it = dock->mapDataEntries->cbegin(); it != dock->mapDataEntries->cend(); ++it) {
        if (it.key() == "Props Used Once")
            targets.append(it.value().target);
    }
    QVERIFY(targets.contains(QString::number(spark->uniqueId())));
    // A row whose target named a deleted prop would lead nowhere on a double click, so every
    // number listed has to be found in the scene.
    for (const QString &target : std::as_const(targets))
        QVERIFY(scene()->mapObjects().findPropInstanceByUniqueId(target.toInt()));

    stack()->undo();
    QCOMPARE(dock->propUsage.value("crate.png").count, 3);
    QCOMPARE(dock->vfxPropCount, 1);
    QCOMPARE(dock->propCount, 5);
}

// Counted again many times, as a turn of many props counts each again, a texture's record
// still speaks for the latest prop counted, through removals and their undo.
void TestSceneAnalysisWindow::countedAgainManyTimes()
{
    SceneAnalysisView *dock = analysis();
    PropInstance *spark = propNamed("sparkcrate");
    PropInstance *crateA = propNamed("crate", 0);
    PropInstance *crateB = propNamed("crate", 1);
    QVERIFY(spark && crateA && crateB);
    // Counting a prop that is already counted changes no total; it only makes that prop the latest
    // of its texture. After the loop the order is crateA, spark, and then crateB on top.
    for (int i = 0; i < 30; ++i) {
        dock->addPropUsage(crateA);
        dock->addPropUsage(spark);
    }
    dock->addPropUsage(crateB);
    QCOMPARE(dock->propCount, 5);
    QCOMPARE(dock->propUsage.value("crate.png").count, 3);
    QCOMPARE(dock->propUsage.value("crate.png").uniqueId, crateB->uniqueId());

    // Deletes as a user would, through the selection and an undo command, so each removal can be
    // taken back below.
    const auto remove = [&](PropInstance *prop) {
        view()->selectItems({ mapTileOf(prop) });
        m_window->pushUndoCommand(
            new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
    };
    remove(crateB);
    PropUsage usage = dock->propUsage.value("crate.png");
    QCOMPARE(usage.count, 2);
    // The spark was counted after crateA in each round, so it is next in line once crateB is gone.
    // After its own removal crateA is left.
    QCOMPARE(usage.uniqueId, spark->uniqueId());
    QVERIFY(usage.hasFxScript);
    remove(spark);
    usage = dock->propUsage.value("crate.png");
    QCOMPARE(usage.count, 1);
    QCOMPARE(usage.uniqueId, crateA->uniqueId());
    QVERIFY(!usage.hasFxScript);
    QCOMPARE(dock->propCount, 3);

    // Two removals, so two undos to bring all three back.
    stack()->undo();
    stack()->undo();
    QCOMPARE(dock->propUsage.value("crate.png").count, 3);
    QCOMPARE(dock->vfxPropCount, 1);
    QCOMPARE(dock->propCount, 5);
}

// Facing north the sign shows another image, so a turn takes it from one texture's count to
// another's. The old texture must vanish from the list, not stay with a count of 0, and the number
// of props must not change.
void TestSceneAnalysisWindow::rotationMovesAProp()
{
    SceneAnalysisView *dock = analysis();
    PropInstance *sign = propNamed("sign");
    view()->selectItems({ mapTileOf(sign) });
    m_window->pushUndoCommand(new CommandPropInstanceRotate(
        scene(), CommandContext::selectedMapObjects(), ruravor::ORIENTATION_N));
    QVERIFY(!dock->propUsage.contains("sign.png"));
    QCOMPARE(dock->propUsage.value("board.png").count, 1);
    QCOMPARE(dock->propUsage.value("board.png").imageSize, QSize(30, 30));
    // 30 x 30 pixels are no large prop, so the turn also takes that entry away.
    QVERIFY(!findEntry(dock->mapDataEntries, "Large Prop"));
    QCOMPARE(dock->propCount, 5);
    stack()->undo();
    QVERIFY(!dock->propUsage.contains("board.png"));
    QCOMPARE(dock->propUsage.value("sign.png").count, 1);
    QVERIFY(findEntry(dock->mapDataEntries, "Large Prop"));
}

// A move counts no prop anew, but the map's extent follows the props.
void TestSceneAnalysisWindow::movingAPropRatesTheMapSize()
{
    SceneAnalysisView *dock = analysis();
    const QString before = QStringLiteral("Total map dimensions are 9 x 7, (63 tiles)");
    QCOMPARE(entryDescription(dock->mapDataEntries, "Map Dimensions"), before);
    // Taken before any move, to show that a move within the map changes no figure and that an undo
    // brings them all back.
    const QStringList figures = figuresOf(dock);
    // Within the extent nothing the map data is rated by changes.
    view()->selectItems({ mapTileOf(propNamed("crate")) });
    m_window->pushUndoCommand(new CommandPropInstanceMove(
        scene(), CommandContext::selectedMapObjects(), QVector3(1, 0, 1), false));
    QCOMPARE(entryDescription(dock->mapDataEntries, "Map Dimensions"), before);
    QCOMPARE(figuresOf(dock), figures);
    // Puts the crate back first, so the second move starts from the places in the file.
    stack()->undo();
    view()->selectItems({ mapTileOf(propNamed("sign")) });
    m_window->pushUndoCommand(new CommandPropInstanceMove(
        scene(), CommandContext::selectedMapObjects(), QVector3(300, 0, 0), false));
    const QString moved = entryDescription(dock->mapDataEntries, "Map Dimensions");
    QVERIFY(moved != before);
    // The expected text is measured from the map's props, so the check does not rest on a size
    // worked out by hand.
    QCOMPARE(moved, mapDimensionsNow());
    QVERIFY(findEntry(dock->mapDataEntries, "Large Map Size"));
    QCOMPARE(dock->propCount, 5);
    stack()->undo();
    QCOMPARE(entryDescription(dock->mapDataEntries, "Map Dimensions"), before);
    QVERIFY(!findEntry(dock->mapDataEntries, "Large Map Size"));
    QCOMPARE(figuresOf(dock), figures);
    stack()->redo();
    QCOMPARE(entryDescription(dock->mapDataEntries, "Map Dimensions"), moved);
}

void TestSceneAnalysisWindow::mapStepsKeepTheCounts_data()
{
    QTest::addColumn<QStringList>("steps");
    // The expected number of props and actors after all steps. The map starts with 5 and 3.
    QTest::addColumn<int>("props");
    QTest::addColumn<int>("actors");

    QTest::newRow("add a prop") << QStringList { "add prop" } << 6 << 3;
    QTest::newRow("add an actor") << QStringList { "add actor" } << 5 << 4;
    QTest::newRow("rotate") << QStringList { "rotate" } << 5 << 3;
    QTest::newRow("move past the edge") << QStringList { "move" } << 5 << 3;
    // The moved sign and crate set the far edge of the map. Once they are deleted the extent must
    // fall back to what the other two props give.
    QTest::newRow("move, then delete what reached the edge")
        << QStringList { "move", "delete" } << 2 << 3;
    QTest::newRow("level of detail") << QStringList { "lod" } << 5 << 3;
    QTest::newRow("paste") << QStringList { "paste" } << 7 << 3;
    // Takes the sign, a crate and the effects crate, so 2 of the 5 props are left.
    QTest::newRow("delete") << QStringList { "delete" } << 2 << 3;
    // Most of the map at once: the dock places the rest again rather than dropping each.
    QTest::newRow("delete every prop") << QStringList { "delete all" } << 0 << 3;
    QTest::newRow("paste, then delete every prop")
        << QStringList { "paste", "delete all" } << 0 << 3;
    QTest::newRow("every step, undone and redone at once")
        << QStringList { "add prop",  "rotate", "move",   "paste",
                         "add actor", "rotate", "delete", "lod" }
        << 5 << 4;
}

// After each map step, its undo and its redo, the dock counts what the map shows, and an
// undo gives back the figures from before the step.
void TestSceneAnalysisWindow::mapStepsKeepTheCounts()
{
    QFETCH(QStringList, steps);
    QFETCH(int, props);
    QFETCH(int, actors);
    SceneAnalysisView *dock = analysis();
    // Clears first, so a step works on the objects named and on nothing an earlier step left
    // selected.
    const auto select = [this](const QList<PropInstance *> &objects) {
        view()->clearSelection();
        for (PropInstance *object : objects)
            view()->addToSelection(mapTileOf(object));
    };
    // Counts the map afresh from its props and tiles and compares that with the figures the dock
    // has carried along from step to step. An error in one step would otherwise stay hidden until
    // a full count.
    const auto countsMatchTheMap = [&] {
        QMap<QString, int> uses;
        int effects = 0;
        for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
            if (prop->isActor())
                continue;
            // Each prop the map holds is shown, by its one tile.
            const Tile *tile = mapTileOf(prop);
            if (!tile || !tile->isVisible())
                return false;
            // The tile's image name is the key the dock uses too, so the two maps can be compared
            // as they are.
            ++uses[tile->getImageFileName()];
            effects += prop->getFxScript() ? 1 : 0;
        }
        // And by none besides: no tile shown twice, none of a prop gone.
        int tiles = 0;
        // The scene also holds hidden items and items that are no tiles. What counts is a visible
        // tile that belongs to a prop; actors are left out.
        for (const QGraphicsItem *item : view()->scene()->items()) {
            const auto *tile = qgraphicsitem_cast<const Tile *>(item);
            tiles += tile && tile->isVisible() && tile->owner && !tile->owner->isActor() ? 1 : 0;
        }
        // The loop above proves that each prop has a tile, this one that there are no more tiles
        // than props. A tile left behind by an undo would show up here.
        if (tiles != std::accumulate(uses.cbegin(), uses.cend(), 0))
            return false;
        // Equal maps mean the same textures and the same counts, so a texture kept with a count of
        // 0 also fails.
        QMap<QString, int> counted;
        for (auto it = dock->propUsage.cbegin(); it != dock->propUsage.cend(); ++it)
            counted.insert(it.key(), it.value().count);
        // The extent the dock keeps from the steps' props is the one all the props give.
        return counted == uses && dock->vfxPropCount == effects
            && dock->propCount == int(view()->sceneMap()->propInstances().size())
            && entryDescription(dock->mapDataEntries, "Map Dimensions") == mapDimensionsNow();
    };

    const QStringList before = figuresOf(dock);
    const int start = stack()->index();
    for (const QString &step : steps) {
        if (step == "add prop") {
            m_window->pushUndoCommand(new CommandPropInstanceAdd(
                scene(), &m_crate, PackId, QVector3(12, 0, 3), false, nullptr));
        } else if (step == "add actor") {
            m_window->pushUndoCommand(new CommandPropInstanceAdd(scene(), &m_actor, PackId,
                                                                 QVector3(4, 0, 9), true, nullptr));
        } else if (step == "rotate") {
            // The sign shows another image when it faces north; a crate turns with it.
            select({ propNamed("sign"), propNamed("crate") });
            // Turns the sign to the other of two directions, so a second rotation in the same list
            // is a real change and not a turn to where it already faces.
            m_window->pushUndoCommand(new CommandPropInstanceRotate(
                scene(), CommandContext::selectedMapObjects(),
                propNamed("sign")->orientation() == ruravor::ORIENTATION_N
                    ? ruravor::ORIENTATION_S
                    : ruravor::ORIENTATION_N));
        } else if (step == "move") {
            // The sign and the crate beyond the map's far corner, which the extent follows.
            select({ propNamed("sign"), propNamed("crate") });
            m_window->pushUndoCommand(new CommandPropInstanceMove(
                scene(), CommandContext::selectedMapObjects(), QVector3(7, 0, 5), false));
        } else if (step == "lod") {
            // The tiles are passed directly, so this step leaves the selection alone.
            m_window->pushUndoCommand(new CommandPropInstanceLOD(
                scene(),
                CommandContext::mapObjectsOf(QList<QGraphicsItem *> {
                    mapTileOf(propNamed("crate")), mapTileOf(propNamed("lamp")) }),
                2));
        } else if (step == "paste") {
            select({ propNamed("crate"), propNamed("sparkcrate") });
            // The clipboard takes its copy from the selection, so the select before it decides
            // what is pasted: two props, one of them with effects.
            CommandContext::copyToClipboard(CommandContext::selectedMapObjects());
            m_window->pushUndoCommand(new CommandPropInstancePaste(
                scene(), *CommandContext::clipboard(), CommandContext::clipboardOffset()));
        } else if (step == "delete all") {
            // The props are gathered before anything is deleted, as the delete changes the list
            // walked here.
            QList<PropInstance *> props;
            for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
                if (!prop->isActor())
                    props.append(prop);
            }
            select(props);
            m_window->pushUndoCommand(
                new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
        } else if (step == "delete") {
            select({ propNamed("sign"), propNamed("crate"), propNamed("sparkcrate") });
            m_window->pushUndoCommand(
                new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
        }
        // Checked after every step and with the step's name in the message, so a failure in a long
        // list tells where it began.
        QVERIFY2(countsMatchTheMap(), qPrintable(step));
    }
    const QStringList after = figuresOf(dock);
    QCOMPARE(dock->propCount, props);
    QCOMPARE(entryDescription(dock->sceneActorEntries, "Actor Count"),
             QStringLiteral("%1 Actors in Scene").arg(actors));
    QCOMPARE(entryDescription(dock->mapDataEntries, "Prop Count"),
             QStringLiteral("%1 Props").arg(props));

    // One step at a time, then the whole way in one jump.
    const int end = stack()->index();
    // Goes back by single steps and checks the counts at each, so an undo that leaves a wrong
    // count cannot be covered up by the next one.
    while (stack()->index() > start) {
        stack()->undo();
        QVERIFY(countsMatchTheMap());
    }
    QCOMPARE(figuresOf(dock), before);
    while (stack()->index() < end) {
        stack()->redo();
        QVERIFY(countsMatchTheMap());
    }
    QCOMPARE(figuresOf(dock), after);
    // setIndex runs all the undos or redos in one call. The dock must arrive at the same figures
    // as when it went step by step.
    stack()->setIndex(start);
    QVERIFY(countsMatchTheMap());
    QCOMPARE(figuresOf(dock), before);
    stack()->setIndex(end);
    QVERIFY(countsMatchTheMap());
    QCOMPARE(figuresOf(dock), after);
}

void TestSceneAnalysisWindow::hugeTextureTotal()
{
    SceneAnalysisView *dock = analysis();
    // 130 textures of 2048 x 2048 opaque pixels: more bytes than 32 bits hold.
    for (int i = 0; i < 130; ++i) {
        PropUsage usage;
        // Each is 2048 x 2048 x 4 = 16,777,216 bytes, and 130 of them make 2,181,038,080, above
        // the 2,147,483,647 that a signed 32-bit number can hold. A count of 2 keeps them out of
        // "Props Used Once", as no real prop stands behind them.
        usage.imageSize = QSize(2048, 2048);
        usage.count = 2;
        // The number is padded to three digits, so 7 gives "big007.png". The records go straight
        // into the dock's list, and the analysis below rates that list as it stands.
        dock->propUsage.insert(QStringLiteral("big%1.png").arg(i, 3, 10, QLatin1Char('0')), usage);
    }
    dock->analyzeMapData(false);
    // The LL makes the whole product 64 bits wide; with plain ints it would overflow here in the
    // test. The three textures of the map are added, which gives 2,181,145,280 bytes, shown as
    // 2181.145 MB.
    const qint64 total = 130LL * 2048 * 2048 * 4 + 40 * 40 * 4 + 600 * 40 * 4 + 20 * 60 * 4;
    QCOMPARE(
        entryDescription(dock->mapDataEntries, "Total Prop Texture Size"),
        QStringLiteral("Prop Textures (%1 MB)").arg(QString::number(total * 0.000001, 'f', 3)));
    const CostEntry *entry = findEntry(dock->mapDataEntries, "Total Prop Texture Size");
    // log2 of the total is about 31.02, so the points come to about 3.1e-04. The logarithm is
    // taken in double and turned into a float at the end.
    QCOMPARE(entry->memoryPoints, float(std::log2(double(total)) * 1e-07 * 100.0));
    // A total that had wrapped round to a negative number would have NaN for a logarithm and spoil
    // the sum of all memory points.
    QVERIFY(std::isfinite(dock->memoryTotal) && dock->memoryTotal > 0.0f);
}

QTEST_MAIN(TestSceneAnalysisWindow)
#include "tst_sceneanalysiswindow.moc"
