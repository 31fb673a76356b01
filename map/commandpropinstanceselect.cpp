#include "commandpropinstanceselect.h"

CommandPropInstanceSelect::CommandPropInstanceSelect(bool toggle, QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

void CommandPropInstanceSelect::undo() { }

void CommandPropInstanceSelect::redo() { }
