#include "commandclipboardclear.h"

CommandClipboardClear::CommandClipboardClear(QUndoCommand *parent)
    : QUndoCommand(parent)
{
}

CommandClipboardClear::~CommandClipboardClear() = default;

void CommandClipboardClear::undo() { }

void CommandClipboardClear::redo() { }

void CommandClipboardClear::handlePropDefRefresh() { }

void CommandClipboardClear::handleMapViewClosed() { }
