#include "scenecontentsview.h"

#include "commandcontext.h"
#include "commandpropinstanceadd.h"
#include "commandpropinstancedeleteactive.h"
#include "editorwindow.h"
#include "mapview.h"
#include "propinstance.h"
#include "regiondata.h"
#include "reporter.h"
#include "routedata.h"
#include "scenecontentsmodel.h"
#include "scenecontentssortfilterproxymodel.h"
#include "scenedatatree.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenemap.h"
#include "scenemapstep.h"
#include "scenetreeview.h"
#include "scenewindow.h"
#include "ui_scenecontentsview.h"

#include <functional>
#include <optional>

#include <QMenu>
#include <QStandardItemModel>

namespace {

struct RowInfo
{
    int kind = 0;
    int depth = 0;
    void *object = nullptr;
};

// What a row of the contents tree stands for; no row reads as kind 0, depth 0, no object.
RowInfo rowInfo(const QModelIndex &index)
{
    RowInfo info;
    if (!index.isValid())
        return info;
    info.kind = index.data(SceneTreeView::KindRole).toInt();
    info.depth = index.data(SceneTreeView::ObjectRowRole).toInt();
    const QVariant object = index.data(SceneTreeView::ObjectRole);
    if (info.depth > 0 && object.metaType().id() == QMetaType::VoidStar)
        info.object = object.value<void *>();
    return info;
}

QPair<int, int> cellOf(const QVector3 &position)
{
    return { CommandContext::toCell(position.x), CommandContext::toCell(position.z) };
}

// The cells the scene's actors stand on, the markers of its regions and routes, and what the
// map's walls and props cover (the ground and what lies on it, lights and the invisible helpers
// hide nobody). A new object goes on none of them, so that it is not made on top of another.
QSet<QPair<int, int>> occupiedCells(SceneDocument *document)
{
    QSet<QPair<int, int>> cells;
    for (int row = 0; PropInstance *actor = document->actors().getActorAt(row); ++row)
        cells.insert(cellOf(actor->position()));
    for (int row = 0; RegionData *region = document->mapObjects().getRegionAt(row); ++row) {
        cells.insert(cellOf(region->anchorPosition));
        cells.insert(cellOf(region->position));
    }
    for (int row = 0; RouteData *route = document->mapObjects().getPatrolRouteAt(row); ++row) {
        for (const RouteNodeData *node : std::as_const(route->nodes))
            cells.insert(cellOf(node->position));
    }
    for (PropInstance *prop : std::as_const(document->sceneMap()->propInstances())) {
        if (prop->mapLayer() != ruravor::MAPLAYER_WALLS
            && prop->mapLayer() != ruravor::MAPLAYER_WALLDECO
            && prop->mapLayer() != ruravor::MAPLAYER_PROPS)
            continue;
        const QRect needed = SceneMap::cellsNeeded(*prop);
        // A footprint comes from a file: a huge one marks its first cells only.
        const int right = int(qMin(qint64(needed.left()) + 15, qint64(needed.right())));
        const int bottom = int(qMin(qint64(needed.top()) + 15, qint64(needed.bottom())));
        for (int x = needed.left(); x <= right; ++x)
            for (int z = needed.top(); z <= bottom; ++z)
                cells.insert({ x, z });
    }
    return cells;
}

// The nearest cell to the centre, ring by ring, where nothing stands; the centre itself when
// every cell near it is taken. A centre on the map keeps to the map's cells.
QVector3 freeCellNear(const QVector3 &centre, SceneDocument *document)
{
    const QSet<QPair<int, int>> taken = occupiedCells(document);
    const int cx = CommandContext::toCell(centre.x);
    const int cz = CommandContext::toCell(centre.z);
    const QRect extent = document->sceneMap()->extent();
    const bool onMap = !extent.isNull() && extent.contains(cx, cz);
    for (int ring = 0; ring <= 32; ++ring) {
        for (int dx = -ring; dx <= ring; ++dx) {
            for (int dz = -ring; dz <= ring; ++dz) {
                if (qMax(qAbs(dx), qAbs(dz)) != ring || taken.contains({ cx + dx, cz + dz })
                    || (onMap && !extent.contains(cx + dx, cz + dz)))
                    continue;
                return QVector3(cx + dx, centre.y, cz + dz);
            }
        }
    }
    return centre;
}

// Where a new object of the scene goes: the free cell nearest the centre of its map view;
// none without the window or a view.
std::optional<QVector3> newObjectCell(SceneDocument *document)
{
    const std::optional<QVector3> centre =
        SceneWindow::window() ? CommandContext::sceneViewCentre(document) : std::nullopt;
    if (!centre)
        return std::nullopt;
    return freeCellNear(*centre, document);
}

// Whether the new object may need those cells, asking to make the map larger when they lie
// off it; extent hears the extent the step that makes it sets.
bool acceptNewObject(SceneDocument *document, const QVector3 &cell, const QRect &cells,
                     const QString &what, QRect *extent)
{
    return CommandContext::acceptPlacement(document, { { cell, cells } }, what, extent);
}

// A region, route or path node made at the new object's cell, with the larger map it needs
// in the same step; nothing when there is no cell or the user keeps the map as it is. A route
// the step made becomes the one the map view adds new path nodes to.
void createMapObject(SceneDocument *document,
                     const std::function<QRect(const QVector3 &)> &cellsNeeded, const QString &what,
                     const std::function<CommandSceneMapChange *(const QVector3 &)> &make)
{
    const std::optional<QVector3> cell = newObjectCell(document);
    QRect extent;
    if (!cell || !acceptNewObject(document, *cell, cellsNeeded(*cell), what, &extent))
        return;
    const QList<RouteData *> before = document->mapObjects().patrolRoutes();
    CommandSceneMapChange::pushWithExtent(document, make(*cell), extent);
    MapView *view = CommandContext::sceneMapView(document);
    if (!view)
        return;
    for (RouteData *route : document->mapObjects().patrolRoutes()) {
        if (!before.contains(route)) {
            view->setActivePatrolRoute(route);
            return;
        }
    }
}

} // namespace

