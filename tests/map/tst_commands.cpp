/*
 * Runs the map editor's undo commands through a real main window and checks that the scene model,
 * the drawn items, the clipboard and the saved files agree after a step, its undo and its redo.
 * The fixture writes a small content pack and two maps with the same two crates into a temporary
 * home, then opens a fresh scene with an empty history before each test. Window, clipboard and
 * pack files are shared by the whole run, so a test that rewrites the crate's definition writes
 * the old bytes back and refreshes the pack. Scene, view and history are looked up anew on each
 * use, because opening another map replaces them.
 */
#include "appfixtures.h"
#include "commandcharinstanceadd.h"
#include "commandcharinstancemodify.h"
#include "commandcontext.h"
#include "commandpropinstanceadd.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancelocalpropertyadd.h"
#include "commandpropinstancelocalpropertymodify.h"
#include "commandpropinstancelocalpropertyremove.h"
#include "commandpropinstancelod.h"
#include "commandpropinstancemove.h"
#include "commandpropinstancepaste.h"
#include "commandpropinstancerotate.h"
#include "contentpackregistry.h"
#include "heldmapobjects.h"
#include "mainwindow.h"
#include "mapitemkeys.h"
#include "mapview.h"
#include "propinstance.h"
#include "qdimension.h"
#include "qtvariantpropertymanager.h"
#include "regiondata.h"
#include "regionitems.h"
#include "routedata.h"
#include "routenodeitems.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "testfiles.h"
#include "tile.h"

#include <algorithm>
#include <memory>

#include <QAction>
#include <QFile>
#include <QGraphicsScene>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

namespace {

// Must match the id in the project file that initTestCase writes. Maps are opened under it, and it
// marks a dropped prop as belonging to the active pack.
const QString PackId = QStringLiteral("cmdpack0001");

// Builds a definition with one view per listed orientation, each with the same picture and a
// footprint of one cell. An empty list would give a definition without views, the kind that
// viewlessDefinitionIsNotPlaced builds by hand.
ruravor::PropDef propDef(const QString &image, int layer, std::initializer_list<int> views)
{
    ruravor::PropDef def;
    def.set_ui_name(image.toStdString());
    def.set_maplayer(ruravor::MapLayer(layer));
    for (int o : views) {
        ruravor::PropView *view = def.add_views();
        view->set_orientation(ruravor::Orientation(o));
        // The name is relative to the pack's art folder: "crate" gives props/crate.png, which
        // initTestCase saves as art/props/crate.png.
        view->mutable_texture()->set_filename(("props/" + image + ".png").toStdString());
        view->mutable_grid_data()->set_width(1);
        view->mutable_grid_data()->set_depth(1);
    }
    return def;
}

// What the user sees of one object: where it stands, how it is turned, its level of detail.
struct Placement
{
    QVector3 position;
    int orientation;
    int lod;
    // QMap's own comparison calls this for its values, so two results of placements() can be
    // compared in one check.
    bool operator==(const Placement &o) const
    {
        return position == o.position && orientation == o.orientation && lod == o.lod;
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared here, with init and cleanup around
// each test and around each row of a _data slot. The order matters for what the shared window
// carries along, above all the clipboard. Helpers belong in the plain private section, where they
// are not taken for tests.
class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void editSessionUndoesAndRedoes();
    void deleteUndoKeepsIdsAndReferences();
    void deletedTileWaitsUnseen();
    void tilesRedrawWhatAStepChanged();
    void deletingPartOfTheSelectionKeepsTheRest();
    void regionIconResizesAnchorMoves();
    void stepsTellTheModelOnce();
    void commandsIgnoreAnotherMap();
    void viewlessDefinitionIsNotPlaced();
    void clipboardFreesItsCopies();
    void characterInstanceCommands();
    void regionsAndRoutesOnTheMap_data();
    void regionsAndRoutesOnTheMap();
    void refreshThatLosesADefinition();
    void refreshTellsOnlyChangedDefinitions();
    void editsAcrossTwoMaps();
    void customPropertyKinds_data();
    void customPropertyKinds();
    void removeSwapsWithLast();
    void tagsKeepTheirList();
    void lightColorClearsHex();
    void propNameHoverText_data();
    void propNameHoverText();
    void stepsOutliveTheirView_data();
    void stepsOutliveTheirView();
    void deletedPropsLeaveTheListsUntilUndone();

private:
    // An empty argument gives the pack folder with its trailing slash, which initTestCase cuts off
    // again before opening the pack.
    QString packPath(const QString &relative) const
    {
        return m_home.path() + QStringLiteral("/packs/Wharf/") + relative;
    }
    // Null once the map view is closed, as stepsOutliveTheirView checks. Call it again after
    // closing or opening a map instead of keeping the pointer.
    MapView *view() const { return m_window->getMapView(); }
    SceneDocument *scene() const { return m_window->getActiveScene(); }
    // The history of the scene shown, which each scene opened has of its own.
    QUndoStack *stack() const { return scene()->undoStack(); }
    // Keyed by unique id, so two equal results prove more than equal places: the objects also came
    // back under the numbers they had.
    QMap<int, Placement> placements() const
    {
        QMap<int, Placement> result;
        for (PropInstance *prop : view()->sceneMap()->propInstances())
            result.insert(prop->uniqueId(), { prop->position(), prop->orientation(), prop->lod() });
        return result;
    }
    // Ids come in the order of the view's selected items, one per item. Comparing with a list of
    // one id therefore also proves that nothing else is selected.
    QList<int> selectionIds() const
    {
        QList<int> ids;
        for (QGraphicsItem *item : view()->selectedItems())
            ids.append(MapItemKeys::uniqueId(item));
        return ids;
    }
    // Replaces the selection inside a macro to which no command is pushed. The history gains no
    // step from it; editSessionUndoesAndRedoes depends on that when it counts its steps.
    void select(QGraphicsItem *item)
    {
        m_window->beginUndoMacro(QStringLiteral("Add Selected"));
        m_window->getMapView()->clearSelection();
        m_window->getMapView()->addToSelection(item);
        m_window->endUndoMacro();
    }

    // Declared before the window and so destroyed after it: the pack's folder is still there while
    // the window goes, even if cleanupTestCase did not get to run.
    QTemporaryDir m_home;
    // One window serves the whole run. What it keeps outside a scene, such as the map clipboard,
    // passes from one test to the next.
    std::unique_ptr<MainWindow> m_window;
    // The same definition as in the pack's crate file. Tests that want a variant change a copy, so
    // this one stays what the file is expected to hold.
    ruravor::PropDef m_crate;
};

// The files have to be on disk before the window is made and told to open the pack. The last check
// makes sure that the pack really became the active project, since the tests open their maps under
// its id.
void TestCommands::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    writeFile(packPath("project.cpack.txt"), textOf(packProject(PackId, "Wharf")));
    QDir().mkpath(packPath("art/props"));
    // One solid colour over the whole picture, so the middle of a crate's tile is sure to be
    // painted. deletedTileWaitsUnseen looks at that point to tell a drawn crate from the bare
    // background.
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(packPath("art/props/crate.png")));
    // The orientations are listed from 0 upwards, so a view's index equals its orientation.
    // tilesRedrawWhatAStepChanged indexes the views by orientation and needs this order.
    m_crate = propDef("crate", ruravor::MAPLAYER_PROPS, { 0, 1, 2, 3 });
    writeFile(packPath("data/props/crate.pb.txt"), textOf(m_crate));

    ruravor::MapDef map;
    // Gives crates at (4, 4) and (8, 8) on the grid. Their references differ too: 'a' + 4 makes 24
    // times "e" and 'a' + 8 makes 24 times "i", so a saved file shows which crate came through.
    for (int x : { 4, 8 }) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name("crate");
        prop->set_orientation(ruravor::ORIENTATION_S);
        prop->mutable_gridpoint()->set_x(float(x));
        prop->mutable_gridpoint()->set_z(float(x));
        prop->mutable_idref()->set_id(QByteArray(24, char('a' + x)).toStdString());
    }
    writeFile(packPath("data/maps/wharf.qvm.txt"), textOf(map));
    // The second map has the same content under another name. Steps from the first map that
    // reached it would find props that look alike, so a leak between scenes shows as a changed
    // placement.
    writeFile(packPath("data/maps/other.qvm.txt"), textOf(map));

    m_window.reset(new MainWindow(QString()));
    // The path helper ends an empty path with a slash; chopped(1) turns ".../Wharf/" into
    // ".../Wharf".
    m_window->openContentPack(packPath(QString()).chopped(1), false);
    QCOMPARE(m_window->getActiveProjectId(), PackId);
}

// Opens the map from disk again, so edits of the test before are gone and there are two props to
// start from. The commands find the view through CommandContext, hence the check that the scene
// leads to the view shown.
void TestCommands::init()
{
    QVERIFY(m_window->openMapWindow(packPath("data/maps/wharf.qvm.txt"), PackId));
    QCOMPARE(view()->sceneMap()->propInstances().size(), 2);
    QCOMPARE(CommandContext::sceneMapView(scene()), view());
    // Tests count steps and address them by index, so the history has to begin at zero whatever
    // opening the map did to it.
    stack()->clear();
}

