/*
 * Clears the selection of one map view and rebuilds it on undo. redo saves the object ids of the
 * selected items before it empties the list, and undo looks each id up again instead of holding on
 * to item pointers. The view is found by the serial taken at construction, and without it both
 * steps do nothing.
 */
#include "commandpropinstancedeselect.h"

#include "commandcontext.h"
#include "mapview.h"

CommandPropInstanceDeselect::CommandPropInstanceDeselect(QUndoCommand *parent)
    : CommandViewState(parent)
    , m_viewSerial(CommandContext::viewSerial())
{
}

void CommandPropInstanceDeselect::redo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    if (!view)
        return;
    recordedIds.clear();
    for (QGraphicsItem *item : std::as_const(view->selectedItems)) {
        recordedIds.append(CommandContext::objectId(item));
        if (!CommandContext::isLayerDimmed(item))
            CommandContext::highlight(item, 0);
    }
    view->selectedItems.clear();
    CommandContext::clearPropertyBrowser();
    view->updateSelectionBoxes(false);
}

void CommandPropInstanceDeselect::undo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    if (!view)
        return;
    view->selectedItems.clear();
    for (int id : std::as_const(recordedIds)) {
        QGraphicsItem *item = CommandContext::findItem(id);
        // An id that finds no item is skipped, and two ids that lead to one item select it once.
        if (item && !view->selectedItems.contains(item))
            view->selectedItems.append(item);
    }
    for (QGraphicsItem *item : std::as_const(view->selectedItems))
        CommandContext::highlight(item, 2);
    view->updateSelectionBoxes(true);
    // The redo cleared the dock: it shows the selection that came back.
    CommandContext::showSelection(view);
}
