#include "commandpropinstancelocalpropertymodify.h"

CommandPropInstanceLocalPropertyModify::CommandPropInstanceLocalPropertyModify(
    PropInstance *prop, const QString &name, const QVariant &newValue, QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

void CommandPropInstanceLocalPropertyModify::undo() { }

void CommandPropInstanceLocalPropertyModify::redo() { }

void CommandPropInstanceLocalPropertyModify::apply(const QVariant &value, bool undoing) { }
