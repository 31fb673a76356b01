// Regions, patrol routes and their nodes made, deleted and edited through the window are undo
// steps: each one step with its text, undo gives back the scene as it was before it (the
// objects under their unique numbers, the rows, the map's items), redo the scene after it, and
// the docks show what the step left.
#include "appfixtures.h"
#include "commandcontext.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancelod.h"
#include "commandpropinstancepaste.h"
#include "dialogscript.h"
#include "heldmapobjects.h"
#include "mainwindow.h"
#include "maphighlight.h"
#include "mapitemkeys.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "propertybrowser.h"
#include "propertyrows.h"
#include "propinstance.h"
#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"
#include "regiondata.h"
#include "regionitems.h"
#include "routedata.h"
#include "routenodeitems.h"
#include "ruravor.pb.h"
#include "sceneanalysisview.h"
#include "scenecontentsview.h"
#include "scenedatatree.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "sceneobject.h"
#include "scenetreeview.h"
#include "tile.h"

#include <algorithm>
#include <functional>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QDockWidget>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QStandardItem>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QUndoView>
#include <QtTest>

namespace {

enum class Change {
    CreateRegion,
    CreateRoute,
    AddNode,
    DeleteRegion,
    DeleteRoute,
    RenameRegion,
    ResizeRegion,
    RegionType,
    RenameRoute,
    AddNodes,
    RemoveNode,
    PasteNodeOfDeletedRoute,
};

} // namespace

Q_DECLARE_METATYPE(Change)

class TestMapUndo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void eachChangeIsOneStep_data();
    void eachChangeIsOneStep();
    void laterMapStepsFindRestoredObjects();
    void undoHistoryJumpsAcrossMapSteps();
    void mapFollowsTheModelAcrossJumps();
    void deletesAndPastesFollowAcrossJumps();
    void aJumpShowsWhatStepsShow();
    void viewStatesFollowUndoAndReopen_data();
    void viewStatesFollowUndoAndReopen();
    void activeRouteIsTheViews();

private:
    void openExamples();
    // The examples opened, a region and a route made in Scene Contents, and nodes added to the
    // route that many times; answers the route.
    RouteData *openWithRegionAndRoute(int nodeAdds);
    // The scene's state after the step just done, at its row of the history; the map is
    // checked against the model.
    void recordStep(QStringList *states);
    MapView *view() const { return m_window->getMapView(); }
    SceneDocument *scene() const { return m_window->getActiveScene(); }
    QUndoStack *stack() const { return m_window->sceneDocument()->undoStack(); }
    QtTreePropertyBrowser *browser() const
    {
        return m_window->findChild<PropertyBrowser *>()->findChild<QtTreePropertyBrowser *>();
    }
    QAction *contentsAction(const char *name) const
    {
        return m_window->findChild<SceneContentsView *>()->findChild<QAction *>(name);
    }
    // Makes the Scene Contents row of the group and text current, as a click on it does.
    QStandardItem *pickContentsRow(QStandardItem *group, const QString &text) const;
    // The scene as saved, with the unique numbers of its regions and nodes, the Scene
    // Contents rows and the map's region and route items.
    QString sceneState() const;
    // What the Properties dock shows, checked against the scene: never an object it lost.
    QString shownObject() const;
    QByteArray saveScene();
    // The props and actors on the map as the model holds them, by unique number.
    QString placedState() const;
    // What the map and the docks hold, checked against the scene: never an item or object
    // that went. Empty when all is sound.
    QString danglingReference() const;
    // What the map shows against the model: each tile where its object stands, turned and
    // dimmed as its data says, the regions' and route nodes' items in their cells, the
    // selection highlighted. Empty when all agree.
    QString mapMismatch() const;
    // A prop of the map of that definition; null when it has none.
    PropInstance *propOf(const char *definition) const;
    // A click on a placed object's tile, as a user selects it.
    void clickTile(const PropInstance *prop);
    // What the map and the docks show: the scene, each tile as drawn, the selection, the
    // Properties dock's rows and the Scene Analysis tree.
    QString viewsShown() const;
    // Clicks the Undo History's row; the map is painted and checked after it.
    void jumpInHistory(int row, const QStringList &states);

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestMapUndo::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestMapUndo::cleanup()
{
    m_window.reset();
    resetWindowTestState();
}

void TestMapUndo::openExamples()
{
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window, QSize(1300, 900)));
    QVERIFY(view());
}

QStandardItem *TestMapUndo::pickContentsRow(QStandardItem *group, const QString &text) const
{
    auto *contents = m_window->findChild<SceneContentsView *>();
    for (int row = 0; group && row < group->rowCount(); ++row) {
        QStandardItem *item = group->child(row);
        if (item->text() != text)
            continue;
        contents->selectItem(item);
        QTreeView *tree = contents->contentsTree;
        const QRect rect = tree->visualRect(tree->currentIndex());
        if (rect.isValid())
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        return item;
    }
    return nullptr;
}

QString TestMapUndo::sceneState() const
{
    const std::unique_ptr<ruravor::SceneDef> saved(scene()->toSceneDef());
    std::string text;
    google::protobuf::TextFormat::PrintToString(*saved, &text);
    QStringList lines { QString::fromStdString(text) };
    QSet<const QGraphicsItem *> expected;
    for (int row = 0; row < sceneGroup(scene(), SceneDataKind::Region)->rowCount(); ++row) {
        const RegionData *region = scene()->mapObjects().getRegionAt(row);
        lines.append(QStringLiteral("region %1 row %2")
                         .arg(region->uniqueId())
                         .arg(sceneGroup(scene(), SceneDataKind::Region)->child(row)->text()));
        if (const RegionItems *drawn = view()->regionItems(region->uniqueId())) {
            for (const QGraphicsItem *item : drawn->items())
                expected.insert(item);
        }
    }
    for (int row = 0; row < scene()->mapObjects().patrolRouteCount(); ++row) {
        const RouteData *route = scene()->mapObjects().getPatrolRouteAt(row);
        QStringList nodes;
        for (const RouteNodeData *node : route->nodes) {
            nodes.append(QString::number(node->uniqueId()));
            if (const RouteNodeItems *drawn = view()->routeNodeItems(node->uniqueId())) {
                expected.insert(drawn->iconItem);
                expected.insert(drawn->linkLine);
            }
        }
        lines.append(QStringLiteral("route %1 row %2 nodes %3")
                         .arg(route->idRef,
                              sceneGroup(scene(), SceneDataKind::Path)->child(row)->text(),
                              nodes.join(QLatin1Char(' '))));
    }
    // The map holds the items of these objects, and no others of their layers.
    int onMap = 0;
    for (const QGraphicsItem *item : view()->scene()->items()) {
        const int layer = MapItemKeys::layer(item);
        if (layer != ruravor::MAPLAYER_REGIONS && layer != ruravor::MAPLAYER_PATHS)
            continue;
        ++onMap;
        if (!expected.contains(item))
            lines.append(QStringLiteral("stray map item"));
    }
    lines.append(QStringLiteral("%1 of %2 items on the map").arg(onMap).arg(expected.size()));
    return lines.join(QLatin1Char('\n'));
}

