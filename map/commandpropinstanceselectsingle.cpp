#include "commandpropinstanceselectsingle.h"

CommandPropInstanceSelectSingle::CommandPropInstanceSelectSingle(QGraphicsItem *item,
                                                                 QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

void CommandPropInstanceSelectSingle::undo() { }

void CommandPropInstanceSelectSingle::redo() { }
