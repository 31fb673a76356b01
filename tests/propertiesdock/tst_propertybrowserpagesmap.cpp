// The dock's region and patrol route pages on the open scene of a window with a map, edited
// as a user would and checked on the scene's objects and on the map.
#include "appfixtures.h"
#include "commandcontext.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "pagesheet.h"
#include "regiondata.h"
#include "regionitems.h"
#include "routedata.h"
#include "routenodeitems.h"
#include "ruravor.pb.h"
#include "scenecontentsmodel.h"
#include "scenedocument.h"
#include "scenetreeview.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>

using namespace PageSheet;

namespace {

const QString PackId = QStringLiteral("pagespack01");

// Turns a text fixture into a message, ending the run if it does not parse. Partial messages are
// not allowed here, so a fixture has to give every required field of its type.
template<typename T> T parsed(const char *text)
{
    T message;
    if (!google::protobuf::TextFormat::ParseFromString(text, &message))
        qFatal("a fixture does not parse: %s", text);
    return message;
}

// The labels the map view shows on the route's nodes; a node it does not draw has none.
QStringList labels(const MapView *view, const RouteData *route)
{
    // One entry is added for each node in the order of the route, so index 2 of the list belongs
    // to node 2 even when other nodes are not drawn.
    QStringList texts;
    for (const RouteNodeData *node : route->nodes) {
        const RouteNodeItems *drawn = view->routeNodeItems(node->uniqueId());
        texts << (drawn ? drawn->iconItem->data(38).toString() : QString());
    }
    return texts;
}

} // namespace

// One main window with one pack serves the whole run, while the map and the dock are made anew for
// each test. The dock under test stands apart from the one inside the window; the last test is the
// one that uses the window's own.
class TestPropertyBrowserPagesMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void regionGroupsByType_data();
    void regionGroupsByType();
    void regionTypeChangeRegroups();
    void regionNamedLikeARow();
    void regionLists();
    void regionGeometry();

    void routeRowsAndEdits();
    void routeNodeCount();
    void routeNodeCountWithoutMap();
    void objectsGoneWithTheSceneEmptyTheDock();
    void windowEmptiesItsDockWithTheScene();

private:
    QString packPath(const QString &relative) const
    {
        return m_home.path() + QStringLiteral("/packs/Yard/") + relative;
    }
    QString mapPath() const { return packPath("data/maps/yard.qvm.txt"); }
    // The window is asked each time, so no pointer to a scene is kept from one test to the next.
    SceneDocument *scene() const { return m_window->getActiveScene(); }
    // Adds a region from a text fixture to the open scene. The stored position is flat, and its y
    // becomes the z of the grid position: x 2 and y 3 give (2, 0, 3).
    RegionData *addRegion(const char *text)
    {
        const auto stored = parsed<ruravor::RegionDef>(text);
        return scene()->mapObjects().addRegion(
            QVector3(stored.position().x(), 0, stored.position().y()), &stored, true);
    }
    void showDock()
    {
        m_dock->resize(460, 900);
        m_dock->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dock.get()));
    }

    // Declared first so that it is destroyed last: the directory is removed after the window and
    // dock that work with files in it.
    QTemporaryDir m_home;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PropertyBrowser> m_dock;
};

