#include "commandpropinstancemove.h"

CommandPropInstanceMove::CommandPropInstanceMove(const QVector3 &vector, bool absolute,
                                                 QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

void CommandPropInstanceMove::undo() { }

void CommandPropInstanceMove::redo() { }