QString TestMapUndo::shownObject() const
{
    // A queued refresh of the dock runs first.
    QApplication::processEvents();
    const PropertyBrowser *dock = m_window->findChild<PropertyBrowser *>();
    if (const RegionData *region = dock->selectedRegion()) {
        if (!scene()->mapObjects().findRegion(region->idRef))
            return QStringLiteral("a region the scene lost");
        return QStringLiteral("region %1 named %2")
            .arg(region->uniqueId())
            .arg(propertyRow(browser(), "Region Name")->value().toString());
    }
    if (const RouteData *route = dock->activePatrolRoute()) {
        if (!scene()->mapObjects().patrolRoutes().contains(route))
            return QStringLiteral("a route the scene lost");
        return QStringLiteral("route %1 named %2 with %3")
            .arg(route->idRef, propertyRow(browser(), "Path Name")->value().toString())
            .arg(propertyRow(browser(), "Number of Nodes")->value().toInt());
    }
    return QString();
}

QByteArray TestMapUndo::saveScene()
{
    windowAction(*m_window, "actionSave")->trigger();
    [&] { QVERIFY(!m_window->isWindowModified()); }();
    QFile file(m_work->path() + "/examples/story/data/scenes/dockside.qvt.txt");
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void TestMapUndo::eachChangeIsOneStep_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("text");
    QTest::newRow("create region") << Change::CreateRegion << "Create Region";
    QTest::newRow("create route") << Change::CreateRoute << "Create Patrol Route";
    QTest::newRow("add node") << Change::AddNode << "Add Path Node";
    QTest::newRow("delete region") << Change::DeleteRegion << "Delete Region";
    QTest::newRow("delete route") << Change::DeleteRoute << "Delete Patrol Route";
    QTest::newRow("rename region") << Change::RenameRegion << "Rename Region";
    QTest::newRow("resize region") << Change::ResizeRegion << "Edit Region";
    QTest::newRow("region type") << Change::RegionType << "Edit Region";
    QTest::newRow("rename route") << Change::RenameRoute << "Rename Patrol Route";
    QTest::newRow("add nodes") << Change::AddNodes << "Add Path Nodes";
    QTest::newRow("remove node") << Change::RemoveNode << "Delete Path Node";
    // The paste makes a route for the nodes, which an undo takes away again.
    QTest::newRow("paste nodes of a deleted route")
        << Change::PasteNodeOfDeletedRoute << "Paste Props";
}