// Writes a small pack with a map, ambience files and a music library, then opens it in the window.
// The files are all in place before the pack is opened, because the lists on the region page are
// checked against them.
void TestPropertyBrowserPagesMap::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    writeFile(packPath("project.cpack.txt"), textOf(packProject(PackId, "Yard")));
    ruravor::MapDef map;
    map.set_numx(20);
    map.set_numz(20);
    writeFile(mapPath(), textOf(map));
    // Twin text and binary files are two entries of one name.
    writeFile(packPath("data/ambience/rain.ambi.txt"), "");
    writeFile(packPath("data/ambience/city.ambi.txt"), "");
    writeFile(packPath("data/ambience/city.ambi.bytes"), "");
    // The sound names, not the bundle ids, are what regionLists expects to see in the music rows.
    writeFile(packPath("data/misc/music.mlib.txt"), textOf(parsed<ruravor::SoundLibrary>(R"(
                  audio_bundles { id: "calm" sounds: "Harbour Theme" sounds: "Night" }
                  audio_bundles { id: "loud" sounds: "Fight" })")));

    m_window.reset(new MainWindow(QString()));
    // The path of the pack root ends in a slash, which chopped(1) takes off.
    m_window->openContentPack(packPath(QString()).chopped(1), false);
    QCOMPARE(m_window->getActiveProjectId(), PackId);
}

void TestPropertyBrowserPagesMap::init()
{
    QVERIFY(m_window->openMapWindow(mapPath(), PackId));
    QVERIFY(CommandContext::sceneMapView(scene()));
    // Opening the map must not count as a change, since the tests read isWindowModified to tell
    // whether a page edited something.
    m_window->sceneDocument()->undoStack()->setClean();
    m_dock.reset(new PropertyBrowser);
    // The lists of ambience and music come from the pack, so the dock needs the window as well as
    // the scene.
    m_dock->setPack(m_window.get());
    m_dock->setScene(scene());
    m_dock->resetBrowser();
}

// Puts the shared window back for the next test. The dock goes first, while the objects it may
// show still exist. The map may already be closed here, as routeNodeCountWithoutMap and the last
// test close it themselves.
void TestPropertyBrowserPagesMap::cleanup()
{
    m_dock.reset();
    scene()->mapObjects().clearRegions();
    scene()->mapObjects().clearPatrolRoutes();
    m_window->closeMapWindow();
    // Done last, so that clearing the regions and routes leaves no unsaved mark behind.
    m_window->sceneDocument()->undoStack()->setClean();
}

void TestPropertyBrowserPagesMap::cleanupTestCase()
{
    // The window is destroyed before the registry of packs is cleared under it.
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

void TestPropertyBrowserPagesMap::regionGroupsByType_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("groups");
    QTest::newRow("plain") << "name: \"Yard\""
                           << "Normal" << QStringList { "Yard" };
    QTest::newRow("teleporter") << "name: \"Gate\" is_teleporter_region: true"
                                << "Teleporter"
                                << QStringList { "Gate", "Teleport Region Properties" };
    // A region can have both flags set. Its type is then shown as Camera, but both groups of rows
    // appear.
    QTest::newRow("camera and teleporter")
        << "name: \"Both\" is_camera_region: true is_teleporter_region: true"
        << "Camera"
        << QStringList { "Both", "Camera Region Properties", "Teleport Region Properties" };
}

void TestPropertyBrowserPagesMap::regionGroupsByType()
{
    QFETCH(QString, region);
    QFETCH(QString, type);
    QFETCH(QStringList, groups);
    m_dock->showRegion(addRegion(region.toUtf8().constData()));
    showDock();
    QStringList tops;
    // Rows below a title are indented, so the names that do not begin with a space are the titles.
    for (const QString &name : rows(*m_dock)) {
        if (!name.startsWith(' '))
            tops << name;
    }
    QCOMPARE(tops, groups);
    QCOMPARE(shown(*m_dock, "Region Type"), type);
    // The eight rows after the title are the same for each type of region.
    QCOMPARE(rows(*m_dock).mid(1, 8),
             QStringList({ "  Region Name", "  Region Type", "  Enabled at Start",
                           "  Visible at Start", "  Is Holding Closet Camera Region",
                           "  Highlight Color", "  Anchor Position", "  Region Size" }));
    QCOMPARE(m_dock->pageKind(), int(PropertyBrowser::RegionPage));
    // Building the page sets the value of many rows, and none of that may count as an edit.
    QVERIFY(!m_window->isWindowModified());
}

void TestPropertyBrowserPagesMap::regionTypeChangeRegroups()
{
    RegionData *region = addRegion("name: \"Gate\" is_teleporter_region: true");
    m_dock->showRegion(region);
    showDock();
    QVERIFY(rows(*m_dock).contains("Teleport Region Properties"));

    // Choosing the type it has changes nothing and rebuilds nothing.
    QtProperty *typeRow = row(*m_dock, "Region Type");
    QVERIFY(choose(*m_dock, "Region Type", "Teleporter"));
    // A regrouping may come after the edit has returned, so events get some time to run before the
    // row is looked up again.
    QTest::qWait(60);
    QCOMPARE(row(*m_dock, "Region Type"), typeRow);

    QSignalSpy changed(m_dock.get(), &PropertyBrowser::selectedItemChanged);
    QVERIFY(choose(*m_dock, "Region Type", "Camera"));
    QVERIFY(region->isCamera);
    // Choosing a type sets its own flag and clears the other, so a region changed on the page does
    // not end up with both.
    QVERIFY(!region->isTeleporter);
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_window->isWindowModified());
    // Waits for the rebuild, which need not have happened when the edit returns.
    QTRY_VERIFY(rows(*m_dock).contains("Camera Region Properties"));
    QVERIFY(!rows(*m_dock).contains("Teleport Region Properties"));
    QCOMPARE(shown(*m_dock, "Region Type"), QStringLiteral("Camera"));

    // The rebuilt page edits the same region.
    QVERIFY(choose(*m_dock, "Region Type", "Normal"));
    // A normal region has its title and the eight common rows, nine in all.
    QTRY_COMPARE(rows(*m_dock).size(), 9);
    QVERIFY(!region->isCamera && !region->isTeleporter);
}

