#include "commandcharinstanceadd.h"

CommandCharInstanceAdd::CommandCharInstanceAdd(PropInstance *prop,
                                               const ruravor::CharacterInstance &characterInstance,
                                               QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

void CommandCharInstanceAdd::undo() { }

void CommandCharInstanceAdd::redo() { }
