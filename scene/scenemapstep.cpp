/*
 * Turns edits of regions and patrol routes into undo commands that keep only what changed. A
 * factory function wraps the edit in a Change and watches the object it will touch. The first redo
 * stores the watched objects, runs the change, stores them again together with new ones, and keeps
 * the difference as two states. Later undo and redo calls hand one of these states to restoreState
 * instead of running the change again. An existing object that a change alters must therefore be
 * watched, or its edit is missing from the step.
 */
#include "scenemapstep.h"

#include "commandmapextent.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenemapobjects.h"

#include <memory>

#include <QRect>
#include <QSet>

namespace {

void restore(SceneDocument *document, const SceneMapState &state)
{
    if (!document)
        return;
    // The docks follow the model's signals of the objects put back; the map's rating reads
    // no region or route.
    document->mapObjects().restoreState(state);
}

} // namespace

// Adds to before and after without clearing them, so both should start out empty.
void sceneMapDifference(const SceneMapState &was, const SceneMapState &now, SceneMapState *before,
                        SceneMapState *after)
{
    // The ids come from the row orders, which list every region, not from the stored messages,
    // which may cover only some. A region stored on neither side reads as no value twice, compares
    // equal and stays out of the step.
    QSet<int> regionIds(was.regionOrder.cbegin(), was.regionOrder.cend());
    for (int id : now.regionOrder)
        regionIds.insert(id);
    for (int id : std::as_const(regionIds)) {
        const std::optional<std::string> old = was.regions.value(id);
        const std::optional<std::string> current = now.regions.value(id);
        // When region 7 was added, old has no value and current has its message. Before then holds
        // 7 as absent, so undo removes it, and after holds the message for redo.
        if (old != current) {
            before->regions.insert(id, old);
            after->regions.insert(id, current);
        }
    }
    // The flags must be set whenever an object changed, because SceneMapState::isEmpty looks at
    // them alone. A pure change of order sets them too.
    if (!before->regions.isEmpty() || was.regionOrder != now.regionOrder) {
        before->hasRegionOrder = after->hasRegionOrder = true;
        before->regionOrder = was.regionOrder;
        after->regionOrder = now.regionOrder;
    }

    // The same for routes, by key; a route also counts as changed when only its nodes' unique
    // numbers differ.
    QSet<QString> routeKeys(was.routeOrder.cbegin(), was.routeOrder.cend());
    for (const QString &key : now.routeOrder)
        routeKeys.insert(key);
    for (const QString &key : std::as_const(routeKeys)) {
        const std::optional<SceneMapState::Route> old = was.routes.value(key);
        const std::optional<SceneMapState::Route> current = now.routes.value(key);
        if (old != current) {
            before->routes.insert(key, old);
            after->routes.insert(key, current);
        }
    }
    if (!before->routes.isEmpty() || was.routeOrder != now.routeOrder) {
        before->hasRouteOrder = after->hasRouteOrder = true;
        before->routeOrder = was.routeOrder;
        after->routeOrder = now.routeOrder;
    }
}

namespace {

// Partial, so an object with required fields unset can still be stored and compared.
std::string serialized(const google::protobuf::Message &message)
{
    std::string text;
    message.SerializePartialToString(&text);
    return text;
}

std::string storedRegion(const RegionData *region)
{
    // toRegionDef hands over a new message, which is freed here once its bytes are taken.
    const std::unique_ptr<ruravor::RegionDef> def(region->toRegionDef());
    return serialized(*def);
}

SceneMapState::Route storedRoute(const RouteData *route)
{
    const std::unique_ptr<ruravor::PathRoute> def(route->writeToPathRoute());
    SceneMapState::Route stored;
    stored.message = serialized(*def);
    // The numbers stand in node order, so the first belongs to the first node of the message.
    for (const RouteNodeData *node : route->nodes)
        stored.nodeIds.append(node->uniqueId());
    return stored;
}

// Rows without a region are left out, so a position in the result need not be the region's row.
QList<RegionData *> regionsOf(const SceneDocument *document)
{
    QList<RegionData *> regions;
    for (int row = 0; row < document->mapObjects().regionCount(); ++row) {
        if (RegionData *region = document->mapObjects().getRegionAt(row))
            regions.append(region);
    }
    return regions;
}

// The orders of every region and route; no object yet.
SceneMapState orders(const SceneDocument *document)
{
    SceneMapState state;
    state.hasRegionOrder = state.hasRouteOrder = true;
    for (const RegionData *region : regionsOf(document))
        state.regionOrder.append(region->uniqueId());
    // Key i belongs to route i of patrolRoutes(); redo relies on this to pair the two lists by
    // index.
    state.routeOrder = sceneRouteKeys(document->mapObjects().patrolRoutes());
    return state;
}

} // namespace

