/*
 * Moves a command's held copies to the clipboard and empties it again. Both steps report whether a
 * clipboard exists, which the derived commands check before they set the origin.
 */
#include "commandclipboardbase.h"

#include "commandcontext.h"
#include "propdefrefreshes.h"

CommandClipboardBase::CommandClipboardBase(QUndoCommand *parent)
    : CommandViewState(parent)
{
}

CommandClipboardBase::~CommandClipboardBase() = default;

void CommandClipboardBase::followRefreshes()
{
    // Qt drops this connection when the command is destroyed.
    connect(PropDefRefreshes::instance(), &PropDefRefreshes::refreshed, this,
            &CommandClipboardBase::handlePropDefRefresh);
}

bool CommandClipboardBase::fillClipboard() const
{
    HeldMapObjects *clipboard = CommandContext::clipboard();
    if (!clipboard)
        return false;
    // Appends a fresh copy, leaving the held one for the next call.
    clipboard->append(copies.copy(true));
    return true;
}

bool CommandClipboardBase::emptyClipboard()
{
    HeldMapObjects *clipboard = CommandContext::clipboard();
    if (!clipboard)
        return false;
    clipboard->clear();
    return true;
}

void CommandClipboardBase::handlePropDefRefresh()
{
    CommandContext::refreshPropDefs(copies);
}
