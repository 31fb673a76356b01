/*
 * Gives commands static access to the window, map view, clipboard, graphics items and scene data,
 * largely by null-checked forwarding. Functions without a document parameter reach the scene
 * through the window's current view, while those taking a SceneDocument act on that document or
 * the view linked to it. Graphics items lead back to their objects through an owner pointer and a
 * layer, and the layer decides which type the untyped pointer is cast to. Definition refreshes
 * share a nesting depth and a list of missing identifiers, reported together when the outermost
 * refresh ends.
 */
#include "commandcontext.h"

#include "editorcontext.h"
#include "editorwindow.h"
#include "gridcell.h"
#include "heldmapobjects.h"
#include "mapclipboard.h"
#include "maphighlight.h"
#include "mapitemkeys.h"
#include "mapobjectedits.h"
#include "mapselection.h"
#include "mapview.h"
#include "propinstance.h"
#include "regiondata.h"
#include "regionitems.h"
#include "routedata.h"
#include "routenodeitems.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "tile.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QDebug>
#include <QGraphicsItem>
#include <QPointer>
#include <QSet>
#include <QUndoCommand>

EditorWindow *CommandContext::window()
{
    // Commands never create the window: without one (a headless run) they do nothing.
    return EditorWindow::instance();
}

MapView *CommandContext::mapView()
{
    EditorWindow *w = window();
    return w ? w->getMapView() : nullptr;
}

namespace {

// The scene the window's map view shows: what the view's own helpers (its items, its
// selection, the clipboard's copy) act on; null without a window.
SceneDocument *viewScene()
{
    const MapView *view = CommandContext::mapView();
    return view ? view->sceneDocument() : nullptr;
}

} // namespace

void CommandContext::showItemProperties(QGraphicsItem *item)
{
    if (EditorWindow *w = window())
        w->showItemProperties(item);
}

void CommandContext::showPropInstanceProperties(PropInstance *instance)
{
    if (EditorWindow *w = window())
        w->showPropInstanceProperties(instance);
}

HeldMapObjects *CommandContext::clipboard()
{
    MapClipboard *held = MapClipboard::instance();
    return held ? &held->props() : nullptr;
}

QVector3 CommandContext::clipboardOrigin()
{
    const MapClipboard *held = MapClipboard::instance();
    return held ? held->origin() : QVector3();
}

void CommandContext::setClipboardOrigin(const QVector3 &origin)
{
    if (MapClipboard *held = MapClipboard::instance())
        held->setOrigin(origin);
}

void CommandContext::copyToClipboard(const QList<MapObjectRef> &objects)
{
    HeldMapObjects *held = clipboard();
    SceneDocument *document = viewScene();
    // Both are checked before the clear, so a copy that cannot be made leaves the earlier content
    // and origin in place.
    if (!held || !document)
        return;
    held->clear();
    held->append(document->mapObjects().copyMapObjects(objects));
    setClipboardOrigin(viewCentre());
}

void CommandContext::clearClipboard()
{
    if (HeldMapObjects *held = clipboard())
        held->clear();
    setClipboardOrigin(QVector3());
}

QVector3 CommandContext::viewCentre()
{
    const MapView *view = mapView();
    return view ? view->getViewCenterGridPosition() : QVector3();
}

QVector3 CommandContext::clipboardOffset()
{
    if (!mapView())
        return QVector3();
    const QVector3 centre = viewCentre();
    const QVector3 origin = clipboardOrigin();
    // The shift from where the content was copied to where the view is now: origin (10, 0, 4) and
    // centre (13, 0, 2) give (3, 0, -2).
    return QVector3(centre.x - origin.x, centre.y - origin.y, centre.z - origin.z);
}

void *CommandContext::owner(const QGraphicsItem *item)
{
    return MapItemKeys::owner(item);
}

int CommandContext::layer(const QGraphicsItem *item)
{
    return MapItemKeys::layer(item);
}

int CommandContext::uniqueId(const QGraphicsItem *item)
{
    return MapItemKeys::uniqueId(item);
}

