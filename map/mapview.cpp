// The map view itself: made and torn down, grid and scene positions, extent, zoom and drawing.
#include "mapview.h"

#include "activefileinfowidget.h"
#include "commandcontext.h"
#include "editorcontext.h"
#include "editorwindow.h"
#include "maphighlight.h"
#include "mapitemindex.h"
#include "mapitemkeys.h"
#include "mapselection.h"
#include "mapviewshared.h"
#include "propinstance.h"
#include "referencechecks.h"
#include "regionitems.h"
#include "routenodeitems.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "tile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>

#include <QDebug>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItem>
#include <QUndoStack>
#include <QVarLengthArray>
#include <QWheelEvent>

namespace MapViewLinks {

// The registered window, never a new one: the view also dies while the window is torn down.
EditorWindow *mainWindow()
{
    return EditorWindow::instance();
}

bool isTile(const QGraphicsItem *item)
{
    return item && item->type() == MapView::TileType;
}

} // namespace MapViewLinks

using namespace MapViewLinks;

namespace {

QList<MapView *> &openViews()
{
    static QList<MapView *> views;
    return views;
}

} // namespace

void MapView::highlightSceneObject(QGraphicsItem *item, int state)
{
    const QGraphicsScene *scene = item ? item->scene() : nullptr;
    if (!scene)
        return;
    for (const MapView *view : std::as_const(openViews())) {
        if (view->mapScene() != scene)
            continue;
        const int id = MapItemKeys::uniqueId(item);
        if (MapItemKeys::layer(item) == ruravor::MAPLAYER_REGIONS) {
            RegionItems *items = view->m_regionItems.value(id);
            if (items && items->holds(item))
                items->setHighlightState(state);
        } else if (MapItemKeys::layer(item) == ruravor::MAPLAYER_PATHS) {
            RouteNodeItems *items = view->m_nodeItems.value(id);
            if (items && items->holds(item))
                items->setHighlightState(state);
        } else if (auto *owner = static_cast<PropInstance *>(MapItemKeys::owner(item))) {
            // A tile or its badge: the tile and the badge take the state together.
            highlightTile(view->tileOf(owner), state);
        }
        return;
    }
}

SceneDocument *MapView::sceneDocument() const
{
    return m_document;
}

QString MapView::activePackId() const
{
    return m_document ? m_document->activePackId() : QString();
}

QList<PropInstance *> MapView::standingActors() const
{
    return m_document ? m_document->sceneMap()->standingActors() : QList<PropInstance *>();
}

QList<PropInstance *> MapView::lightProps() const
{
    return m_document ? m_document->actors().lightProps() : QList<PropInstance *>();
}

MapView *MapView::viewShowing(const PropInstance *instance)
{
    for (MapView *view : std::as_const(openViews())) {
        if (view->tileOf(instance))
            return view;
    }
    return nullptr;
}

