// The map view's tiles: made, placed, dimmed, highlighted, parked and freed by number.
#include "maphighlight.h"
#include "mapitemindex.h"
#include "mapitemkeys.h"
#include "mapview.h"
#include "mapviewshared.h"
#include "propinstance.h"
#include "regiondata.h"
#include "regionitems.h"
#include "routedata.h"
#include "routenodeitems.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "tile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPixmap>
#include <QSet>

namespace {

// Grid values come from files: round halves upward, saturating, NaN as 0.
int roundCell(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::floor(value + 0.5);
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(rounded);
}

} // namespace

QPoint MapView::cellOrigin(const QVector3 &position)
{
    auto toInt = [](double v) {
        return std::isfinite(v) ? int(qBound(-2147483647.0, v, 2147483647.0)) : 0;
    };
    return gridToScene(toInt(std::trunc(position.x)), toInt(std::trunc(position.z)));
}

Tile *MapView::tileOf(const PropInstance *instance) const
{
    if (!instance)
        return nullptr;
    Tile *tile = m_tiles.value(instance->uniqueId());
    return tile && tile->owner == instance ? tile : nullptr;
}

Tile *MapView::showTile(PropInstance *instance)
{
    if (!instance || !instance->instanceData())
        return nullptr;
    Tile *tile = tileOf(instance);
    if (!tile) {
        if (MapView *other = viewShowing(instance))
            other->dropTile(instance);
    }
    // A tile made or shown again takes the view's states; one shown keeps those it has.
    bool fresh = !tile;
    bool placed = false;
    if (!tile && (tile = takeParkedTile(instance))) {
        tile->renew();
        if (MapItemKeys::uniqueId(tile) != instance->uniqueId())
            MapItemKeys::setUniqueId(tile, instance->uniqueId());
        m_tiles.insert(instance->uniqueId(), tile);
        tile->show();
        MapItemIndex::itemChanged(tile);
    } else if (!tile) {
        // Drawn once, where it stands, below: not first at no position.
        tile = new Tile(instance, false, this);
        tile->renderEnabled = true;
        tile->mapLayer = instance->mapLayer();
        MapItemKeys::setUniqueId(tile, instance->uniqueId());
        m_tiles.insert(instance->uniqueId(), tile);
        // The constructor drew it at no position: drawn again where it stands.
        tile->setPosition(instance->position().x, instance->position().y, instance->position().z,
                          true);
        tile->setOrientation(instance->propView().orientation(), false);
        placed = true;
    }
    if (!placed)
        placeTile(tile, instance);
    if (m_mapScene && tile->scene() != m_mapScene)
        m_mapScene->addItem(tile);
    tile->setOverdrawMode(m_overdrawMode);
    if (fresh)
        applyViewStates(tile, instance);
    else
        dimTile(tile, dimStateOf(instance));
    return tile;
}

void MapView::placeTile(Tile *tile, const PropInstance *instance)
{
    bool redraw = false;
    if (tile->propDef != instance->propDef().get()) {
        tile->propDef = instance->propDef().get();
        redraw = true;
    }
    if (tile->mapLayer != instance->mapLayer()) {
        tile->setMapLayer(instance->mapLayer());
        redraw = true;
    }
    const int shown = instance->propView().orientation();
    redraw = redraw || tile->orientation != shown;
    if (tile->getPosition() != instance->position())
        tile->setPosition(instance->position().x, instance->position().y, instance->position().z,
                          redraw);
    if (redraw)
        tile->setOrientation(shown, false);
}

void MapView::dimTile(Tile *tile, int state)
{
    if (!tile)
        return;
    SetGraphicsItemOpacity(tile, state);
    tile->setBadgeDimState(state);
}

void MapView::highlightTile(Tile *tile, int state)
{
    if (!tile)
        return;
    tile->setHighlightState(state);
    tile->setBadgeHighlightState(state);
    // The cover marks over the tile take its colour too; its badge has its own.
    for (QGraphicsItem *child : tile->childItems()) {
        if (child != tile->badgeItem())
            ApplyHighlightEffect(child, state);
    }
}

void MapView::setDimState(int id, int state)
{
    dimTile(m_tiles.value(id), state);
}

void MapView::setHighlightState(int id, int state)
{
    highlightTile(m_tiles.value(id), state);
}

void MapView::renewHoverText(int id)
{
    if (Tile *tile = m_tiles.value(id))
        tile->renewHoverText();
}