void CommandContext::highlight(QGraphicsItem *item, int state)
{
    HighlightMapItem(item, state);
}

bool CommandContext::isLayerDimmed(const QGraphicsItem *item)
{
    MapView *view = mapView();
    if (!view || !item)
        return false;
    const int layer = MapItemKeys::layer(item);
    // Any non-zero state counts as dimmed, and a layer outside the list does not. With states 0,
    // 1, 0, layer 1 is dimmed, while layers 0 and 3 are not.
    return layer >= 0 && layer < view->layerStates().size() && view->layerStates().at(layer) != 0;
}

QGraphicsItem *CommandContext::findItem(int uniqueId, bool regionCorner)
{
    SceneDocument *document = viewScene();
    QGraphicsItem *item =
        document && mapView() ? document->mapObjects().findMapItemByUniqueId(uniqueId) : nullptr;
    // A region has more than one item, so the caller chooses: with regionCorner set the icon item
    // is returned, and if the view has no items for the region the item already found is used.
    if (regionCorner && item && MapItemKeys::layer(item) == ruravor::MAPLAYER_REGIONS) {
        if (const RegionItems *items = mapView()->regionItems(uniqueId))
            return items->iconItem;
    }
    return item;
}

QGraphicsItem *CommandContext::placedObjectItem(int uniqueId)
{
    MapView *view = mapView();
    return view ? view->tileFor(uniqueId) : nullptr;
}

bool CommandContext::isRegionCorner(const QGraphicsItem *item)
{
    MapView *view = mapView();
    if (!view || !item || MapItemKeys::layer(item) != ruravor::MAPLAYER_REGIONS)
        return false;
    // The layer test above makes objectId read the owner as a region, so the number is fit for
    // this lookup.
    const RegionItems *items = view->regionItems(objectId(item));
    return items && item == items->iconItem;
}

PropInstance *CommandContext::placedProp(SceneDocument *scene, int uniqueId)
{
    return scene ? scene->mapObjects().findPropInstanceByUniqueId(uniqueId) : nullptr;
}

void CommandContext::placedObjectsChanged(SceneDocument *scene, const QList<int> &uniqueIds)
{
    if (!scene)
        return;
    SceneModel *model = scene->sceneModel();
    // Numbers the model has no placed object for are dropped. The model is still notified when
    // none remain, then with an empty list.
    QList<int> placed;
    for (int id : uniqueIds) {
        if (model->placedObject(id))
            placed.append(id);
    }
    model->placedObjectsChanged(placed);
}

std::shared_ptr<const ruravor::PropDef> CommandContext::findPropDef(const SceneDocument *scene,
                                                                    const QString &identifier)
{
    const ruravor::PropDef *definition =
        scene ? scene->sceneMap()->placeableDefinition(identifier) : nullptr;
    // Callers get a shared pointer instead of the map's raw one; an unknown identifier or a null
    // scene gives null.
    return definition ? PropInstance::sharedPropDef(definition) : nullptr;
}

MapView *CommandContext::sceneMapView(SceneDocument *document)
{
    // The link is held under another type, so the cast yields null when the linked object is not a
    // MapView.
    return document ? dynamic_cast<MapView *>(document->mapViewLink()) : nullptr;
}

QGraphicsScene *CommandContext::graphicsScene(MapView *view)
{
    return view ? view->scene() : nullptr;
}

QPoint CommandContext::gridToScene(int a, int b)
{
    return MapView::gridToScene(a, b);
}

int CommandContext::toCell(double value)
{
    return gridCellOf(value);
}

int CommandContext::toColorChannel(double unitValue)
{
    return colorChannelOf(unitValue);
}

QPoint CommandContext::cellToScene(const QVector3 &position)
{
    // The flat map is laid out from x and z; y has no influence on the result.
    return gridToScene(toCell(position.x), toCell(position.z));
}

QColor CommandContext::highlightColor(const QColor &normal, int state)
{
    return GetHighlightColor(normal, state);
}

