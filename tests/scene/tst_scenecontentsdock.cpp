#include "appfixtures.h"
#include "commandcharinstancemodify.h"
#include "commandcontext.h"
#include "dialogscript.h"
#include "mainwindow.h"
#include "maphighlight.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "propinstance.h"
#include "qvector3.h"
#include "regiondata.h"
#include "regionitems.h"
#include "routedata.h"
#include "routenodeitems.h"
#include "scenecontentsmodel.h"
#include "scenecontentsview.h"
#include "scenedatamodel.h"
#include "scenedatatree.h"
#include "scenedataview.h"
#include "scenedocksfixture.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenetreeview.h"
#include "tile.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QGraphicsLineItem>
#include <QScrollBar>
#include <QSet>
#include <QStandardItem>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

// The scene contents dock as a user works it, in the window on a scene with its map open:
// creating objects at the view centre, selecting and centring on them, deleting them, and
// undoing and redoing all of it.
class TestSceneContentsDock : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void createsAtTheViewCentre_data();
    void createsAtTheViewCentre();
    void newActorStandsBesideAnotherAndIsSelected();
    void withoutPlayerDefinitionsNothingIsCreated_data();
    void withoutPlayerDefinitionsNothingIsCreated();
    void selectingAndDeletingUndoCleanly();
    void regionAndRouteRowsSelectOnTheMap_data();
    void regionAndRouteRowsSelectOnTheMap();
    void regionCentresOnItsMiddle();
    void deletedInteractablePropComesBackOnUndo();
    void refreshRelabelsRows();
    void rowsFollowTheModelThroughHistoryJumps();
    void bothModelsAnnounceEveryStep();
    void newSceneDragAndPrefixBox();

private:
    bool open(bool withPlayerDefinitions = true)
    {
        m_fixture = new SceneDocksFixture;
        return m_fixture->open(withPlayerDefinitions);
    }
    QAction *action(const char *name) const
    {
        return m_fixture->contentsView()->findChild<QAction *>(QLatin1String(name));
    }
    QStandardItem *group(const QString &which) const
    {
        SceneDocument *scene = m_fixture->scene();
        if (which == QLatin1String("Actors"))
            return sceneGroup(scene, SceneDataKind::Actor);
        if (which == QLatin1String("Regions"))
            return sceneGroup(scene, SceneDataKind::Region);
        if (which == QLatin1String("Paths"))
            return sceneGroup(scene, SceneDataKind::Path);
        return sceneGroup(scene, SceneDataKind::InteractableProp);
    }
    MapView *map() const { return m_fixture->window()->getMapView(); }

    SceneDocksFixture *m_fixture = nullptr;
};

void TestSceneContentsDock::cleanup()
{
    delete m_fixture;
    m_fixture = nullptr;
    settle();
}

