#include "commandpropinstancelocalpropertyadd.h"

CommandPropInstanceLocalPropertyAdd::CommandPropInstanceLocalPropertyAdd(
    PropInstance *prop, const QString &name, int typeId, const QVariant &initialValue,
    QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

void CommandPropInstanceLocalPropertyAdd::undo() { }

void CommandPropInstanceLocalPropertyAdd::redo() { }
