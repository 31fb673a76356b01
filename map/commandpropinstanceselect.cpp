/*
 * Adds the item under the cursor, or the items in the selection area, to the selection of one map
 * view, or toggles them. The constructor stores the area's corner cells and the view's serial. The
 * first redo that finds the view picks candidates, matches them with the selection by owning
 * object and records the resulting object ids; later redos restore from those ids.
 */
#include "commandpropinstanceselect.h"

#include "commandcontext.h"
#include "mapitemkeys.h"
#include "mapview.h"

#include <QHash>

namespace {

// Highlights in the same pass, so items selected before this step are marked again too.
void recordSelection(MapView *view, QList<int> &recordedIds)
{
    recordedIds.clear();
    for (QGraphicsItem *item : std::as_const(view->selectedItems)) {
        recordedIds.append(CommandContext::objectId(item));
        CommandContext::highlight(item, 2);
    }
}

} // namespace

CommandPropInstanceSelect::CommandPropInstanceSelect(bool toggleOn, QUndoCommand *parent)
    : CommandViewState(parent)
    , toggle(toggleOn)
    , m_viewSerial(CommandContext::viewSerial())
{
    if (MapView *view = CommandContext::mapView()) {
        startX = CommandContext::toCell(view->areaStart.x);
        startZ = CommandContext::toCell(view->areaStart.z);
        endX = CommandContext::toCell(view->areaEnd.x);
        endZ = CommandContext::toCell(view->areaEnd.z);
    }
}

void CommandPropInstanceSelect::redo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    if (!view)
        return;
    // A later redo gives back what the first one chose: the mouse and the area outline have
    // moved on since.
    if (m_recorded) {
        CommandContext::restoreSelection(view, recordedIds);
        return;
    }
    QList<QGraphicsItem *> candidates;
    // A start and end in one cell, say 3, 5 and 3, 5, count as a click and take one item; 3, 5 to
    // 4, 5 takes the area.
    if (startX == endX && startZ == endZ)
        candidates.append(view->itemAtScenePoint(view->cursorScenePos));
    else
        candidates = view->itemsInSelectionArea();

    // One entry per object: a badge stands for its tile and the other way round.
    QHash<void *, QGraphicsItem *> selected;
    for (QGraphicsItem *item : std::as_const(view->selectedItems))
        selected.insert(MapItemKeys::owner(item), item);
    for (QGraphicsItem *candidate : std::as_const(candidates)) {
        void *object = MapItemKeys::owner(candidate);
        // A null candidate selects nothing and leaves the selection as it was.
        if (!candidate || !object)
            continue;
        // An object already selected leaves the selection when toggle is set; otherwise it stays,
        // so the selection can only grow.
        QGraphicsItem *present = selected.value(object);
        if (!present) {
            view->selectedItems.append(candidate);
            selected.insert(object, candidate);
        } else if (toggle) {
            view->selectedItems.removeOne(present);
            selected.remove(object);
            if (!CommandContext::isLayerDimmed(present))
                CommandContext::highlight(present, 0);
        }
    }
    recordSelection(view, recordedIds);
    // Reached only when the view was found, so a redo without one leaves the choice to the next.
    m_recorded = true;
    view->updateSelectionBoxes(true);
}

void CommandPropInstanceSelect::undo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    if (!view)
        return;
    CommandContext::restoreSelection(view, recordedIds);
    // The dock may show an object this step had selected.
    CommandContext::showSelection(view);
}