SceneContentsView::SceneContentsView(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::SceneContentsView)
{
    ui->setupUi(this);
    contentsTree = ui->contentsTree;

    proxyModel = new SceneContentsSortFilterProxyModel(this);
    contentsTree->setModel(proxyModel);

    connect(contentsTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &SceneContentsView::contentsTree_currentChanged);
    contentsTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(contentsTree, &QWidget::customContextMenuRequested, this,
            &SceneContentsView::displayPopupMenu);

    createMenu = new QMenu(this);
    createMenu->addAction(ui->actionCreate_Actor);
    createMenu->addAction(ui->actionCreate_Region);
    createMenu->addAction(ui->actionCreate_Path_Route);
    createMenu->addAction(ui->actionCreate_Light);
    createMenu->addSeparator();
    createMenu->addAction(ui->actionRefresh);
    ui->filterToolButton->setMenu(createMenu);
}

SceneContentsView::~SceneContentsView()
{
    delete ui;
}

void SceneContentsView::setScene(SceneDocument *document)
{
    SceneContentsModel *old = m_model;
    m_document = document;
    m_model = document ? new SceneContentsModel(document, this) : nullptr;
    SceneContentsModel *model = m_model;
    if (model) {
        // Connected before the proxy and the tree connect, so that the mark is up before the
        // current row moves and down only after.
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this] { ++m_removingRows; });
    }
    proxyModel->setSourceModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
            if (m_removingRows > 0)
                --m_removingRows;
        });
    }
    proxyModel->prefixes.clear();
    proxyModel->invalidate();
    contentsTree->expandAll();
    fillPrefixComboBox();
    delete old;
}

void SceneContentsView::fillPrefixComboBox()
{
    SceneTreeView::fillPrefixComboBox(ui->prefixComboBox, proxyModel);
}

void SceneContentsView::updateFilters()
{
    proxyModel->prefixes = SceneTreeView::prefixesOf(ui->prefixComboBox);
    proxyModel->searchWords = SceneTreeView::searchWords(ui->searchBox->text());
    // Both lists are set first: one pass of the filter gives what two would.
    proxyModel->invalidate();
    contentsTree->expandAll();
}

void SceneContentsView::on_searchBox_textEdited(const QString &)
{
    updateFilters();
}

void SceneContentsView::on_prefixComboBox_currentIndexChanged(int)
{
    updateFilters();
}

void SceneContentsView::selectItem(QStandardItem *item)
{
    contentsTree->setCurrentIndex(contentsTree->viewIndexOf(item));
}

