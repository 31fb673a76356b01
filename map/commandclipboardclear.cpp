#include "commandclipboardclear.h"

#include "commandcontext.h"
#include "mainwindow.h"

CommandClipboardClear::CommandClipboardClear(QUndoCommand *parent)
    : QUndoCommand(parent)
{
    if (QList<QGraphicsItem *> *clipboard = CommandContext::clipboard()) {
        for (QGraphicsItem *entry : std::as_const(*clipboard)) {
            if (QGraphicsItem *copy = CommandContext::detachedCopy(entry))
                copies.append(copy);
        }
    }
    previousOrigin = CommandContext::clipboardOrigin();
    if (MainWindow *window = CommandContext::window()) {
        connect(window, &MainWindow::mapViewClosed, this,
                &CommandClipboardClear::handleMapViewClosed);
        connect(window, &MainWindow::mapPropDefsRefreshed, this,
                &CommandClipboardClear::handlePropDefRefresh);
    }
}

CommandClipboardClear::~CommandClipboardClear()
{
    handleMapViewClosed();
    for (QGraphicsItem *copy : std::as_const(copies))
        CommandContext::destroyDetachedCopy(copy);
}

void CommandClipboardClear::redo()
{
    QList<QGraphicsItem *> *clipboard = CommandContext::clipboard();
    if (!clipboard)
        return;
    for (QGraphicsItem *entry : std::as_const(*clipboard))
        CommandContext::destroyDetachedCopy(entry);
    clipboard->clear();
    CommandContext::setClipboardOrigin(QVector3());
}

void CommandClipboardClear::undo()
{
    QList<QGraphicsItem *> *clipboard = CommandContext::clipboard();
    if (!clipboard)
        return;
    for (QGraphicsItem *copy : std::as_const(copies)) {
        if (QGraphicsItem *entry = CommandContext::detachedCopy(copy))
            clipboard->append(entry);
    }
    CommandContext::setClipboardOrigin(previousOrigin);
}

void CommandClipboardClear::handlePropDefRefresh()
{
    CommandContext::refreshPropDefs(copies);
}

void CommandClipboardClear::handleMapViewClosed()
{
    if (MainWindow *window = CommandContext::window())
        disconnect(window, nullptr, this, nullptr);
}