void TestMapUndo::eachChangeIsOneStep()
{
    QFETCH(Change, change);
    QFETCH(QString, text);
    openExamples();
    SceneDocument *document = scene();

    // Two regions and a route of two nodes, saved: the changes start from a saved scene
    // that holds them.
    contentsAction("actionCreate_Region")->trigger();
    contentsAction("actionCreate_Region")->trigger();
    QCOMPARE(sceneGroup(document, SceneDataKind::Region)->rowCount(), 2);
    document->mapObjects().getRegionAt(0)->name = QStringLiteral("Pier Gate");
    document->mapObjects().getRegionAt(0)->tellChanged();
    contentsAction("actionCreate_Path_Route")->trigger();
    QCOMPARE(sceneGroup(document, SceneDataKind::Path)->rowCount(), 1);
    QVERIFY(pickContentsRow(sceneGroup(document, SceneDataKind::Path), "New Patrol Route"));
    contentsAction("actionCreate_Path_Node")->trigger();
    QCOMPARE(document->mapObjects().getPatrolRouteAt(0)->nodes.size(), 2);
    saveScene();
    QCOMPARE(stack()->count(), 4);

    // What the change starts from (a current row, the dock) is no step of its own.
    switch (change) {
    case Change::AddNode:
    case Change::DeleteRoute:
    case Change::RenameRoute:
    case Change::AddNodes:
    case Change::RemoveNode:
        QVERIFY(pickContentsRow(sceneGroup(document, SceneDataKind::Path), "New Patrol Route"));
        break;
    case Change::DeleteRegion:
    case Change::RenameRegion:
    case Change::ResizeRegion:
    case Change::RegionType:
        QVERIFY(pickContentsRow(sceneGroup(document, SceneDataKind::Region), "Pier Gate"));
        break;
    case Change::PasteNodeOfDeletedRoute: {
        QVERIFY(pickContentsRow(sceneGroup(document, SceneDataKind::Path), "New Patrol Route"));
        windowAction(*m_window, "actionCopy")->trigger();
        QVERIFY(!m_window->mapClipboard()->props().isEmpty());
        DialogScript script({ DialogScript::press("Yes") });
        contentsAction("actionDelete_Item")->trigger();
        QCOMPARE(sceneGroup(document, SceneDataKind::Path)->rowCount(), 0);
        saveScene();
        break;
    }
    default:
        break;
    }
    const int steps = stack()->count();
    QVERIFY(!m_window->isWindowModified());
    const QString before = sceneState();
    const QString shownBefore = shownObject();

    switch (change) {
    case Change::CreateRegion:
        contentsAction("actionCreate_Region")->trigger();
        break;
    case Change::CreateRoute:
        contentsAction("actionCreate_Path_Route")->trigger();
        break;
    case Change::AddNode:
        contentsAction("actionCreate_Path_Node")->trigger();
        break;
    case Change::DeleteRegion:
    case Change::DeleteRoute: {
        DialogScript script({ DialogScript::press("Yes") });
        contentsAction("actionDelete_Item")->trigger();
        QCOMPARE(script.shown(), 1);
        break;
    }
    case Change::RenameRegion:
        typeIntoRow(browser(), propertyRow(browser(), "Region Name"), "Harbour Gate");
        break;
    case Change::ResizeRegion: {
        // As the vector editor commits a typed size.
        QtVariantProperty *size = propertyRow(browser(), "Region Size");
        QVERIFY(size);
        size->setValue(QVariant::fromValue(QVector3(4, 0, 3)));
        break;
    }
    case Change::RegionType:
        propertyRow(browser(), "Region Type")->setValue(2);
        break;
    case Change::RenameRoute:
        typeIntoRow(browser(), propertyRow(browser(), "Path Name"), "Night Watch");
        break;
    case Change::AddNodes:
        typeIntoRow(browser(), propertyRow(browser(), "Number of Nodes"), "4");
        break;
    case Change::RemoveNode:
        typeIntoRow(browser(), propertyRow(browser(), "Number of Nodes"), "1");
        break;
    case Change::PasteNodeOfDeletedRoute:
        // Back on the map after the question box.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
        view()->setFocus();
        QTest::keyClick(m_window.data(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(sceneGroup(document, SceneDataKind::Path)->rowCount(), 1);
        break;
    }

    const QString after = sceneState();
    QVERIFY(after != before);
    QCOMPARE(stack()->count(), steps + 1);
    QCOMPARE(stack()->undoText(), text);
    QVERIFY(m_window->isWindowModified());
    const QString shownAfter = shownObject();
    QVERIFY(!shownAfter.contains("lost"));

    // Undo gives back the scene as it was, and with it the saved state; Redo the change.
    windowAction(*m_window, "actionUndo")->trigger();
    QCOMPARE(sceneState(), before);
    QVERIFY(!m_window->isWindowModified());
    // The dock shows what it showed before the change, as the scene has it now.
    if (!shownBefore.isEmpty())
        QCOMPARE(shownObject(), shownBefore);
    windowAction(*m_window, "actionRedo")->trigger();
    QCOMPARE(sceneState(), after);
    QVERIFY(m_window->isWindowModified());
    QVERIFY(!shownObject().contains("lost"));
    if (!shownBefore.isEmpty() && !shownAfter.isEmpty())
        QCOMPARE(shownObject(), shownAfter);

    // The scene saved after a redo is the scene saved after the change.
    const QByteArray saved = saveScene();
    QVERIFY(!saved.isEmpty());
    windowAction(*m_window, "actionUndo")->trigger();
    QCOMPARE(sceneState(), before);
    QVERIFY(m_window->isWindowModified());
    windowAction(*m_window, "actionRedo")->trigger();
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(saveScene(), saved);

    // Undo reaches back past the change to the objects made before it, and no further.
    for (int i = 0; i <= steps; ++i)
        windowAction(*m_window, "actionUndo")->trigger();
    QCOMPARE(sceneGroup(document, SceneDataKind::Region)->rowCount(), 0);
    QCOMPARE(sceneGroup(document, SceneDataKind::Path)->rowCount(), 0);
    QVERIFY(shownObject().isEmpty());
    QVERIFY(!stack()->canUndo());
}

void TestMapUndo::laterMapStepsFindRestoredObjects()
{
    openExamples();
    SceneDocument *document = scene();
    contentsAction("actionCreate_Region")->trigger();
    RegionData *region = document->mapObjects().getRegionAt(0);
    QVERIFY(region);
    const int uniqueId = region->uniqueId();

    // A move on the map, then the region deleted in Scene Contents.
    QVERIFY(pickContentsRow(sceneGroup(document, SceneDataKind::Region), "New Region"));
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Right);
    QCOMPARE(stack()->undoText(), QStringLiteral("Move"));
    const QString moved = sceneState();
    DialogScript script({ DialogScript::press("Yes") });
    QVERIFY(pickContentsRow(sceneGroup(document, SceneDataKind::Region), "New Region"));
    contentsAction("actionDelete_Item")->trigger();
    QCOMPARE(sceneGroup(document, SceneDataKind::Region)->rowCount(), 0);

    // Both undone and redone: the move finds the region brought back under its number.
    windowAction(*m_window, "actionUndo")->trigger();
    QCOMPARE(sceneState(), moved);
    windowAction(*m_window, "actionUndo")->trigger();
    QCOMPARE(document->mapObjects().getRegionAt(0)->uniqueId(), uniqueId);
    const QString unmoved = sceneState();
    QVERIFY(unmoved != moved);
    windowAction(*m_window, "actionRedo")->trigger();
    QCOMPARE(sceneState(), moved);
    windowAction(*m_window, "actionRedo")->trigger();
    QCOMPARE(sceneGroup(document, SceneDataKind::Region)->rowCount(), 0);
    // Back to the start: the creation undone leaves nothing on the map.
    for (int i = 0; i < 3; ++i)
        windowAction(*m_window, "actionUndo")->trigger();
    QCOMPARE(sceneGroup(document, SceneDataKind::Region)->rowCount(), 0);
    QVERIFY(!m_window->isWindowModified());
}

QString TestMapUndo::placedState() const
{
    QStringList lines;
    auto describe = [&lines](const PropInstance *prop) {
        lines.append(QStringLiteral("%1 %2 %3,%4,%5 o%6 lod%7")
                         .arg(prop->uniqueId())
                         .arg(prop->propDefId())
                         .arg(prop->position().x)
                         .arg(prop->position().y)
                         .arg(prop->position().z)
                         .arg(prop->orientation())
                         .arg(prop->lod()));
    };
    for (const PropInstance *prop : std::as_const(view()->sceneMap()->propInstances()))
        describe(prop);
    for (int row = 0; row < scene()->actors().actorCount(); ++row)
        describe(scene()->actors().getActorAt(row));
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}

QString TestMapUndo::danglingReference() const
{
    QApplication::processEvents();
    QSet<const void *> live;
    for (const PropInstance *prop : std::as_const(view()->sceneMap()->propInstances()))
        live.insert(prop);
    for (int row = 0; row < scene()->actors().actorCount(); ++row)
        live.insert(scene()->actors().getActorAt(row));
    // The scene's model finds exactly the map's props and the scene's actors by their numbers.
    const SceneModel *model = scene()->sceneModel();
    if (model->placedObjects().size() != live.size())
        return QStringLiteral("the scene model holds %1 placed objects for %2")
            .arg(model->placedObjects().size())
            .arg(live.size());
    for (const void *object : std::as_const(live)) {
        const auto *placed = static_cast<const PropInstance *>(object);
        if (model->placedObject(placed->uniqueId()) != placed)
            return QStringLiteral("the scene model does not find a placed object by its number");
    }
    // And exactly the regions, routes and route nodes, each by its number.
    QHash<SceneObjectKind, QList<const SceneObject *>> held;
    for (int row = 0; row < scene()->mapObjects().regionCount(); ++row) {
        const RegionData *region = scene()->mapObjects().getRegionAt(row);
        live.insert(region);
        held[SceneObjectKind::Region].append(region);
    }
    for (int row = 0; row < scene()->mapObjects().patrolRouteCount(); ++row) {
        const RouteData *route = scene()->mapObjects().getPatrolRouteAt(row);
        live.insert(route);
        held[SceneObjectKind::Route].append(route);
        for (const RouteNodeData *node : route->nodes) {
            live.insert(node);
            held[SceneObjectKind::RouteNode].append(node);
        }
    }
    for (const SceneObjectKind kind :
         { SceneObjectKind::Region, SceneObjectKind::Route, SceneObjectKind::RouteNode }) {
        const QList<const SceneObject *> objects = held.value(kind);
        if (model->objects(kind).size() != objects.size())
            return QStringLiteral("the scene model holds %1 objects of kind %2 for %3")
                .arg(model->objects(kind).size())
                .arg(int(kind))
                .arg(objects.size());
        for (const SceneObject *object : objects) {
            if (model->object(kind, object->uniqueId()) != object)
                return QStringLiteral("the scene model does not find an object of kind %1 by "
                                      "its number")
                    .arg(int(kind));
        }
    }
    // A deleted prop's tile stays in the scene, hidden, while an undo step holds the prop.
    QSet<const void *> heldProps;
    std::function<void(const QUndoCommand *)> collect = [&](const QUndoCommand *command) {
        QList<PropInstance *> held;
        if (const auto *deletion = dynamic_cast<const CommandPropInstanceDeleteActive *>(command))
            held = deletion->held().props();
        else if (const auto *paste = dynamic_cast<const CommandPropInstancePaste *>(command))
            held = paste->held().props();
        for (const PropInstance *prop : std::as_const(held))
            heldProps.insert(prop);
        for (int i = 0; i < command->childCount(); ++i)
            collect(command->child(i));
    };
    for (int i = 0; i < stack()->count(); ++i)
        collect(stack()->command(i));
    const QList<QGraphicsItem *> items = view()->scene()->items();
    const QSet<QGraphicsItem *> onMap(items.cbegin(), items.cend());
    for (QGraphicsItem *item : items) {
        const void *owner = MapItemKeys::owner(item);
        if (owner && !live.contains(owner) && (item->isVisible() || !heldProps.contains(owner)))
            return QStringLiteral("a map item of an object that went");
    }
    for (QGraphicsItem *selected : std::as_const(view()->selectedItems())) {
        if (!onMap.contains(selected))
            return QStringLiteral("a selected item is no longer on the map");
    }
    if (view()->hoverItem() && !onMap.contains(view()->hoverItem()))
        return QStringLiteral("the hover item is no longer on the map");
    const auto *dock = m_window->findChild<PropertyBrowser *>();
    for (const void *shown : { static_cast<const void *>(dock->selectedPropInstance()),
                               static_cast<const void *>(dock->selectedRegion()),
                               static_cast<const void *>(dock->activePatrolRoute()) }) {
        if (shown && !live.contains(shown))
            return QStringLiteral("the Properties dock shows an object that went");
    }
    return QString();
}

QString TestMapUndo::mapMismatch() const
{
    const SceneModel *model = scene()->sceneModel();
    for (PlacedObject *placed : model->placedObjects()) {
        const auto *prop = static_cast<const PropInstance *>(placed);
        const Tile *tile = view()->tileOf(prop);
        const QString name = QString::number(prop->uniqueId());
        if (!tile)
            return QStringLiteral("%1 has no tile").arg(name);
        if (tile->getPosition() != prop->position()
            || tile->pos() != QPointF(MapView::cellOrigin(prop->position())))
            return QStringLiteral("the tile of %1 stands elsewhere").arg(name);
        if (tile->orientation != int(prop->propView().orientation()))
            return QStringLiteral("the tile of %1 shows another turn").arg(name);
        const int layer = prop->mapLayer();
        const bool layerShown = layer < 0 || layer >= view()->layerStates().size()
            || view()->layerStates().at(layer) == 0;
        if ((prop->lod() > view()->lodMode()) != (tile->opacity() < 1.0) && layerShown)
            return QStringLiteral("the tile of %1 is dimmed against its level").arg(name);
    }
    const auto inCell = [](const QGraphicsItem *item, const QVector3 &position) {
        return item->pos() == QPointF(CommandContext::cellToScene(position));
    };
    for (SceneObject *object : model->objects(SceneObjectKind::Region)) {
        const auto *region = static_cast<const RegionData *>(object);
        const RegionItems *drawn = view()->regionItems(region->uniqueId());
        if (!drawn)
            return QStringLiteral("region %1 is not drawn").arg(region->uniqueId());
        if (!inCell(drawn->anchorItem, region->anchorPosition)
            || !inCell(drawn->iconItem, region->position))
            return QStringLiteral("region %1 is drawn elsewhere").arg(region->uniqueId());
        for (const QGraphicsItem *item : drawn->items()) {
            if (MapItemKeys::owner(item) != region
                || MapItemKeys::uniqueId(item) != region->uniqueId()
                || MapItemKeys::hoverText(item) != region->name)
                return QStringLiteral("region %1 is drawn with other keys").arg(region->uniqueId());
        }
    }
    for (SceneObject *object : model->objects(SceneObjectKind::RouteNode)) {
        const auto *node = static_cast<const RouteNodeData *>(object);
        const RouteNodeItems *drawn = view()->routeNodeItems(node->uniqueId());
        if (!drawn)
            return QStringLiteral("route node %1 is not drawn").arg(node->uniqueId());
        if (!inCell(drawn->iconItem, node->position))
            return QStringLiteral("route node %1 is drawn elsewhere").arg(node->uniqueId());
        // The label names the route and the node's place in it.
        const QString label = node->route
            ? QStringLiteral("%1\n%2").arg(node->route->name).arg(node->route->nodes.indexOf(node))
            : QString();
        for (const QGraphicsItem *item : drawn->items()) {
            if (MapItemKeys::owner(item) != node || MapItemKeys::uniqueId(item) != node->uniqueId()
                || MapItemKeys::hoverText(item) != label)
                return QStringLiteral("route node %1 is drawn with other keys")
                    .arg(node->uniqueId());
        }
    }
    for (const QGraphicsItem *item : std::as_const(view()->selectedItems())) {
        if (HighlightStateOf(item) == 0)
            return QStringLiteral("a selected item is not highlighted");
    }
    return QString();
}

void TestMapUndo::jumpInHistory(int row, const QStringList &states)
{
    auto *history = m_window->findChild<QUndoView *>("undoHistoryView");
    auto *dock = m_window->findChild<QDockWidget *>("undoHistoryDockWidget");
    dock->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    const QModelIndex index = history->model()->index(row, 0);
    history->scrollTo(index);
    // Through the window, as a user's click comes: the widget under the pointer takes it.
    const QPoint at =
        history->viewport()->mapTo(m_window.data(), history->visualRect(index).center());
    QCOMPARE(m_window->childAt(at), history->viewport());
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(stack()->index(), row);
    QVERIFY(!view()->grab().isNull());
    const QString dangling = danglingReference();
    QVERIFY2(dangling.isEmpty(), qPrintable(QStringLiteral("row %1: %2").arg(row).arg(dangling)));
    const QString mismatch = mapMismatch();
    QVERIFY2(mismatch.isEmpty(), qPrintable(QStringLiteral("row %1: %2").arg(row).arg(mismatch)));
    if (!states.value(row).isEmpty())
        QCOMPARE(sceneState() + placedState(), states.at(row));
}

PropInstance *TestMapUndo::propOf(const char *definition) const
{
    PropInstance *found = nullptr;
    for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
        if (prop->propDefId() == QLatin1String(definition))
            found = prop;
    }
    return found;
}