// Keys depend on the whole list and its order. Ids "a", "b", "a" give "a", "b", "a#1", and
// removing the first route turns the last one's key into "a".
QStringList sceneRouteKeys(const QList<RouteData *> &routes)
{
    QStringList keys;
    QHash<QString, int> seen;
    for (const RouteData *route : routes) {
        // The index operator starts an unseen id at 0, and the increment comes after the read, so
        // the first route gets 0 and keeps its bare id.
        const int repeat = seen[route->idRef]++;
        keys.append(repeat == 0 ? route->idRef
                                : route->idRef + QLatin1Char('#') + QString::number(repeat));
    }
    return keys;
}

// Only keeps the change; it runs at the first redo, which QUndoStack calls when the command is
// pushed.
CommandSceneMapChange::CommandSceneMapChange(SceneDocument *document, const QString &text,
                                             Change change)
    : m_document(document)
    , m_change(std::move(change))
{
    setText(text);
}

// Has effect only before the first redo. Null is ignored, so factories may pass a missing region
// on.
void CommandSceneMapChange::watch(const RegionData *region)
{
    if (region)
        m_regionIds.append(region->uniqueId());
}

// Watches by id rather than key, so all routes sharing the id are stored. With "a" and "a#1",
// removing the first moves the second to key "a", and both entries differ.
void CommandSceneMapChange::watch(const RouteData *route)
{
    if (route)
        m_routeIds.append(route->idRef);
}

void CommandSceneMapChange::undo()
{
    ::restore(m_document, m_before);
}

// The first call runs the change and works out both states; each later one puts back the after
// state.
void CommandSceneMapChange::redo()
{
    // Running the change again could make objects with other unique numbers than later commands
    // know, so the stored state is used.
    if (m_done) {
        ::restore(m_document, m_after);
        return;
    }
    m_done = true;
    SceneDocument *document = m_document;
    if (!document) {
        // QUndoStack deletes an obsolete command instead of keeping it as a step.
        setObsolete(true);
        return;
    }
    // The objects watched as they are, then the change, then them and those it made.
    SceneMapState was = orders(document);
    const QList<RegionData *> regionsBefore = regionsOf(document);
    for (const RegionData *region : regionsBefore) {
        if (m_regionIds.contains(region->uniqueId()))
            was.regions.insert(region->uniqueId(), storedRegion(region));
    }
    // Taken from the same unchanged scene as was.routeOrder, so index i means the same route in
    // both.
    const QList<RouteData *> routesBefore = document->mapObjects().patrolRoutes();
    for (int i = 0; i < routesBefore.size(); ++i) {
        if (m_routeIds.contains(routesBefore.at(i)->idRef))
            was.routes.insert(was.routeOrder.at(i), storedRoute(routesBefore.at(i)));
    }

    // May free objects, so the pointers in regionsBefore and routesBefore are not used past this
    // point; the lists are fetched anew below.
    m_change(document->mapObjects());

    SceneMapState now = orders(document);
    const QSet<int> hadRegions(was.regionOrder.cbegin(), was.regionOrder.cend());
    for (const RegionData *region : regionsOf(document)) {
        // Stores a region that was watched or that the change made. If the order was 3, 5 and is
        // now 3, 5, 8, then 8 is new and stored without being watched.
        if (was.regions.contains(region->uniqueId()) || !hadRegions.contains(region->uniqueId()))
            now.regions.insert(region->uniqueId(), storedRegion(region));
    }
    const QSet<QString> hadRoutes(was.routeOrder.cbegin(), was.routeOrder.cend());
    const QList<RouteData *> routes = document->mapObjects().patrolRoutes();
    for (int i = 0; i < routes.size(); ++i) {
        const QString &key = now.routeOrder.at(i);
        if (was.routes.contains(key) || !hadRoutes.contains(key))
            now.routes.insert(key, storedRoute(routes.at(i)));
    }
    sceneMapDifference(was, now, &m_before, &m_after);
    // Frees what the change captured; with m_done set it is not called again.
    m_change = nullptr;
    // A change that altered nothing leaves no step behind.
    setObsolete(m_before.isEmpty());
}

namespace {

// The route under its key as SceneMapState keeps it; null when there is none.
RouteData *routeByKey(SceneMapObjects &objects, const QString &key)
{
    const QList<RouteData *> routes = objects.patrolRoutes();
    const int row = int(sceneRouteKeys(routes).indexOf(key));
    return row < 0 ? nullptr : routes.at(row);
}

// Asked when the command is made, while the pointer is valid. A route that is null or not in the
// scene gives an empty key.
QString routeKey(SceneDocument *document, const RouteData *route)
{
    const QList<RouteData *> routes = document->mapObjects().patrolRoutes();
    // The cast serves only to match the list's element type; nothing is written through the
    // pointer.
    const int row = int(routes.indexOf(const_cast<RouteData *>(route)));
    return row < 0 ? QString() : sceneRouteKeys(routes).at(row);
}

RegionData *regionById(SceneMapObjects &objects, int uniqueId)
{
    for (int row = 0; row < objects.regionCount(); ++row) {
        if (RegionData *region = objects.getRegionAt(row); region && region->uniqueId() == uniqueId)
            return region;
    }
    return nullptr;
}

} // namespace

