#include "commandcharinstancemodify.h"

#include "commandcontext.h"
#include "propinstance.h"
#include "scenedocument.h"

CommandCharInstanceModify::CommandCharInstanceModify(PropInstance *prop,
                                                     const ruravor::CharacterInstance &edited,
                                                     QUndoCommand *parent)
    : QUndoCommand(parent)
    , propId(prop ? prop->uniqueId : -1)
    , newInstance(edited)
{
    setText(QObject::tr("Edit Character Instance"));
    if (prop && prop->instanceData)
        oldInstance = *prop->instanceData->mutable_character_instance();
}

void CommandCharInstanceModify::apply(const ruravor::CharacterInstance &value)
{
    PropInstance *prop = CommandContext::findPropInstance(propId);
    if (!prop || !prop->instanceData)
        return;
    *prop->instanceData->mutable_character_instance() = value;
    CommandContext::placedObjectsChanged({ propId });
    if (SceneDocument *scene = CommandContext::stepScene())
        scene->recountReferences(false);
    // The dock shows the character as it now is.
    CommandContext::renewShownProperties(prop);
}

void CommandCharInstanceModify::redo()
{
    apply(newInstance);
}

void CommandCharInstanceModify::undo()
{
    apply(oldInstance);
}
