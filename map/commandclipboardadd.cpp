/*
 * Copies the selection once, at construction, so later selection changes do not alter what redo
 * puts on the clipboard.
 */
#include "commandclipboardadd.h"

#include "commandcontext.h"
#include "scenedocument.h"

CommandClipboardAdd::CommandClipboardAdd(QUndoCommand *parent)
    : CommandClipboardBase(parent)
{
    SceneDocument *scene = CommandContext::scene();
    if (!scene || !CommandContext::mapView())
        return;
    copies = scene->mapObjects().copyMapObjects(CommandContext::selectedMapObjects());
    previousOrigin = CommandContext::clipboardOrigin();
    followRefreshes();
}

void CommandClipboardAdd::redo()
{
    // The origin is read at each redo, so it is the view centre of that moment, not of
    // construction.
    if (fillClipboard() && CommandContext::mapView())
        CommandContext::setClipboardOrigin(CommandContext::viewCentre());
}

void CommandClipboardAdd::undo()
{
    if (emptyClipboard())
        CommandContext::setClipboardOrigin(previousOrigin);
}