// The steps go first, while their scene is still open, because a step may hold deleted objects
// that are freed with it. The map is closed after that.
void TestCommands::cleanup()
{
    stack()->clear();
    m_window->sceneDocument()->undoStack()->setClean();
    m_window->closeMapWindow();
}

// Expects the clipboard to be still filled although the maps its copies came from are closed.
// clipboardFreesItsCopies copies once more after emptying it for this reason; a run narrowed to
// tests that copy nothing would not meet the check.
void TestCommands::cleanupTestCase()
{
    // The window frees what its clipboard still holds as it goes (the leak check sees it).
    QVERIFY(!m_window->mapClipboard()->props().isEmpty());
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

// Makes six steps (drop, move, rotate, level of detail, paste, delete) and records the map before
// the first and after each, seven states in all. states.at(i) is thus the map after i steps, which
// both the undo and the redo loop below compare against.
void TestCommands::editSessionUndoesAndRedoes()
{
    // The map after each step; selecting and copying are no steps.
    QList<QMap<int, Placement>> states { placements() };
    // Call it once per step on the history. An extra or a forgotten call shifts the states against
    // the steps and breaks the count and both loops.
    auto step = [&] { states.append(placements()); };

    // Drop a crate at (2, 0, 2); it is selected by the drop's macro as the user sees it.
    m_window->beginUndoMacro(QStringLiteral("Drop Prop"));
    // Cleared within the macro as a real drop does it. The macro holds a single command, so the
    // drop is undone in one go and bears the macro's name.
    m_window->getMapView()->clearSelection();
    auto *add =
        new CommandPropInstanceAdd(scene(), &m_crate, PackId, QVector3(2, 0, 2), false, nullptr);
    // The history owns the command from here on. Asking add for the created id below is good as
    // long as the step stays on the stack.
    m_window->pushUndoCommand(add);
    m_window->endUndoMacro();
    // value() gives null for a number that is not on the map, so the check after it catches a drop
    // that placed nothing.
    PropInstance *dropped = view()->sceneMap()->propInstances().value(add->createdId());
    QVERIFY(dropped);
    QCOMPARE(dropped->position(), QVector3(2, 0, 2));
    step();
    select(mapTileOf(dropped));

    m_window->beginUndoMacro(QStringLiteral("Move Props"));
    // The vector is an offset, not a target: (2, 0, 2) moved by (2, 0, 0) ends at (4, 0, 2).
    m_window->pushUndoCommand(new CommandPropInstanceMove(
        scene(), CommandContext::selectedMapObjects(), QVector3(2, 0, 0), false));
    m_window->endUndoMacro();
    QCOMPARE(dropped->position(), QVector3(4, 0, 2));
    step();
    m_window->pushUndoCommand(
        new CommandPropInstanceRotate(scene(), CommandContext::selectedMapObjects(), 1));
    QCOMPARE(dropped->orientation(), 1);
    step();
    m_window->pushUndoCommand(
        new CommandPropInstanceLOD(scene(), CommandContext::selectedMapObjects(), 2));
    QCOMPARE(dropped->lod(), 2);
    step();

    // Copy and Paste as the Edit menu gives them.
    // The Edit menu acts on the map the user works in.
    view()->setFocus();
    m_window->findChild<QAction *>(QStringLiteral("actionCopy"))->trigger();
    QCOMPARE(m_window->mapClipboard()->props().size(), 1);
    // With the mouse not over the map, the copy lands beside the original.
    m_window->findChild<QAction *>(QStringLiteral("actionPaste"))->trigger();
    QCOMPARE(view()->selectedItems().size(), 1);
    // Pasting leaves its copies selected in place of the originals, so the one selected item is
    // the copy. The delete further down relies on this to take the copy and leave the dropped
    // crate.
    PropInstance *pasted = MapView::propInstanceOf(view()->selectedItems().first());
    QVERIFY(pasted && pasted != dropped);
    // The dropped crate stands at (4, 0, 2) by now, so the copy is expected at (5, 0, 2), with the
    // same turn and level of detail.
    QCOMPARE(pasted->position(), QVector3(dropped->position().x + 1, 0, dropped->position().z));
    QCOMPARE(pasted->orientation(), 1);
    QCOMPARE(pasted->lod(), 2);
    step();

    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
    // Two crates of the map, the dropped one and its copy make four; deleting the selected copy
    // leaves three.
    QCOMPARE(view()->sceneMap()->propInstances().size(), 3);
    step();

    // Seven states stand for six steps. A step recorded for selecting or copying would make the
    // count larger.
    QCOMPARE(stack()->count(), states.size() - 1);
    QCOMPARE(stack()->text(0), QStringLiteral("Drop Prop"));
    QCOMPARE(stack()->text(1), QStringLiteral("Move Props"));
    // Counted from 0: drop, move, rotate, level of detail, paste, delete. The two in the middle
    // are not checked by name.
    QCOMPARE(stack()->text(4), QStringLiteral("Paste Props"));

    // Undo every step: each state comes back.
    for (int i = states.size() - 2; i >= 0; --i) {
        stack()->undo();
        QCOMPARE(placements(), states.at(i));
    }
    // Redo every step: the same objects, numbers and places as the first time.
    for (int i = 1; i < states.size(); ++i) {
        stack()->redo();
        QCOMPARE(placements(), states.at(i));
    }

    // Saved as the user saves the map opened on its own: a new scene, the map named as it.
    QVERIFY(saveScene(scene(), packPath("data/scenes/session.qvt.txt")));
    QCOMPARE(scene()->mapName(), QStringLiteral("session"));
    QVERIFY(!scene()->isModified());
    QVERIFY(readFile(packPath("data/scenes/session.qvt.txt")).contains("mapName: \"session\""));
    // Read back from disk, not from the scene. Saving the scene under data/scenes also wrote its
    // map under data/maps with the same base name.
    std::unique_ptr<ruravor::MapDef> saved(
        MainWindow::loadMapDef(packPath("data/maps/session.qvm.txt"), ContentPackLocation()));
    QVERIFY(saved);
    QCOMPARE(saved->props_size(), 3);
    // The dropped crate is the one prop left that faces east with level of detail 2. Its copy had
    // both as well but was deleted again, so a count of 2 would mean that a deleted prop was
    // saved.
    int turned = 0;
    for (const ruravor::PropInstance &prop : saved->props())
        turned += prop.orientation() == ruravor::ORIENTATION_E && prop.lod() == 2 ? 1 : 0;
    QCOMPARE(turned, 1);
}

// Deletes a prop and a region in one step and follows both through undo, redo, saving and the end
// of the step. Numbers and references are noted beforehand as plain values, so they can be
// compared whatever becomes of the objects meanwhile.
void TestCommands::deleteUndoKeepsIdsAndReferences()
{
    PropInstance *first = view()->sceneMap()->propInstances().first();
    const int uid = first->uniqueId();
    const std::string idRef = first->instanceData()->idref().id();
    // A teleporter that leads to a region deleted along with the prop.
    RegionData *target = scene()->mapObjects().addRegion(QVector3(1, 0, 1), nullptr, false);
    QVERIFY(target);
    const QString regionIdRef = target->idRef;
    const int regionUid = target->uniqueId();

    select(mapTileOf(first));
    // Both the tile and its badge selected, then the region: each object goes once.
    view()->addToSelection(mapTileOf(first)->getBadge());
    view()->addToSelection(view()->regionItems(target->uniqueId())->anchorItem);
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
    QVERIFY(!view()->sceneMap()->propInstances().contains(uid));
    QVERIFY(!scene()->mapObjects().findRegion(regionIdRef));
    // Gone from the model and the map's items, not only from the map's list.
    QVERIFY(!scene()->sceneModel()->placedObject(uid));
    QVERIFY(!view()->tileFor(uid));

    stack()->undo();
    PropInstance *restored = view()->sceneMap()->propInstances().value(uid);
    QVERIFY(restored);
    QCOMPARE(restored->instanceData()->idref().id(), idRef);
    // The model's table and the map's list must lead to one and the same object, not to two with
    // equal data.
    QCOMPARE(scene()->sceneModel()->placedObject(uid), static_cast<PlacedObject *>(restored));
    QVERIFY(mapTileOf(restored));
    QCOMPARE(mapTileOf(restored)->scene(), view()->scene());
    QVERIFY(restored->tagsNoted());
    RegionData *back = scene()->mapObjects().findRegion(regionIdRef);
    QVERIFY(back);
    QCOMPARE(back->uniqueId(), regionUid);
    // Selecting is the user's: the undo leaves it empty.
    QVERIFY(selectionIds().isEmpty());

    // Redone with nothing selected, the same objects go again, and come back.
    view()->clearSelection();
    // The redo has to work from the objects the step itself holds, since the selection it was made
    // from no longer exists.
    stack()->redo();
    QVERIFY(!view()->sceneMap()->propInstances().contains(uid));
    QVERIFY(!scene()->mapObjects().findRegion(regionIdRef));
    stack()->undo();
    QVERIFY(view()->sceneMap()->propInstances().contains(uid));
    QVERIFY(scene()->mapObjects().findRegion(regionIdRef));

    QVERIFY(saveScene(scene(), packPath("data/scenes/restored.qvt.txt")));
    std::unique_ptr<ruravor::MapDef> saved(
        MainWindow::loadMapDef(packPath("data/maps/restored.qvm.txt"), ContentPackLocation()));
    QVERIFY(saved);
    // The reference has to reach the file as well: other saved data can name an object by it, and
    // a fresh one given on undo would break such a link.
    bool found = false;
    for (const ruravor::PropInstance &prop : saved->props())
        found = found || prop.idref().id() == idRef;
    QVERIFY(found);

    // A step dropped while it holds the deleted objects frees them.
    stack()->redo();
    stack()->clear();
    // Dropping the step must free the crate without putting it back first, so neither the model
    // nor the map's list may know the number afterwards.
    QVERIFY(!scene()->sceneModel()->placedObject(uid));
    QVERIFY(!view()->sceneMap()->propInstances().contains(uid));
}

// Takes one region through a delete and its undo, then a drag by the icon and a drag by the
// anchor. The same kind of command does both drags; a flag decides whether the offset changes the
// size or the place.
void TestCommands::regionIconResizesAnchorMoves()
{
    // The kind icon is the region's resize handle, the anchor moves it whole; a delete's Undo
    // brings the region back as it was and leaves the selection as the user made it.
    RegionData *region = scene()->mapObjects().addRegion(QVector3(2, 0, 3), nullptr, false);
    QVERIFY(region);
    const int uid = region->uniqueId();
    const QVector3 anchor = region->anchorPosition;
    const QVector3 size = region->size;
    // The icon alone stands for the whole region here: deleting with just the icon selected takes
    // the region away.
    select(view()->regionItems(uid)->iconItem);
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(scene(), view()->selectedObjects()));
    QVERIFY(!scene()->sceneModel()->region(uid));
    QVERIFY(view()->selectedItems().isEmpty());
    stack()->undo();

    // Looked up again by its number instead of going on with the old pointer, which also proves
    // that the number was kept.
    RegionData *restored = scene()->sceneModel()->region(uid);
    QVERIFY(restored);
    QVERIFY(view()->selectedItems().isEmpty());
    select(view()->regionItems(uid)->iconItem);
    // selectedObjects sets this flag: true when the resize handle is what is selected, false for
    // the anchor. It must be handed to the move together with the objects from the same call, or
    // the offset would be applied to the wrong part.
    bool corner = false;
    QList<MapObjectRef> objects = view()->selectedObjects(&corner);
    QVERIFY(corner);
    m_window->pushUndoCommand(
        new CommandPropInstanceMove(scene(), objects, QVector3(1, 0, 1), false, corner));
    QCOMPARE(restored->anchorPosition, anchor);
    // With the flag set the offset (1, 0, 1) is added to the size and the anchor stays where it
    // was.
    QCOMPARE(restored->size, QVector3(size.x + 1, size.y, size.z + 1));

    select(view()->regionItems(uid)->anchorItem);
    objects = view()->selectedObjects(&corner);
    QVERIFY(!corner);
    m_window->pushUndoCommand(
        new CommandPropInstanceMove(scene(), objects, QVector3(1, 0, 0), false, corner));
    // Without the flag the offset goes to the anchor, and the size keeps the growth from the step
    // before.
    QCOMPARE(restored->anchorPosition, QVector3(anchor.x + 1, anchor.y, anchor.z));
    QCOMPARE(restored->size, QVector3(size.x + 1, size.y, size.z + 1));
}

