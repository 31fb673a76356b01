#include "commandclipboardadd.h"

#include "commandcontext.h"
#include "mapview.h"

CommandClipboardAdd::CommandClipboardAdd(QUndoCommand *parent)
    : CommandClipboardBase(parent)
{
    MapView *view = CommandContext::mapView();
    if (!view)
        return;
    holdCopiesOf(CommandContext::oneItemPerObject(view->selectedItems));
    previousOrigin = CommandContext::clipboardOrigin();
    followWindow();
}

void CommandClipboardAdd::redo()
{
    if (!fillClipboard())
        return;
    if (MapView *view = CommandContext::mapView())
        CommandContext::setClipboardOrigin(view->getViewCenterGridPosition());
}

void CommandClipboardAdd::undo()
{
    if (emptyClipboard())
        CommandContext::setClipboardOrigin(previousOrigin);
}