void TestPropertyBrowserPagesMap::regionNamedLikeARow()
{
    RegionData *region = addRegion("name: \"Region Name\"");
    m_dock->showRegion(region);
    showDock();
    // The title takes "Region Name" first, so the row for editing the name is "Region Name_1".
    QCOMPARE(rows(*m_dock).mid(0, 3),
             QStringList({ "Region Name", "  Region Name_1", "  Region Type" }));
    QVERIFY(typeInto(*m_dock, "Region Name_1", "Dock \u00e9"));
    QCOMPARE(region->name, QStringLiteral("Dock \u00e9"));
    // The new name has to reach the row in the scene's contents and the label on the map, not just
    // the region.
    QCOMPARE(contentsRows(scene())->row(SceneDataKind::Region, region->uniqueId())->text(),
             QStringLiteral("Dock \u00e9"));
    QCOMPARE(CommandContext::sceneMapView(scene())
                 ->regionItems(region->uniqueId())
                 ->anchorItem->data(38)
                 .toString(),
             QStringLiteral("Dock \u00e9"));
    QVERIFY(m_window->isWindowModified());
    // The title waits for the next showing.
    QCOMPARE(rows(*m_dock).first(), QStringLiteral("Region Name"));
    m_dock->showRegion(region);
    QCOMPARE(rows(*m_dock).first(), QStringLiteral("Dock \u00e9"));
}