void TestCommands::tilesRedrawWhatAStepChanged()
{
    // Turned east the crate shows a picture of another size; a tile of the view must look as
    // one made afresh for the prop after each step.
    QImage east(30, 50, QImage::Format_ARGB32);
    east.fill(Qt::blue);
    QVERIFY(east.save(packPath("art/props/crate_e.png")));
    const QString file = packPath("data/props/crate.pb.txt");
    // The file's exact bytes, written back at the end, because the later tests use the same pack.
    const QByteArray kept = readFile(file);
    // Gives the view of one orientation the other picture and refreshes the pack. It starts from a
    // copy of the plain definition, so a second call does not add up with the first: the view
    // changed before gets its old picture back.
    const auto eastPicture = [&](int orientation) {
        ruravor::PropDef def = m_crate;
        def.mutable_views(orientation)->mutable_texture()->set_filename("props/crate_e.png");
        writeFile(file, textOf(def));
        m_window->refreshContentPack();
    };
    eastPicture(ruravor::ORIENTATION_E);
    PropInstance *crate = view()->sceneMap()->propInstances().first();
    // The parts of a tile that decide how it looks on the map. The offset matters because the two
    // pictures differ in size, 40 by 40 against 30 by 50.
    struct Look
    {
        QString picture;
        QPointF pos;
        QPointF offset;
        double depth;
        bool operator==(const Look &o) const
        {
            return picture == o.picture && pos == o.pos && offset == o.offset && depth == o.depth;
        }
    };
    const auto looks = [](const Tile *tile) {
        return Look { tile->getPixmapKey(), tile->pos(), tile->offset(), tile->zValue() };
    };
    // Builds a second tile from the prop's present state and compares it with the one shown, so
    // the expected place, offset and depth need not be written out as numbers. The picture's name
    // is checked as well, since two tiles could agree on the wrong picture.
    const auto asMadeAfresh = [&](const char *picture) {
        Tile fresh(crate, true, view());
        fresh.setPosition(crate->position().x, crate->position().y, crate->position().z, true);
        fresh.setOrientation(crate->propView().orientation(), false);
        const Tile *shown = mapTileOf(crate);
        return shown && shown->isVisible() && looks(shown) == looks(&fresh)
            && looks(shown).picture.endsWith(QLatin1String(picture));
    };
    QVERIFY(asMadeAfresh("|crate.png"));
    select(mapTileOf(crate));
    // The first outline line has to start at the top corner of the cell, which lies 20 above the
    // point gridToScene gives. An outline left behind at the old cell after a move or its undo
    // fails here.
    const auto outlinedAt = [&](const QVector3 &cell) {
        const QPointF top = MapView::gridToScene(int(cell.x), int(cell.z)) + QPointF(0, -20);
        return !view()->selectionOutlines().isEmpty()
            && view()->selectionOutlines().first()->line().p1() == top;
    };
    QVERIFY(outlinedAt(crate->position()));
    // Compared again after the move: a larger count would mean that old outlines stayed beside the
    // new ones.
    const qsizetype outlines = view()->selectionOutlines().size();

    m_window->pushUndoCommand(new CommandPropInstanceRotate(
        scene(), CommandContext::selectedMapObjects(), ruravor::ORIENTATION_E));
    QVERIFY(asMadeAfresh("|crate_e.png"));
    // A move keeps the turned picture and takes the new place and depth.
    m_window->pushUndoCommand(new CommandPropInstanceMove(
        scene(), CommandContext::selectedMapObjects(), QVector3(1, 0, 1), false));
    QVERIFY(asMadeAfresh("|crate_e.png"));
    QVERIFY(outlinedAt(crate->position()));
    QCOMPARE(view()->selectionOutlines().size(), outlines);
    // Takes back the move alone, so the crate is in its old place but still turned. The next undo
    // takes back the turn.
    stack()->undo();
    QVERIFY(asMadeAfresh("|crate_e.png"));
    QVERIFY(outlinedAt(crate->position()));
    stack()->undo();
    QVERIFY(asMadeAfresh("|crate.png"));

    // Deleted, the crate's definition changes while its tile waits: the undo shows the new one.
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
    QVERIFY(view()->selectionOutlines().isEmpty());
    // Kept as an address to compare with, not to be read: the refresh below gives the crate
    // another definition and may free this one.
    const ruravor::PropDef *before = crate->propDef().get();
    // Changes the picture of the direction the crate faces now, since a change to another view
    // would not show after the undo. The crate is off the map here but held by the delete step,
    // and the refresh has to reach it there.
    eastPicture(crate->propView().orientation());
    QVERIFY(crate->propDef().get() != before);
    stack()->undo();
    QVERIFY(asMadeAfresh("|crate_e.png"));

    // Puts the pack back for the tests that follow, and at the same time checks that a shown tile
    // takes up a changed picture.
    writeFile(file, kept);
    m_window->refreshContentPack();
    QVERIFY(asMadeAfresh("|crate.png"));
}

void TestCommands::deletingPartOfTheSelectionKeepsTheRest()
{
    // The props are in a map sorted by number, so first() and last() are the two different crates.
    PropInstance *first = view()->sceneMap()->propInstances().first();
    PropInstance *second = view()->sceneMap()->propInstances().last();
    select(mapTileOf(first));
    // References to objects, not items, so the list stays usable after the selection is changed
    // below.
    const QList<MapObjectRef> firstOnly = CommandContext::selectedMapObjects();
    // Both selected, the second outlined first; only the first is deleted.
    view()->selectItems({ mapTileOf(second), mapTileOf(first) });
    const qsizetype outlines = view()->selectionOutlines().size();
    QVERIFY(outlines > 0);
    m_window->pushUndoCommand(new CommandPropInstanceDeleteActive(scene(), firstOnly));
    QCOMPARE(selectionIds(), QList<int> { second->uniqueId() });
    // An equal count shows that the outline neither went away with the deleted tile nor was drawn
    // a second time.
    QCOMPARE(view()->selectionOutlines().size(), outlines);
    // The undone delete shows the first again, unselected.
    stack()->undo();
    QVERIFY(mapTileOf(first)->isVisible());
    QCOMPARE(selectionIds(), QList<int> { second->uniqueId() });
}