double MapView::shownOpacity(int id) const
{
    const Tile *tile = m_tiles.value(id);
    return tile ? tile->opacity() : -1;
}

int MapView::shownHighlight(int id) const
{
    const Tile *tile = m_tiles.value(id);
    return tile ? tile->highlightState() : -1;
}

void MapView::applyViewStates(Tile *tile, PropInstance *instance)
{
    dimTile(tile, dimStateOf(instance));
    // A tile parked while selected or hovered left both: it comes back plain unless an undo
    // put it back in the selection.
    int highlight = 0;
    for (const QGraphicsItem *item : std::as_const(m_selectedItems)) {
        if (MapItemKeys::owner(item) == instance)
            highlight = 2;
    }
    if (m_hoverItem && MapItemKeys::owner(m_hoverItem) == instance)
        highlight = highlight == 2 ? 3 : 1;
    if (highlight != 0 || tile->highlightState() != 0)
        highlightTile(tile, highlight);
    if (m_coverShown)
        updateCoverMarkers(instance);
}

void MapView::dropTile(PropInstance *instance)
{
    Tile *tile = tileOf(instance);
    if (!tile)
        return;
    m_tiles.remove(instance->uniqueId());
    m_coverMarkers.remove(instance->uniqueId());
    if (!m_selectedItems.isEmpty() || m_hoverItem)
        dropFromSelection(instance);
    delete tile;
}

void MapView::parkTile(PropInstance *instance)
{
    parkTile(instance, tileOf(instance));
}

void MapView::parkTile(PropInstance *instance, Tile *tile)
{
    if (!tile)
        return;
    m_tiles.remove(instance->uniqueId());
    // A tile made again would have none.
    if (!m_coverMarkers.isEmpty())
        qDeleteAll(m_coverMarkers.take(instance->uniqueId()));
    if (!m_selectedItems.isEmpty() || m_hoverItem)
        dropFromSelection(instance);
    tile->hide();
    // Hidden, it is neither drawn nor found by the scene's lookups; the grid forgets it, and
    // nothing finds it by the prop's number until it is shown again.
    MapItemIndex::itemGone(tile);
    MapItemKeys::setUniqueId(tile, 0);
    // One parked for a freed prop that had this address goes first.
    delete takeParkedTile(instance);
    m_parkedTiles.insert(instance, { tile, instance->lifetime() });
}

bool MapView::isParked(const Tile *tile) const
{
    const auto parked = m_parkedTiles.constFind(tile->owner);
    return parked != m_parkedTiles.cend() && parked->tile == tile;
}

Tile *MapView::takeParkedTile(const PropInstance *instance)
{
    const auto parked = m_parkedTiles.find(instance);
    if (parked == m_parkedTiles.end())
        return nullptr;
    Tile *tile = parked->tile;
    const bool alive = !parked->lifetime.expired();
    m_parkedTiles.erase(parked);
    if (alive)
        return tile;
    delete tile;
    return nullptr;
}

void MapView::freeOrphanedTiles()
{
    std::vector<Tile *> freed;
    for (auto parked = m_parkedTiles.begin(); parked != m_parkedTiles.end();) {
        if (!parked->lifetime.expired()) {
            ++parked;
            continue;
        }
        freed.push_back(parked->tile);
        parked = m_parkedTiles.erase(parked);
    }
    freeTiles(std::move(freed));
}

void MapView::freeTiles(std::vector<Tile *> tiles)
{
    // The scene finds a leaving top-level item by searching all of them, unless its order
    // of joining is unbroken and the item is the last: an item that joins mends the order,
    // and the tiles leave newest first. A freed paste's tiles are most often the newest but
    // for the selection's outlines, which step aside meanwhile (they stand over every tile).
    const bool many = tiles.size() > 1 && m_mapScene;
    if (many) {
        std::sort(tiles.begin(), tiles.end(), [](const Tile *a, const Tile *b) {
            return a->topLevelSequence() > b->topLevelSequence();
        });
        for (auto line = m_selectionOutlines.crbegin(); line != m_selectionOutlines.crend(); ++line)
            m_mapScene->removeItem(*line);
        QGraphicsRectItem mender;
        mender.hide();
        m_mapScene->addItem(&mender);
        m_mapScene->removeItem(&mender);
    }
    for (Tile *tile : tiles)
        delete tile;
    if (many) {
        for (QGraphicsLineItem *line : std::as_const(m_selectionOutlines))
            m_mapScene->addItem(line);
    }
}