// Checks the rows that choose from lists: what entries they offer, how a stored value is shown and
// what is written back. "None" is written as an empty string.
void TestPropertyBrowserPagesMap::regionLists()
{
    // Added first and given a known id, so that the second region can link to it.
    addRegion("name: \"Other\" idRef { id: \"aaaaaaaaaaaaaaaaaaaaaaaa\" }");
    RegionData *region = addRegion(R"(name: "Gate" is_camera_region: true
        is_teleporter_region: true teleport_facing: -1 ambience_template: "rain"
        default_music: "Gone" combat_music: "Night"
        linked_teleporter_region: "aaaaaaaaaaaaaaaaaaaaaaaa"
        idRef { id: "bbbbbbbbbbbbbbbbbbbbbbbb" })");
    m_dock->showRegion(region);
    showDock();

    QCOMPARE(entries(*m_dock, "Ambient Audio"), QStringList({ "None", "city", "city", "rain" }));
    QCOMPARE(shown(*m_dock, "Ambient Audio"), QStringLiteral("rain"));
    // "city" is listed twice, once for the text file and once for the binary one. The second of
    // them is picked by its index, as its name would not tell it from the first.
    QVERIFY(chooseIndex(*m_dock, "Ambient Audio", 2));
    QCOMPARE(region->ambienceTemplate, QStringLiteral("city"));
    QVERIFY(choose(*m_dock, "Ambient Audio", "None"));
    QCOMPARE(region->ambienceTemplate, QString());

    const QStringList music { "None", "Silence", "Harbour Theme", "Night", "Fight" };
    // "None" and "Silence" come first, followed by the sounds of each bundle in the order of the
    // library.
    QCOMPARE(entries(*m_dock, "Default Music"), music);
    // A name the library lacks shows "None" and stays until the row is edited.
    QCOMPARE(shown(*m_dock, "Default Music"), QStringLiteral("None"));
    QCOMPARE(region->defaultMusic, QStringLiteral("Gone"));
    QCOMPARE(shown(*m_dock, "Combat Music"), QStringLiteral("Night"));
    QVERIFY(choose(*m_dock, "Default Music", "Silence"));
    // "Silence" is stored as that word, unlike "None", which empties the field.
    QCOMPARE(region->defaultMusic, QStringLiteral("Silence"));
    QVERIFY(choose(*m_dock, "Combat Music", "Fight"));
    QCOMPARE(region->combatMusic, QStringLiteral("Fight"));
    QVERIFY(choose(*m_dock, "Combat Music", "None"));
    QCOMPARE(region->combatMusic, QString());

    // The regions stand in the order they were added, and the list includes the region being
    // edited.
    QCOMPARE(entries(*m_dock, "Destination Region"), QStringList({ "None", "Other", "Gate" }));
    QCOMPARE(shown(*m_dock, "Destination Region"), QStringLiteral("Other"));
    QVERIFY(choose(*m_dock, "Destination Region", "Gate"));
    // The row shows a region's name but stores its id, so a link does not depend on names.
    QCOMPARE(region->destinationRegion, region->idRef);
    QVERIFY(choose(*m_dock, "Destination Region", "None"));
    QCOMPARE(region->destinationRegion, QString());

    // The stored -1 stands for no facing. The real directions start at 0, as the checks for East
    // (0) and NorthEast (7) show.
    QCOMPARE(shown(*m_dock, "Teleport Facing"), QStringLiteral("No Facing"));
    QVERIFY(choose(*m_dock, "Teleport Facing", "NorthEast"));
    QCOMPARE(region->teleportFacing, 7);
    QVERIFY(choose(*m_dock, "Teleport Facing", "East"));
    QCOMPARE(region->teleportFacing, 0);

    QVERIFY(typeInto(*m_dock, "Teleport Sound Volume", "0.4"));
    QCOMPARE(region->teleportSoundVolume, 0.4f);
    QVERIFY(typeInto(*m_dock, "Teleport Source FX", "spark"));
    QCOMPARE(region->teleportSourceFx, QStringLiteral("spark"));
    QVERIFY(toggle(*m_dock, "Teleport PC Only"));
    // The fixture leaves this flag unset and one toggle turns it off, so it starts as true; the
    // loop flag below starts as false.
    QVERIFY(!region->teleportPcOnly);
    QVERIFY(toggle(*m_dock, "Loop Default Music"));
    QVERIFY(region->loopDefaultMusic);
}

