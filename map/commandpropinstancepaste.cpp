/*
 * Puts copies of held objects on the map and takes them off again on undo. The objects pass back
 * and forth: redo gives m_held to the scene and keeps the references in m_pasted, by which undo
 * takes the objects back into m_held. Each step also changes the map extent and ends by closing
 * the edit on the scene model.
 */
#include "commandpropinstancepaste.h"

#include "commandcontext.h"
#include "propdefrefreshes.h"
#include "routedata.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenemodel.h"

#include <QDebug>

CommandPropInstancePaste::CommandPropInstancePaste(SceneDocument *scene,
                                                   const HeldMapObjects &objects,
                                                   const QVector3 &offset, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_held(objects.copy(false))
    , m_scene(scene)
{
    setText(QObject::tr("Paste"));
    // Done once here; each redo puts the objects down where m_held already has them.
    m_held.offset(offset);
    connect(PropDefRefreshes::instance(), &PropDefRefreshes::refreshed, this,
            &CommandPropInstancePaste::handlePropDefRefresh);
}

CommandPropInstancePaste::~CommandPropInstancePaste() = default;

void CommandPropInstancePaste::redo()
{
    SceneDocument *scene = m_scene;
    if (!scene)
        return;
    for (const QString &family : m_held.dropUnplaceable())
        qWarning() << "Cannot paste" << family << "- its definition has no views";
    m_madeRoutes.clear();
    m_extent.apply(scene->sceneMap(), true);
    m_pasted = scene->mapObjects().putMapObjects(m_held, &m_madeRoutes);
    scene->sceneModel()->finishPlacedObjectsEdit();
}

void CommandPropInstancePaste::undo()
{
    SceneDocument *scene = m_scene;
    if (!scene)
        return;
    m_held = scene->mapObjects().takeMapObjects(m_pasted);
    // Runs after the take, since a made route can be empty only once the pasted nodes are off it.
    // A route that has gained other nodes stays.
    for (const QString &id : std::as_const(m_madeRoutes)) {
        RouteData *route = scene->mapObjects().findPatrolRoute(id);
        if (route && route->nodes.isEmpty())
            scene->mapObjects().removePatrolRoute(route);
    }
    m_extent.apply(scene->sceneMap(), false);
    scene->sceneModel()->finishPlacedObjectsEdit();
}

void CommandPropInstancePaste::handlePropDefRefresh()
{
    CommandContext::refreshPropDefs(m_scene, m_held);
}
