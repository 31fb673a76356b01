#include "commandclipboardadd.h"

CommandClipboardAdd::CommandClipboardAdd(QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

CommandClipboardAdd::~CommandClipboardAdd() = default;

void CommandClipboardAdd::undo() { }

void CommandClipboardAdd::redo() { }

void CommandClipboardAdd::handlePropDefRefresh() { }

void CommandClipboardAdd::handleMapViewClosed() { }