void TestPropertyBrowserPagesMap::regionGeometry()
{
    RegionData *region = addRegion(
        "name: \"Yard\" position { x: 2 y: 3 width: 1 height: 1 } is_camera_region: true");
    m_dock->showRegion(region);
    showDock();
    QCOMPARE(shown(*m_dock, "Anchor Position"), QStringLiteral("(2.00, 0.00, 3.00)"));

    // The page has several vectors with an X, Y and Z, so component finds the row that belongs to
    // the named one.
    QVERIFY(typeInto(*m_dock, component(*m_dock, "Anchor Position", "Y"), "5"));
    // Regions lie flat on the grid: a typed height is not taken over, and Y stays 0.
    QCOMPARE(region->anchorPosition, QVector3(2, 0, 3));
    QVERIFY(typeInto(*m_dock, component(*m_dock, "Anchor Position", "X"), "6"));
    QCOMPARE(region->anchorPosition, QVector3(6, 0, 3));
    QVERIFY(m_window->isWindowModified());

    QVERIFY(typeInto(*m_dock, component(*m_dock, "Region Size", "X"), "4"));
    QVERIFY(typeInto(*m_dock, component(*m_dock, "Region Size", "Y"), "7"));
    QVERIFY(typeInto(*m_dock, component(*m_dock, "Region Size", "Z"), "3"));
    // The 7 typed for Y is dropped in the same way, so the size keeps a height of 0.
    QCOMPARE(region->size, QVector3(4, 0, 3));
    // The position is the corner opposite the anchor, that is anchor plus size: 6 + 4 = 10 along x
    // and 3 + 3 = 6 along z. The icon on the map has to stand there too.
    QCOMPARE(region->position.x, 10.0);
    QCOMPARE(region->position.z, 6.0);
    QCOMPARE(
        CommandContext::sceneMapView(scene())->regionItems(region->uniqueId())->iconItem->pos(),
        QPointF(MapView::gridToScene(10, 6)));

    QVERIFY(typeInto(*m_dock, component(*m_dock, "Light Direction", "Y"), "-0.25"));
    QCOMPARE(region->lightDirection[1], -0.25f);
    // The fixture gives no light direction, so this is the starting value of X, which the edit of
    // Y must leave alone.
    QCOMPARE(region->lightDirection[0], -0.5f);
}

void TestPropertyBrowserPagesMap::routeRowsAndEdits()
{
    const auto stored = parsed<ruravor::PathRoute>(R"(name: "Watch" pathType: 1
        nodes { position { x: 1 z: 1 } } nodes { position { x: 2 z: 1 } })");
    RouteData *route = scene()->mapObjects().addPatrolRoute(&stored);
    // Cleared first, so that the check below proves that showing the route is what makes it the
    // active one.
    CommandContext::sceneMapView(scene())->setActivePatrolRoute(nullptr);
    m_dock->showPatrolRoute(route);
    showDock();
    QCOMPARE(CommandContext::sceneMapView(scene())->activePatrolRoute(), route);
    QCOMPARE(rows(*m_dock),
             QStringList({ "Watch", "  Path Name", "  Path Type", "  Allow Movement Beyond Node",
                           "  Number of Nodes" }));
    QCOMPARE(shown(*m_dock, "Path Type"), QStringLiteral("Ping-Pong"));
    QCOMPARE(shown(*m_dock, "Number of Nodes"), QStringLiteral("2"));
    QCOMPARE(m_dock->pageKind(), int(PropertyBrowser::PatrolRoutePage));

    QSignalSpy changed(m_dock.get(), &PropertyBrowser::selectedItemChanged);
    const QStringList types { "Loop", "Ping-Pong", "Stop at End" };
    // The route starts as Ping-Pong, which is 1, so the order 2, 0, 1 makes each choice a real
    // change and each one raises the signal.
    for (int i : { 2, 0, 1 }) {
        QVERIFY(choose(*m_dock, "Path Type", types.at(i)));
        QCOMPARE(route->pathType, i);
    }
    QVERIFY(toggle(*m_dock, "Allow Movement Beyond Node"));
    QVERIFY(route->canMoveBeyondNode);
    QVERIFY(typeInto(*m_dock, "Path Name", "Night Watch"));
    QCOMPARE(contentsRows(scene())->row(SceneDataKind::Path, route->uniqueId())->text(),
             QStringLiteral("Night Watch"));
    // A label is the route's name, a line break and the node's index, so a rename has to redo the
    // labels of all its nodes.
    QCOMPARE(labels(CommandContext::sceneMapView(scene()), route),
             QStringList({ "Night Watch\n0", "Night Watch\n1" }));
    QCOMPARE(rows(*m_dock).first(), QStringLiteral("Watch"));
    // Three changes of type, one toggle and one rename.
    QCOMPARE(changed.count(), 5);
    QVERIFY(m_window->isWindowModified());
}