// A deleted crate's tile is hidden and kept, not destroyed, until its step is gone. The test
// checks that nothing finds or draws the tile in that time and that the undo shows this very tile
// again.
void TestCommands::deletedTileWaitsUnseen()
{
    PropInstance *first = view()->sceneMap()->propInstances().first();
    PropInstance *second = view()->sceneMap()->propInstances().last();
    const int uid = first->uniqueId();
    Tile *tile = mapTileOf(first);
    // Taken while the tile is shown, so that the same spot can be probed after the delete.
    const QPointF onTile = tile->sceneBoundingRect().center();
    const QVector3 position = first->position();
    // Whether the scene draws anything at the tile's centre (the crate, or its highlight).
    const auto drawn = [&] {
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        view()->scene()->render(&painter, image.rect(),
                                QRectF(onTile - QPointF(5, 5), QSizeF(10, 10)));
        return image.pixelColor(20, 20) != QColor(Qt::white);
    };
    // The scene's tiles of the first crate, and which of them are shown.
    const auto tilesOfFirst = [&](bool shownOnly) {
        int count = 0;
        for (QGraphicsItem *item : view()->scene()->items()) {
            if (item->type() == Tile::Type && static_cast<Tile *>(item)->owner == first
                && (!shownOnly || item->isVisible()))
                ++count;
        }
        return count;
    };
    QVERIFY(drawn());

    // Deleted, undone, deleted by a new step and undone again, redone: each time the crate is
    // shown once, where it stood, unselected, and gone between.
    for (int round = 0; round < 3; ++round) {
        if (round < 2) {
            select(mapTileOf(first));
            // In the second round this push discards the undone delete of the first round. The
            // crate is back on the map by then, so the end of that old step must leave it and its
            // tile alone.
            m_window->pushUndoCommand(
                new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
        } else {
            // The third round repeats the delete of the second, which was undone at the end of
            // that round.
            stack()->redo();
        }
        QVERIFY(!view()->tileFor(uid));
        QCOMPARE(tilesOfFirst(true), 0);
        QVERIFY(!drawn());
        QVERIFY(view()->selectedItems().isEmpty());
        // Neither the hover, the area selection nor Select Similar finds the hidden tile.
        QCOMPARE(view()->itemAtScenePoint(onTile), nullptr);
        QCOMPARE(view()->sceneItemAt(onTile), nullptr);
        // The area from (0, 0) to (12, 12) covers both crates, at (4, 4) and (8, 8), so the first
        // is missing from the result just because it is deleted.
        view()->setSelectionArea(QVector3(0, 0, 0), QVector3(12, 0, 12));
        view()->showSelectionArea();
        QCOMPARE(view()->itemsInSelectionArea(), (QList<QGraphicsItem *> { mapTileOf(second) }));
        // Both crates come from the same definition, so selecting the similar ones would pick up
        // the first as well if hidden tiles were considered.
        view()->selectItems({ mapTileOf(second) });
        view()->selectSimilar();
        QCOMPARE(selectionIds(), QList<int> { second->uniqueId() });
        // The undo is expected to leave the selection empty, which could not be told with the
        // second crate still selected.
        view()->clearSelection();
        // A mode set meanwhile reaches the tile when it is shown again.
        view()->setOverdrawMode(round == 1);

        stack()->undo();
        QCOMPARE(view()->sceneMap()->propInstances().value(uid), first);
        // The very tile from before, not a new one: what points to it stays good over a delete and
        // its undo.
        QCOMPARE(mapTileOf(first), tile);
        QCOMPARE(tilesOfFirst(false), 1);
        QCOMPARE(tilesOfFirst(true), 1);
        QCOMPARE(first->position(), position);
        QCOMPARE(tile->pos(), QPointF(MapView::cellOrigin(position)));
        QVERIFY(selectionIds().isEmpty());
        QCOMPARE(tile->highlightState(), 0);
        // The mode was switched on while the tile was hidden in the second round and off in the
        // other two, so both values have to arrive.
        QCOMPARE(tile->isOverdrawMode(), round == 1);
        QCOMPARE(view()->itemAtScenePoint(onTile), tile);
        // Switched back before drawing is checked and the next round starts.
        view()->setOverdrawMode(false);
        QVERIFY(drawn());
    }
    // A step dropped while it holds the crate frees its tile.
    stack()->redo();
    stack()->clear();
    // Hidden tiles count here, so zero means that the waiting tile has left the scene. The pointer
    // to the prop serves as a mere address in this comparison and must not be read any more.
    QCOMPARE(tilesOfFirst(false), 0);
}

void TestCommands::stepsTellTheModelOnce()
{
    // Both props and a region between them: the props come and go in one signal of the model
    // each way, and the selection keeps its order.
    const QList<PropInstance *> props = view()->sceneMap()->propInstances().values();
    RegionData *region = scene()->mapObjects().addRegion(QVector3(1, 0, 1), nullptr, false);
    QVERIFY(region);
    // The region stands between the two props on purpose: a command that grouped its objects by
    // runs of one kind would send two signals for the props instead of one.
    const QList<int> order { props.at(0)->uniqueId(), region->uniqueId(), props.at(1)->uniqueId() };
    view()->selectItems({ mapTileOf(props.at(0)),
                          view()->regionItems(region->uniqueId())->anchorItem,
                          mapTileOf(props.at(1)) });
    SceneModel *model = scene()->sceneModel();
    // Watched from here on, after the region was added, so setting up the test is not counted.
    QSignalSpy added(model, &SceneModel::objectsAdded);
    QSignalSpy removed(model, &SceneModel::objectsRemoved);
    // Keeps the signals about placed objects and drops those about regions. The result has one
    // list of ids per signal: its size tells how many signals came, its content which props they
    // named.
    const auto placedSignals = [](const QSignalSpy &spy) {
        QList<QList<int>> ids;
        for (const QList<QVariant> &call : spy) {
            if (call.at(0).value<SceneObjectKind>() == SceneObjectKind::PlacedObject)
                ids.append(call.at(1).value<QList<int>>());
        }
        return ids;
    };
    const QList<int> propIds { order.at(0), order.at(2) };
    // The order of ids within a signal is not part of what is checked, so both sides are sorted
    // first.
    const auto sorted = [](QList<int> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };

    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
    QCOMPARE(placedSignals(removed).size(), 1);
    stack()->undo();
    QCOMPARE(placedSignals(added).size(), 1);
    QCOMPARE(sorted(placedSignals(added).first()), sorted(propIds));
    QVERIFY(selectionIds().isEmpty());
    for (QGraphicsItem *item : std::as_const(view()->selectedItems()))
        QCOMPARE(item->scene(), view()->scene());

    // Pasted and undone, the copies leave in one signal; redone, they come back in one, under
    // the numbers they had.
    m_window->beginUndoMacro(QStringLiteral("Add Selected"));
    // The undo left nothing selected, so the three are selected again, found by their numbers.
    for (int id : order)
        m_window->getMapView()->addToSelection(CommandContext::findItem(id));
    m_window->endUndoMacro();
    view()->setFocus();
    m_window->findChild<QAction *>(QStringLiteral("actionCopy"))->trigger();
    m_window->findChild<QAction *>(QStringLiteral("actionPaste"))->trigger();
    const QList<int> pasted = selectionIds();
    // Two props and the region, each with one selected item.
    QCOMPARE(pasted.size(), 3);
    // Copying, pasting and the steps before have sent signals of their own; the counts below are
    // for the undo and the redo alone.
    added.clear();
    removed.clear();
    stack()->undo();
    QCOMPARE(placedSignals(removed).size(), 1);
    QCOMPARE(view()->sceneMap()->propInstances().size(), 2);
    stack()->redo();
    QCOMPARE(placedSignals(added).size(), 1);
    QCOMPARE(view()->sceneMap()->propInstances().size(), 4);
    // Found by the numbers noted before the undo, so the redo did not hand out new ones.
    for (int id : pasted)
        QVERIFY(CommandContext::findItem(id));
}

// Leaves a move, a turn and a delete on the first map's history together with a filled clipboard,
// then opens a second map. The steps are not cleared beforehand, so the first scene has to go with
// a deleted crate still held by its history.
void TestCommands::commandsIgnoreAnotherMap()
{
    PropInstance *first = view()->sceneMap()->propInstances().first();
    select(mapTileOf(first));
    m_window->pushUndoCommand(new CommandPropInstanceMove(
        scene(), CommandContext::selectedMapObjects(), QVector3(1, 0, 0), false));
    m_window->pushUndoCommand(
        new CommandPropInstanceRotate(scene(), CommandContext::selectedMapObjects(), 3));
    CommandContext::copyToClipboard(CommandContext::selectedMapObjects());
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));

    // Map B opens in its place, a scene of its own: the first one goes with its steps, and
    // undo and redo there leave map B alone.
    m_window->closeMapWindow();
    m_window->sceneDocument()->undoStack()->setClean();
    // A QPointer turns null when its object is destroyed. That is how the check after opening the
    // second map can tell that the first scene, and with it the history it owns, is gone.
    const QPointer<SceneDocument> firstScene = scene();
    QVERIFY(m_window->openMapWindow(packPath("data/maps/other.qvm.txt"), PackId));
    QVERIFY(!firstScene);
    // The new scene starts with an empty history, so there should be nothing for the two loops
    // below to do.
    QCOMPARE(stack()->count(), 0);
    const QMap<int, Placement> other = placements();
    while (stack()->canUndo())
        stack()->undo();
    while (stack()->canRedo())
        stack()->redo();
    QCOMPARE(placements(), other);
    QVERIFY(view()->selectedItems().isEmpty());
}

