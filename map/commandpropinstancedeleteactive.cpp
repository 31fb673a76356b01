/*
 * Takes map objects off the scene and keeps them in the command until an undo puts them back. redo
 * moves what the references name out of the scene into m_held, and undo hands m_held back; both
 * then close the edit on the scene model. While the objects are held, refreshed prop definitions
 * reach them through the slot connected in the constructor.
 */
#include "commandpropinstancedeleteactive.h"

#include "commandcontext.h"
#include "propdefrefreshes.h"
#include "scenedocument.h"
#include "scenemodel.h"

CommandPropInstanceDeleteActive::CommandPropInstanceDeleteActive(SceneDocument *scene,
                                                                 const QList<MapObjectRef> &objects,
                                                                 QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_objects(objects)
    , m_scene(scene)
{
    setText(QObject::tr("Delete"));
    connect(PropDefRefreshes::instance(), &PropDefRefreshes::refreshed, this,
            &CommandPropInstanceDeleteActive::handlePropDefRefresh);
}

CommandPropInstanceDeleteActive::~CommandPropInstanceDeleteActive() = default;

void CommandPropInstanceDeleteActive::redo()
{
    SceneDocument *scene = m_scene;
    if (!scene)
        return;
    // The result must be kept: it is all that undo has to put back.
    m_held = scene->mapObjects().takeMapObjects(m_objects);
    scene->sceneModel()->finishPlacedObjectsEdit();
}

void CommandPropInstanceDeleteActive::undo()
{
    SceneDocument *scene = m_scene;
    if (!scene)
        return;
    // Each object comes back as it was, so triggers and teleporters that name it still find it.
    scene->mapObjects().putMapObjects(m_held);
    scene->sceneModel()->finishPlacedObjectsEdit();
}

void CommandPropInstanceDeleteActive::handlePropDefRefresh()
{
    CommandContext::refreshPropDefs(m_scene, m_held);
}