void TestPropertyBrowserPagesMap::routeNodeCount()
{
    const auto stored = parsed<ruravor::PathRoute>(
        R"(name: "Watch" nodes { position { x: 1 z: 1 } } nodes { position { x: 2 z: 1 } })");
    RouteData *route = scene()->mapObjects().addPatrolRoute(&stored);
    // Another route being current must not take this page's nodes.
    RouteData *other = scene()->mapObjects().addPatrolRoute(&stored);
    m_dock->showPatrolRoute(route);
    showDock();
    // Showing the page made its route the active one, so the other has to be made active after
    // that.
    CommandContext::sceneMapView(scene())->setActivePatrolRoute(other);

    QVERIFY(typeInto(*m_dock, "Number of Nodes", "5"));
    // Going from 2 to 5 appends nodes 2, 3 and 4 to the route on the page, although the other
    // route is the active one.
    QCOMPARE(route->nodes.size(), 5);
    QCOMPARE(other->nodes.size(), 2);
    const QVector3 centre = CommandContext::sceneMapView(scene())->getViewCenterGridPosition();
    // New nodes are placed in the middle of the map view, as the user has not yet said where they
    // belong.
    for (int i = 2; i < 5; ++i)
        QCOMPARE(route->nodes.at(i)->position, centre);
    QCOMPARE(labels(CommandContext::sceneMapView(scene()), route).mid(2),
             QStringList({ "Watch\n2", "Watch\n3", "Watch\n4" }));
    // An item that was made but not put into the map's scene would have its label and still not be
    // seen.
    QCOMPARE(CommandContext::sceneMapView(scene())
                 ->routeNodeItems(route->nodes.at(4)->uniqueId())
                 ->iconItem->scene(),
             CommandContext::sceneMapView(scene())->mapScene());

    QVERIFY(typeInto(*m_dock, "Number of Nodes", "2"));
    QCOMPARE(route->nodes.size(), 2);
    // Nodes are removed from the end, so the two stored ones are left, with node 1 still at its
    // own position.
    QCOMPARE(route->nodes.at(1)->position, QVector3(2, 0, 1));

    // Fewer than one keeps one; the row keeps what was typed.
    QVERIFY(typeInto(*m_dock, "Number of Nodes", "0"));
    QCOMPARE(route->nodes.size(), 1);
    QCOMPARE(shown(*m_dock, "Number of Nodes"), QStringLiteral("0"));

    // One typed number cannot append billions of nodes.
    auto *spin = qobject_cast<QSpinBox *>(clickValue(*m_dock, "Number of Nodes"));
    QVERIFY(spin);
    // The limit is on the editor, before any node is made.
    QCOMPARE(spin->maximum(), 1000);

    // A longer route is shown whole and can still be shortened; it has no name.
    ruravor::PathRoute longer;
    // The x values run from 0 to 19 and start over, which keeps the nodes within the 20 columns of
    // the map.
    for (int i = 0; i < 1005; ++i)
        longer.add_nodes()->mutable_position()->set_x(float(i % 20));
    RouteData *longRoute = scene()->mapObjects().addPatrolRoute(&longer);
    m_dock->showPatrolRoute(longRoute);
    QCOMPARE(shown(*m_dock, "Number of Nodes"), QStringLiteral("1005"));
    QVERIFY(typeInto(*m_dock, "Number of Nodes", "1004"));
    // 1004 is above the usual limit of 1000, so for a longer route the editor must allow more;
    // otherwise the value would be cut to 1000 and four further nodes lost.
    QCOMPARE(longRoute->nodes.size(), 1004);
}

