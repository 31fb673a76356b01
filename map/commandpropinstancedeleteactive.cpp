#include "commandpropinstancedeleteactive.h"

CommandPropInstanceDeleteActive::CommandPropInstanceDeleteActive(QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

CommandPropInstanceDeleteActive::~CommandPropInstanceDeleteActive() = default;

void CommandPropInstanceDeleteActive::undo() { }

void CommandPropInstanceDeleteActive::redo() { }

void CommandPropInstanceDeleteActive::handlePropDefRefresh() { }

void CommandPropInstanceDeleteActive::handleMapViewClosed() { }