namespace {

QVector3 positionOf(const QStandardItem *row, const QString &group)
{
    void *object = row->data(SceneTreeView::ObjectRole).value<void *>();
    if (group == QLatin1String("Regions"))
        return static_cast<RegionData *>(object)->anchorPosition;
    if (group == QLatin1String("Paths")) {
        const auto *route = static_cast<RouteData *>(object);
        return route->nodes.isEmpty() ? QVector3(-1, -1, -1) : route->nodes.first()->position;
    }
    return static_cast<PropInstance *>(object)->position();
}

// The rows of the contents groups as the user reads them, each checked against the scene's
// model: a row showing another object than the one at its place is marked "!", and each group
// ends with how many objects the model holds for it.
QStringList contentsAsModelled(SceneDocument *scene)
{
    QStringList rows;
    const auto group = [&rows](QStandardItem *item, int count, const auto &objectAt) {
        for (int row = 0; row < item->rowCount(); ++row) {
            QStandardItem *child = item->child(row);
            const bool same =
                child->data(SceneTreeView::ObjectRole).value<void *>() == objectAt(row);
            rows.append((same ? QString() : QStringLiteral("!")) + child->text());
        }
        rows.append(item->text() + QLatin1Char(' ') + QString::number(count));
    };
    group(sceneGroup(scene, SceneDataKind::Actor), scene->actors().actorCount(),
          [scene](int row) -> void * { return scene->actors().getActorAt(row); });
    group(sceneGroup(scene, SceneDataKind::Region), scene->mapObjects().regionCount(),
          [scene](int row) -> void * { return scene->mapObjects().getRegionAt(row); });
    group(sceneGroup(scene, SceneDataKind::Path), scene->mapObjects().patrolRouteCount(),
          [scene](int row) -> void * { return scene->mapObjects().getPatrolRouteAt(row); });
    // Interactable props in no particular order: each row one of them, once.
    QSet<void *> interactable;
    for (PlacedObject *object : scene->sceneModel()->placedObjects()) {
        if (object->instanceData() && object->instanceData()->has_interactionroot())
            interactable.insert(static_cast<PropInstance *>(object));
    }
    QStandardItem *props = sceneGroup(scene, SceneDataKind::InteractableProp);
    for (int row = 0; row < props->rowCount(); ++row) {
        if (!interactable.remove(
                props->child(row)->data(SceneTreeView::ObjectRole).value<void *>()))
            rows.append(QStringLiteral("!") + props->child(row)->text());
    }
    rows.append(QStringLiteral("unlisted interactable props %1").arg(interactable.size()));
    return rows;
}

// The press that a real double-click starts with, then the double-click itself.
void doubleClick(SceneDataTree *tree, const QModelIndex &index)
{
    const QPoint at = tree->visualRect(index).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

void TestSceneContentsDock::createsAtTheViewCentre_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("group");
    QTest::newRow("actor") << "actionCreate_Actor"
                           << "Actors";
    QTest::newRow("player spawn") << "actionCreate_Player_Spawn"
                                  << "Actors";
    QTest::newRow("region") << "actionCreate_Region"
                            << "Regions";
    QTest::newRow("path route") << "actionCreate_Path_Route"
                                << "Paths";
}

void TestSceneContentsDock::createsAtTheViewCentre()
{
    QFETCH(QString, action);
    QFETCH(QString, group);
    QVERIFY(open());
    m_fixture->window()->centerMapViewOn(QPointF(6, 5));
    const QVector3 centre = map()->getViewCenterGridPosition();
    QStandardItem *rows = this->group(group);
    const int before = rows->rowCount();
    this->action(qPrintable(action))->trigger();
    settle();
    QCOMPARE(rows->rowCount(), before + 1);
    const QVector3 at = positionOf(rows->child(before), group);
    QCOMPARE(at.x, centre.x);
    QCOMPARE(at.z, centre.z);
    QVERIFY(m_fixture->window()->isWindowModified());
    // The new row can be made current at once; the creation is an undo step, which takes it
    // away again.
    SceneContentsView *view = m_fixture->contentsView();
    clickRow(view, rows->child(before));
    QUndoStack *undo = m_fixture->undoStack();
    while (undo->canUndo())
        undo->undo();
    QCOMPARE(rows->rowCount(), before);
}

void TestSceneContentsDock::newActorStandsBesideAnotherAndIsSelected()
{
    QVERIFY(open());
    SceneDocument *scene = m_fixture->scene();
    PropInstance *standing = scene->actors().getActorAt(0);
    QVERIFY(standing);
    m_fixture->window()->centerMapViewOn(QPointF(standing->position().x, standing->position().z));
    const QVector3 centre = map()->getViewCenterGridPosition();
    QCOMPARE(centre.x, standing->position().x);
    QCOMPARE(centre.z, standing->position().z);
    const int before = sceneGroup(scene, SceneDataKind::Actor)->rowCount();
    action("actionCreate_Actor")->trigger();
    settle();
    QCOMPARE(sceneGroup(scene, SceneDataKind::Actor)->rowCount(), before + 1);
    PropInstance *made = scene->actors().getActorAt(before);
    // The nearest free cell, not under the actor at the centre.
    for (int row = 0; row < before; ++row)
        QVERIFY(scene->actors().getActorAt(row)->position() != made->position());
    QVERIFY(qMax(qAbs(made->position().x - centre.x), qAbs(made->position().z - centre.z)) <= 1);
    QCOMPARE(made->instanceData()->name(), std::string("chars_icon_playerIcon"));
    QCOMPARE(map()->selectedItems(), QList<QGraphicsItem *> { mapTileOf(made) });
}

void TestSceneContentsDock::withoutPlayerDefinitionsNothingIsCreated_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("file");
    QTest::newRow("actor") << "actionCreate_Actor"
                           << "chars_icon_playerIcon.pb";
    QTest::newRow("player spawn") << "actionCreate_Player_Spawn"
                                  << "system_spawner_playerSpawner.pb";
}