void MapView::renumberTile(int oldId, int newId)
{
    Tile *tile = m_tiles.value(oldId);
    if (!tile || oldId == newId || !tile->owner || tile->owner->uniqueId() != newId)
        return;
    m_tiles.remove(oldId);
    m_tiles.insert(newId, tile);
    if (auto markers = m_coverMarkers.take(oldId); !markers.isEmpty())
        m_coverMarkers.insert(newId, markers);
    MapItemKeys::setUniqueId(tile, newId);
}

void MapView::showAddedObjects(const QList<int> &ids)
{
    // What the scene registers while this view is open comes on it at once: the map's props
    // as the map places them, the actors as they are added. A prop a command places is shown
    // by showPropInstance before it is registered.
    QList<PropInstance *> mapProps;
    for (int id : ids) {
        auto *instance = static_cast<PropInstance *>(m_sceneModel->placedObject(id));
        if (!instance || viewShowing(instance))
            continue;
        // A prop of another map (a view of a map of its own) is not this view's to show.
        if (!instance->isActor()) {
            if (m_map->propInstances().value(id) == instance)
                mapProps.append(instance);
            continue;
        }
        if (!showTile(instance))
            continue;
        showActorMarks(instance);
    }
    showMapProps(mapProps);
}

void MapView::showRegisteredObjects()
{
    // Before the view has its scene there is nothing to put tiles in: it shows them as it is
    // attached.
    if (!m_sceneModel || !m_mapScene)
        return;
    showAddedObjects(m_sceneModel->placedObjects().keys());
    showSceneObjects();
}

void MapView::showScene(SceneModel *model)
{
    if (model == m_sceneModel)
        showRegisteredObjects();
    else
        watchSceneModel(model);
}

QGraphicsItem *MapView::itemForId(int uniqueId) const
{
    if (QGraphicsItem *tile = tileFor(uniqueId))
        return tile;
    if (const RegionItems *items = regionItems(uniqueId))
        return items->anchorItem;
    if (const RouteNodeItems *items = routeNodeItems(uniqueId))
        return items->iconItem;
    return nullptr;
}

PropInstance *MapView::propInstanceOf(const QGraphicsItem *item)
{
    if (!item || !MapItemKeys::owner(item))
        return nullptr;
    // Regions and route nodes keep owners of their own.
    const int layer = MapItemKeys::layer(item);
    if (layer < 0 || layer > ruravor::MAPLAYER_UNDERFLOOR || layer == ruravor::MAPLAYER_REGIONS
        || layer == ruravor::MAPLAYER_PATHS)
        return nullptr;
    return static_cast<PropInstance *>(MapItemKeys::owner(item));
}

void MapView::showActorMarks(PropInstance *instance)
{
    Tile *tile = tileOf(instance);
    if (!tile || !instance->isActor() || !instance->instanceData())
        return;
    tile->setWarningBadgeVisible(instance->instanceData()->has_interactionroot());
    tile->renewHoverText();
}

void MapView::showChangedObjects(SceneObjectKind kind, const QList<int> &ids)
{
    // The objects as the items' keys name them; the tiles of changed props as they were found.
    QSet<const void *> changed;
    QSet<const QGraphicsItem *> changedTiles;
    switch (kind) {
    case SceneObjectKind::PlacedObject: {
        bool light = false;
        changedTiles.reserve(ids.size());
        for (int id : ids) {
            auto *instance = static_cast<PropInstance *>(m_sceneModel->placedObject(id));
            Tile *tile = tileOf(instance);
            if (!tile)
                continue;
            placeTile(tile, instance);
            propLodChanged(instance);
            showLevelOfDetail(instance, tile);
            // The name or pack shown on hover may be what changed.
            if (instance->isActor())
                showActorMarks(instance);
            else
                tile->renewHoverText();
            light = light || (instance->instanceData() && instance->instanceData()->has_light());
            changed.insert(instance);
            changedTiles.insert(tile);
        }
        // Lights are drawn over the whole scene.
        if (light && m_mapScene)
            m_mapScene->invalidate(QRectF(), QGraphicsScene::AllLayers);
        break;
    }
    case SceneObjectKind::Region:
        for (int id : ids) {
            const RegionData *region = m_sceneModel->region(id);
            RegionItems *items = m_regionItems.value(id);
            if (!region || !items)
                continue;
            items->show(*region, m_mapScene);
            changed.insert(region);
        }
        break;
    case SceneObjectKind::Route:
    case SceneObjectKind::RouteNode: {
        // Each node's line runs from the node before it, and its label names the route: the
        // whole route is laid out again.
        const QSet<int> routes =
            kind == SceneObjectKind::Route ? QSet<int>(ids.cbegin(), ids.cend()) : routesOf(ids);
        for (int routeId : routes) {
            if (const RouteData *route = m_sceneModel->route(routeId)) {
                for (const RouteNodeData *node : route->nodes) {
                    if (m_nodeItems.contains(node->uniqueId()))
                        changed.insert(node);
                }
            }
        }
        if (!changed.isEmpty())
            layRoutes(routes);
        break;
    }
    default:
        return;
    }
    if (changed.isEmpty() || m_selectedItems.isEmpty())
        return;
    for (QGraphicsItem *item : std::as_const(m_selectedItems)) {
        // A changed prop's tile is this view's, just found: highlighted without finding it
        // again.
        if (m_mapScene && item->scene() == m_mapScene && changedTiles.contains(item))
            highlightTile(static_cast<Tile *>(item), 2);
        else if (changed.contains(MapItemKeys::owner(item)))
            HighlightMapItem(item, 2);
    }
    updateSelectionBoxes(true);
}