void TestCommands::viewlessDefinitionIsNotPlaced()
{
    ruravor::PropDef hollow;
    hollow.set_ui_name("hollow");
    // The expected warning is part of the check: Qt Test fails a test if a message announced this
    // way does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot place"));
    m_window->pushUndoCommand(
        new CommandPropInstanceAdd(scene(), &hollow, PackId, QVector3(1, 0, 1), false, nullptr));
    QCOMPARE(view()->sceneMap()->propInstances().size(), 2);
    // Whatever step the refused prop left on the history, undo must not take away one of the two
    // crates and redo must not add a third.
    stack()->undo();
    stack()->redo();
    QCOMPARE(view()->sceneMap()->propInstances().size(), 2);
}

void TestCommands::clipboardFreesItsCopies()
{
    // Points to the clipboard's own store, so the same pointer shows the new content after each
    // copy and after the clearing.
    HeldMapObjects *clipboard = &m_window->mapClipboard()->props();
    QAction *copy = m_window->findChild<QAction *>(QStringLiteral("actionCopy"));
    PropInstance *crate = view()->sceneMap()->propInstances().first();
    select(mapTileOf(crate));
    copy->trigger();
    QCOMPARE(clipboard->size(), 1);

    // Replaced by a second copy. A copy is no undo step, and its entry is data on no view
    // under the crate's number.
    copy->trigger();
    QVERIFY(!stack()->canUndo());
    QCOMPARE(clipboard->size(), 1);
    // Owned by the clipboard and gone once that is emptied, so it is not used beyond that point.
    const PropInstance *entry = clipboard->props().constFirst();
    QCOMPARE(entry->familyName(), QStringLiteral("crate"));
    QCOMPARE(entry->uniqueId(), crate->uniqueId());
    QVERIFY(entry != crate);
    QVERIFY(!view()->tileOf(entry));
    QCOMPARE(view()->tileFor(crate->uniqueId()), mapTileOf(crate));

    // Emptied by the window.
    m_window->clearPropClipboard();
    QVERIFY(clipboard->isEmpty());
    // The clipboard also remembers where its objects were copied from, and clearing resets that to
    // a default position.
    QCOMPARE(m_window->mapClipboard()->origin(), QVector3());
    // Shows that the clipboard can be used again after clearing, and leaves it filled for the
    // check in cleanupTestCase.
    copy->trigger();
    QCOMPARE(clipboard->size(), 1);
}

void TestCommands::characterInstanceCommands()
{
    PropInstance *prop = view()->sceneMap()->propInstances().first();
    const int uid = prop->uniqueId();
    QVERIFY(!prop->instanceData()->has_character_instance());
    ruravor::CharacterInstance edited;
    edited.set_char_name("Dock Guard");
    edited.set_team_id("Watch");

    // The tile's hover text reads the character, through each step.
    const auto hover = [this, uid] { return MapItemKeys::hoverText(view()->tileFor(uid)); };
    m_window->pushUndoCommand(new CommandCharInstanceAdd(scene(), prop, edited));
    QCOMPARE(prop->instanceData()->character_instance().char_name(), std::string("Dock Guard"));
    QVERIFY2(hover().contains("Dock Guard"), qPrintable(hover()));
    stack()->undo();
    QVERIFY(!prop->instanceData()->has_character_instance());
    QVERIFY2(!hover().contains("Dock Guard"), qPrintable(hover()));
    stack()->redo();
    // Comparing the serialized messages covers the fields that are not set as well as those that
    // are, which comparing field by field would miss.
    QCOMPARE(prop->instanceData()->character_instance().SerializeAsString(),
             edited.SerializeAsString());
    QVERIFY2(hover().contains("Dock Guard"), qPrintable(hover()));

    // Two edits in a row undo one at a time; a full copy drops fields the edit lacks.
    ruravor::CharacterInstance renamed;
    renamed.set_char_name("Gate Guard");
    // The new message has no team, while the one it replaces has "Watch". The edit replaces the
    // message as a whole, so the old team must not shine through.
    m_window->pushUndoCommand(new CommandCharInstanceModify(scene(), prop, renamed));
    ruravor::CharacterInstance moved = renamed;
    moved.set_team_id("Harbour");
    m_window->pushUndoCommand(new CommandCharInstanceModify(scene(), prop, moved));
    QCOMPARE(prop->instanceData()->character_instance().team_id(), std::string("Harbour"));
    // Takes back "Harbour" and leaves the edit before it, which had no team. The second undo
    // brings "Watch" back.
    stack()->undo();
    QVERIFY(!prop->instanceData()->character_instance().has_team_id());
    stack()->undo();
    QCOMPARE(prop->instanceData()->character_instance().SerializeAsString(),
             edited.SerializeAsString());

    // A message without a character instance gets an empty one at construction.
    PropInstance *other = view()->sceneMap()->propInstances().last();
    // Discards the two undone edits, so the history now holds the add and this step.
    m_window->pushUndoCommand(new CommandCharInstanceModify(scene(), other, renamed));
    stack()->undo();
    // The undo returns to the empty character made for the edit, not to having none.
    QVERIFY(other->instanceData()->has_character_instance());
    QVERIFY(other->instanceData()->character_instance().char_name().empty());

    // Deleted and restored under its number, the prop is still found.
    select(mapTileOf(prop));
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
    stack()->undo();
    PropInstance *restored = view()->sceneMap()->propInstances().value(uid);
    QVERIFY(restored);
    // The history holds the add at 0 and the delete, undone, at 1. Going to index 0 undoes the add
    // after the prop was deleted and restored in between, so the add has to find the prop that is
    // on the map now.
    stack()->setIndex(0);
    QVERIFY(!restored->instanceData()->has_character_instance());
    stack()->setIndex(1);
    QCOMPARE(restored->instanceData()->character_instance().SerializeAsString(),
             edited.SerializeAsString());

    // On another map the actor is gone: undo and redo leave that map alone.
    m_window->closeMapWindow();
    m_window->sceneDocument()->undoStack()->setClean();
    QVERIFY(m_window->openMapWindow(packPath("data/maps/other.qvm.txt"), PackId));
    // This is the new scene's history. Running it to both ends must not bring the character of the
    // first map to a prop here.
    stack()->setIndex(0);
    stack()->setIndex(stack()->count());
    for (PropInstance *onOther : std::as_const(view()->sceneMap()->propInstances()))
        QVERIFY(!onOther->instanceData()->has_character_instance());
}

void TestCommands::regionsAndRoutesOnTheMap_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("plain") << "plain";
    QTest::newRow("camera") << "camera";
    QTest::newRow("teleporter") << "teleporter";
}