void TestMapUndo::clickTile(const PropInstance *prop)
{
    const QPoint at = view()->mapFromScene(mapTileOf(prop)->sceneBoundingRect().center());
    QTest::mouseMove(view()->viewport(), at);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    view()->setFocus();
}

void TestMapUndo::undoHistoryJumpsAcrossMapSteps()
{
    openExamples();
    SceneDocument *document = scene();

    // The state after each step, by the history's row: row 0 is the scene as opened. Each
    // action below is one step, one row; a selection, made by a click, is none.
    QStringList states { sceneState() + placedState() };
    auto stepDone = [&] {
        if (stack()->index() != int(states.size())) {
            qWarning() << "after step" << states.size() << "the history stands at"
                       << stack()->index() << stack()->undoText();
            return false;
        }
        states.append(sceneState() + placedState());
        return true;
    };
    auto findProp = [&](const QString &family) -> PropInstance * {
        for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
            if (prop->familyName() == family)
                return prop;
        }
        return nullptr;
    };

    // Regions and a route made and edited in Scene Contents and the Properties dock.
    contentsAction("actionCreate_Region")->trigger();
    QVERIFY(stepDone());
    contentsAction("actionCreate_Path_Route")->trigger();
    QVERIFY(stepDone());
    QVERIFY(pickContentsRow(sceneGroup(document, SceneDataKind::Path), "New Patrol Route"));
    contentsAction("actionCreate_Path_Node")->trigger();
    QVERIFY(stepDone());
    typeIntoRow(browser(), propertyRow(browser(), "Number of Nodes"), "4");
    QVERIFY(stepDone());
    QVERIFY(pickContentsRow(sceneGroup(document, SceneDataKind::Region), "New Region"));
    typeIntoRow(browser(), propertyRow(browser(), "Region Name"), "Harbour Gate");
    QVERIFY(stepDone());

    // Props and actors: added, moved, turned, selected by kind, copied, deleted, pasted.
    const QString packId = ProjectFileIndex::instance()->getProjectFile("barrel.pb").packId;
    dropAsset(view()->viewport(), packId + "||barrel",
              view()->mapFromScene(QPointF(MapView::gridToScene(3, 4))));
    QVERIFY(stepDone());
    const QString guardPack =
        ProjectFileIndex::instance()->getProjectFile("dock_guard.ch_inst").packId;
    const int actors = sceneGroup(document, SceneDataKind::Actor)->rowCount();
    dropAsset(view()->viewport(), guardPack + "||dock_guard",
              view()->mapFromScene(QPointF(MapView::gridToScene(6, 2))));
    QCOMPARE(sceneGroup(document, SceneDataKind::Actor)->rowCount(), actors + 1);
    QVERIFY(stepDone());
    PropInstance *crate = findProp("crate");
    QVERIFY(crate);
    clickTile(crate);
    QTest::keyClick(view(), Qt::Key_Right);
    QVERIFY(stepDone());
    // The example's props have one view each: R turns none of them and is no step.
    const int turned = stack()->index();
    QTest::keyClick(view(), Qt::Key_R);
    windowAction(*m_window, "actionSelect_Similar")->trigger();
    QTest::keyClick(view(), Qt::Key_R);
    QCOMPARE(stack()->index(), turned);
    QTest::keyClick(view(), Qt::Key_Down);
    QVERIFY(stepDone());
    QTest::keyClick(view(), Qt::Key_2, Qt::AltModifier);
    QVERIFY(stepDone());
    windowAction(*m_window, "actionCopy")->trigger();
    QTest::keyClick(view(), Qt::Key_Delete);
    QVERIFY(stepDone());
    QTest::keyClick(m_window.data(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(stepDone());
    windowAction(*m_window, "actionSelect_Similar")->trigger();
    QTest::keyClick(view(), Qt::Key_Left);
    QVERIFY(stepDone());
    // The guard dropped above, at least.
    QVERIFY(sceneGroup(document, SceneDataKind::Actor)->rowCount() > 0);
    // The first actor stands on the map's corner: a step inward keeps it on the map.
    clickTile(document->actors().getActorAt(0));
    QTest::keyClick(view(), Qt::Key_Down);
    QVERIFY(stepDone());
    QTest::keyClick(view(), Qt::Key_Delete);
    QVERIFY(stepDone());
    QVERIFY(pickContentsRow(sceneGroup(document, SceneDataKind::Region), "Harbour Gate"));
    {
        DialogScript script({ DialogScript::press("Yes") });
        contentsAction("actionDelete_Item")->trigger();
    }
    QVERIFY(stepDone());
    // Back in the window after the question box.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    QVERIFY(pickContentsRow(sceneGroup(document, SceneDataKind::Path), "New Patrol Route"));
    typeIntoRow(browser(), propertyRow(browser(), "Number of Nodes"), "2");
    QVERIFY(stepDone());
    const int last = stack()->index();
    QCOMPARE(last, 17);
    QCOMPARE(states.size(), last + 1);

    windowAction(*m_window, "actionUndo_History")->trigger();
    auto *history = m_window->findChild<QUndoView *>("undoHistoryView");
    QVERIFY(history);
    QTRY_VERIFY(history->isVisible());
    QCOMPARE(history->model()->rowCount(), last + 1);
    // Far and near jumps both ways, by clicks on the history's rows; the map is painted and
    // the docks read after each.
    const QList<int> rows { 0, last, 3,  last - 1, last / 2, 1,  last - 4, 8,
                            0, last, 12, 5,        last - 2, 10, 2,        last };
    for (int row : rows) {
        const QModelIndex index = history->model()->index(row, 0);
        history->scrollTo(index);
        QTest::mouseClick(history->viewport(), Qt::LeftButton, Qt::NoModifier,
                          history->visualRect(index).center());
        QCOMPARE(stack()->index(), row);
        view()->grab();
        QApplication::processEvents();
        const QString dangling = danglingReference();
        QVERIFY2(dangling.isEmpty(),
                 qPrintable(QStringLiteral("row %1: %2").arg(row).arg(dangling)));
        const QString mismatch = mapMismatch();
        QVERIFY2(mismatch.isEmpty(),
                 qPrintable(QStringLiteral("row %1: %2").arg(row).arg(mismatch)));
        QCOMPARE(sceneState() + placedState(), states.at(row));
        const QString shown = shownObject();
        QVERIFY2(!shown.contains(QLatin1String("lost")),
                 qPrintable(QStringLiteral("row %1: %2").arg(row).arg(shown)));
        // The map's hover follows the mouse over what the jump put back.
        QTest::mouseMove(view()->viewport(), view()->viewport()->rect().center());
        view()->grab();
    }
}

RouteData *TestMapUndo::openWithRegionAndRoute(int nodeAdds)
{
    openExamples();
    SceneDocument *document = scene();
    contentsAction("actionCreate_Region")->trigger();
    contentsAction("actionCreate_Path_Route")->trigger();
    if (!pickContentsRow(sceneGroup(document, SceneDataKind::Path), "New Patrol Route"))
        return nullptr;
    for (int i = 0; i < nodeAdds; ++i)
        contentsAction("actionCreate_Path_Node")->trigger();
    return document->mapObjects().getPatrolRouteAt(0);
}

void TestMapUndo::recordStep(QStringList *states)
{
    states->resize(stack()->index());
    states->append(sceneState() + placedState());
    const QString mismatch = mapMismatch();
    QVERIFY2(mismatch.isEmpty(), qPrintable(stack()->undoText() + ": " + mismatch));
}

void TestMapUndo::mapFollowsTheModelAcrossJumps()
{
    RouteData *route = openWithRegionAndRoute(1);
    SceneDocument *document = scene();
    QVERIFY(route && route->nodes.size() == 2);

    // The state after each step by the history's row; a selection is no step.
    QStringList states;
    auto stepDone = [&] { recordStep(&states); };
    stepDone();

    const auto select = [this](QGraphicsItem *item) {
        m_window->getMapView()->clearSelection();
        m_window->getMapView()->addToSelection(item);
    };
    // The crate and the barrel selected: moved by keys and by a drag, turned, given a level of
    // detail the view hides.
    PropInstance *crate = propOf("crate");
    PropInstance *barrel = propOf("barrel");
    QVERIFY(crate && barrel);
    select(mapTileOf(crate));
    m_window->getMapView()->addToSelection(mapTileOf(barrel));
    QCOMPARE(view()->selectedItems().size(), 2);
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Right);
    stepDone();
    QTest::keyClick(view(), Qt::Key_Down);
    stepDone();
    const QVector3 dragged = crate->position();
    const QPoint on = view()->mapFromScene(mapTileOf(crate)->sceneBoundingRect().center());
    QTest::mousePress(view()->viewport(), Qt::LeftButton, Qt::NoModifier, on);
    // The press on a selected crate keeps both selected.
    QCOMPARE(view()->selectedItems().size(), 2);
    QTest::mouseEvent(QTest::MouseMove, view()->viewport(), Qt::NoButton, Qt::NoModifier,
                      on + QPoint(-40, 20));
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, Qt::NoModifier, on + QPoint(-40, 20));
    QCOMPARE(crate->position(), QVector3(dragged.x + 1, dragged.y, dragged.z));
    stepDone();
    QTest::keyClick(view(), Qt::Key_R);
    stepDone();
    QTest::keyClick(view(), Qt::Key_R);
    stepDone();
    view()->cycleLodMode();
    QTest::keyClick(view(), Qt::Key_4, Qt::AltModifier);
    QCOMPARE(crate->lod(), 3);
    QVERIFY(mapTileOf(crate)->opacity() < 1.0);
    stepDone();

    // The region moved by its anchor, then resized by its kind icon; a route node moved.
    RegionData *region = document->mapObjects().getRegionAt(0);
    QVERIFY(pickContentsRow(sceneGroup(document, SceneDataKind::Region), "New Region"));
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Left);
    stepDone();
    select(view()->regionItems(region->uniqueId())->iconItem);
    QTest::keyClick(view(), Qt::Key_Up);
    stepDone();
    select(view()->routeNodeItems(route->nodes.at(1)->uniqueId())->iconItem);
    QTest::keyClick(view(), Qt::Key_Right);
    stepDone();
    const int last = stack()->index();
    QCOMPARE(states.size(), last + 1);

    windowAction(*m_window, "actionUndo_History")->trigger();
    QTRY_VERIFY(m_window->findChild<QUndoView *>("undoHistoryView")->isVisible());
    for (int row : { 0, last, 4, last - 1, 2, last, 1, 6, 0, last })
        jumpInHistory(row, states);
}

