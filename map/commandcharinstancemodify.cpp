#include "commandcharinstancemodify.h"

#include "commandcontext.h"
#include "propinstance.h"
#include "scenedocument.h"

CommandCharInstanceModify::CommandCharInstanceModify(SceneDocument *scene, PropInstance *prop,
                                                     const ruravor::CharacterInstance &edited,
                                                     QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_scene(scene)
    , propId(prop ? prop->uniqueId : -1)
    , newInstance(edited)
{
    setText(QObject::tr("Edit Character Instance"));
    if (prop && prop->instanceData)
        oldInstance = *prop->instanceData->mutable_character_instance();
}

void CommandCharInstanceModify::apply(const ruravor::CharacterInstance &value)
{
    PropInstance *prop = CommandContext::placedProp(m_scene, propId);
    if (!prop || !prop->instanceData)
        return;
    *prop->instanceData->mutable_character_instance() = value;
    CommandContext::placedObjectsChanged(m_scene, { propId });
    if (SceneDocument *scene = m_scene)
        scene->names().recountReferences(false);
}

void CommandCharInstanceModify::redo()
{
    apply(newInstance);
}

void CommandCharInstanceModify::undo()
{
    apply(oldInstance);
}