void TestSceneContentsDock::withoutPlayerDefinitionsNothingIsCreated()
{
    QFETCH(QString, action);
    QFETCH(QString, file);
    QVERIFY(open(false));
    QVERIFY(!m_fixture->scene()->editorLibraries()->playerIcon());
    const int actors = sceneGroup(m_fixture->scene(), SceneDataKind::Actor)->rowCount();
    MessageLog log;
    this->action(qPrintable(action))->trigger();
    settle();
    QCOMPARE(log.boxes.size(), 1);
    QVERIFY2(log.boxes.first().contains(file), qPrintable(log.boxes.first()));
    QCOMPARE(sceneGroup(m_fixture->scene(), SceneDataKind::Actor)->rowCount(), actors);
    QVERIFY(!m_fixture->window()->isWindowModified());
}

void TestSceneContentsDock::selectingAndDeletingUndoCleanly()
{
    QVERIFY(open());
    SceneDocument *scene = m_fixture->scene();
    SceneContentsView *view = m_fixture->contentsView();
    QUndoStack *undo = m_fixture->undoStack();
    undo->clear();
    QVERIFY(sceneGroup(scene, SceneDataKind::Actor)->rowCount() >= 2);

    // Making an actor's row current selects it on the map, and is no undo step.
    const int actors = sceneGroup(scene, SceneDataKind::Actor)->rowCount();
    QStandardItem *actor = sceneGroup(scene, SceneDataKind::Actor)->child(0);
    clickRow(view, actor);
    QCOMPARE(undo->count(), 0);
    QVERIFY(!map()->selectedItems().isEmpty());

    // Deleting it is one step, and nothing on the map still holds it.
    {
        MessageLog log;
        action("actionDelete_Item")->trigger();
        settle();
        QCOMPARE(log.boxes.size(), 1);
    }
    QCOMPARE(undo->count(), 1);
    QCOMPARE(undo->undoText(), QStringLiteral("Delete Actor"));
    QCOMPARE(sceneGroup(scene, SceneDataKind::Actor)->rowCount(), actors - 1);
    QVERIFY(map()->selectedItems().isEmpty());

    // The same for a region and a route, each selected first.
    const int regions = sceneGroup(scene, SceneDataKind::Region)->rowCount();
    const int routes = sceneGroup(scene, SceneDataKind::Path)->rowCount();
    for (QStandardItem *group :
         { sceneGroup(scene, SceneDataKind::Region), sceneGroup(scene, SceneDataKind::Path) }) {
        QVERIFY(group->rowCount() > 0);
        clickRow(view, group->child(0));
        MessageLog log;
        action("actionDelete_Item")->trigger();
        settle();
        QVERIFY(map()->selectedItems().isEmpty());
        QCOMPARE(map()->hoverItem(), nullptr);
    }
    QCOMPARE(undo->count(), 3);
    QCOMPARE(undo->undoText(), QStringLiteral("Delete Patrol Route"));
    m_fixture->window()->repaint();

    // Every step back and forth finds its objects or skips them; the selection ends empty.
    while (undo->canUndo()) {
        undo->undo();
        settle();
    }
    while (undo->canRedo()) {
        undo->redo();
        settle();
    }
    m_fixture->window()->repaint();
    while (undo->canUndo()) {
        undo->undo();
        settle();
    }
    // The actor, the region and the route are back, and the selection holds only what the
    // map has.
    QCOMPARE(sceneGroup(scene, SceneDataKind::Actor)->rowCount(), actors);
    QCOMPARE(sceneGroup(scene, SceneDataKind::Region)->rowCount(), regions);
    QCOMPARE(sceneGroup(scene, SceneDataKind::Path)->rowCount(), routes);
    for (QGraphicsItem *item : std::as_const(map()->selectedItems()))
        QVERIFY(map()->scene()->items().contains(item));
}

void TestSceneContentsDock::regionAndRouteRowsSelectOnTheMap_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("region") << "Regions" << false;
    QTest::newRow("route") << "Paths" << false;
    QTest::newRow("region, map view reopened") << "Regions" << true;
    QTest::newRow("route, map view reopened") << "Paths" << true;
}

