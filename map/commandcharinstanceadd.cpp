#include "commandcharinstanceadd.h"

#include "commandcontext.h"
#include "propinstance.h"
#include "scenedocument.h"

CommandCharInstanceAdd::CommandCharInstanceAdd(PropInstance *prop,
                                               const ruravor::CharacterInstance &instance,
                                               QUndoCommand *parent)
    : QUndoCommand(parent)
    , propId(prop ? prop->uniqueId : -1)
    , characterInstance(instance)
{
    setText(QObject::tr("Add Character Instance"));
}

void CommandCharInstanceAdd::redo()
{
    PropInstance *prop = CommandContext::findPropInstance(propId);
    if (!prop || !prop->instanceData)
        return;
    *prop->instanceData->mutable_character_instance() = characterInstance;
    // The map's hover text and the analysis read the character.
    CommandContext::placedObjectsChanged({ propId });
    CommandContext::showPropInstanceProperties(prop);
    if (SceneDocument *scene = CommandContext::stepScene())
        scene->recountReferences(false);
}

void CommandCharInstanceAdd::undo()
{
    PropInstance *prop = CommandContext::findPropInstance(propId);
    if (!prop || !prop->instanceData)
        return;
    prop->instanceData->clear_character_instance();
    CommandContext::placedObjectsChanged({ propId });
    CommandContext::showPropInstanceProperties(prop);
    if (SceneDocument *scene = CommandContext::stepScene())
        scene->recountReferences(false);
}