void TestCommands::regionsAndRoutesOnTheMap()
{
    QFETCH(QString, kind);
    // The top corner of a cell, 20 above the point that gridToScene gives. Region outlines run
    // through these corners.
    auto top = [](int x, int z) { return QPointF(MapView::gridToScene(x, z)) - QPointF(0, 20); };
    RegionData *region = scene()->mapObjects().addRegion(QVector3(10, 0, 5), nullptr, false);
    region->isCamera = kind == QLatin1String("camera");
    region->isTeleporter = kind == QLatin1String("teleporter");
    region->size = QVector3(3, 0, 2);
    // The fields were set directly, so the far corner has to be worked out again from the size:
    // (10, 5) plus 3 by 2 gives (13, 7). The view redraws on being told, so the tellChanged()
    // after it is needed and has to come last.
    region->placeFarCorner();
    region->tellChanged();
    const RegionItems *drawn = view()->regionItems(region->uniqueId());
    QVERIFY(drawn);
    for (QGraphicsItem *item : drawn->items())
        QCOMPARE(item->scene(), view()->mapScene());
    QCOMPARE(drawn->iconItem->pos(), QPointF(MapView::gridToScene(13, 7)));
    QCOMPARE(drawn->anchorItem->pos(), QPointF(MapView::gridToScene(10, 5)));
    // Goes around the region from its anchor, in the order in which the outline and the frame
    // lines are drawn.
    const QList<QPointF> corners { top(10, 5), top(13, 5), top(13, 7), top(10, 7) };
    if (kind == QLatin1String("camera")) {
        QVERIFY(!drawn->outlineItem->isVisible());
        // A camera region is framed by four separate lines in place of the polygon. Line i runs
        // from corner i to the next one, and (3 + 1) % 4 = 0 closes the frame at the first corner.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(drawn->frameLines[i]->isVisible());
            QCOMPARE(drawn->frameLines[i]->line().p1(), corners.at(i));
            QCOMPARE(drawn->frameLines[i]->line().p2(), corners.at((i + 1) % 4));
        }
    } else {
        QVERIFY(drawn->outlineItem->isVisible());
        QVERIFY(!drawn->frameLines[0]->isVisible());
        QCOMPARE(drawn->outlineItem->polygon(), QPolygonF(corners));
        const QColor pen = drawn->outlineItem->pen().color();
        // Magenta marks a plain region; a teleporter has to be drawn in some other colour.
        QCOMPARE(pen == QColor(Qt::magenta), kind == QLatin1String("plain"));
    }
    // toRegionDef hands over a new message, which is the caller's to free.
    std::unique_ptr<ruravor::RegionDef> saved(region->toRegionDef());
    QCOMPARE(saved->position().x(), 10.0f);
    // The saved rectangle is flat: the grid's z goes into y, and the size along z into height.
    QCOMPARE(saved->position().y(), 5.0f);
    QCOMPARE(saved->position().width(), 3.0f);
    QCOMPARE(saved->position().height(), 2.0f);
    QCOMPARE(saved->is_camera_region(), kind == QLatin1String("camera"));
    QCOMPARE(saved->is_teleporter_region(), kind == QLatin1String("teleporter"));

    // A stored route numbered 5, 7, 9: on the map it is numbered 0, 1, 2 and saved so; each
    // node's line runs from the node before it.
    ruravor::PathRoute stored;
    for (int i : { 5, 7, 9 }) {
        ruravor::PathNode *node = stored.add_nodes();
        node->set_index(i);
        node->mutable_position()->set_x(float(i));
        node->mutable_position()->set_z(1.0f);
    }
    RouteData *route = scene()->mapObjects().addPatrolRoute(&stored);
    QCOMPARE(route->nodes.size(), 3);
    for (int i = 0; i < 3; ++i) {
        RouteNodeData *node = route->nodes.at(i);
        QCOMPARE(node->index, i);
        QCOMPARE(view()->routeNodeItems(node->uniqueId())->iconItem->scene(), view()->mapScene());
        // The nodes keep the stored places 5, 7 and 9 although they are numbered 0, 1 and 2, so
        // node i stands at 5 + 2 * i.
        QCOMPARE(view()->routeNodeItems(node->uniqueId())->iconItem->pos(),
                 QPointF(MapView::gridToScene(5 + 2 * i, 1)));
        if (i > 0)
            QCOMPARE(view()->routeNodeItems(node->uniqueId())->linkLine->line().length() > 0, true);
    }
    // The first node has none before it, so its line starts and ends at the same point.
    QCOMPARE(view()->routeNodeItems(route->nodes.first()->uniqueId())->linkLine->line().length(),
             0.0);
    std::unique_ptr<ruravor::PathRoute> written(route->writeToPathRoute());
    // The node stored as 9 is written as 2, with its place at x = 9 unchanged.
    QCOMPARE(written->nodes(2).index(), 2);
    QCOMPARE(written->nodes(2).position().x(), 9.0f);
}

// Sets up one holder of the crate's definition in each place before the file goes: a prop on the
// map, a deleted one in its step, a newly added one and a copy on the clipboard. Undo, redo, paste
// and save are then tried without the definition in the pack.
void TestCommands::refreshThatLosesADefinition()
{
    PropInstance *first = view()->sceneMap()->propInstances().first();
    PropInstance *second = view()->sceneMap()->propInstances().last();
    select(mapTileOf(first));
    // The Edit menu acts on the map the user works in.
    view()->setFocus();
    m_window->findChild<QAction *>(QStringLiteral("actionCopy"))->trigger();
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
    m_window->pushUndoCommand(
        new CommandPropInstanceAdd(scene(), &m_crate, PackId, QVector3(1, 0, 1), false, nullptr));
    const QMap<int, Placement> before = placements();

    // The crate's definition leaves the pack: everything that holds one keeps it, and one
    // warning names the family.
    const QString file = packPath("data/props/crate.pb.txt");
    // The file is removed from the shared pack, so its bytes are kept to be written back at the
    // end.
    const QByteArray kept = readFile(file);
    QVERIFY(QFile::remove(file));
    // The first line demands one such warning and swallows it, and the second makes a further one
    // fail the test. Together they mean exactly one. Both have to stand before the refresh that
    // warns.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no longer found.*\\(\"crate\"\\)"));
    QTest::failOnWarning(QRegularExpression("no longer found"));
    m_window->refreshContentPack();
    QVERIFY(second->propDef());
    // Tile and prop must point to the same definition, or the tile would draw from one that may be
    // freed.
    QCOMPARE(mapTileOf(second)->propDef, second->propDef().get());
    QVERIFY(!mapTileOf(second)->pixmap().isNull());

    while (stack()->canUndo())
        stack()->undo();
    while (stack()->canRedo())
        stack()->redo();
    QCOMPARE(placements().size(), before.size());
    // The Edit menu acts on the map the user works in.
    view()->setFocus();
    m_window->findChild<QAction *>(QStringLiteral("actionPaste"))->trigger();
    // The copy on the clipboard still has a definition to be drawn with, so the paste gives an
    // item as usual.
    QCOMPARE(view()->selectedItems().size(), 1);
    // The save makes new files, so the pack is read again: one warning again.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no longer found.*\\(\"crate\"\\)"));
    QVERIFY(saveScene(scene(), packPath("data/scenes/lost.qvt.txt")));
    std::unique_ptr<ruravor::MapDef> saved(
        MainWindow::loadMapDef(packPath("data/maps/lost.qvm.txt"), ContentPackLocation()));
    QVERIFY(saved);
    // The second crate, the added one and the pasted one; the first is deleted again by the redo.
    QCOMPARE(saved->props_size(), 3);
    // The family's name is saved even though the pack has no definition under it, so the map is
    // whole again once the file returns.
    for (const ruravor::PropInstance &prop : saved->props())
        QCOMPARE(prop.name(), std::string("crate"));

    writeFile(file, kept);
    m_window->refreshContentPack();
}

void TestCommands::refreshTellsOnlyChangedDefinitions()
{
    const QList<PropInstance *> crates = view()->sceneMap()->propInstances().values();
    QCOMPARE(crates.size(), 2);
    // Kept to compare addresses: the same address after a refresh shows that the definition was
    // not replaced by an equal copy.
    const ruravor::PropDef *before = crates.first()->propDef().get();
    QSignalSpy told(scene()->sceneModel(), &SceneModel::objectsChanged);

    // Nothing changed on disk: the props keep their definition and no view is told.
    m_window->refreshContentPack();
    QCOMPARE(crates.first()->propDef().get(), before);
    for (const QList<QVariant> &signal : std::as_const(told))
        QVERIFY(signal.at(0).value<SceneObjectKind>() != SceneObjectKind::PlacedObject);

    // The definition moved to another layer: every prop of it takes it, its tile too.
    const QString file = packPath("data/props/crate.pb.txt");
    const QByteArray kept = readFile(file);
    ruravor::PropDef raised = m_crate;
    raised.set_maplayer(ruravor::MAPLAYER_WALLS);
    writeFile(file, textOf(raised));
    // Forgets what the first refresh sent, so the ids below come from the second alone.
    told.clear();
    m_window->refreshContentPack();
    // Collects ids over all signals about placed objects, however they were grouped. An id told
    // twice would make the list longer than the expected one, so this also checks that each crate
    // is told once.
    QList<int> changed;
    for (const QList<QVariant> &signal : std::as_const(told)) {
        if (signal.at(0).value<SceneObjectKind>() == SceneObjectKind::PlacedObject)
            changed << signal.at(1).value<QList<int>>();
    }
    std::sort(changed.begin(), changed.end());
    QList<int> ids { crates.at(0)->uniqueId(), crates.at(1)->uniqueId() };
    std::sort(ids.begin(), ids.end());
    QCOMPARE(changed, ids);
    for (PropInstance *crate : crates) {
        QCOMPARE(crate->propDef()->maplayer(), ruravor::MAPLAYER_WALLS);
        QCOMPARE(mapTileOf(crate)->propDef, crate->propDef().get());
    }

    writeFile(file, kept);
    m_window->refreshContentPack();
    // Also shows that the refresh took the old definition up again, so the next test starts with
    // the plain crate.
    QCOMPARE(crates.first()->propDef()->maplayer(), m_crate.maplayer());
}

