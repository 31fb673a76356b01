#include "commandclipboardadd.h"

#include "commandcontext.h"
#include "mainwindow.h"
#include "mapview.h"

CommandClipboardAdd::CommandClipboardAdd(QUndoCommand *parent)
    : QUndoCommand(parent)
{
    MapView *view = CommandContext::mapView();
    if (!view)
        return;
    m_hadMapView = true;
    for (QGraphicsItem *item : CommandContext::oneItemPerObject(view->selectedItems)) {
        if (QGraphicsItem *copy = CommandContext::detachedCopy(item))
            copies.append(copy);
    }
    previousOrigin = CommandContext::clipboardOrigin();
    if (MainWindow *window = CommandContext::window()) {
        connect(window, &MainWindow::mapViewClosed, this,
                &CommandClipboardAdd::handleMapViewClosed);
        connect(window, &MainWindow::mapPropDefsRefreshed, this,
                &CommandClipboardAdd::handlePropDefRefresh);
    }
}

CommandClipboardAdd::~CommandClipboardAdd()
{
    handleMapViewClosed();
    for (QGraphicsItem *copy : std::as_const(copies))
        CommandContext::destroyDetachedCopy(copy);
}

void CommandClipboardAdd::redo()
{
    QList<QGraphicsItem *> *clipboard = CommandContext::clipboard();
    if (!clipboard)
        return;
    // The clipboard always gets copies of the copies, so each side owns its own objects.
    for (QGraphicsItem *copy : std::as_const(copies)) {
        if (QGraphicsItem *entry = CommandContext::detachedCopy(copy))
            clipboard->append(entry);
    }
    if (MapView *view = CommandContext::mapView())
        CommandContext::setClipboardOrigin(view->getViewCenterGridPosition());
}

void CommandClipboardAdd::undo()
{
    QList<QGraphicsItem *> *clipboard = CommandContext::clipboard();
    if (!clipboard)
        return;
    for (QGraphicsItem *entry : std::as_const(*clipboard))
        CommandContext::destroyDetachedCopy(entry);
    clipboard->clear();
    CommandContext::setClipboardOrigin(previousOrigin);
}

void CommandClipboardAdd::handlePropDefRefresh()
{
    CommandContext::refreshPropDefs(copies);
}

void CommandClipboardAdd::handleMapViewClosed()
{
    if (MainWindow *window = CommandContext::window())
        disconnect(window, nullptr, this, nullptr);
}