MapView::MapView(QWidget *parent, SceneDocument *document)
    : QGraphicsView(parent)
    , m_ownMap(document ? nullptr : std::make_unique<SceneMap>())
    , m_map(document ? document->sceneMap() : m_ownMap.get())
    , m_document(document)
{
    openViews().append(this);
    m_selection = new MapSelection(this);
    connect(m_selection, &MapSelection::selectionChanged, this, &MapView::followSelection);
    if (SceneDocument *document = sceneDocument()) {
        watchSceneModel(document->sceneModel());
        // A step the history drops frees what it held: the tiles parked for it go with it.
        connect(document->undoStack(), &QUndoStack::indexChanged, this,
                &MapView::freeOrphanedTiles);
    }

    m_mapScene = new QGraphicsScene;
    // The fixed rect goes on the view: on the scene it would starve the scene's item index.
    setSceneRect(-500000, -500000, 1000000, 1000000);
    setScene(m_mapScene);
    itemIndex = std::make_unique<MapItemIndex>(m_mapScene);

    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    setOptimizationFlag(QGraphicsView::DontSavePainterState, true);
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);

    for (int i = 0; i < LayerCount; ++i)
        m_layerStates.append(0);

    setMouseTracking(true);
    setUpdatesEnabled(true);

    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->hide();
    verticalScrollBar()->resize(0, 0);
    horizontalScrollBar()->hide();
    horizontalScrollBar()->resize(0, 0);

    m_areaPolygon = new QGraphicsPolygonItem;
    m_areaPolygon->setPen(QPen(QBrush(Qt::green), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    m_mapScene->addItem(m_areaPolygon);
    m_areaPolygon->setZValue(999999);
    m_areaPolygon->hide();

    m_hoverText = new QGraphicsSimpleTextItem(QString());
    m_hoverText->hide();
    m_hoverText->setBrush(QBrush(Qt::white));
    m_mapScene->addItem(m_hoverText);
    m_hoverText->setZValue(2147483647);

    m_compassLabel = new QLabel(this);
    m_compassLabel->setPixmap(QPixmap(QStringLiteral(":images/resources/ed_compass.png")));
    m_compassLabel->move(width() - 73, height() - 73);
    m_compassLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_showCompass = true;
    positionCompass();

    m_fileInfoWidget = new ActiveFileInfoWidget(this, activePackId());
    m_fileInfoWidget->move(5, 5);
    m_fileInfoWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_showFileInfo = true;
    positionFileInfoWidget();
}

MapView::~MapView()
{
    // Objects freed from here on are no longer this view's business.
    openViews().removeOne(this);
    for (QGraphicsLineItem *line : std::as_const(m_selectionOutlines)) {
        m_mapScene->removeItem(line);
        delete line;
    }
    m_selectionOutlines.clear();
    // Nobody hears the selection of a view going away.
    m_selection->blockSignals(true);
    m_selectedItems.clear();
    m_hoverItem = nullptr;
    watchSceneModel(nullptr);
    familyLodCounts.clear();
    memberFamily.clear();
    // The view's tiles go with the scene below, all at once: one by one, each would be taken
    // out of the scene's item lists and index in turn. What they show stays with its owner
    // (the map, the scene's actors), shown on no view until the next one opens.
    QSet<QGraphicsItem *> sceneTiles;
    sceneTiles.reserve(qsizetype(m_tiles.size()));
    for (Tile *tile : std::as_const(m_tiles)) {
        tile->mapView = nullptr;
        if (tile->scene() == m_mapScene)
            sceneTiles.insert(tile);
        else
            delete tile;
    }
    m_tiles.clear();
    m_coverMarkers.clear();
    for (const ParkedTile &parked : std::as_const(m_parkedTiles)) {
        parked.tile->mapView = nullptr;
        sceneTiles.insert(parked.tile);
    }
    m_parkedTiles.clear();

    delete m_compassLabel;
    m_compassLabel = nullptr;
    delete m_fileInfoWidget;
    m_fileInfoWidget = nullptr;

    if (EditorWindow *w = mainWindow())
        w->setSceneMapView(nullptr);
    // What is left is not the view's to free (its region and route items went with the model
    // above): take it out of the scene before the scene goes. In no particular order (the index's
    // unsorted list): sorting every item by stacking costs a fifth of the close, and the order does
    // not matter here.
    const QList<QGraphicsItem *> remaining = m_mapScene->items(Qt::SortOrder(-1));
    for (QGraphicsItem *item : remaining) {
        if (item->parentItem() || item == m_hoverText || item == m_areaPolygon
            || sceneTiles.contains(item))
            continue;
        if (isTile(item)) {
            static_cast<Tile *>(item)->mapView = nullptr;
        }
        m_mapScene->removeItem(item);
    }
    itemIndex.reset();
    // Without the view, the scene repaints nothing for the items it deletes.
    setScene(nullptr);
    delete m_mapScene;
    m_mapScene = nullptr;
    m_hoverText = nullptr;
    m_areaPolygon = nullptr;
}

// --- Grid, zoom, bounds ---

QPoint MapView::gridToScene(int x, int z)
{
    // Cells far out (saturated positions from content files) stay at the edge, never wrap.
    auto clamp = [](qint64 v) { return int(qBound(qint64(INT_MIN), v, qint64(INT_MAX))); };
    return QPoint(clamp(40 * (qint64(z) - x)), clamp(20 * (qint64(x) + z)));
}

QVector3 MapView::sceneToGridCell(const QPoint &p)
{
    const double s = double(qint64(p.y()) + 20) / 20.0;
    const double t = double(p.x()) / 40.0;
    return QVector3(std::floor((s - t) * 0.5), 0, std::floor((s + t) * 0.5));
}

QVector3 MapView::getViewCenterGridPosition() const
{
    const int w = viewport()->width();
    const int h = viewport()->height();
    const QPointF center = mapToScene(QPoint((w - 1) / 2, (h - 1) / 2));
    return sceneToGridCell(
        QPoint(CommandContext::toCell(center.x()), CommandContext::toCell(center.y())));
}

static QPointF boundsCenter(int minX, int numX, int minZ, int numZ, bool empty)
{
    // An empty map's bounds do not describe a place: it is centred on the origin.
    if (empty)
        return QPointF(0, 0);
    const double a = std::trunc(minX + numX * 0.5);
    const double b = std::trunc(minZ + numZ * 0.5);
    return QPointF(40.0 * (b - a), 20.0 * (a + b));
}

void MapView::centerMap()
{
    // The props may have moved since the bounds were last taken.
    recalculateMapBounds();
    centerOn(boundsCenter(m_minX, m_numX, m_minZ, m_numZ, m_map->propInstances().isEmpty()));
}

QPolygonF MapView::extentOutline(const QRect &extent)
{
    // The outer corners of the corner cells' diamonds: each cell spans 40 either side of its
    // centre across and 20 above and below it.
    const QPointF top = gridToScene(extent.left(), extent.top());
    const QPointF left = gridToScene(extent.right(), extent.top());
    const QPointF bottom = gridToScene(extent.right(), extent.bottom());
    const QPointF right = gridToScene(extent.left(), extent.bottom());
    return QPolygonF({ top + QPointF(0, -20), right + QPointF(40, 0), bottom + QPointF(0, 20),
                       left + QPointF(-40, 0) });
}

namespace {

// Cuts a line to the part inside a rectangle (Liang-Barsky); false when no length of it is
// inside.
bool clipToRect(QLineF &line, const QRectF &rect)
{
    const qreal dx = line.dx();
    const qreal dy = line.dy();
    qreal t0 = 0;
    qreal t1 = 1;
    const qreal p[4] = { -dx, dx, -dy, dy };
    const qreal q[4] = { line.x1() - rect.left(), rect.right() - line.x1(), line.y1() - rect.top(),
                         rect.bottom() - line.y1() };
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const qreal t = q[i] / p[i];
        if (p[i] < 0)
            t0 = qMax(t0, t);
        else
            t1 = qMin(t1, t);
        if (t0 >= t1)
            return false;
    }
    line = QLineF(line.pointAt(t0), line.pointAt(t1));
    return true;
}

} // namespace

QVector<QLineF> MapView::extentOutlineIn(const QRect &extent, const QRectF &rect)
{
    const QPolygonF corners = extentOutline(extent);
    QVector<QLineF> edges;
    for (int i = 0; i < corners.size(); ++i) {
        QLineF edge(corners[i], corners[(i + 1) % corners.size()]);
        if (clipToRect(edge, rect))
            edges.append(edge);
    }
    return edges;
}