// Takes a selection with four kinds of object through move, copy, turn, delete and paste, runs the
// history to both ends, and then pastes into another map. The clipboard has to survive the end of
// the scene its objects came from.
void TestCommands::editsAcrossTwoMaps()
{
    // Map A with an actor, a region and a route besides its props.
    ruravor::PropDef guard = m_crate;
    // The layer makes this crate a character. The add itself goes straight to the scene, so it is
    // no step, and the undo loop below leaves the actor on the map.
    guard.set_maplayer(ruravor::MAPLAYER_CHARACTERS);
    PropInstance *actor = scene()->actors().addActor(QVector3(3, 0, 3), &guard, nullptr, nullptr);
    QVERIFY(actor && mapTileOf(actor)->scene() == view()->mapScene());
    RegionData *region = scene()->mapObjects().addRegion(QVector3(6, 0, 6), nullptr, false);
    // Two nodes at (0, 9) and (1, 9). Just the first is selected further down, so the delete has
    // to cope with part of a route.
    ruravor::PathRoute stored;
    for (int i = 0; i < 2; ++i) {
        ruravor::PathNode *node = stored.add_nodes();
        node->mutable_position()->set_x(float(i));
        node->mutable_position()->set_z(9.0f);
    }
    RouteData *route = scene()->mapObjects().addPatrolRoute(&stored);
    PropInstance *prop = view()->sceneMap()->propInstances().first();

    m_window->beginUndoMacro(QStringLiteral("Add Selected"));
    m_window->getMapView()->clearSelection();
    // One item for each kind: a prop, an actor, a region by its anchor and a route node by its
    // icon.
    const QList<QGraphicsItem *> items {
        mapTileOf(prop), mapTileOf(actor), view()->regionItems(region->uniqueId())->anchorItem,
        view()->routeNodeItems(route->nodes.first()->uniqueId())->iconItem
    };
    for (QGraphicsItem *item : items)
        m_window->getMapView()->addToSelection(item);
    m_window->endUndoMacro();
    QCOMPARE(view()->selectedItems().size(), 4);
    m_window->pushUndoCommand(new CommandPropInstanceMove(
        scene(), CommandContext::selectedMapObjects(), QVector3(1, 0, 0), false));
    // The Edit menu acts on the map the user works in.
    view()->setFocus();
    // Copied after the move and before the turn. The later paste works from this copy, since the
    // originals are deleted by then.
    m_window->findChild<QAction *>(QStringLiteral("actionCopy"))->trigger();
    m_window->pushUndoCommand(
        new CommandPropInstanceRotate(scene(), CommandContext::selectedMapObjects(), 1));
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
    // The Edit menu acts on the map the user works in.
    view()->setFocus();
    m_window->findChild<QAction *>(QStringLiteral("actionPaste"))->trigger();
    // The four objects come back as four selected copies, one for each kind.
    QCOMPARE(view()->selectedItems().size(), 4);
    while (stack()->canUndo())
        stack()->undo();
    while (stack()->canRedo())
        stack()->redo();

    // Map B opens in its place; everything undone and redone there leaves it alone.
    m_window->closeMapWindow();
    m_window->sceneDocument()->undoStack()->setClean();
    QVERIFY(m_window->openMapWindow(packPath("data/maps/other.qvm.txt"), PackId));
    const QMap<int, Placement> other = placements();
    while (stack()->canUndo())
        stack()->undo();
    while (stack()->canRedo())
        stack()->redo();
    QCOMPARE(placements(), other);
    // The Edit menu acts on the map the user works in.
    view()->setFocus();
    m_window->findChild<QAction *>(QStringLiteral("actionPaste"))->trigger();
    // Four objects are pasted, but the list of props grows by one: the actor is counted by
    // actors(), and region and route node are kept elsewhere.
    QCOMPARE(view()->sceneMap()->propInstances().size(), other.size() + 1);
    // The pasted actor is the new scene's only one.
    QCOMPARE(scene()->actors().actorCount(), 1);
}

// Each row pairs a property's type with a value of it. 2.5 has an exact float form, so it can be
// compared after being stored, and "grün" tests text beyond ASCII.
void TestCommands::customPropertyKinds_data()
{
    QTest::addColumn<int>("typeId");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("int") << int(QMetaType::Int) << QVariant(7);
    QTest::newRow("bool") << int(QMetaType::Bool) << QVariant(true);
    QTest::newRow("float") << int(QMetaType::Double) << QVariant(2.5f);
    QTest::newRow("string") << int(QMetaType::QString) << QVariant(QStringLiteral("grün"));
    QTest::newRow("enum") << QtVariantPropertyManager::enumTypeId() << QVariant(3);
    QTest::newRow("vector") << QtVariantPropertyManager::vector3TypeId()
                            << QVariant::fromValue(QVector3(1, 2, 3));
    QTest::newRow("dimension") << QtVariantPropertyManager::dimensionTypeId()
                               << QVariant::fromValue(QDimension(4, 5, 6));
}

void TestCommands::customPropertyKinds()
{
    QFETCH(int, typeId);
    QFETCH(QVariant, value);
    PropInstance *prop = view()->sceneMap()->propInstances().first();
    // A new property goes to the end of the list, so the count before the add is also the new
    // property's index.
    const int before = prop->instanceData()->properties_size();
    m_window->pushUndoCommand(
        new CommandPropInstanceLocalPropertyAdd(scene(), prop, QStringLiteral("p"), typeId, value));
    QCOMPARE(prop->instanceData()->properties_size(), before + 1);
    m_window->pushUndoCommand(
        new CommandPropInstanceLocalPropertyModify(scene(), prop, QStringLiteral("p"), value));
    // Removing and undoing brings the value back, whatever its kind.
    m_window->pushUndoCommand(
        new CommandPropInstanceLocalPropertyRemove(scene(), prop, QStringLiteral("p")));
    QCOMPARE(prop->instanceData()->properties_size(), before);
    stack()->undo();
    // Refers into the prop's own message, so it is read before another step changes the list.
    const ruravor::CustomProperty &stored = prop->instanceData()->properties(before);
    QCOMPARE(stored.property_id(), std::string("p"));
    // Made to ask which value the prop holds now, and not pushed. No history owns it, so it has to
    // be deleted here.
    auto *modify =
        new CommandPropInstanceLocalPropertyModify(scene(), prop, QStringLiteral("p"), QVariant());
    QCOMPARE(modify->oldValue(), value);
    delete modify;
    // Undo the modify: the zero value of the kind; undo the add: gone.
    stack()->undo();
    QVERIFY(!prop->instanceData()->properties(before).SerializeAsString().empty());
    stack()->undo();
    QCOMPARE(prop->instanceData()->properties_size(), before);
}

// The order of the properties is not kept over a remove and its undo. What relies on a property
// must look it up by name and not by a remembered index.
void TestCommands::removeSwapsWithLast()
{
    PropInstance *prop = view()->sceneMap()->propInstances().first();
    for (const char *name : { "A", "B", "C" }) {
        m_window->pushUndoCommand(new CommandPropInstanceLocalPropertyAdd(
            scene(), prop, QString::fromLatin1(name), QMetaType::Int, QVariant()));
    }
    m_window->pushUndoCommand(
        new CommandPropInstanceLocalPropertyRemove(scene(), prop, QStringLiteral("A")));
    auto ids = [prop] {
        QStringList list;
        for (const ruravor::CustomProperty &p : prop->instanceData()->properties())
            list.append(QString::fromStdString(p.property_id()));
        return list.join(QLatin1Char(','));
    };
    // The last property, C, moves into the place of A, so A,B,C becomes C,B.
    QCOMPARE(ids(), QStringLiteral("C,B"));
    stack()->undo();
    // The undo puts A at the end instead of back at the front.
    QCOMPARE(ids(), QStringLiteral("C,B,A"));
}

void TestCommands::tagsKeepTheirList()
{
    PropInstance *prop = view()->sceneMap()->propInstances().first();
    // Starts without a reference, to show that changing the tags gives the prop one.
    prop->instanceData()->clear_idref();
    // One tag that contains a comma. Had the step kept the old tags as joined text, the undo would
    // split this one in two.
    prop->instanceData()->add_generaltags("north, gate");
    // Split at the commas, trimmed, with inner runs of spaces made one and empty parts dropped: "
    // a  b " becomes "a b", " c " becomes "c", and the rest leaves nothing.
    m_window->pushUndoCommand(new CommandPropInstanceLocalPropertyModify(
        scene(), prop, QStringLiteral("Tags"), QStringLiteral("  a  b ,, c , ,")));
    QCOMPARE(prop->getTags(), (QStringList { QStringLiteral("a b"), QStringLiteral("c") }));
    QVERIFY(prop->instanceData()->has_idref());
    stack()->undo();
    // A tag holding a comma comes back whole; the id reference stays.
    QCOMPARE(prop->getTags(), QStringList { QStringLiteral("north, gate") });
    QVERIFY(prop->instanceData()->has_idref());
    stack()->redo();
    // An empty text clears the list; it does not leave one empty tag.
    m_window->pushUndoCommand(new CommandPropInstanceLocalPropertyModify(
        scene(), prop, QStringLiteral("Tags"), QString()));
    QVERIFY(prop->getTags().isEmpty());
}

void TestCommands::lightColorClearsHex()
{
    PropInstance *prop = view()->sceneMap()->propInstances().first();
    ruravor::ColorValue *color = prop->instanceData()->mutable_light()->mutable_color();
    // Set directly and not by a command, so the undo has to find these values by itself.
    color->set_hex("#00ff00");
    color->set_a(0.5f);
    m_window->pushUndoCommand(new CommandPropInstanceLocalPropertyModify(
        scene(), prop, QStringLiteral("Light Color"), QColor(255, 0, 0)));
    // Red 255 is stored as 1.0. The hex text is removed because it would still say green, and the
    // alpha of 0.5 stays although the given colour is opaque.
    QCOMPARE(prop->instanceData()->light().color().r(), 1.0f);
    QVERIFY(!prop->instanceData()->light().color().has_hex());
    QCOMPARE(prop->instanceData()->light().color().a(), 0.5f);
    stack()->undo();
    QCOMPARE(prop->instanceData()->light().color().hex(), std::string("#00ff00"));

    PropInstance *plain = view()->sceneMap()->propInstances().last();
    // The property named "Light Radius" is stored in the light's range field. This prop has no
    // light of its own yet, so the step also has to cope with that.
    m_window->pushUndoCommand(new CommandPropInstanceLocalPropertyModify(
        scene(), plain, QStringLiteral("Light Radius"), 4.0));
    QCOMPARE(plain->instanceData()->light().range(), 4.0f);
    stack()->undo();
    // The value read for a prop whose light had no range set before the step.
    QCOMPARE(plain->instanceData()->light().range(), 10.0f);
}