// A region's or route's row selects exactly its items on the map, highlighted, in place of what
// was selected, and shows its page; it is no step of the scene's history. A view opened again
// draws new items for the same objects, which the row finds by number.
void TestSceneContentsDock::regionAndRouteRowsSelectOnTheMap()
{
    QFETCH(QString, group);
    QFETCH(bool, reopened);
    QVERIFY(open());
    MainWindow *window = m_fixture->window();
    SceneDocument *scene = m_fixture->scene();
    SceneContentsView *view = m_fixture->contentsView();
    if (reopened) {
        window->closeMapView();
        window->beginMapView();
        window->showMapView(QString());
        settle();
        QVERIFY(map() && CommandContext::sceneMapView(scene) == map());
    }
    const int steps = m_fixture->undoStack()->count();
    PropInstance *actor = scene->actors().getActorAt(0);
    clickRow(view, sceneGroup(scene, SceneDataKind::Actor)->child(0));
    QCOMPARE(map()->shownHighlight(actor->uniqueId()), 2);

    QStandardItem *groupItem = this->group(group);
    QVERIFY(groupItem->rowCount() > 0);
    QStandardItem *row = groupItem->child(groupItem->rowCount() - 1);
    void *object = row->data(SceneTreeView::ObjectRole).value<void *>();
    QList<QGraphicsItem *> drawn;
    QSet<int> ids;
    if (group == QLatin1String("Regions")) {
        const int id = static_cast<RegionData *>(object)->uniqueId();
        const RegionItems *items = map()->regionItems(id);
        QVERIFY(items);
        drawn = items->items();
        ids.insert(id);
    } else {
        const auto *route = static_cast<RouteData *>(object);
        QVERIFY(!route->nodes.isEmpty());
        for (const RouteNodeData *node : route->nodes) {
            const RouteNodeItems *items = map()->routeNodeItems(node->uniqueId());
            QVERIFY(items);
            drawn += items->items();
            ids.insert(node->uniqueId());
        }
    }
    clickRow(view, row);

    QSet<int> selected;
    for (QGraphicsItem *item : std::as_const(map()->selectedItems())) {
        QVERIFY(drawn.contains(item));
        selected.insert(CommandContext::objectId(item));
    }
    QCOMPARE(map()->selectedItems().size(), ids.size());
    QCOMPARE(selected, ids);
    // Icons take an effect, lines and outlines the colour of their pen.
    const QColor selectedColour = GetHighlightColor(QColor(), 2);
    for (QGraphicsItem *item : std::as_const(drawn)) {
        if (!item->isVisible())
            continue;
        if (auto *line = qgraphicsitem_cast<QGraphicsLineItem *>(item))
            QCOMPARE(line->pen().color(), selectedColour);
        else if (auto *shape = dynamic_cast<QAbstractGraphicsShapeItem *>(item))
            QCOMPARE(shape->pen().color(), selectedColour);
        else
            QCOMPARE(HighlightStateOf(item), 2);
    }
    QCOMPARE(map()->shownHighlight(actor->uniqueId()), 0);
    QVERIFY(window->isShowingObject(object));
    QCOMPARE(m_fixture->undoStack()->count(), steps);
}

void TestSceneContentsDock::regionCentresOnItsMiddle()
{
    QVERIFY(open());
    SceneDocument *scene = m_fixture->scene();
    SceneContentsView *view = m_fixture->contentsView();
    QStandardItem *pier = nullptr;
    for (int row = 0; row < sceneGroup(scene, SceneDataKind::Region)->rowCount(); ++row) {
        if (sceneGroup(scene, SceneDataKind::Region)->child(row)->text() == QLatin1String("Pier"))
            pier = sceneGroup(scene, SceneDataKind::Region)->child(row);
    }
    QVERIFY(pier);
    const auto *region =
        static_cast<RegionData *>(pier->data(SceneTreeView::ObjectRole).value<void *>());
    QCOMPARE(region->anchorPosition.x, 2);
    QCOMPARE(region->anchorPosition.z, 3);

    m_fixture->window()->centerMapViewOn(QPointF(20, 20));
    const QModelIndex index = viewIndex(view, pier);
    view->contentsTree->scrollTo(index);
    doubleClick(view->contentsTree, index);
    const QVector3 centre = map()->getViewCenterGridPosition();
    QCOMPARE(centre.x, 4);
    QCOMPARE(centre.z, 5);

    // A group row does not move the view.
    const QModelIndex groupIndex = viewIndex(view, sceneGroup(scene, SceneDataKind::Region));
    doubleClick(view->contentsTree, groupIndex);
    settle();
    QCOMPARE(map()->getViewCenterGridPosition().x, 4);
}