void CommandContext::applyHighlightEffect(QGraphicsItem *item, int state)
{
    ApplyHighlightEffect(item, state);
}

void CommandContext::setItemOpacity(QGraphicsItem *item, int state)
{
    SetGraphicsItemOpacity(item, state);
}

int CommandContext::objectId(const QGraphicsItem *item)
{
    void *object = MapItemKeys::owner(item);
    if (!object)
        return -1;
    // The owner is a void pointer, so the casts are unchecked and the layer alone must pick the
    // right type. Regions and paths are split off first because their owners are not props; layers
    // above MAPLAYER_UNDERFLOOR give -1.
    switch (MapItemKeys::layer(item)) {
    case ruravor::MAPLAYER_REGIONS:
        return static_cast<RegionData *>(object)->uniqueId();
    case ruravor::MAPLAYER_PATHS:
        return static_cast<RouteNodeData *>(object)->uniqueId();
    default:
        return MapItemKeys::layer(item) <= ruravor::MAPLAYER_UNDERFLOOR
            ? static_cast<PropInstance *>(object)->uniqueId()
            : -1;
    }
}

QList<QGraphicsItem *> CommandContext::oneItemPerObject(const QList<QGraphicsItem *> &items)
{
    // Keeps the first item of each owner in the given order and skips items without one: owners A,
    // B, A, null give the first A and B.
    QList<QGraphicsItem *> result;
    QSet<void *> seen;
    for (QGraphicsItem *item : items) {
        void *object = MapItemKeys::owner(item);
        if (!object || seen.contains(object))
            continue;
        seen.insert(object);
        result.append(item);
    }
    return result;
}

QList<MapObjectRef> CommandContext::mapObjectsOf(const QList<QGraphicsItem *> &items)
{
    QList<MapObjectRef> objects;
    // Duplicates are removed first, so an object drawn as several items yields one reference.
    for (QGraphicsItem *item : oneItemPerObject(items)) {
        const int id = objectId(item);
        if (id < 0)
            continue;
        switch (MapItemKeys::layer(item)) {
        case ruravor::MAPLAYER_REGIONS:
            objects.append({ SceneObjectKind::Region, id });
            break;
        case ruravor::MAPLAYER_PATHS:
            objects.append({ SceneObjectKind::RouteNode, id });
            break;
        default:
            objects.append({ SceneObjectKind::PlacedObject, id });
            break;
        }
    }
    return objects;
}

QList<MapObjectRef> CommandContext::selectedMapObjects(bool *regionCorner)
{
    MapView *view = mapView();
    // Set before the view is checked, so the caller's flag has a defined value even without a
    // window.
    if (regionCorner)
        *regionCorner = false;
    if (!view)
        return {};
    return view->selectedObjects(regionCorner);
}

PropInstance *CommandContext::propOf(const QGraphicsItem *item)
{
    const int layer = MapItemKeys::layer(item);
    // Region and path layers are ruled out by name as well as by range, because their owners are
    // other types and the cast below would misread them.
    if (layer < 0 || layer > ruravor::MAPLAYER_UNDERFLOOR || layer == ruravor::MAPLAYER_REGIONS
        || layer == ruravor::MAPLAYER_PATHS)
        return nullptr;
    auto *prop = static_cast<PropInstance *>(MapItemKeys::owner(item));
    // A prop without instance data is treated as no prop, so callers can use instanceData() on the
    // result without a check.
    return prop && prop->instanceData() ? prop : nullptr;
}

namespace {

// A prop the map itself holds: one of its layers, neither an actor nor a region or a node.
PropInstance *mapPropOf(const QGraphicsItem *item)
{
    PropInstance *prop = CommandContext::propOf(item);
    return prop && !prop->isActor() && MapItemKeys::layer(item) != ruravor::MAPLAYER_CHARACTERS
        ? prop
        : nullptr;
}

} // namespace

namespace {
// Counts open refreshes, which may nest; the missing identifiers gather until the count returns to
// zero.
int g_refreshDepth = 0;
QStringList g_missingFamilies;
} // namespace

