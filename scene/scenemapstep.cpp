#include "scenemapstep.h"

#include "scenedocument.h"

#include <QSet>

namespace {

int g_depth = 0;
// Set while a step puts objects back: what that changes is part of the step.
bool g_restoring = false;

void restore(SceneDocument *document, const SceneMapState &state)
{
    if (!document)
        return;
    // The docks follow the model's signals of the objects put back; the map's rating reads
    // no region or route.
    g_restoring = true;
    document->restoreMapState(state);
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
    before->shownRegion = was.shownRegion;
    before->shownRoute = was.shownRoute;
    after->shownRegion = now.shownRegion;
    after->shownRoute = now.shownRoute;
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

SceneMapStep::SceneMapStep(SceneDocument *document, const QString &text)
    : m_document(document)
    , m_text(text)
{
    m_outer = g_depth++ == 0 && !g_restoring && document;
    if (!m_outer)
        return;
    m_before = document->captureMapState();
    // Map steps made while the edit runs belong to its step.
    document->beginMacro(text);
}

SceneMapStep::~SceneMapStep()
{
    --g_depth;
    SceneDocument *document = m_document;
    if (!m_outer)
        return;
    SceneMapState before;
    SceneMapState after;
    sceneMapDifference(m_before, document->captureMapState(), &before, &after);
    SceneDocument *steps = document;
    if (!before.isEmpty())
        steps->pushStep(new CommandSceneMap(document, m_text, std::move(before), std::move(after)));
    steps->endMacro();
}
