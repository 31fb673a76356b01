#include "scenemapstep.h"

#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedocument.h"

#include <memory>

#include <QSet>

namespace {

// Set while a step puts objects back: what that changes is part of the step.
bool g_restoring = false;

void restore(SceneDocument *document, const SceneMapState &state)
{
    if (!document)
        return;
    // The docks follow the model's signals of the objects put back; the map's rating reads
    // no region or route.
    g_restoring = true;
    document->mapObjects().restoreState(state);
    g_restoring = false;
}

} // namespace

void sceneMapDifference(const SceneMapState &was, const SceneMapState &now, SceneMapState *before,
                        SceneMapState *after)
{
    QSet<int> regionIds(was.regionOrder.cbegin(), was.regionOrder.cend());
    for (int id : now.regionOrder)
        regionIds.insert(id);
    for (int id : std::as_const(regionIds)) {
        const std::optional<std::string> old = was.regions.value(id);
        const std::optional<std::string> current = now.regions.value(id);
        if (old != current) {
            before->regions.insert(id, old);
            after->regions.insert(id, current);
        }
    }
    if (!before->regions.isEmpty() || was.regionOrder != now.regionOrder) {
        before->hasRegionOrder = after->hasRegionOrder = true;
        before->regionOrder = was.regionOrder;
        after->regionOrder = now.regionOrder;
    }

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

CommandSceneMap::CommandSceneMap(SceneDocument *document, const QString &text, SceneMapState before,
                                 SceneMapState after)
    : CommandSceneStep(text)
    , m_document(document)
    , m_before(std::move(before))
    , m_after(std::move(after))
{
}

void CommandSceneMap::restore(bool after)
{
    ::restore(m_document, after ? m_after : m_before);
}

namespace {

std::string serialized(const google::protobuf::Message &message)
{
    std::string text;
    message.SerializePartialToString(&text);
    return text;
}

std::string storedRegion(const RegionData *region)
{
    const std::unique_ptr<ruravor::RegionDef> def(region->toRegionDef());
    return serialized(*def);
}

SceneMapState::Route storedRoute(const RouteData *route)
{
    const std::unique_ptr<ruravor::PathRoute> def(route->writeToPathRoute());
    SceneMapState::Route stored;
    stored.message = serialized(*def);
    for (const RouteNodeData *node : route->nodes)
        stored.nodeIds.append(node->uniqueId);
    return stored;
}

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
        state.regionOrder.append(region->uniqueId);
    state.routeOrder = sceneRouteKeys(document->mapObjects().patrolRoutes());
    return state;
}

} // namespace

QStringList sceneRouteKeys(const QList<RouteData *> &routes)
{
    QStringList keys;
    QHash<QString, int> seen;
    for (const RouteData *route : routes) {
        const int repeat = seen[route->idRef]++;
        keys.append(repeat == 0 ? route->idRef
                                : route->idRef + QLatin1Char('#') + QString::number(repeat));
    }
    return keys;
}

SceneMapEdit::SceneMapEdit(SceneDocument *document, const QString &text)
    : m_document(g_restoring ? nullptr : document)
    , m_text(text)
{
    if (!m_document)
        return;
    m_before = orders(m_document);
    // What the edit pushes belongs to its step.
    m_document->beginMacro(text);
}

void SceneMapEdit::watch(const RegionData *region)
{
    if (m_document && region)
        m_before.regions.insert(region->uniqueId, storedRegion(region));
}

void SceneMapEdit::watch(const RouteData *route)
{
    if (!m_document || !route)
        return;
    const QList<RouteData *> routes = m_document->mapObjects().patrolRoutes();
    for (int i = 0; i < routes.size() && i < m_before.routeOrder.size(); ++i) {
        if (routes.at(i)->idRef == route->idRef)
            m_before.routes.insert(m_before.routeOrder.at(i), storedRoute(routes.at(i)));
    }
}

SceneMapEdit::~SceneMapEdit()
{
    SceneDocument *document = m_document;
    if (!document)
        return;
    // The objects watched and those the edit made, as they are now.
    SceneMapState now = orders(document);
    const QSet<int> hadRegions(m_before.regionOrder.cbegin(), m_before.regionOrder.cend());
    for (const RegionData *region : regionsOf(document)) {
        if (m_before.regions.contains(region->uniqueId) || !hadRegions.contains(region->uniqueId))
            now.regions.insert(region->uniqueId, storedRegion(region));
    }
    const QSet<QString> hadRoutes(m_before.routeOrder.cbegin(), m_before.routeOrder.cend());
    const QList<RouteData *> routes = document->mapObjects().patrolRoutes();
    for (int i = 0; i < routes.size(); ++i) {
        const QString &key = now.routeOrder.at(i);
        if (m_before.routes.contains(key) || !hadRoutes.contains(key))
            now.routes.insert(key, storedRoute(routes.at(i)));
    }
    SceneMapState before;
    SceneMapState after;
    sceneMapDifference(m_before, now, &before, &after);
    if (!before.isEmpty())
        document->pushStep(
            new CommandSceneMap(document, m_text, std::move(before), std::move(after)));
    document->endMacro();
}