void SceneContentsView::displayPopupMenu(const QPoint &pos)
{
    const RowInfo row = rowInfo(contentsTree->indexAt(pos));
    QMenu menu(contentsTree);
    const bool object = row.depth > 0;
    switch (SceneDataKind(row.kind)) {
    case SceneDataKind::Actor:
        menu.addAction(ui->actionCreate_Actor);
        break;
    case SceneDataKind::Region:
        menu.addAction(ui->actionCreate_Region);
        break;
    case SceneDataKind::Path:
        menu.addAction(ui->actionCreate_Path_Route);
        if (object)
            menu.addAction(ui->actionCreate_Path_Node);
        break;
    default:
        break;
    }
    const bool listed =
        row.kind >= int(SceneDataKind::InteractableProp) && row.kind <= int(SceneDataKind::Path);
    if (object && listed) {
        menu.addAction(ui->actionCenter_View_on_Item);
        menu.addAction(ui->actionDelete_Item);
    }
    if (menu.actions().isEmpty())
        return;
    menu.exec(contentsTree->viewport()->mapToGlobal(pos));
}

void SceneContentsView::contentsTree_currentChanged(const QModelIndex &current, const QModelIndex &)
{
    if (m_removingRows > 0)
        return;
    const RowInfo row = rowInfo(current);
    EditorWindow *window = SceneWindow::window();
    if (row.depth <= 0 || !row.object || !window)
        return;
    switch (SceneDataKind(row.kind)) {
    case SceneDataKind::InteractableProp:
    case SceneDataKind::Actor: {
        auto *prop = static_cast<PropInstance *>(row.object);
        CommandContext::selectSceneObject(SceneObjectKind::PlacedObject, prop->uniqueId());
        window->showPropInstanceProperties(prop);
        break;
    }
    case SceneDataKind::Region: {
        auto *region = static_cast<RegionData *>(row.object);
        CommandContext::selectSceneObject(SceneObjectKind::Region, region->uniqueId());
        window->showRegionProperties(region);
        break;
    }
    case SceneDataKind::Path: {
        auto *route = static_cast<RouteData *>(row.object);
        CommandContext::selectSceneObject(SceneObjectKind::Route, route->uniqueId());
        window->showPatrolRouteProperties(route);
        break;
    }
    default:
        break;
    }
}

void SceneContentsView::centerOn(const QModelIndex &index)
{
    const RowInfo row = rowInfo(index);
    EditorWindow *window = SceneWindow::window();
    if (row.depth <= 0 || !row.object || !window)
        return;
    switch (SceneDataKind(row.kind)) {
    case SceneDataKind::InteractableProp:
    case SceneDataKind::Actor: {
        const QVector3 &at = static_cast<PropInstance *>(row.object)->position();
        window->centerMapViewOn(QPointF(at.x, at.z));
        break;
    }
    case SceneDataKind::Region: {
        const auto *region = static_cast<RegionData *>(row.object);
        window->centerMapViewOn(QPointF(double(region->anchorPosition.x) + region->size.x * 0.5,
                                        double(region->anchorPosition.z) + region->size.z * 0.5));
        break;
    }
    case SceneDataKind::Path: {
        // A route without nodes has no place to show.
        const auto *route = static_cast<RouteData *>(row.object);
        if (!route->nodes.isEmpty()) {
            const QVector3 &at = route->nodes.first()->position;
            window->centerMapViewOn(QPointF(at.x, at.z));
        }
        break;
    }
    default:
        break;
    }
}

void SceneContentsView::on_contentsTree_doubleClicked(const QModelIndex &index)
{
    centerOn(index);
}

void SceneContentsView::on_actionCenter_View_on_Item_triggered()
{
    centerOn(contentsTree->currentIndex());
}

void SceneContentsView::createActor(bool spawner)
{
    EditorWindow *window = SceneWindow::window();
    SceneDocument *document = m_document;
    // At the view's centre, or the nearest cell where it does not hide under someone else.
    const std::optional<QVector3> cell = newObjectCell(document);
    if (!window || !cell)
        return;
    ruravor::PropDef *definition = spawner ? document->editorLibraries()->playerSpawner()
                                           : document->editorLibraries()->playerIcon();
    if (!definition) {
        // Without its definition the new object would be a plain actor, or none at all.
        const QString file = spawner ? QStringLiteral("system_spawner_playerSpawner.pb")
                                     : QStringLiteral("chars_icon_playerIcon.pb");
        Reporter::instance()->warningBox(
            tr("Scene Editor"),
            (spawner ? tr("A player spawn cannot be created: it needs \"%1\", which no content "
                          "pack in use holds.")
                     : tr("An actor cannot be created: it needs \"%1\", which no content pack "
                          "in use holds."))
                .arg(file));
        return;
    }
    QRect extent;
    if (!acceptNewObject(document, *cell, SceneMap::cellsNeeded(definition, true, *cell),
                         spawner ? tr("The new player spawn") : tr("The new actor"), &extent))
        return;
    auto *add = new CommandPropInstanceAdd(m_document, definition, QString(), *cell, true, nullptr);
    add->setDefinitionId(QLatin1String(spawner ? PropInstance::PlayerSpawnerPropDefId
                                               : PropInstance::PlayerIconPropDefId));
    add->setMapExtent({ document->sceneMap()->extent(), extent });
    add->setText(spawner ? tr("Create Player Spawn") : tr("Create Actor"));
    document->pushStep(add);
    // The stack holds the step now; its first redo made the actor.
    PropInstance *actor = m_document->mapObjects().findPropInstanceByUniqueId(add->createdId());
    if (!actor)
        return;
    // Selected, as a click on its row selects it.
    CommandContext::selectSceneObject(SceneObjectKind::PlacedObject, actor->uniqueId());
    window->showPropInstanceProperties(actor);
}

