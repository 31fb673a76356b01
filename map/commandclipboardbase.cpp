#include "commandclipboardbase.h"

#include "commandcontext.h"
#include "editorwindow.h"

CommandClipboardBase::CommandClipboardBase(QUndoCommand *parent)
    : CommandViewState(parent)
{
}

CommandClipboardBase::~CommandClipboardBase() = default;

void CommandClipboardBase::followWindow()
{
    if (CommandContext::window())
        connect(EditorWindow::events(), &EditorWindowEvents::mapPropDefsRefreshed, this,
                &CommandClipboardBase::handlePropDefRefresh);
}

bool CommandClipboardBase::fillClipboard() const
{
    HeldMapObjects *clipboard = CommandContext::clipboard();
    if (!clipboard)
        return false;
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
