#include "commandclipboardbase.h"

#include "commandcontext.h"
#include "editorwindow.h"

#include <utility>

CommandClipboardBase::CommandClipboardBase(QUndoCommand *parent)
    : CommandViewState(parent)
{
}

CommandClipboardBase::~CommandClipboardBase()
{
    handleMapViewClosed();
    for (QGraphicsItem *copy : std::as_const(copies))
        CommandContext::destroyDetachedCopy(copy);
}

void CommandClipboardBase::holdCopiesOf(const QList<QGraphicsItem *> &items)
{
    for (QGraphicsItem *item : items) {
        if (QGraphicsItem *copy = CommandContext::detachedCopy(item))
            copies.append(copy);
    }
}

void CommandClipboardBase::followWindow()
{
    if (CommandContext::window()) {
        connect(EditorWindow::events(), &EditorWindowEvents::mapViewClosed, this,
                &CommandClipboardBase::handleMapViewClosed);
        connect(EditorWindow::events(), &EditorWindowEvents::mapPropDefsRefreshed, this,
                &CommandClipboardBase::handlePropDefRefresh);
    }
}

bool CommandClipboardBase::fillClipboard() const
{
    QList<QGraphicsItem *> *clipboard = CommandContext::clipboard();
    if (!clipboard)
        return false;
    for (QGraphicsItem *copy : std::as_const(copies)) {
        if (QGraphicsItem *entry = CommandContext::detachedCopy(copy))
            clipboard->append(entry);
    }
    return true;
}

bool CommandClipboardBase::emptyClipboard()
{
    QList<QGraphicsItem *> *clipboard = CommandContext::clipboard();
    if (!clipboard)
        return false;
    // Taken out first, so the list never holds a freed entry.
    const QList<QGraphicsItem *> entries = std::exchange(*clipboard, {});
    for (QGraphicsItem *entry : entries)
        CommandContext::destroyDetachedCopy(entry);
    return true;
}

void CommandClipboardBase::handlePropDefRefresh()
{
    CommandContext::refreshPropDefs(copies);
}

void CommandClipboardBase::handleMapViewClosed()
{
    disconnect(EditorWindow::events(), nullptr, this, nullptr);
}