void SceneContentsView::on_actionCreate_Actor_triggered()
{
    createActor(false);
}

void SceneContentsView::on_actionCreate_Player_Spawn_triggered()
{
    createActor(true);
}

void SceneContentsView::on_actionCreate_Light_triggered() { }

void SceneContentsView::on_actionCreate_Path_Node_triggered()
{
    SceneDocument *document = m_document;
    createMapObject(document, SceneMap::nodeCellsNeeded, tr("The new path node"),
                    [document](const QVector3 &cell) {
                        const MapView *view = CommandContext::sceneMapView(document);
                        return CommandSceneMapChange::addPathNode(
                            document, tr("Add Path Node"),
                            view ? view->activePatrolRoute() : nullptr, cell);
                    });
}

void SceneContentsView::on_actionCreate_Path_Route_triggered()
{
    SceneDocument *document = m_document;
    createMapObject(document, SceneMap::nodeCellsNeeded, tr("The new patrol route"),
                    [document](const QVector3 &cell) {
                        return CommandSceneMapChange::addRoute(document, tr("Create Patrol Route"),
                                                               cell);
                    });
}

void SceneContentsView::on_actionCreate_Region_triggered()
{
    SceneDocument *document = m_document;
    createMapObject(
        document, [](const QVector3 &cell) { return SceneMap::regionCellsNeeded(cell, cell); },
        tr("The new region"),
        [document](const QVector3 &cell) {
            return CommandSceneMapChange::addRegion(document, tr("Create Region"), cell);
        });
}

void SceneContentsView::on_actionDelete_Item_triggered()
{
    if (!scene() || !scene()->confirmDelete())
        return;
    const RowInfo row = rowInfo(contentsTree->currentIndex());
    EditorWindow *window = SceneWindow::window();
    SceneDocument *document = m_document;
    if (row.depth <= 0 || !row.object || !document)
        return;
    switch (SceneDataKind(row.kind)) {
    case SceneDataKind::InteractableProp: {
        auto *prop = static_cast<PropInstance *>(row.object);
        if (!window || !CommandContext::placedObjectItem(prop->uniqueId()))
            return;
        document->beginMacro(QStringLiteral("Delete Interactable Prop"));
        document->pushStep(new CommandPropInstanceDeleteActive(
            document, { { SceneObjectKind::PlacedObject, prop->uniqueId() } }));
        document->endMacro();
        break;
    }
    case SceneDataKind::Actor: {
        auto *actor = static_cast<PropInstance *>(row.object);
        // On the map it goes as a step, as a delete there does; without a map there is none.
        if (!window || !CommandContext::placedObjectItem(actor->uniqueId())) {
            document->actors().removeActor(actor);
            break;
        }
        document->beginMacro(tr("Delete Actor"));
        document->pushStep(new CommandPropInstanceDeleteActive(
            document, { { SceneObjectKind::PlacedObject, actor->uniqueId() } }));
        document->endMacro();
        break;
    }
    case SceneDataKind::Region: {
        document->pushStep(CommandSceneMapChange::removeRegion(
            document, tr("Delete Region"), static_cast<RegionData *>(row.object)));
        break;
    }
    case SceneDataKind::Path: {
        document->pushStep(CommandSceneMapChange::removeRoute(
            document, tr("Delete Patrol Route"), static_cast<RouteData *>(row.object)));
        break;
    }
    default:
        break;
    }
}

void SceneContentsView::on_actionRefresh_triggered()
{
    // Labels follow their objects (an edited character sheet, an undone rename), and the
    // filters are applied again to rows added or renamed since.
    if (m_document && m_model) {
        m_document->actors().forgetSheetNames();
        m_model->relabelAll();
    }
    updateFilters();
}