void MapView::showLevelOfDetail(PropInstance *instance)
{
    showLevelOfDetail(instance, tileOf(instance));
}

void MapView::showLevelOfDetail(PropInstance *instance, Tile *tile)
{
    if (instance->lod() > m_lodMode) {
        dimTile(tile, 1);
        return;
    }
    // A layer the view has no state for is never dimmed.
    const int layer = instance->mapLayer();
    if (layer < 0 || layer >= m_layerStates.size() || m_layerStates.at(layer) == 0)
        dimTile(tile, 0);
}

int MapView::dimStateOf(const PropInstance *instance) const
{
    if (instance->lod() > m_lodMode)
        return 1;
    const int layer = instance->mapLayer();
    return layer >= 0 && layer < m_layerStates.size() ? m_layerStates.at(layer) : 0;
}

void MapView::setCoverShown(bool show)
{
    if (show == m_coverShown)
        return;
    m_coverShown = show;
    for (Tile *tile : std::as_const(m_tiles)) {
        if (tile->owner)
            updateCoverMarkers(tile->owner);
    }
}

void MapView::updateCoverMarkers(PropInstance *instance)
{
    const bool show = m_coverShown;
    Tile *tile = tileOf(instance);
    const ruravor::PropDef *propDef = instance->propDef().get();
    if (!propDef || !tile || propDef->coveramount() == ruravor::COVERAMOUNT_NONE)
        return;
    for (QGraphicsPixmapItem *marker : m_coverMarkers.take(instance->uniqueId())) {
        marker->hide();
        delete marker;
    }
    if (!show)
        return;
    QString prefix = QStringLiteral(":/images/resources/cover_");
    switch (propDef->coveramount()) {
    case ruravor::COVERAMOUNT_LIGHT:
        prefix += QStringLiteral("light");
        break;
    case ruravor::COVERAMOUNT_MEDIUM:
        prefix += QStringLiteral("med");
        break;
    default:
        prefix += QStringLiteral("heavy");
        break;
    }
    const QPixmap xImage(prefix + QStringLiteral("_x.png"));
    const QPixmap zImage(prefix + QStringLiteral("_z.png"));
    const int ix = roundCell(instance->position().x);
    const int iz = roundCell(instance->position().z);
    const auto footprint = instance->getFootprintSize();
    QList<QGraphicsPixmapItem *> &markers = m_coverMarkers[instance->uniqueId()];
    for (int i = 0; i < footprint.first; ++i) {
        for (int j = 0; j < footprint.second; ++j) {
            const QPointF p = gridToScene(ix + i, iz + j);
            const struct
            {
                const QPixmap &image;
                QPointF point;
            } placed[] = { { xImage, p + QPointF(-20, 10) },
                           { zImage, p + QPointF(20, 10) },
                           { xImage, p + QPointF(20, -10) },
                           { zImage, p + QPointF(-20, -10) } };
            for (const auto &m : placed) {
                auto *marker = new QGraphicsPixmapItem(m.image, tile);
                marker->setOffset(-(m.image.width() / 2), -(m.image.height() / 2));
                marker->setZValue(999999);
                marker->setPos(m.point - tile->pos());
                marker->setVisible(true);
                ApplyHighlightEffect(marker, tile->highlightState());
                markers.append(marker);
            }
        }
    }
}