void TestPropertyBrowserPagesMap::routeNodeCountWithoutMap()
{
    const auto stored = parsed<ruravor::PathRoute>(
        R"(name: "Watch" nodes { position { x: 1 z: 1 } } nodes { position { x: 2 z: 1 } })");
    RouteData *route = scene()->mapObjects().addPatrolRoute(&stored);
    // Closing the map leaves the scene and its route in place, so the page can still show them.
    m_window->closeMapWindow();
    QVERIFY(!CommandContext::sceneMapView(scene()));
    m_dock->showPatrolRoute(route);
    showDock();
    QVERIFY(typeInto(*m_dock, "Number of Nodes", "5"));
    // New nodes get their position from the map view. Without one nothing is appended, and the row
    // goes back to the true count of 2.
    QCOMPARE(route->nodes.size(), 2);
    QCOMPARE(shown(*m_dock, "Number of Nodes"), QStringLiteral("2"));
    // Removing needs no map.
    QVERIFY(typeInto(*m_dock, "Number of Nodes", "1"));
    QCOMPARE(route->nodes.size(), 1);
}

void TestPropertyBrowserPagesMap::objectsGoneWithTheSceneEmptyTheDock()
{
    // The scene's model tells the dock as the objects go: no row is left to edit them.
    m_dock->showRegion(addRegion("name: \"Yard\""));
    showDock();
    scene()->mapObjects().clearRegions();
    // Checked directly after the clearing, with no events run in between, so the dock has to be
    // emptied while the call is still in progress.
    QVERIFY(rows(*m_dock).isEmpty());
    QCOMPARE(m_dock->pageKind(), int(PropertyBrowser::NoPage));

    const auto stored = parsed<ruravor::PathRoute>(R"(name: "Watch" nodes { })");
    m_dock->showPatrolRoute(scene()->mapObjects().addPatrolRoute(&stored));
    QVERIFY(!rows(*m_dock).isEmpty());
    scene()->mapObjects().clearPatrolRoutes();
    QVERIFY(rows(*m_dock).isEmpty());
    QCOMPARE(m_dock->pageKind(), int(PropertyBrowser::NoPage));
}

void TestPropertyBrowserPagesMap::windowEmptiesItsDockWithTheScene()
{
    // The dock made in init has no parent, so this finds the one that belongs to the window.
    auto *dock = m_window->findChild<PropertyBrowser *>();
    QVERIFY(dock);
    m_window->showRegionProperties(addRegion("name: \"Yard\""));
    QCOMPARE(dock->pageKind(), int(PropertyBrowser::RegionPage));
    // Clear Scene Data, answered Yes.
    QTimer::singleShot(0, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
    m_window->findChild<QAction *>("actionClear_Scene_Data")->trigger();
    QCOMPARE(dock->pageKind(), int(PropertyBrowser::NoPage));
    QVERIFY(!dock->selectedRegion());

    m_window->showRegionProperties(addRegion("name: \"Yard\""));
    QCOMPARE(dock->pageKind(), int(PropertyBrowser::RegionPage));
    // The second way to lose the scene's objects: closing the map has to empty the dock as well,
    // without a question to answer.
    m_window->closeMapWindow();
    QCOMPARE(dock->pageKind(), int(PropertyBrowser::NoPage));
    QVERIFY(!dock->selectedRegion());
}

QTEST_MAIN(TestPropertyBrowserPagesMap)
#include "tst_propertybrowserpagesmap.moc"
