// The scene's regions and patrol routes as undo steps: their state as stored messages, and
// the objects a step puts back.

#include "objectnamesrevision.h"
#include "qvector3.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemapstate.h"
#include "scenemodel.h"

#include <memory>

#include <QHash>
#include <QStandardItem>

namespace {

std::string serialized(const google::protobuf::Message &message)
{
    std::string text;
    message.SerializePartialToString(&text);
    return text;
}

} // namespace

QList<RouteData *> SceneMapObjects::patrolRoutes() const
{
    QList<RouteData *> routes;
    for (int row = 0; row < patrolRouteCount(); ++row) {
        if (RouteData *route = getPatrolRouteAt(row))
            routes.append(route);
    }
    return routes;
}

SceneMapState SceneMapObjects::captureState() const
{
    SceneMapState state;
    state.hasRegionOrder = true;
    for (int row = 0; row < regionCount(); ++row) {
        const RegionData *region = getRegionAt(row);
        if (!region)
            continue;
        const std::unique_ptr<ruravor::RegionDef> def(region->toRegionDef());
        state.regionOrder.append(region->uniqueId());
        state.regions.insert(region->uniqueId(), serialized(*def));
    }
    state.hasRouteOrder = true;
    const QList<RouteData *> routes = patrolRoutes();
    state.routeOrder = sceneRouteKeys(routes);
    for (int i = 0; i < routes.size(); ++i) {
        const RouteData *route = routes.at(i);
        const std::unique_ptr<ruravor::PathRoute> def(route->writeToPathRoute());
        SceneMapState::Route stored;
        stored.message = serialized(*def);
        for (const RouteNodeData *node : route->nodes)
            stored.nodeIds.append(node->uniqueId());
        state.routes.insert(state.routeOrder.at(i), std::move(stored));
    }
    return state;
}

void SceneMapObjects::restoreState(const SceneMapState &state)
{
    if (state.isEmpty())
        return;

    if (state.hasRegionOrder) {
        QHash<int, RegionData *> current;
        for (int row = 0; row < regionCount(); ++row) {
            if (RegionData *region = getRegionAt(row))
                current.insert(region->uniqueId(), region);
        }
        for (auto entry = state.regions.cbegin(); entry != state.regions.cend(); ++entry) {
            if (RegionData *old = current.take(entry.key()))
                deleteRegion(old);
            ruravor::RegionDef def;
            if (!entry.value() || !def.ParsePartialFromString(*entry.value()))
                continue;
            RegionData *region =
                addRegion(QVector3(def.position().x(), 0, def.position().y()), &def, true);
            region->setUniqueId(entry.key());
            current.insert(entry.key(), region);
        }
        m_model->reorder(SceneObjectKind::Region, state.regionOrder);
    }

    if (state.hasRouteOrder) {
        const QList<RouteData *> routes = patrolRoutes();
        const QStringList keys = sceneRouteKeys(routes);
        QHash<QString, RouteData *> current;
        for (int i = 0; i < routes.size(); ++i)
            current.insert(keys.at(i), routes.at(i));
        // Every route the state replaces goes before any comes back: a key may now name
        // another route (one of two with an id was deleted), whose nodes hold the numbers a
        // route put back takes.
        for (auto entry = state.routes.cbegin(); entry != state.routes.cend(); ++entry) {
            if (RouteData *old = current.take(entry.key()))
                deletePatrolRoute(old);
        }
        for (auto entry = state.routes.cbegin(); entry != state.routes.cend(); ++entry) {
            ruravor::PathRoute def;
            if (!entry.value() || !def.ParsePartialFromString(entry.value()->message))
                continue;
            RouteData *route = addPatrolRoute(&def);
            const QList<int> &ids = entry.value()->nodeIds;
            for (int i = 0; i < route->nodes.size() && i < ids.size(); ++i)
                route->nodes.at(i)->setUniqueId(ids.at(i));
            current.insert(entry.key(), route);
        }
        QList<int> order;
        for (const QString &key : state.routeOrder) {
            if (const RouteData *route = current.value(key))
                order.append(route->uniqueId());
        }
        m_model->reorder(SceneObjectKind::Route, order);
        refreshPatrolRoutes();
    }

    // Triggers that show region and route names lay them out again, the Scene Data dock's
    // panel among them, and Scene Contents filters the rows put back.
    ObjectNamesChanged();
    m_scene.noteDataRestored();
}
