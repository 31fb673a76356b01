#include "commandpropinstancedeselect.h"

CommandPropInstanceDeselect::CommandPropInstanceDeselect(QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

void CommandPropInstanceDeselect::undo() { }

void CommandPropInstanceDeselect::redo() { }
