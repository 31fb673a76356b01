// The map view's regions and routes: their items made, dropped and renumbered by number.
#include "mapitemkeys.h"
#include "mapselection.h"
#include "mapview.h"
#include "mapviewshared.h"
#include "regiondata.h"
#include "regionitems.h"
#include "routedata.h"
#include "routenodeitems.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"

#include <QGraphicsSimpleTextItem>

namespace {

// The items the view holds for the object, made (and dimmed as their layer is) when it holds
// none yet.
template<typename Items, typename Object>
Items *heldItems(QHash<int, Items *> &held, const Object *object, int dimmed)
{
    Items *items = held.value(object->uniqueId());
    if (!items) {
        items = new Items(object);
        held.insert(object->uniqueId(), items);
        if (dimmed)
            items->setDimState(dimmed);
    }
    return items;
}

// Frees the items held for the ids, once forget let go of them.
template<typename Items, typename Forget>
void dropHeld(QHash<int, Items *> &held, const QList<int> &ids, Forget forget)
{
    // Taking the entry out before calling forget means the hash no longer offers these items while
    // they are being let go. An id without items, or one repeated in the list, yields null and is
    // skipped.
    for (int id : ids) {
        Items *items = held.take(id);
        if (!items)
            continue;
        // The items must still exist here, since forget is given their pointers to strike from the
        // selection and hover. Deleting first would leave those holding freed items for a while.
        forget(id, items->items());
        delete items;
    }
}

// Moves held items to a new number without rebuilding them, and does nothing if the old number
// holds none. The new number must be free: insert would overwrite a pointer already there without
// deleting its items.
template<typename Items> void rekey(QHash<int, Items *> &held, int oldId, int newId)
{
    Items *items = held.take(oldId);
    if (!items)
        return;
    held.insert(newId, items);
    items->setUniqueId(newId);
}

} // namespace

// True only when the link runs both ways: the document names this view as its map view, and its
// model is the one this view holds.
bool MapView::drawsSceneObjects() const
{
    const SceneDocument *document = sceneDocument();
    return m_mapScene && m_sceneModel && document && document->mapViewLink() == this
        && document->sceneModel() == m_sceneModel;
}

void MapView::showSceneObjects()
{
    if (!drawsSceneObjects())
        return;
    // Regions already held are left alone, while every route is laid again, reusing the node items
    // it has.
    QList<int> missing;
    for (int id : m_sceneModel->order(SceneObjectKind::Region)) {
        if (!m_regionItems.contains(id))
            missing.append(id);
    }
    showRegions(missing);
    const QList<int> &routes = m_sceneModel->order(SceneObjectKind::Route);
    layRoutes(QSet<int>(routes.cbegin(), routes.cend()));
}

void MapView::showRegions(const QList<int> &ids)
{
    // A layer the view has no state for is never dimmed.
    const int dimmed = m_layerStates.value(ruravor::MAPLAYER_REGIONS);
    for (int id : ids) {
        const RegionData *region = m_sceneModel->region(id);
        if (!region)
            continue;
        heldItems(m_regionItems, region, dimmed)->show(*region, m_mapScene);
    }
}

void MapView::dropRegions(const QList<int> &ids)
{
    dropHeld(m_regionItems, ids, [this](int id, const QList<QGraphicsItem *> &items) {
        forgetItems({ SceneObjectKind::Region, id }, items);
    });
}

// Gathers routes as a set, so several nodes of one route cause it to be laid once. Unknown nodes
// and nodes without a route add nothing.
QSet<int> MapView::routesOf(const QList<int> &nodeIds) const
{
    QSet<int> routes;
    for (int id : nodeIds) {
        const RouteNodeData *node = m_sceneModel->routeNode(id);
        if (node && node->route)
            routes.insert(node->route->uniqueId());
    }
    return routes;
}

// Lays each route's nodes in order, giving each its place and the position of the node before it.
// Skipped nodes use up no place: with nodes 7, 8, 9 and 8 leaving, 7 gets place 0 and 9 gets place
// 1 with 7's position as previous.
void MapView::layRoutes(const QSet<int> &routeIds, const QSet<int> &leavingNodes)
{
    const int dimmed = m_layerStates.value(ruravor::MAPLAYER_PATHS);
    for (int routeId : routeIds) {
        const RouteData *route = m_sceneModel->route(routeId);
        if (!route)
            continue;
        int place = 0;
        QVector3 previous;
        for (const RouteNodeData *node : route->nodes) {
            // A node joins the route's list before the model registers it.
            if (leavingNodes.contains(node->uniqueId())
                || m_sceneModel->routeNode(node->uniqueId()) != node)
                continue;
            // The first node laid has no predecessor, so it is given its own position.
            if (place == 0)
                previous = node->position;
            heldItems(m_nodeItems, node, dimmed)
                ->lay(*node, route->name, place++, previous, m_mapScene);
            previous = node->position;
        }
    }
}

void MapView::dropRouteNodes(const QList<int> &ids)
{
    dropHeld(m_nodeItems, ids, [this](int id, const QList<QGraphicsItem *> &items) {
        forgetItems({ SceneObjectKind::RouteNode, id }, items);
    });
}

void MapView::forgetItems(const MapObjectRef &object, const QList<QGraphicsItem *> &items)
{
    // The count shows whether a selected item was removed, so the selection boxes are updated only
    // then.
    const qsizetype before = m_selectedItems.size();
    m_selectedItems.removeIf([&items](QGraphicsItem *item) { return items.contains(item); });
    if (m_hoverItem && items.contains(m_hoverItem)) {
        m_hoverItem = nullptr;
        m_hoverText->hide();
    }
    if (m_selectedItems.size() != before)
        updateSelectionBoxes(true);
    // By number: the object may be freed with its items.
    m_selection->remove({ object });
}

void MapView::dropSceneObjects()
{
    // keys() returns a separate list, so dropping can empty the hash while the ids are walked.
    dropRegions(m_regionItems.keys());
    dropRouteNodes(m_nodeItems.keys());
}

void MapView::renumberSceneObject(SceneObjectKind kind, int oldId, int newId)
{
    if (oldId == newId)
        return;
    // Items still held under the new number stand for nothing the model holds.
    if (kind == SceneObjectKind::Region) {
        // The drop must come before the rekey, or it would free the items just moved to the new
        // number.
        dropRegions({ newId });
        rekey(m_regionItems, oldId, newId);
    } else if (kind == SceneObjectKind::RouteNode) {
        dropRouteNodes({ newId });
        rekey(m_nodeItems, oldId, newId);
    } else if (kind == SceneObjectKind::PlacedObject) {
        renumberTile(oldId, newId);
    } else if (kind == SceneObjectKind::Route && m_activeRouteId == oldId) {
        // Node items are keyed by node number, so a renumbered route needs only the active id
        // changed.
        m_activeRouteId = newId;
    }
}

RouteData *MapView::activePatrolRoute() const
{
    // The route is kept as a number and looked up on each call, with 0 meaning none is active.
    return m_sceneModel && m_activeRouteId ? m_sceneModel->route(m_activeRouteId) : nullptr;
}

void MapView::setActivePatrolRoute(RouteData *route)
{
    // Only a route of the scene the view shows.
    m_activeRouteId = route && m_sceneModel && m_sceneModel->route(route->uniqueId()) == route
        ? route->uniqueId()
        : 0;
}