void TestMapUndo::deletesAndPastesFollowAcrossJumps()
{
    RouteData *route = openWithRegionAndRoute(2);
    SceneDocument *document = scene();
    QVERIFY(route && route->nodes.size() == 3);
    const int middleNode = route->nodes.at(1)->uniqueId();

    QStringList states;
    auto stepDone = [&] { recordStep(&states); };
    stepDone();
    const int first = stack()->index();
    const auto selectedIds = [this] {
        QList<int> ids;
        for (QGraphicsItem *item : std::as_const(view()->selectedItems()))
            ids.append(CommandContext::objectId(item));
        return ids;
    };

    // Every crate by Select Similar, with the region and the route's middle node: copied and
    // deleted, then pasted twice.
    PropInstance *crate = nullptr;
    for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
        if (prop->propDefId() == "crate")
            crate = prop;
    }
    QVERIFY(crate);
    m_window->getMapView()->clearSelection();
    m_window->getMapView()->addToSelection(mapTileOf(crate));
    windowAction(*m_window, "actionSelect_Similar")->trigger();
    m_window->getMapView()->addToSelection(
        view()->regionItems(document->mapObjects().getRegionAt(0)->uniqueId())->anchorItem);
    m_window->getMapView()->addToSelection(
        view()->routeNodeItems(route->nodes.at(1)->uniqueId())->iconItem);
    const QList<int> deleted = selectedIds();
    QVERIFY(deleted.size() >= 3);
    windowAction(*m_window, "actionCopy")->trigger();
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Delete);
    QVERIFY(view()->selectedItems().isEmpty());
    QCOMPARE(route->nodes.size(), 2);
    stepDone();
    QTest::keyClick(m_window.data(), Qt::Key_V, Qt::ControlModifier);
    // The paste is selected: new objects, one for each deleted.
    const QList<int> pasted = selectedIds();
    QCOMPARE(pasted.size(), deleted.size());
    for (int id : pasted)
        QVERIFY(!deleted.contains(id));
    stepDone();
    // The pasted crates and every other crate left, by Select Similar, deleted; the
    // clipboard pasted again.
    windowAction(*m_window, "actionSelect_Similar")->trigger();
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Delete);
    stepDone();
    QTest::keyClick(m_window.data(), Qt::Key_V, Qt::ControlModifier);
    stepDone();
    const int last = stack()->index();
    QCOMPARE(states.size(), last + 1);

    windowAction(*m_window, "actionUndo_History")->trigger();
    QTRY_VERIFY(m_window->findChild<QUndoView *>("undoHistoryView")->isVisible());
    // Row 0 is before the region and the route were made.
    for (int row : { 0, last, first, last - 1, 0, first + 1, last, first + 2, first })
        jumpInHistory(row, states);
    // Back before the delete: the deleted objects are there under their numbers, the node
    // at its place.
    route = document->mapObjects().getPatrolRouteAt(0);
    QCOMPARE(route->nodes.size(), 3);
    QCOMPARE(route->nodes.at(1)->uniqueId(), middleNode);
    for (int id : deleted)
        QVERIFY(CommandContext::findItem(id));
}