void TestSceneContentsDock::deletedInteractablePropComesBackOnUndo()
{
    QVERIFY(open());
    SceneDocument *scene = m_fixture->scene();
    SceneContentsView *view = m_fixture->contentsView();
    QUndoStack *undo = m_fixture->undoStack();
    QCOMPARE(groupTexts(sceneGroup(scene, SceneDataKind::InteractableProp)),
             QStringList { "Barrel" });
    clickRow(view, sceneGroup(scene, SceneDataKind::InteractableProp)->child(0));
    {
        MessageLog log;
        action("actionDelete_Item")->trigger();
        settle();
    }
    QCOMPARE(undo->undoText(), QStringLiteral("Delete Interactable Prop"));
    QCOMPARE(sceneGroup(scene, SceneDataKind::InteractableProp)->rowCount(), 0);
    // Undoing the deletion brings the row back while no push happens from inside the step.
    const int steps = undo->count();
    undo->undo();
    settle();
    QCOMPARE(groupTexts(sceneGroup(scene, SceneDataKind::InteractableProp)),
             QStringList { "Barrel" });
    QCOMPARE(undo->count(), steps);
    undo->redo();
    settle();
    QCOMPARE(sceneGroup(scene, SceneDataKind::InteractableProp)->rowCount(), 0);
    QCOMPARE(undo->count(), steps);
    undo->undo();
    settle();
    QCOMPARE(sceneGroup(scene, SceneDataKind::InteractableProp)->rowCount(), 1);
}

void TestSceneContentsDock::refreshRelabelsRows()
{
    QVERIFY(open());
    SceneDocument *scene = m_fixture->scene();
    auto *gear =
        m_fixture->contentsView()->findChild<QToolButton *>(QStringLiteral("filterToolButton"));
    QVERIFY(!gear->toolTip().contains(QStringLiteral("Search")));

    // An undoable rename shows at once, and so does its undo.
    QStandardItem *guardRow = nullptr;
    for (int row = 0; row < sceneGroup(scene, SceneDataKind::Actor)->rowCount(); ++row) {
        if (sceneGroup(scene, SceneDataKind::Actor)
                ->child(row)
                ->text()
                .startsWith(QLatin1String("Dock Guard")))
            guardRow = sceneGroup(scene, SceneDataKind::Actor)->child(row);
    }
    QVERIFY(guardRow);
    auto *guard =
        static_cast<PropInstance *>(guardRow->data(SceneTreeView::ObjectRole).value<void *>());
    ruravor::CharacterInstance renamed = guard->instanceData()->character_instance();
    renamed.set_char_name("Harbour Watch");
    m_fixture->window()->pushUndoCommand(
        new CommandCharInstanceModify(m_fixture->scene(), guard, renamed));
    QCOMPARE(guardRow->text(), QStringLiteral("Harbour Watch : ") + guard->displayName());

    const QStringList entries = menuEntries([gear] { QTest::mouseClick(gear, Qt::LeftButton); });
    QCOMPARE(entries.last(), QStringLiteral("Refresh"));
    action("actionRefresh")->trigger();
    QCOMPARE(guardRow->text(), QStringLiteral("Harbour Watch : ") + guard->displayName());

    // Back to its character, which the name it was given repeats: said once.
    m_fixture->undoStack()->undo();
    QCOMPARE(guardRow->text(), QStringLiteral("Dock Guard"));
    action("actionRefresh")->trigger();
    QCOMPARE(guardRow->text(), QStringLiteral("Dock Guard"));
}

