// The map view's selection: objects by kind and number, and the items that show it.
#include "commandcontext.h"
#include "maphighlight.h"
#include "mapitemkeys.h"
#include "mapselection.h"
#include "mapview.h"
#include "regionitems.h"
#include "routenodeitems.h"
#include "ruravor.pb.h"
#include "tile.h"

#include <QHash>
#include <QSet>

// The region's other item shares the layer and the number, so only the pointer comparison tells
// the icon from the anchor.
bool MapView::isRegionIcon(const QGraphicsItem *item) const
{
    if (!item || MapItemKeys::layer(item) != ruravor::MAPLAYER_REGIONS)
        return false;
    const RegionItems *items = regionItems(CommandContext::objectId(item));
    return items && item == items->iconItem;
}

// Null when this view has no item for the object, and for kinds without a case here. regionCorner
// matters only to regions.
QGraphicsItem *MapView::itemOfObject(const MapObjectRef &object, bool regionCorner) const
{
    switch (object.kind) {
    case SceneObjectKind::PlacedObject:
        return tileFor(object.id);
    case SceneObjectKind::Region:
        if (const RegionItems *items = regionItems(object.id))
            return regionCorner ? items->iconItem : items->anchorItem;
        return nullptr;
    case SceneObjectKind::RouteNode:
        if (const RouteNodeItems *items = routeNodeItems(object.id))
            return items->iconItem;
        return nullptr;
    default:
        return nullptr;
    }
}

// The other selecting methods here end in this one. It trims the list, restores the look of items
// that leave, highlights those that stay or join, and then hands the result to m_selection.
void MapView::selectItems(const QList<QGraphicsItem *> &items)
{
    QList<QGraphicsItem *> next;
    for (QGraphicsItem *item : CommandContext::oneItemPerObject(items)) {
        if (CommandContext::objectId(item) >= 0)
            next.append(item);
    }
    const QSet<QGraphicsItem *> kept(next.cbegin(), next.cend());
    // Items are compared, not objects: when a region's icon replaces its anchor, the anchor loses
    // its highlight. This runs before the new highlights, so they are not undone.
    for (QGraphicsItem *item : std::as_const(m_selectedItems)) {
        if (kept.contains(item))
            continue;
        // A dimmed layer's items keep the look their dimming gave them.
        const int layer = MapItemKeys::layer(item);
        // A layer without a state counts as undimmed: with 5 states, layer 7 passes the size test
        // and at() is not reached.
        if (layer < 0 || layer >= m_layerStates.size() || m_layerStates.at(layer) == 0)
            HighlightMapItem(item, 0);
    }
    m_selectedItems = next;
    for (QGraphicsItem *item : std::as_const(m_selectedItems))
        HighlightMapItem(item, 2);
    updateSelectionBoxes(true);
    // Reads m_selectedItems, so the new list must already be stored.
    selectionFollowsItems();
}

void MapView::addToSelection(QGraphicsItem *item)
{
    if (!item)
        return;
    void *object = MapItemKeys::owner(item);
    for (const QGraphicsItem *selected : std::as_const(m_selectedItems)) {
        if (MapItemKeys::owner(selected) == object)
            return;
    }
    QList<QGraphicsItem *> items = m_selectedItems;
    items.append(item);
    selectItems(items);
}

void MapView::selectAtCursorOrArea(bool toggle)
{
    const int startX = CommandContext::toCell(m_areaStart.x);
    const int startZ = CommandContext::toCell(m_areaStart.z);
    const int endX = CommandContext::toCell(m_areaEnd.x);
    const int endZ = CommandContext::toCell(m_areaEnd.z);
    QList<QGraphicsItem *> candidates;
    // Both corners in one cell make a click, which looks under the cursor. It may find nothing,
    // hence the null test in the loop.
    if (startX == endX && startZ == endZ)
        candidates.append(itemAtScenePoint(m_cursorScenePos));
    else
        candidates = itemsInSelectionArea();

    // One entry per object: a badge stands for its tile and the other way round.
    QList<QGraphicsItem *> items = m_selectedItems;
    QHash<void *, QGraphicsItem *> selected;
    for (QGraphicsItem *item : std::as_const(items))
        selected.insert(MapItemKeys::owner(item), item);
    for (QGraphicsItem *candidate : std::as_const(candidates)) {
        void *object = candidate ? MapItemKeys::owner(candidate) : nullptr;
        if (!object)
            continue;
        // With A and B selected and B and C hit, toggle leaves A and C; without it, A, B and C
        // stay selected.
        if (QGraphicsItem *present = selected.value(object)) {
            if (toggle) {
                items.removeOne(present);
                selected.remove(object);
            }
        } else {
            items.append(candidate);
            selected.insert(object, candidate);
        }
    }
    selectItems(items);
}

// Replaces the whole selection. Objects without an item here are skipped, and so drop out of
// m_selection too.
void MapView::selectObjects(const QList<MapObjectRef> &objects, bool regionCorner)
{
    QList<QGraphicsItem *> items;
    items.reserve(objects.size());
    // Counted on the objects asked for, not on the items found.
    const bool corner = regionCorner && objects.size() == 1;
    for (const MapObjectRef &object : objects) {
        if (QGraphicsItem *item = itemOfObject(object, corner))
            items.append(item);
    }
    selectItems(items);
}

// Carries the items' state to m_selection; followSelection goes the other way.
void MapView::selectionFollowsItems()
{
    const bool corner = m_selectedItems.size() == 1 && isRegionIcon(m_selectedItems.first());
    m_selection->set(CommandContext::mapObjectsOf(m_selectedItems), corner);
}

void MapView::followSelection()
{
    const bool corner = m_selectedItems.size() == 1 && isRegionIcon(m_selectedItems.first());
    // Stops when both sides already agree. The same region held by its other item counts as a
    // difference.
    if (CommandContext::mapObjectsOf(m_selectedItems) == m_selection->objects()
        && corner == m_selection->regionCorner())
        return;
    selectObjects(m_selection->objects(), m_selection->regionCorner());
}