QString TestMapUndo::viewsShown() const
{
    // The docks' queued refreshes run first.
    QApplication::processEvents();
    QStringList lines { sceneState(), placedState() };
    const QHash<int, PlacedObject *> &held = scene()->sceneModel()->placedObjects();
    QList<int> ids = held.keys();
    std::sort(ids.begin(), ids.end());
    for (int id : std::as_const(ids)) {
        const PlacedObject *object = held.value(id);
        const Tile *tile = view()->tileOf(static_cast<const PropInstance *>(object));
        if (!tile) {
            lines.append(QStringLiteral("%1 without a tile").arg(object->uniqueId()));
            continue;
        }
        const QImage image = tile->pixmap().toImage();
        lines.append(QStringLiteral("tile %1 at %2,%3 offset %4,%5 z%6 %7 opacity %8 light %9 "
                                    "image %10")
                         .arg(object->uniqueId())
                         .arg(tile->pos().x())
                         .arg(tile->pos().y())
                         .arg(tile->offset().x())
                         .arg(tile->offset().y())
                         .arg(tile->zValue())
                         .arg(tile->isVisible() ? "shown" : "hidden")
                         .arg(tile->opacity())
                         .arg(tile->highlightState())
                         .arg(qChecksum(QByteArrayView(image.constBits(), image.sizeInBytes()))));
    }
    QStringList selected;
    for (const QGraphicsItem *item : std::as_const(view()->selectedItems()))
        selected.append(QString::number(CommandContext::objectId(item)));
    lines.append(QStringLiteral("selected ") + selected.join(QLatin1Char(' ')));
    lines.append(propertyLines(browser()));
    std::function<void(const QStandardItem *, int)> tree = [&](const QStandardItem *item,
                                                               int depth) {
        for (int row = 0; row < item->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < item->columnCount(); ++column) {
                const QStandardItem *cell = item->child(row, column);
                cells.append(cell ? cell->text() : QString());
            }
            lines.append(QString(depth, QLatin1Char(' ')) + cells.join(QLatin1Char('|')));
            if (const QStandardItem *first = item->child(row, 0))
                tree(first, depth + 1);
        }
    };
    tree(m_window->getSceneAnalysisView()->detailModel->invisibleRootItem(), 0);
    return lines.join(QLatin1Char('\n'));
}