void TestSceneContentsDock::rowsFollowTheModelThroughHistoryJumps()
{
    QVERIFY(open());
    SceneDocument *scene = m_fixture->scene();
    SceneContentsView *view = m_fixture->contentsView();
    QUndoStack *undo = m_fixture->undoStack();
    undo->clear();
    QVERIFY(sceneGroup(scene, SceneDataKind::Actor)->rowCount() >= 2);
    QVERIFY(sceneGroup(scene, SceneDataKind::Region)->rowCount() >= 1);
    const QStringList start = contentsAsModelled(scene);
    QVERIFY2(!start.join('\n').contains('!'), qPrintable(start.join('\n')));
    const auto deleteCurrent = [this] {
        MessageLog log;
        action("actionDelete_Item")->trigger();
        settle();
    };

    // An actor added, a region deleted, the first actor deleted.
    action("actionCreate_Actor")->trigger();
    settle();
    QStandardItem *added = sceneGroup(scene, SceneDataKind::Actor)
                               ->child(sceneGroup(scene, SceneDataKind::Actor)->rowCount() - 1);
    QCOMPARE(added->data(SceneTreeView::ObjectRole).value<void *>(),
             static_cast<void *>(scene->actors().getActorAt(scene->actors().actorCount() - 1)));
    const QString region = sceneGroup(scene, SceneDataKind::Region)->child(0)->text();
    clickRow(view, sceneGroup(scene, SceneDataKind::Region)->child(0));
    deleteCurrent();
    QCOMPARE(groupTexts(sceneGroup(scene, SceneDataKind::Region)).contains(region), false);
    const int firstId = scene->actors().getActorAt(0)->uniqueId();
    clickRow(view, sceneGroup(scene, SceneDataKind::Actor)->child(0));
    deleteCurrent();
    QVERIFY(!contentsRows(scene)->row(SceneDataKind::Actor, firstId));
    const QStringList edited = contentsAsModelled(scene);
    QVERIFY2(!edited.join('\n').contains('!'), qPrintable(edited.join('\n')));
    QCOMPARE(undo->count(), 3);

    // One undo puts the actor back at its place, in the model and in the rows.
    undo->undo();
    settle();
    QCOMPARE(scene->actors().getActorAt(0)->uniqueId(), firstId);
    QVERIFY(contentsRows(scene)->row(SceneDataKind::Actor, firstId));
    QCOMPARE(contentsRows(scene)->row(SceneDataKind::Actor, firstId)->row(), 0);

    // The added actor's row is the one shown; jumping the Undo History to the start takes it
    // away with its actor, and everything is as it was.
    clickRow(view,
             sceneGroup(scene, SceneDataKind::Actor)
                 ->child(sceneGroup(scene, SceneDataKind::Actor)->rowCount() - 1));
    undo->setIndex(0);
    settle();
    QCOMPARE(contentsAsModelled(scene), start);
    const QModelIndex current = view->contentsTree->currentIndex();
    if (current.isValid()
        && current.data(SceneTreeView::KindRole).toInt() == int(SceneDataKind::Actor)
        && current.parent().isValid()) {
        void *shown = current.data(SceneTreeView::ObjectRole).value<void *>();
        bool held = false;
        for (int row = 0; row < scene->actors().actorCount(); ++row)
            held = held || scene->actors().getActorAt(row) == shown;
        QVERIFY(held);
    }
    // And to the end again.
    undo->setIndex(undo->count());
    settle();
    QCOMPARE(contentsAsModelled(scene), edited);
}

namespace {

// Fails the test at the first change of the model that a view or proxy would misread.
void watch(QAbstractItemModel *model)
{
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal,
                                 model);
}

} // namespace