QRect MapView::mapExtent() const
{
    return m_map->extent();
}

void MapView::recalculateMapBounds()
{
    m_map->propBounds(m_minX, m_maxX, m_minZ, m_maxZ);
    // Wraps as 32-bit arithmetic, without signed overflow: an empty map gives 2.
    m_numX = int(quint32(m_maxX) + 1u - quint32(m_minX));
    m_numZ = int(quint32(m_maxZ) + 1u - quint32(m_minZ));
}

bool MapView::onMap(const QVector3 &position) const
{
    if (m_map->extent().isNull())
        return true;
    // Beyond what a cell number holds is off any map.
    if (!std::isfinite(position.x) || !std::isfinite(position.z) || std::abs(position.x) > 1e9
        || std::abs(position.z) > 1e9)
        return false;
    return m_map->extent().contains(CommandContext::toCell(position.x),
                                    CommandContext::toCell(position.z));
}

bool MapView::selectionStaysOnMap(const QVector3 &offset) const
{
    if (m_map->extent().isNull() || !m_sceneModel)
        return true;
    bool regionCorner = false;
    QList<MapObjectRef> onIt;
    // Those already off the map may move anywhere.
    for (const MapObjectRef &object : selectedObjects(&regionCorner)) {
        const std::optional<QRect> cells = SceneMap::cellsNeeded(*m_sceneModel, object);
        if (cells && m_map->extent().contains(*cells))
            onIt.append(object);
    }
    for (const SceneMap::Standing &standing :
         SceneMap::movedStandings(*m_sceneModel, onIt, offset, false, regionCorner)) {
        if (!m_map->extent().contains(standing.cells))
            return false;
    }
    return true;
}

bool MapView::acceptPlacement(const QList<SceneMap::Standing> &standings, const QString &what,
                              QRect *extent)
{
    if (extent)
        *extent = m_map->extent();
    // A height far above or below the ground draws the prop far from its cell, and its tile
    // then spans all the way between.
    for (const SceneMap::Standing &standing : standings) {
        const QVector3 &position = standing.at;
        if (std::isfinite(position.y) && std::abs(position.y) <= MaxHeight)
            continue;
        QMessageBox::warning(this, tr("Outside the Map"),
                             tr("\"%1\" cannot stand at height %2: a prop stands at most %3 "
                                "cells above or below the ground.")
                                 .arg(what)
                                 .arg(position.y, 0, 'g', 10)
                                 .arg(MaxHeight));
        return false;
    }
    if (m_map->extent().isNull())
        return true;
    QVector3 outside;
    bool off = false;
    bool tooFar = false;
    QList<SceneMap::Standing> growing;
    for (const SceneMap::Standing &standing : standings) {
        if (m_map->extent().contains(standing.cells))
            continue;
        const QVector3 &position = standing.at;
        if (!off)
            outside = position;
        off = true;
        const double limit = 1e9;
        if (!std::isfinite(position.x) || !std::isfinite(position.z) || std::abs(position.x) > limit
            || std::abs(position.z) > limit) {
            tooFar = true;
            continue;
        }
        growing.append(standing);
    }
    if (!off)
        return true;
    const QRect grown = SceneMap::grownToHold(m_map->extent(), growing);
    tooFar = tooFar || qint64(grown.right()) - grown.left() + 1 > MaxMapSide
        || qint64(grown.bottom()) - grown.top() + 1 > MaxMapSide;
    const QString where =
        QStringLiteral("(%1, %2)").arg(outside.x, 0, 'g', 10).arg(outside.z, 0, 'g', 10);
    const QString map = tr("x %1 to %2, z %3 to %4")
                            .arg(m_map->extent().left())
                            .arg(m_map->extent().right())
                            .arg(m_map->extent().top())
                            .arg(m_map->extent().bottom());
    if (tooFar) {
        QMessageBox::warning(this, tr("Outside the Map"),
                             tr("\"%1\" cannot stand at %2: it is outside the map (%3), and the "
                                "map would grow beyond %4 cells on a side.")
                                 .arg(what, where, map)
                                 .arg(MaxMapSide));
        return false;
    }
    QMessageBox box(QMessageBox::Question, tr("Outside the Map"),
                    tr("\"%1\" would stand at %2, outside the map (%3). Make the map larger to "
                       "hold it?")
                        .arg(what, where, map),
                    QMessageBox::Cancel, this);
    QPushButton *grow = box.addButton(tr("Make Map Larger"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() != grow)
        return false;
    // The step that places what is named makes the map larger; the outline follows it.
    if (extent)
        *extent = grown;
    return true;
}

void MapView::initializeMap()
{
    qDebug() << "Initialize Map:";
    recalculateMapBounds();
    const QPointF center =
        boundsCenter(m_minX, m_numX, m_minZ, m_numZ, m_map->propInstances().isEmpty());
    horizontalScrollBar()->setValue(CommandContext::toCell(center.x()));
    verticalScrollBar()->setValue(CommandContext::toCell(center.y()));

    EditorWindow *w = mainWindow();
    if (w)
        w->setSceneMapView(this);

    const QMap<int, int> states = w ? w->getLayerVisibility() : QMap<int, int>();
    const int order[] = { 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    for (int layer : order) {
        const int state = states.value(layer, 0);
        m_layerStates[layer] = state;
        // Props are dimmed below in one pass rather than one pass per layer.
        if (layer == ruravor::MAPLAYER_CHARACTERS || layer == ruravor::MAPLAYER_REGIONS
            || layer == ruravor::MAPLAYER_PATHS)
            dimLayer(layer, state);
        if (w)
            w->updateLayerIcons(layer, state != 0 ? QStringLiteral("Disabled") : QString());
    }
    // What the layer passes and then the level-of-detail pass leave on each prop, set once.
    for (PropInstance *instance : std::as_const(m_map->propInstances())) {
        const int layer = instance->mapLayer();
        const bool inRange = layer >= 0 && layer < m_layerStates.size();
        int state = inRange && layer <= ruravor::MAPLAYER_UNDERFLOOR
                && layer != ruravor::MAPLAYER_CHARACTERS && layer != ruravor::MAPLAYER_REGIONS
                && layer != ruravor::MAPLAYER_PATHS
            ? m_layerStates[layer]
            : -1;
        if (instance->lod() > m_lodMode)
            state = 1;
        else if (inRange && m_layerStates[layer] == 0)
            state = 0;
        dimTile(tileOf(instance), state);
    }
    for (PropInstance *actor : standingActors()) {
        if (actor->lod() > m_lodMode)
            dimTile(tileOf(actor), 1);
        else if (actor->mapLayer() >= 0 && actor->mapLayer() < m_layerStates.size()
                 && m_layerStates[actor->mapLayer()] == 0)
            dimTile(tileOf(actor), 0);
    }
    m_mapScene->invalidate(QRectF(), QGraphicsScene::AllLayers);
    m_mapReady = true;

    if (w)
        m_showCompass = w->isShowMapCompass();
    positionCompass();
    if (w)
        m_showBoundingBox = w->isShowMapBoundingBox();
    updateSelectionBoxes(true);
    if (w)
        m_showFileInfo = w->isShowProjectInfo();
    positionFileInfoWidget();
    centerOn(center);
}

void MapView::positionCompass()
{
    if (!m_compassLabel)
        return;
    m_compassLabel->setVisible(m_showCompass);
    m_compassLabel->move(width() - 73, height() - 73);
}

void MapView::positionFileInfoWidget()
{
    if (!m_fileInfoWidget)
        return;
    m_fileInfoWidget->setVisible(m_showFileInfo);
    m_fileInfoWidget->move(5, 5);
}

void MapView::scaleView(double factor)
{
    const double s = transform().m11();
    if ((s == 0.01 && factor < 1) || (s == 2.0 && factor > 1))
        return;
    const double n = factor * s;
    ReleaseHighlightsFromIndex(m_mapScene);
    if (n < 0.01 && factor < 1)
        scale(0.01 / s, 0.01 / s);
    else if (n > 2.0 && factor > 1)
        scale(2.0 / s, 2.0 / s);
    else
        scale(factor, factor);
}

void MapView::setZoom(int percentZoom)
{
    const int p = qBound(1, percentZoom, 200);
    m_zoomPercent = p;
    scaleView((p / 100.0) / transform().m11());
}

static void setZoomBox(int value)
{
    if (EditorWindow *w = mainWindow())
        if (QSpinBox *box = w->getZoomSpinBox())
            box->setValue(value);
}

void MapView::increaseZoom()
{
    const int z = CommandContext::toCell(m_zoomPercent);
    setZoomBox(z < 20 ? z + 1 : z + 10);
}

void MapView::decreaseZoom()
{
    const int z = CommandContext::toCell(m_zoomPercent);
    setZoomBox(z < 21 ? z - 1 : z - 10);
}

void MapView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta <= 0 && m_zoomPercent > 1)
        decreaseZoom();
    else if (delta > 0 && m_zoomPercent < 200)
        increaseZoom();
    event->accept();
}