// A jump across many steps at once leaves the map and the docks showing what stepping to the
// same place one step at a time shows; across moves and turns the model tells its changes
// once.
void TestMapUndo::aJumpShowsWhatStepsShow()
{
    openExamples();
    PropInstance *crate = propOf("crate");
    PropInstance *barrel = propOf("barrel");
    QVERIFY(crate && barrel);
    m_window->getMapView()->clearSelection();
    m_window->getMapView()->addToSelection(mapTileOf(crate));
    windowAction(*m_window, "actionSelect_Similar")->trigger();
    m_window->getMapView()->addToSelection(mapTileOf(barrel));
    const int chosen = int(view()->selectedItems().size());
    QVERIFY(chosen >= 2);
    const int start = stack()->index();
    // Moves, turns and levels of detail (the view hiding some), each a step.
    view()->cycleLodMode();
    view()->setFocus();
    const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> keys {
        { Qt::Key_Right, Qt::NoModifier }, { Qt::Key_R, Qt::NoModifier },
        { Qt::Key_Down, Qt::NoModifier },  { Qt::Key_R, Qt::NoModifier },
        { Qt::Key_4, Qt::AltModifier },    { Qt::Key_Left, Qt::NoModifier },
        { Qt::Key_R, Qt::NoModifier },     { Qt::Key_Up, Qt::NoModifier },
        { Qt::Key_1, Qt::AltModifier },    { Qt::Key_R, Qt::NoModifier },
    };
    for (const auto &[key, modifiers] : keys)
        QTest::keyClick(view(), key, modifiers);
    // The example's crates and barrels have one view each: R on them is no step.
    const int turned = stack()->index();
    QCOMPARE(turned, start + int(std::count_if(keys.cbegin(), keys.cend(), [](const auto &key) {
                         return key.first != Qt::Key_R;
                     })));
    // Copied, deleted, pasted back, and the paste moved and turned.
    windowAction(*m_window, "actionCopy")->trigger();
    QTest::keyClick(view(), Qt::Key_Delete);
    // The mouse away from the map: the copies go back beside where the originals were.
    QTest::mouseMove(m_window->statusBar(), m_window->statusBar()->rect().center());
    QTest::keyClick(m_window.data(), Qt::Key_V, Qt::ControlModifier);
    view()->setFocus();
    // The copies land one row along z, on the map's last row: moved back along x.
    QTest::keyClick(view(), Qt::Key_Up);
    QTest::keyClick(view(), Qt::Key_R);
    const int last = stack()->index();
    QCOMPARE(last, turned + 3);

    const auto stepTo = [this](int index) {
        while (stack()->index() > index)
            stack()->undo();
        while (stack()->index() < index)
            stack()->redo();
    };
    const QList<int> route { start, last, turned - 3, last - 1, 0, turned + 1, start + 2, last };
    // The view selected the copies it pasted; a redo of the paste brings them back unselected,
    // as an undo of a delete does. The walk starts from what a redo shows.
    QVERIFY(!view()->selectedItems().isEmpty());
    m_window->getMapView()->clearSelection();
    QCOMPARE(stack()->index(), last);
    const QString atLast = viewsShown();
    QStringList stepped;
    for (int index : route) {
        stepTo(index);
        stepped.append(viewsShown());
    }
    // Back where the steps began, the same on show: the jumps start from there.
    QCOMPARE(viewsShown(), atLast);
    for (int i = 0; i < route.size(); ++i) {
        scene()->goToStep(route.at(i));
        QCOMPARE(stack()->index(), route.at(i));
        QVERIFY(!view()->grab().isNull());
        const QString dangling = danglingReference();
        QVERIFY2(dangling.isEmpty(), qPrintable(dangling));
        const QString mismatch = mapMismatch();
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(viewsShown(), stepped.at(i));
    }

    // Across moves, turns and levels the views are told once, of each object once.
    scene()->goToStep(turned);
    QSignalSpy told(scene()->sceneModel(), &SceneModel::objectsChanged);
    scene()->goToStep(start);
    QCOMPARE(told.count(), 1);
    const QList<int> ids = told.at(0).at(1).value<QList<int>>();
    QCOMPARE(QSet<int>(ids.cbegin(), ids.cend()).size(), ids.size());
    QCOMPARE(ids.size(), chosen);
}

