#include "commandclipboardclear.h"

#include "commandcontext.h"

CommandClipboardClear::CommandClipboardClear(QUndoCommand *parent)
    : CommandClipboardBase(parent)
{
    if (QList<QGraphicsItem *> *clipboard = CommandContext::clipboard())
        holdCopiesOf(*clipboard);
    previousOrigin = CommandContext::clipboardOrigin();
    followWindow();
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