void MapView::keyReleaseEvent(QKeyEvent *event)
{
    event->accept();
}

void MapView::resizeEvent(QResizeEvent *event)
{
    positionCompass();
    positionFileInfoWidget();
    QGraphicsView::resizeEvent(event);
}

void MapView::drawBackground(QPainter *painter, const QRectF &rect)
{
    if (!m_mapReady)
        return;
    painter->save();
    painter->setWorldMatrixEnabled(true);
    painter->fillRect(rect, QColor(90, 90, 90, 255));
    painter->setPen(
        QPen(QBrush(QColor(255, 255, 255, 128)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    if (m_zoomPercent >= 30) {
        const int X = CommandContext::toCell(rect.x());
        const int Y = CommandContext::toCell(rect.y());
        const int x0 = X - (X % 80);
        const int y0 = Y - (Y % 40);
        const double right = rect.x() + rect.width();
        const double bottom = rect.y() + rect.height();
        QVector<QPoint> points;
        for (qint64 x = qint64(x0) - 40; x < right; x += 80)
            for (qint64 y = y0; y < bottom; y += 40)
                points.append(QPoint(int(x), int(y)));
        for (qint64 x = x0; x < right; x += 80)
            for (qint64 y = qint64(y0) - 20; y < bottom; y += 40)
                points.append(QPoint(int(x), int(y)));
        painter->drawPoints(points.constData(), int(points.size()));
    }
    // The map's cells, outlined: a drop outside them asks to make the map larger.
    if (!m_map->extent().isNull()) {
        QPen outline(QColor(240, 200, 90, 200), 2);
        outline.setCosmetic(true);
        painter->setPen(outline);
        painter->setBrush(Qt::NoBrush);
        // Only the parts of the edges inside the exposed rectangle: stroking the whole outline
        // of a large map cost more than the rest of a repaint.
        const qreal scale = painter->worldTransform().m11();
        const qreal margin = scale > 0 ? 2.0 / scale : 2.0;
        const QRectF exposed = rect.adjusted(-margin, -margin, margin, margin);
        painter->drawLines(extentOutlineIn(m_map->extent(), exposed));
    }
    painter->restore();
    // Left in force for the items (the view does not save the painter around them): this is
    // how stacked tiles brighten each other in overdraw mode.
    painter->setCompositionMode(m_overdrawMode ? QPainter::CompositionMode_Screen
                                               : QPainter::CompositionMode_SourceOver);
}

// --- Contents and selection display ---

void MapView::showPropInstance(PropInstance *instance, const QVector3 &position, int orientation)
{
    if (!instance || !instance->instanceData())
        return;
    if (SceneDocument *document = sceneDocument())
        watchSceneModel(document->sceneModel());
    forgetFamilyMember(instance);
    const FamilyMembership membership { instance->familyName(), instance->lod() };
    memberFamily.insert(instance, membership);
    countFamilyMember(membership, 1);
    instance->setPosition(position);
    if (orientation != -1)
        instance->setOrientation(orientation);
    // The tile takes its layer's dimming and the level of detail: the others already carry
    // theirs.
    showTile(instance);

    const int layer = instance->mapLayer();
    if (layer == ruravor::MAPLAYER_LIGHTS)
        m_mapScene->invalidate(QRectF(), QGraphicsScene::AllLayers);
}

QGraphicsItem *MapView::itemAtScenePoint(const QPointF &point)
{
    QGraphicsItem *picked = nullptr;
    if (!gridItemAt(point, &picked))
        picked = sceneItemAt(point);
    m_hoverItem = picked;
    return m_hoverItem;
}

bool MapView::isPickable(const QGraphicsItem *item) const
{
    // Outlines, the area and the hover text stand for nothing.
    if (!MapItemKeys::owner(item))
        return false;
    const int layer = MapItemKeys::layer(item);
    return layer >= 0 && layer < m_layerStates.size() && m_layerStates[layer] == 0;
}

QGraphicsItem *MapView::sceneItemAt(const QPointF &point)
{
    QGraphicsItem *picked = nullptr;
    int best = INT_MIN;
    // Candidates from the scene's index by bounding rect; the shape is tested only for an
    // item that would win, which gives the same pick as testing every shape first.
    const QList<QGraphicsItem *> items = m_mapScene->items(point, Qt::IntersectsItemBoundingRect);
    for (QGraphicsItem *item : items) {
        if (!isPickable(item))
            continue;
        if (item->zValue() > best && shapeContains(item, point)) {
            picked = item;
            best = CommandContext::toCell(item->zValue());
        }
    }
    return picked;
}

namespace {

// Flags under which the scene's item walk differs from walkAtPoint's.
constexpr QGraphicsItem::GraphicsItemFlags WalkFlags = QGraphicsItem::ItemIgnoresParentOpacity
    | QGraphicsItem::ItemDoesntPropagateOpacityToChildren | QGraphicsItem::ItemClipsChildrenToShape
    | QGraphicsItem::ItemContainsChildrenInShape | QGraphicsItem::ItemIgnoresTransformations
    | QGraphicsItem::ItemStacksBehindParent;

// The scene's point test by bounding rect: the rect (an empty side widened a little) meets
// the 1 x 1 rect at the point.
bool boundingRectMeets(const QGraphicsItem *item, const QPointF &point)
{
    QRectF rect = item->boundingRect();
    if (!rect.width())
        rect.adjust(-0.00001, 0, 0.00001, 0);
    if (!rect.height())
        rect.adjust(0, -0.00001, 0, 0.00001);
    return item->sceneTransform().mapRect(rect).intersects(QRectF(point, QSizeF(1, 1)));
}

using ItemStack = QVarLengthArray<QGraphicsItem *, 4>;

// The items of one top-level item that the scene's lookup by bounding rect gives at the
// point, bottom first, walked as the scene walks them: a hidden or fully transparent item
// and its children are left out, children are stacked above their parent in their own
// order. False for an item whose flags make the scene walk it otherwise.
bool walkAtPoint(QGraphicsItem *item, const QPointF &point, bool children, ItemStack *out)
{
    if (item->flags() & WalkFlags)
        return false;
    if (!item->isVisible() || item->effectiveOpacity() < 0.001)
        return true;
    if (boundingRectMeets(item, point))
        out->append(item);
    if (!children)
        return true;
    const QList<QGraphicsItem *> childItems = item->childItems();
    for (QGraphicsItem *child : childItems)
        if (!walkAtPoint(child, point, true, out))
            return false;
    return true;
}

} // namespace

bool MapView::gridItemAt(const QPointF &point, QGraphicsItem **picked)
{
    struct Top
    {
        QGraphicsItem *item;
        qreal z;
        bool children;
    };
    QVarLengthArray<Top, 8> tops;
    for (const MapItemIndex::Candidate &candidate : itemIndex->candidates(point)) {
        QGraphicsItem *top = candidate.item;
        if (top->scene() == m_mapScene && !top->parentItem())
            tops.append({ top, top->zValue(), candidate.children });
    }
    // The scene stacks top-level items by depth, and items of the same depth in an order of
    // its own: the grid decides only where that order cannot change the pick.
    std::sort(tops.begin(), tops.end(), [](const Top &a, const Top &b) { return a.z > b.z; });
    *picked = nullptr;
    int best = INT_MIN;
    // Whether the item would be picked over what is picked so far.
    auto wins = [&](QGraphicsItem *item) {
        return item->zValue() > best && isPickable(item) && shapeContains(item, point);
    };
    for (qsizetype first = 0; first < tops.size();) {
        qsizetype end = first + 1;
        while (end < tops.size() && tops.at(end).z == tops.at(first).z)
            ++end;
        // Each top-level item of this depth with its items at the point, top first (the
        // walk gives them bottom first). One below what is picked, and without children at
        // the point, cannot win.
        struct Stack
        {
            ItemStack items;
            quint64 sequence;
        };
        QVarLengthArray<Stack, 4> stacks;
        bool ordered = true;
        for (qsizetype i = first; i < end; ++i) {
            const Top &top = tops.at(i);
            if (top.z <= best && !top.children)
                continue;
            ItemStack walked;
            if (!walkAtPoint(top.item, point, top.children, &walked))
                return false;
            std::reverse(walked.begin(), walked.end());
            if (walked.isEmpty())
                continue;
            const quint64 sequence =
                isTile(top.item) ? static_cast<const Tile *>(top.item)->topLevelSequence() : 0;
            ordered = ordered && sequence != 0;
            stacks.append({ walked, sequence });
        }
        if (stacks.size() > 1) {
            if (ordered) {
                // Tiles of one depth lie as they joined the scene, the last on top.
                std::sort(stacks.begin(), stacks.end(),
                          [](const Stack &a, const Stack &b) { return a.sequence > b.sequence; });
            } else {
                // Only the scene knows the order of these: if more than one of them has an
                // item that would win, let the scene pick.
                qsizetype winner = -1;
                for (qsizetype i = 0; i < stacks.size(); ++i) {
                    const ItemStack &stack = stacks.at(i).items;
                    if (std::any_of(stack.cbegin(), stack.cend(), wins)) {
                        if (winner >= 0)
                            return false;
                        winner = i;
                    }
                }
                if (winner < 0)
                    stacks.clear();
                else
                    stacks = { stacks.at(winner) };
            }
        }
        // The items in the scene's order, top first, each taking the pick from those above
        // it as the scene's walk lets it.
        for (const Stack &stack : std::as_const(stacks)) {
            for (QGraphicsItem *item : stack.items) {
                if (wins(item)) {
                    *picked = item;
                    best = CommandContext::toCell(item->zValue());
                }
            }
        }
        first = end;
    }
    return true;
}

bool MapView::shapeContains(QGraphicsItem *item, const QPointF &scenePoint)
{
    auto *pixmapItem = dynamic_cast<QGraphicsPixmapItem *>(item);
    if (!pixmapItem || pixmapItem->shapeMode() != QGraphicsPixmapItem::MaskShape
        || item->isClipped())
        return item->contains(item->mapFromScene(scenePoint));
    const QPixmap pixmap = pixmapItem->pixmap();
    if (pixmap.isNull())
        return false;
    auto found = pickMasks.constFind(pixmap.cacheKey());
    if (found == pickMasks.cend()) {
        // Overdraw tints make a pixmap per tile: keep the cache from growing without end.
        if (pickMasks.size() > 4096)
            pickMasks.clear();
        found = pickMasks.insert(pixmap.cacheKey(), pixmap.mask().toImage());
    }
    // The mask shape lies at the offset rounded to whole pixels; without a mask it is the
    // pixmap's rectangle.
    const QPointF local = item->mapFromScene(scenePoint) - pixmapItem->offset().toPoint();
    const QRectF area(QPointF(0, 0), pixmap.deviceIndependentSize());
    if (!area.contains(local))
        return false;
    const QImage &mask = found.value();
    if (mask.isNull())
        return true;
    const double ratio = pixmap.devicePixelRatio();
    const int x = int(std::floor(local.x() * ratio));
    const int y = int(std::floor(local.y() * ratio));
    return mask.valid(x, y) && mask.pixelIndex(x, y) == 1;
}

void MapView::restoreItemHighlight(QGraphicsItem *item)
{
    if (!item)
        return;
    // A dimmed layer's item loses the hover colour too; its dimming is kept apart.
    HighlightMapItem(item, m_selectedItems.contains(item) ? 2 : 0);
}

QList<QGraphicsItem *> MapView::itemsInSelectionArea() const
{
    QList<QGraphicsItem *> result;
    QSet<void *> props, regions, nodes;
    const QList<QGraphicsItem *> items =
        m_mapScene->items(m_areaPolygon->polygon(), Qt::IntersectsItemShape);
    for (QGraphicsItem *item : items) {
        if (item == m_areaPolygon)
            continue;
        const int layer = MapItemKeys::layer(item);
        if (layer < 0 || layer > 10 || m_layerStates[layer] != 0)
            continue;
        void *owner = MapItemKeys::owner(item);
        if (!owner)
            continue;
        QSet<void *> &seen = layer == 6 ? regions : (layer == 7 ? nodes : props);
        if (seen.contains(owner))
            continue;
        seen.insert(owner);
        result.append(item);
    }
    return result;
}

PropInstance *MapView::propInstanceOfItem(QGraphicsItem *item) const
{
    // Regions and route nodes own other objects; lights are props.
    const int layer = MapItemKeys::layer(item);
    if (!item || layer < 0 || layer > 10 || layer == ruravor::MAPLAYER_REGIONS
        || layer == ruravor::MAPLAYER_PATHS)
        return nullptr;
    return static_cast<PropInstance *>(MapItemKeys::owner(item));
}

void MapView::showSelectionArea()
{
    const int ax = CommandContext::toCell(m_areaStart.x),
              az = CommandContext::toCell(m_areaStart.z);
    const int bx = CommandContext::toCell(m_areaEnd.x), bz = CommandContext::toCell(m_areaEnd.z);
    m_areaPolygon->setPolygon(QPolygonF() << gridToScene(ax, az) << gridToScene(ax, bz)
                                          << gridToScene(bx, bz) << gridToScene(bx, az));
    m_areaPolygon->show();
}

namespace {

// Above this many cells a footprint's outline is drawn by its rows and columns of edges.
constexpr qint64 LargestFootprintOutlinedByCell = 1024;

// The lines that outline a prop: its cells, and its bounds when asked.
void outlineProp(
    const PropInstance *instance, int layer, bool showBoundingBox,
    const std::function<void(const QPointF &, const QPointF &, const QColor &)> &addLine)
{
    // Only a prop is outlined: regions, path nodes and lights are not.
    if (!instance || layer == ruravor::MAPLAYER_LIGHTS)
        return;

    const ruravor::PropView &view = instance->propView();
    const int w = view.has_grid_data() ? view.grid_data().width() : 0;
    const int d = view.has_grid_data() ? view.grid_data().depth() : 0;
    const int a0 = CommandContext::toCell(std::floor(instance->position().x + 0.5));
    const int b0 = CommandContext::toCell(std::floor(instance->position().z + 0.5));
    if (qint64(w) * d > LargestFootprintOutlinedByCell) {
        // A footprint this large (up to the map's own size) would make millions of items: the
        // same picture as its cells' edges, each row and column of them one line.
        auto top = [&](int i, int j) {
            const QPoint c = MapView::gridToScene(a0 + i, b0 + j);
            return QPointF(c.x(), c.y() - 20);
        };
        for (int i = 0; i <= w; ++i)
            addLine(top(i, 0), top(i, d), Qt::cyan);
        for (int j = 0; j <= d; ++j)
            addLine(top(0, j), top(w, j), Qt::cyan);
    }
    for (int i = 0; qint64(w) * d <= LargestFootprintOutlinedByCell && i < w; ++i) {
        for (int j = 0; j < d; ++j) {
            const QPoint c = MapView::gridToScene(a0 + i, b0 + j);
            const double cx = c.x(), cy = c.y();
            addLine(QPointF(cx, cy - 20), QPointF(cx + 40, cy), Qt::cyan);
            addLine(QPointF(cx, cy - 20), QPointF(cx - 40, cy), Qt::cyan);
            addLine(QPointF(cx, cy + 20), QPointF(cx + 40, cy), Qt::cyan);
            addLine(QPointF(cx, cy + 20), QPointF(cx - 40, cy), Qt::cyan);
        }
    }
    if (!showBoundingBox)
        return;

    const double L = 44.721, c = 0.894388560484095, s = 0.44729085247923717, k = 0.894427191;
    const double W = view.render().bounds().width();
    const double H = view.render().bounds().height();
    const double D = view.render().bounds().depth();
    const double ox = view.render().offset().x(), oy = view.render().offset().y(),
                 oz = view.render().offset().z();
    const double fx = instance->position().x - std::trunc(instance->position().x);
    const double fz = instance->position().z - std::trunc(instance->position().z);
    const double y = instance->position().y;
    const double gx = fx + ox + (w - 1) * 0.5;
    const double gz = fz + oz + (d - 1) * 0.5;
    const double gy = y + oy + H * 0.5;
    const QPoint anchor = MapView::cellOrigin(instance->position());
    const double X = L * c * gz - L * c * gx + anchor.x();
    const double Y = -L * k * gy + L * s * gz + L * s * gx + anchor.y();
    auto corner = [&](int sx, int sz, int sy) {
        return QPointF(X + L * c * (sz * D - sx * W) / 2,
                       Y + L * s * (sx * W + sz * D) / 2 - L * k * sy * H / 2);
    };
    const int pairs[4][2] = { { -1, -1 }, { -1, 1 }, { 1, -1 }, { 1, 1 } };
    for (const auto &p : pairs)
        addLine(corner(-1, p[0], p[1]), corner(1, p[0], p[1]), Qt::red);
    for (const auto &p : pairs)
        addLine(corner(p[0], -1, p[1]), corner(p[0], 1, p[1]), Qt::blue);
    const int verticals[4][2] = { { -1, -1 }, { 1, 1 }, { 1, -1 }, { -1, 1 } };
    for (const auto &p : verticals)
        addLine(corner(p[0], p[1], -1), corner(p[0], p[1], 1), Qt::green);
}

} // namespace

void MapView::updateSelectionBoxes(bool show)
{
    // The outlines drawn last are moved to the new places rather than made again: each item
    // taken from the scene or added to it walks the scene's top-level items. Made again, they
    // came over the lights at the top depth; kept, they stand just above it.
    qsizetype used = 0;
    auto addLine = [this, &used](const QPointF &a, const QPointF &b, const QColor &colour) {
        const QPen pen(QBrush(colour), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        if (used < m_selectionOutlines.size()) {
            QGraphicsLineItem *line = m_selectionOutlines.at(used++);
            line->setLine(QLineF(a, b));
            line->setPen(pen);
            return;
        }
        auto *line = new QGraphicsLineItem(QLineF(a, b));
        line->setPen(pen);
        line->setZValue(999999.5);
        m_mapScene->addItem(line);
        m_selectionOutlines.append(line);
        ++used;
    };
    if (show && !m_selectedItems.isEmpty())
        outlineProp(propInstanceOfItem(m_selectedItems.first()),
                    MapItemKeys::layer(m_selectedItems.first()), m_showBoundingBox, addLine);
    while (m_selectionOutlines.size() > used) {
        QGraphicsLineItem *line = m_selectionOutlines.takeLast();
        m_mapScene->removeItem(line);
        delete line;
    }
}

void MapView::selectSimilar()
{
    QSet<QString> families;
    for (QGraphicsItem *item : std::as_const(m_selectedItems)) {
        if (isTile(item) && static_cast<Tile *>(item)->owner)
            families.insert(static_cast<Tile *>(item)->owner->familyName());
    }
    const QSet<QGraphicsItem *> already(m_selectedItems.cbegin(), m_selectedItems.cend());
    QList<QGraphicsItem *> selected = m_selectedItems;
    int count = 0;
    const QList<QGraphicsItem *> items = m_mapScene->items();
    for (QGraphicsItem *item : items) {
        if (!isTile(item))
            continue;
        auto *tile = static_cast<Tile *>(item);
        // A parked tile's prop left the map.
        if (!tile->owner || isParked(tile)
            || MapItemKeys::layer(item) == ruravor::MAPLAYER_GROUNDDECO)
            continue;
        if (!families.contains(tile->owner->familyName()) || already.contains(item))
            continue;
        selected.append(item);
        ++count;
    }
    qDebug() << "Selected" << count << "similar items.";
    if (count > 0)
        selectItems(selected);
}

// --- Layers, level of detail, overdraw ---

void MapView::toggleLayerVisibility(int layer)
{
    if (layer < 0 || layer >= m_layerStates.size())
        return;
    int &state = m_layerStates[layer];
    if (state == 0)
        state = 1;
    else if (state == 1)
        state = 0;
    setLayerState(layer, state);
    update();
}

void MapView::setLayerState(int layer, int state)
{
    dimLayer(layer, state);
    applyLodVisibility();
}

void MapView::dimLayer(int layer, int state)
{
    if (layer == ruravor::MAPLAYER_REGIONS) {
        for (RegionItems *items : std::as_const(m_regionItems))
            items->setDimState(state);
    } else if (layer == ruravor::MAPLAYER_PATHS) {
        for (RouteNodeItems *items : std::as_const(m_nodeItems))
            items->setDimState(state);
    } else if (layer == ruravor::MAPLAYER_CHARACTERS) {
        for (PropInstance *actor : standingActors())
            dimTile(tileOf(actor), state);
    } else {
        for (PropInstance *instance : std::as_const(m_map->propInstances()))
            if (instance->mapLayer() == layer)
                dimTile(tileOf(instance), state);
        if (layer == ruravor::MAPLAYER_LIGHTS)
            m_mapScene->invalidate(QRectF(), QGraphicsScene::AllLayers);
    }
}

void MapView::applyLodVisibility()
{
    for (PropInstance *actor : standingActors())
        showLevelOfDetail(actor);
    for (PropInstance *instance : std::as_const(m_map->propInstances()))
        showLevelOfDetail(instance);
    m_mapScene->invalidate(QRectF(), QGraphicsScene::AllLayers);
}

void MapView::cycleLodMode()
{
    m_lodMode = m_lodMode <= 0 ? 3 : m_lodMode - 1;
    applyLodVisibility();
    update();
}

void MapView::setOverdrawMode(bool on)
{
    if (on == m_overdrawMode)
        return;
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all) {
        // A parked tile takes the mode when it is shown again.
        auto *tile = isTile(item) ? static_cast<Tile *>(item) : nullptr;
        if (tile && !isParked(tile))
            tile->setOverdrawMode(on);
    }
    m_overdrawMode = on;
    viewport()->update();
}

void MapView::toggleOverdrawMode()
{
    setOverdrawMode(!m_overdrawMode);
}

// --- Light previews ---

void MapView::drawForeground(QPainter *painter, const QRectF &rect)
{
    if (m_zoomPercent < 30 || m_layerStates.value(ruravor::MAPLAYER_LIGHTS) != 0) {
        QGraphicsView::drawForeground(painter, rect);
        return;
    }
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Plus);
    for (PropInstance *prop : lightProps()) {
        const Tile *tile = tileOf(prop);
        if (!tile || !prop->instanceData() || !prop->instanceData()->has_light())
            continue;
        const double opacity = tile->opacity();
        if (!(opacity > 0))
            continue;
        const ruravor::Light &light = prop->instanceData()->light();
        const float range = light.range();
        if (!(range > 0 && range <= 50))
            continue;
        QColor colour;
        const ruravor::ColorValue &c = light.color();
        if (c.has_hex()) {
            colour = QColor(QString::fromStdString(c.hex()));
        } else {
            colour =
                QColor(CommandContext::toColorChannel(c.r()), CommandContext::toColorChannel(c.g()),
                       CommandContext::toColorChannel(c.b()),
                       c.has_a() ? CommandContext::toColorChannel(c.a()) : 255);
        }
        const int n = int(std::ceil(range));
        const double radius = 2.0 * double(40.0f * float(n) * 0.73029673f);
        painter->setOpacity(opacity);
        const QTransform kept = painter->transform();
        const double x = prop->position().x, y = prop->position().y, z = prop->position().z;
        painter->translate(-40.0 * (x - z), 20.0 * (x + z));
        painter->scale(1, 0.5);

        QRadialGradient gradient(QPointF(0, 0), radius, QPointF(0, 0));
        const float intensityRaw = light.intensity();
        const double intensity =
            std::isfinite(intensityRaw) ? qBound(0.0, double(intensityRaw), 8.0) : 0.0;
        const double height = std::isfinite(y) ? y : 0.0;
        double t = 0, step = 0.001;
        while (t <= n) {
            const double d2 = t * t + height * height;
            const double denominator = 25 * d2 + intensity;
            const double f = denominator > 0 ? intensity / denominator : 0;
            QColor stop;
            stop.setRgbF(float(qMin(colour.redF() * intensity * f, 1.0)),
                         float(qMin(colour.greenF() * intensity * f, 1.0)),
                         float(qMin(colour.blueF() * intensity * f, 1.0)), 0.9f);
            gradient.setColorAt(t / n, stop);
            if (t >= n)
                break;
            t = qMin(t + step, double(n));
            step = step * 1.25 + 0.001;
        }
        painter->setCompositionMode(QPainter::CompositionMode_Plus);
        painter->setBrush(gradient);
        painter->setPen(Qt::yellow);
        painter->drawEllipse(QRectF(-radius, -radius, 2 * radius, 2 * radius));
        painter->setTransform(kept);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->drawPixmap(tile->pos() + tile->offset(), tile->pixmap());
    }
    painter->restore();
}