void TestMapUndo::viewStatesFollowUndoAndReopen_data()
{
    QTest::addColumn<bool>("cover");
    QTest::addColumn<bool>("hiddenLevel");
    QTest::newRow("plain") << false << false;
    QTest::newRow("cover markers") << true << false;
    QTest::newRow("level of detail dimmed") << false << true;
    QTest::newRow("cover and dimmed") << true << true;
}

// What the view shows of a crate beyond its data (dimming, highlight, cover markers) is the
// view's: a crate deleted while hovered and selected comes back with an undo as the view's
// states say, a view opened again shows them as well, and once the crate is freed nothing of
// it is left on show.
void TestMapUndo::viewStatesFollowUndoAndReopen()
{
    QFETCH(bool, cover);
    QFETCH(bool, hiddenLevel);
    openExamples();
    PropInstance *crate = nullptr;
    for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
        if (prop->propDefId() == "crate")
            crate = prop;
    }
    QVERIFY(crate);
    const int id = crate->uniqueId();
    const auto select = [this, id] {
        m_window->getMapView()->clearSelection();
        m_window->getMapView()->addToSelection(view()->tileFor(id));
    };
    if (cover)
        windowAction(*m_window, "actionToggleCover")->trigger();
    if (hiddenLevel) {
        m_window->pushUndoCommand(new CommandPropInstanceLOD(
            scene(), CommandContext::mapObjectsOf(QList<QGraphicsItem *> { view()->tileFor(id) }),
            3));
        view()->cycleLodMode();
    }
    select();
    const auto shownAsStates = [&]() -> QString {
        const QGraphicsItem *tile = view()->tileFor(id);
        if (!tile)
            return QStringLiteral("no tile");
        if ((view()->shownOpacity(id) < 1.0) != (crate->lod() > view()->lodMode()))
            return QStringLiteral("dimmed against its level");
        if ((view()->coverMarkerCount(id) > 0) != cover)
            return QStringLiteral("cover markers against the window's");
        const int highlight = (view()->selectedItems().contains(tile) ? 2 : 0)
            + (view()->hoverItem() == tile ? 1 : 0);
        if (view()->shownHighlight(id) != highlight)
            return QStringLiteral("highlight %1, expected %2")
                .arg(view()->shownHighlight(id))
                .arg(highlight);
        return QString();
    };
    QCOMPARE(crate->lod() > view()->lodMode(), hiddenLevel);
    QCOMPARE(shownAsStates(), QString());
    QCOMPARE(view()->shownHighlight(id), 2);

    // Deleted while selected: nothing on show keeps its tile.
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
    QVERIFY(!view()->tileFor(id));
    QVERIFY(view()->selectedItems().isEmpty());
    stack()->undo();
    QCOMPARE(crate, scene()->mapObjects().findPropInstanceByUniqueId(id));
    QCOMPARE(shownAsStates(), QString());

    // A view opened again on the same map draws the crate as the window's states say.
    m_window->closeMapView();
    m_window->beginMapView();
    m_window->setSceneMapView(view());
    view()->showMap();
    view()->initializeMap();
    QCOMPARE(shownAsStates(), QString());
    QCOMPARE(view()->shownHighlight(id), 0);

    // Deleted again and freed with the history: the next paint finds nothing of it.
    select();
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
    stack()->clear();
    QVERIFY(!scene()->mapObjects().findPropInstanceByUniqueId(id));
    const QList<QGraphicsItem *> items = view()->mapScene()->items();
    for (const QGraphicsItem *item : items)
        QVERIFY(MapItemKeys::uniqueId(item) != id || MapItemKeys::layer(item) > 10);
    view()->viewport()->grab();
}

// The route new path nodes go to is the map view's: the route made last or shown in the
// Properties dock. A step that takes it away lets it go, and the next node then starts a route
// of its own.
void TestMapUndo::activeRouteIsTheViews()
{
    openExamples();
    SceneDocument *document = scene();
    const int routes = document->mapObjects().patrolRouteCount();
    contentsAction("actionCreate_Path_Route")->trigger();
    RouteData *made = view()->activePatrolRoute();
    QVERIFY(made && document->mapObjects().patrolRoutes().contains(made));
    contentsAction("actionCreate_Path_Node")->trigger();
    QCOMPARE(made->nodes.size(), 2);

    contentsAction("actionCreate_Path_Route")->trigger();
    RouteData *second = view()->activePatrolRoute();
    QVERIFY(second && second != made);
    m_window->showPatrolRouteProperties(made);
    QCOMPARE(view()->activePatrolRoute(), made);
    contentsAction("actionCreate_Path_Node")->trigger();
    QCOMPARE(made->nodes.size(), 3);
    QCOMPARE(second->nodes.size(), 1);

    while (document->mapObjects().patrolRouteCount() > routes)
        stack()->undo();
    QVERIFY(!view()->activePatrolRoute());
    contentsAction("actionCreate_Path_Node")->trigger();
    QCOMPARE(document->mapObjects().patrolRouteCount(), routes + 1);
    RouteData *fresh = view()->activePatrolRoute();
    QVERIFY(fresh && fresh->nodes.size() == 1);
    QCOMPARE(QString(), danglingReference());
}

QTEST_MAIN(TestMapUndo)
#include "tst_mapundo.moc"