// Both docks' models and their filters, under the model tester through every kind of step:
// each object kind added, renamed, moved, renumbered and removed, undone and redone by jumps,
// a reload and another scene.
void TestSceneContentsDock::bothModelsAnnounceEveryStep()
{
    QVERIFY(open());
    SceneDocument *scene = m_fixture->scene();
    SceneContentsView *contents = m_fixture->contentsView();
    SceneDataView *data = m_fixture->dataView();
    QUndoStack *undo = m_fixture->undoStack();
    for (QAbstractItemModel *model :
         { static_cast<QAbstractItemModel *>(contents->contentsModel()),
           contents->contentsTree->model(), data->sceneDataTree->model(),
           static_cast<QAbstractItemModel *>(data->sceneDataTree->itemModel()) })
        watch(model);
    const auto dataAction = [data](const char *name) {
        return data->findChild<QAction *>(QLatin1String(name));
    };
    const int start = undo->index();

    // Scene Contents: every kind made, renamed, moved and deleted.
    action("actionCreate_Actor")->trigger();
    action("actionCreate_Region")->trigger();
    action("actionCreate_Path_Route")->trigger();
    action("actionCreate_Path_Node")->trigger();
    settle();
    RegionData *region = scene->mapObjects().getRegionAt(0);
    QVERIFY(region);
    region->name = QStringLiteral("Harbour Gate");
    region->tellChanged();
    PropInstance *last = scene->actors().getActorAt(scene->actors().actorCount() - 1);
    scene->actors().moveActorRow(last, 0);
    scene->actors().moveActorRow(last, scene->actors().actorCount() - 1);
    clickRow(contents, sceneGroup(scene, SceneDataKind::Actor)->child(0));
    {
        MessageLog log;
        action("actionDelete_Item")->trigger();
        settle();
    }
    clickRow(contents, sceneGroup(scene, SceneDataKind::Path)->child(0));
    {
        MessageLog log;
        action("actionDelete_Item")->trigger();
        settle();
    }

    // Scene Data: every kind made, renamed, moved and deleted.
    // (A variable is asked for by name in a dialog of its own; the fixture's is renamed.)
    for (const char *name : { "actionCreate_Trigger", "actionCreate_Trigger_Event",
                              "actionCreate_Tag", "actionCreate_Scene_Goal" }) {
        MessageLog log;
        dataAction(name)->trigger();
        settle();
    }
    QStandardItem *triggers = sceneGroup(scene, SceneDataKind::Trigger);
    QVERIFY(triggers->rowCount() >= 2);
    triggers->child(0)->model()->setData(triggers->child(0)->index(),
                                         QStringLiteral("Renamed Trigger"));
    emit data->sceneDataTree->moveRequested({ triggers->child(triggers->rowCount() - 1) }, 0);
    settle();
    const int quiet =
        scene->sceneModel()->findData(SceneObjectKind::Event, QStringLiteral("Quiet"));
    scene->pushStep(RenameSceneEntry(scene, QStringLiteral("Rename Event"), SceneObjectKind::Event,
                                     quiet, QStringLiteral("Hush")));
    {
        MessageLog log;
        scene->pushStep(
            RenameSceneEntry(scene, QStringLiteral("Rename Variable"), SceneObjectKind::Variable,
                             scene->sceneModel()->findData(SceneObjectKind::Variable, "spare"),
                             QStringLiteral("extra")));
        settle();
    }
    clickRow(data, triggers->child(0));
    {
        MessageLog log;
        dataAction("actionDelete_Item")->trigger();
        settle();
    }

    // Far jumps both ways: rows go and come back under new numbers.
    const int end = undo->index();
    QVERIFY(end > start + 10);
    for (const int index : { start, end, start + 3, end - 2, start, end }) {
        undo->setIndex(index);
        settle();
    }
    contents->fillPrefixComboBox();
    contents->updateFilters();

    // The file read again, then another scene and the first again.
    QString why;
    QVERIFY(static_cast<Document *>(scene)->reload(&why) || !why.isEmpty());
    settle();
    m_fixture->window()->resetScene();
    settle();
    // A new scene is a new document: the one above is gone.
    SceneDocument *again = m_fixture->window()->getActiveScene();
    QVERIFY(again);
    QVERIFY(again->openScene(ProjectFileIndex::instance()->getProjectFile("docks.qvt")));
    settle();
    QVERIFY(sceneGroup(again, SceneDataKind::Trigger)->rowCount() > 0);
}

// As the user met it: a new scene, a drag on its map, then a click on Scene Contents' group box
// while the tree would still scroll; every view index the tree holds is one of its model's.
void TestSceneContentsDock::newSceneDragAndPrefixBox()
{
    QVERIFY(open());
    SceneContentsView *contents = m_fixture->contentsView();
    for (QAbstractItemModel *model : { static_cast<QAbstractItemModel *>(contents->contentsModel()),
                                       contents->contentsTree->model() })
        watch(model);
    {
        DialogScript script({ DialogScript::press("Create New Map") });
        windowAction(*m_fixture->window(), "actionNew_Scene")->trigger();
        settle();
    }
    QVERIFY(map());
    QWidget *viewport = map()->viewport();
    const QPoint from = viewport->rect().center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(viewport, from + QPoint(step * 12, step * 9));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(96, 72));
    settle();
    auto *box = contents->findChild<QComboBox *>(QStringLiteral("prefixComboBox"));
    QVERIFY(box);
    QTest::mouseClick(box, Qt::LeftButton);
    settle();
    box->hidePopup();
    // The tree scrolls as its auto-scroll would, over the rows it laid out.
    QTreeView *tree = contents->contentsTree;
    tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
    for (QModelIndex index = tree->indexAt(QPoint(2, 2)); index.isValid();
         index = tree->indexBelow(index)) {
        QCOMPARE(index.model(), tree->model());
        QVERIFY(index.flags() & Qt::ItemIsEnabled);
    }
    tree->grab();
}

QTEST_MAIN(TestSceneContentsDock)
#include "tst_scenecontentsdock.moc"
