/*
 * Adds one item to the selection of the view current at construction, keeping numbers rather than
 * pointers and looking both up again at each run. Without the view, neither step does anything;
 * without the item, redo still records and highlights the present selection.
 */
#include "commandpropinstanceselectsingle.h"

#include "commandcontext.h"
#include "mapitemkeys.h"
#include "mapview.h"

CommandPropInstanceSelectSingle::CommandPropInstanceSelectSingle(QGraphicsItem *item,
                                                                 QUndoCommand *parent)
    : CommandViewState(parent)
    , itemId(CommandContext::objectId(item))
    , regionCorner(CommandContext::isRegionCorner(item))
    , m_viewSerial(CommandContext::viewSerial())
{
}

void CommandPropInstanceSelectSingle::redo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    if (!view)
        return;
    if (QGraphicsItem *item = CommandContext::findItem(itemId, regionCorner)) {
        // Owners are compared, not items, so an object already selected through another of its
        // items is not added twice.
        void *object = MapItemKeys::owner(item);
        bool present = false;
        for (QGraphicsItem *selected : std::as_const(view->selectedItems))
            present = present || MapItemKeys::owner(selected) == object;
        if (!present)
            view->selectedItems.append(item);
    }
    // Emptied first, since a repeated redo would otherwise append the same numbers again.
    recordedIds.clear();
    for (QGraphicsItem *selected : std::as_const(view->selectedItems)) {
        recordedIds.append(CommandContext::objectId(selected));
        CommandContext::highlight(selected, 2);
    }
    view->updateSelectionBoxes(true);
}

void CommandPropInstanceSelectSingle::undo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    if (!view)
        return;
    CommandContext::restoreSelection(view, recordedIds);
    // The dock may show an object this step had selected.
    CommandContext::showSelection(view);
}
