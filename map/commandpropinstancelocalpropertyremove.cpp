#include "commandpropinstancelocalpropertyremove.h"

CommandPropInstanceLocalPropertyRemove::CommandPropInstanceLocalPropertyRemove(PropInstance *prop,
                                                                               const QString &name,
                                                                               QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

void CommandPropInstanceLocalPropertyRemove::undo() { }

void CommandPropInstanceLocalPropertyRemove::redo() { }
