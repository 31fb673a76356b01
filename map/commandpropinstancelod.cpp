#include "commandpropinstancelod.h"

CommandPropInstanceLOD::CommandPropInstanceLOD(int levelOfDetail, QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

CommandPropInstanceLOD::CommandPropInstanceLOD(int levelOfDetail,
                                               const QList<QGraphicsItem *> &items,
                                               QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

void CommandPropInstanceLOD::undo() { }

void CommandPropInstanceLOD::redo() { }

void CommandPropInstanceLOD::record(const QList<QGraphicsItem *> &items) { }

void CommandPropInstanceLOD::apply(bool useRecorded) { }
