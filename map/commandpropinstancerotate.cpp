#include "commandpropinstancerotate.h"

CommandPropInstanceRotate::CommandPropInstanceRotate(int orientation, QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

void CommandPropInstanceRotate::undo() { }

void CommandPropInstanceRotate::redo() { }

void CommandPropInstanceRotate::apply(bool useRecorded) { }