CommandSceneMapChange *CommandSceneMapChange::addRegion(SceneDocument *document,
                                                        const QString &text, const QVector3 &anchor)
{
    // Nothing to watch: the new region's number is not in the old order, so redo stores it.
    return new CommandSceneMapChange(document, text, [anchor](SceneMapObjects &objects) {
        objects.addRegion(anchor, nullptr, true);
    });
}

CommandSceneMapChange *CommandSceneMapChange::removeRegion(SceneDocument *document,
                                                           const QString &text,
                                                           const RegionData *region)
{
    // The number is captured instead of the pointer, and the region is looked up when the change
    // runs.
    const int id = region ? region->uniqueId() : -1;
    auto *command = new CommandSceneMapChange(document, text, [id](SceneMapObjects &objects) {
        objects.removeRegion(regionById(objects, id));
    });
    command->watch(region);
    return command;
}

CommandSceneMapChange *CommandSceneMapChange::addRoute(SceneDocument *document, const QString &text,
                                                       const QVector3 &cell)
{
    return new CommandSceneMapChange(document, text, [cell](SceneMapObjects &objects) {
        // The route and its first node are made in one change, so one undo takes both away.
        objects.addPathNode(objects.addPatrolRoute(nullptr), cell);
    });
}

CommandSceneMapChange *CommandSceneMapChange::removeRoute(SceneDocument *document,
                                                          const QString &text,
                                                          const RouteData *route)
{
    // The key, unlike the id, tells routes with the same id apart, so exactly this one is removed.
    const QString key = routeKey(document, route);
    auto *command = new CommandSceneMapChange(document, text, [key](SceneMapObjects &objects) {
        if (RouteData *found = routeByKey(objects, key))
            objects.removePatrolRoute(found);
    });
    command->watch(route);
    return command;
}

CommandSceneMapChange *CommandSceneMapChange::addPathNode(SceneDocument *document,
                                                          const QString &text,
                                                          const RouteData *route,
                                                          const QVector3 &cell)
{
    const QString key = route ? routeKey(document, route) : QString();
    auto *command =
        new CommandSceneMapChange(document, text, [key, cell](SceneMapObjects &objects) {
            // Without a route, or when its key is no longer found, the node starts a new route.
            // Redo then stores that route as new, and the watch call below ignores a null one.
            RouteData *found = key.isEmpty() ? nullptr : routeByKey(objects, key);
            objects.addPathNode(found ? found : objects.addPatrolRoute(nullptr), cell);
        });
    command->watch(route);
    return command;
}

CommandSceneMapChange *CommandSceneMapChange::editRegion(SceneDocument *document,
                                                         const QString &text,
                                                         const RegionData *region,
                                                         std::function<void(RegionData &)> edit)
{
    const int id = region ? region->uniqueId() : -1;
    auto *command = new CommandSceneMapChange(
        document, text, [id, edit = std::move(edit)](SceneMapObjects &objects) {
            RegionData *found = regionById(objects, id);
            if (!found)
                return;
            edit(*found);
            // The far corner is set before the change is told, so that listeners read the finished
            // region.
            found->placeFarCorner();
            found->tellChanged();
        });
    command->watch(region);
    return command;
}

CommandSceneMapChange *
CommandSceneMapChange::editRoute(SceneDocument *document, const QString &text,
                                 const RouteData *route,
                                 std::function<void(RouteData &, SceneMapObjects &)> edit)
{
    // Taken before the edit. If the edit gives the route an unused id, the step holds the old key
    // as gone and the new one as added, and undo reverses both.
    const QString key = route ? routeKey(document, route) : QString();
    auto *command = new CommandSceneMapChange(
        document, text, [key, edit = std::move(edit)](SceneMapObjects &objects) {
            RouteData *found = routeByKey(objects, key);
            if (!found)
                return;
            // The edit also gets the map objects, for calls such as addPathNode. It must not
            // remove this route, which is used again right after.
            edit(*found, objects);
            found->tellChanged();
        });
    command->watch(route);
    return command;
}

// The command comes here with its change not yet run, since its first redo has to be the one that
// measures the difference.
void CommandSceneMapChange::pushWithExtent(SceneDocument *document, CommandSceneMapChange *command,
                                           const QRect &extent)
{
    CommandMapExtent::pushWith(document, command, extent);
}
