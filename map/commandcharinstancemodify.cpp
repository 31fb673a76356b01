#include "commandcharinstancemodify.h"

CommandCharInstanceModify::CommandCharInstanceModify(PropInstance *prop,
                                                     const ruravor::CharacterInstance &newInstance,
                                                     QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

void CommandCharInstanceModify::undo() { }

void CommandCharInstanceModify::redo() { }

void CommandCharInstanceModify::apply(const ruravor::CharacterInstance &value) { }
