/*
 * Empties the clipboard and its origin on redo and puts both back on undo.
 */
#include "commandclipboardclear.h"

#include "commandcontext.h"

CommandClipboardClear::CommandClipboardClear(QUndoCommand *parent)
    : CommandClipboardBase(parent)
{
    // Read at construction, before redo empties the clipboard; without a clipboard the copies stay
    // empty.
    if (const HeldMapObjects *clipboard = CommandContext::clipboard())
        copies = clipboard->copy(true);
    previousOrigin = CommandContext::clipboardOrigin();
    followRefreshes();
}

void CommandClipboardClear::redo()
{
    if (emptyClipboard())
        CommandContext::setClipboardOrigin(QVector3());
}

void CommandClipboardClear::undo()
{
    if (fillClipboard())
        CommandContext::setClipboardOrigin(previousOrigin);
}