// A prop of the active pack shows its bare name. Others get the name of their pack in brackets,
// which stay empty for a pack the registry does not know.
void TestCommands::propNameHoverText_data()
{
    QTest::addColumn<QString>("packId");
    QTest::addColumn<QString>("expected");
    QTest::newRow("active pack") << PackId << QStringLiteral("Crate");
    QTest::newRow("registered pack")
        << QStringLiteral("basepack") << QStringLiteral("Crate [Base]");
    QTest::newRow("unknown pack") << QStringLiteral("nowhere") << QStringLiteral("Crate []");
}

void TestCommands::propNameHoverText()
{
    QFETCH(QString, packId);
    QFETCH(QString, expected);
    ContentPackLocation base;
    base.name = QStringLiteral("Base");
    // The registry is shared by the whole program, so the entry is taken out again at the end of
    // the test.
    ContentPackRegistry()->insert(QStringLiteral("basepack"), base);
    // A prop of that pack placed as a drop places it.
    auto *add =
        new CommandPropInstanceAdd(scene(), &m_crate, packId, QVector3(2, 0, 2), false, nullptr);
    m_window->pushUndoCommand(add);
    PropInstance *prop = view()->sceneMap()->propInstances().value(add->createdId());
    QVERIFY(prop);
    QCOMPARE(prop->contentPackId(), packId);
    m_window->pushUndoCommand(new CommandPropInstanceLocalPropertyModify(
        scene(), prop, QStringLiteral("Prop Name"), QStringLiteral("Crate")));
    // The text is kept as item data under key 38, on the tile and on its badge alike, so both have
    // to be updated when the name changes.
    QCOMPARE(mapTileOf(prop)->data(38).toString(), expected);
    QCOMPARE(mapTileOf(prop)->getBadge()->data(38).toString(), expected);
    // The stored name is what the user typed; the pack in brackets belongs to the shown text and
    // must not be saved.
    QCOMPARE(prop->instanceData()->displayname(), std::string("Crate"));
    ContentPackRegistry()->remove(QStringLiteral("basepack"));
}

void TestCommands::stepsOutliveTheirView_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("add prop") << "add prop";
    QTest::newRow("add actor") << "add actor";
    QTest::newRow("delete") << "delete";
    QTest::newRow("paste") << "paste";
}

void TestCommands::stepsOutliveTheirView()
{
    // A step made with the view open is undone with it closed and redone after it opens again
    // on the same map: the view shows exactly what the model holds, and nothing freed.
    QFETCH(QString, step);
    // Stays good for the whole test: closing the view leaves the scene and its model in place.
    SceneModel *model = scene()->sceneModel();
    const auto modelIds = [model] {
        const QList<int> ids = model->placedObjects().keys();
        return QSet<int>(ids.cbegin(), ids.cend());
    };
    // Asks for the view on each call, because the test replaces it. Hidden tiles are left out, as
    // a deleted object may have one waiting, and so are items of other types.
    const auto shownIds = [this] {
        QSet<int> ids;
        const QList<QGraphicsItem *> items = view()->mapScene()->items();
        for (QGraphicsItem *item : items)
            if (item->type() == MapView::TileType && item->isVisible())
                ids.insert(MapItemKeys::uniqueId(item));
        return ids;
    };
    const MapObjectRef first { SceneObjectKind::PlacedObject,
                               view()->sceneMap()->propInstances().firstKey() };
    ruravor::PropDef guard = m_crate;
    guard.set_maplayer(ruravor::MAPLAYER_CHARACTERS);
    // Made by name of the row: an added prop, an added actor, a deleted prop or a pasted one. The
    // paste gets its copies directly and does not touch the window's clipboard.
    QUndoCommand *command = nullptr;
    if (step == "add prop" || step == "add actor")
        command =
            new CommandPropInstanceAdd(scene(), step == "add actor" ? &guard : &m_crate, PackId,
                                       QVector3(2, 0, 6), step == "add actor", nullptr);
    else if (step == "delete")
        command = new CommandPropInstanceDeleteActive(scene(), { first });
    else
        command = new CommandPropInstancePaste(
            scene(), scene()->mapObjects().copyMapObjects({ first }), QVector3(1, 0, 0));
    const QSet<int> before = modelIds();
    m_window->pushUndoCommand(command);
    const QSet<int> after = modelIds();
    // Guards the rest of the test: if the step changed nothing, the comparisons below would hold
    // without proving anything.
    QVERIFY(after != before);
    QCOMPARE(shownIds(), after);

    // Closes the view alone, unlike closeMapWindow(), so the scene and its history live on. The
    // undo then has to manage with the model and no items.
    m_window->closeMapView();
    QVERIFY(!view());
    stack()->undo();
    QCOMPARE(modelIds(), before);

    // The same order as opening a map needs: view() gives the new view once beginMapView() has
    // made it, and the view has to be tied to the scene before it is filled from the model.
    m_window->beginMapView();
    m_window->setSceneMapView(view());
    view()->showMap();
    view()->initializeMap();
    QCOMPARE(shownIds(), before);
    stack()->redo();
    QCOMPARE(modelIds(), after);
    QCOMPARE(shownIds(), after);
    // Each tile must belong to the object the model holds now, not to an earlier one under the
    // same number.
    for (int id : after)
        QVERIFY(MapItemKeys::owner(view()->tileFor(id))
                == static_cast<PropInstance *>(model->placedObject(id)));
    stack()->undo();
    QCOMPARE(shownIds(), before);
    // Paints the view one last time, so an item left over from a freed object would be touched
    // here.
    view()->viewport()->grab();
}

// The main function needs the class as declared above, so the last test's body may follow it.
QTEST_MAIN(TestCommands)
void TestCommands::deletedPropsLeaveTheListsUntilUndone()
{
    // Three crates: interactive and lit, interactive, lit.
    ruravor::MapDef map;
    // The crates stand at x = 0, 2 and 4. The first two can be interacted with, the first and the
    // last are lit, so the two lists overlap in the first crate and differ otherwise.
    for (int i = 0; i < 3; ++i) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name("crate");
        prop->set_orientation(ruravor::ORIENTATION_S);
        prop->mutable_gridpoint()->set_x(float(2 * i));
        if (i < 2)
            prop->mutable_interactionroot()->set_isenabled(true);
        if (i != 1)
            prop->mutable_light()->set_range(3);
    }
    const QString path = packPath("data/maps/lists.qvm.txt");
    writeFile(path, textOf(map));
    // Replaces the map that init() opened, so stack(), scene() and view() mean the new one from
    // here on.
    QVERIFY(m_window->openMapWindow(path, PackId));
    stack()->clear();
    // Sorted by number, which the checks below take to be the order of the crates in the file.
    const QList<int> ids = view()->sceneMap()->propInstances().keys();
    QCOMPARE(ids.size(), 3);
    const auto listed = [this](bool lit) {
        QList<int> result;
        for (const PropInstance *prop :
             lit ? scene()->actors().lightProps() : scene()->actors().getInteractableProps())
            result.append(prop->uniqueId());
        return result;
    };
    QCOMPARE(listed(false), (QList<int> { ids[0], ids[1] }));
    QCOMPARE(listed(true), (QList<int> { ids[0], ids[2] }));

    // Takes one prop that is in both lists and one that is lit alone, so the two lists shrink
    // differently: one crate stays in the first, none in the second.
    m_window->pushUndoCommand(new CommandPropInstanceDeleteActive(
        scene(),
        { { SceneObjectKind::PlacedObject, ids[0] }, { SceneObjectKind::PlacedObject, ids[2] } }));
    QCOMPARE(listed(false), QList<int> { ids[1] });
    QVERIFY(listed(true).isEmpty());
    // Put back, a prop is listed again after those that stayed.
    stack()->undo();
    // The second crate stayed listed, so the first comes after it now. The list of lit props was
    // empty, and its two come back in their old order.
    QCOMPARE(listed(false), (QList<int> { ids[1], ids[0] }));
    QCOMPARE(listed(true), (QList<int> { ids[0], ids[2] }));
    stack()->redo();
    QCOMPARE(listed(false), QList<int> { ids[1] });
    QVERIFY(listed(true).isEmpty());
    // Puts the props back, so that both lists are filled when the map is closed and the checks
    // after it mean something.
    stack()->undo();

    // Closing the map lets go of every listed prop.
    m_window->closeMapWindow();
    QVERIFY(listed(false).isEmpty());
    QVERIFY(listed(true).isEmpty());
}

#include "tst_commands.moc"