void CommandContext::beginPropDefRefresh()
{
    ++g_refreshDepth;
}

void CommandContext::notePropDefMissing(const QString &identifier)
{
    // Each identifier is listed once, however many props or nested refreshes miss it.
    if (!g_missingFamilies.contains(identifier))
        g_missingFamilies.append(identifier);
}

void CommandContext::endPropDefRefresh()
{
    // Only the outermost end goes on to report: depth 2 drops to 1 and returns, depth 1 drops to 0
    // and continues. At 0 the first test stops the decrement, so the depth never turns negative.
    if (g_refreshDepth > 0 && --g_refreshDepth > 0)
        return;
    if (g_missingFamilies.isEmpty())
        return;
    // Sorting makes the message independent of the order in which props were visited.
    std::sort(g_missingFamilies.begin(), g_missingFamilies.end());
    qWarning() << "Prop definitions no longer found, kept as they were:" << g_missingFamilies;
    g_missingFamilies.clear();
}

void CommandContext::refreshPropDefs(const SceneDocument *scene, const HeldMapObjects &held)
{
    // Must be paired with the end call below. Inside a larger refresh this pair only raises and
    // lowers the depth, and the report is left to the outer one.
    beginPropDefRefresh();
    for (PropInstance *prop : held.props()) {
        // A prop whose definition is not found keeps the one it has, and its identifier is noted
        // for the report.
        if (auto def = findPropDef(scene, prop->propDefId()))
            prop->setPropDef(def);
        else
            notePropDefMissing(prop->propDefId());
    }
    endPropDefRefresh();
}

void CommandContext::selectObjects(const QList<MapObjectRef> &objects, bool regionCorner)
{
    if (MapView *view = mapView())
        view->selectObjects(objects, regionCorner);
}

std::optional<QVector3> CommandContext::sceneViewCentre(SceneDocument *document)
{
    const MapView *view = sceneMapView(document);
    // An empty optional tells a document without a view apart from a view centred on the grid
    // origin.
    if (!view)
        return std::nullopt;
    return view->getViewCenterGridPosition();
}

bool CommandContext::acceptPlacement(SceneDocument *scene,
                                     const QList<SceneMap::Standing> &standings,
                                     const QString &what, QRect *extent)
{
    // With a linked view the decision is the view's. Without one the placement is accepted and the
    // map's present extent is returned, or an empty rectangle for a null scene; extent must not be
    // null on that path.
    if (MapView *view = sceneMapView(scene))
        return view->acceptPlacement(standings, what, extent);
    *extent = scene ? scene->sceneMap()->extent() : QRect();
    return true;
}

void CommandContext::selectSceneObject(SceneObjectKind kind, int id)
{
    SceneDocument *document = viewScene();
    // A non-null view implies a non-null document, which is why the route case uses the document
    // after testing only the view.
    const MapView *view = sceneMapView(document);
    QList<QGraphicsItem *> items;
    switch (kind) {
    case SceneObjectKind::PlacedObject:
        if (QGraphicsItem *tile = placedObjectItem(id))
            items.append(tile);
        break;
    case SceneObjectKind::Region:
        if (const RegionItems *region = view ? view->regionItems(id) : nullptr)
            items.append(region->anchorItem);
        break;
    case SceneObjectKind::Route:
        // A node's icon and link line are one object: its icon selects it.
        if (const RouteData *route = view ? document->sceneModel()->route(id) : nullptr) {
            // A route is selected through the icons of its nodes; nodes the view has not drawn are
            // passed over.
            for (const RouteNodeData *node : std::as_const(route->nodes)) {
                if (const RouteNodeItems *drawn = view->routeNodeItems(node->uniqueId()))
                    items.append(drawn->iconItem);
            }
        }
        break;
    default:
        break;
    }
    // Reached for every kind, so an object with nothing drawn, or a kind not handled above, passes
    // an empty list to the view.
    if (MapView *shown = mapView())
        shown->selectItems(items);
}
