#include "commandpropinstancepaste.h"

CommandPropInstancePaste::CommandPropInstancePaste(QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

CommandPropInstancePaste::~CommandPropInstancePaste() = default;

void CommandPropInstancePaste::undo() { }

void CommandPropInstancePaste::redo() { }

void CommandPropInstancePaste::handlePropDefRefresh() { }

void CommandPropInstancePaste::handleMapViewClosed() { }
