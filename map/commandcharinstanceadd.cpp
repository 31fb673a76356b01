#include "commandcharinstanceadd.h"

#include "commandcontext.h"
#include "propinstance.h"
#include "scenedocument.h"

CommandCharInstanceAdd::CommandCharInstanceAdd(SceneDocument *scene, PropInstance *prop,
                                               const ruravor::CharacterInstance &instance,
                                               QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_scene(scene)
    , propId(prop ? prop->uniqueId : -1)
    , characterInstance(instance)
{
    setText(QObject::tr("Add Character Instance"));
}

void CommandCharInstanceAdd::redo()
{
    PropInstance *prop = CommandContext::placedProp(m_scene, propId);
    if (!prop || !prop->instanceData)
        return;
    *prop->instanceData->mutable_character_instance() = characterInstance;
    // The map's hover text and the analysis read the character.
    CommandContext::placedObjectsChanged(m_scene, { propId });
    if (SceneDocument *scene = m_scene)
        scene->names().recountReferences(false);
}

void CommandCharInstanceAdd::undo()
{
    PropInstance *prop = CommandContext::placedProp(m_scene, propId);
    if (!prop || !prop->instanceData)
        return;
    prop->instanceData->clear_character_instance();
    CommandContext::placedObjectsChanged(m_scene, { propId });
    if (SceneDocument *scene = m_scene)
        scene->names().recountReferences(false);
}
