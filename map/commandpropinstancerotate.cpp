#include "commandpropinstancerotate.h"

#include "commandcontext.h"
#include "mapitemkeys.h"
#include "mapview.h"
#include "propinstance.h"
#include "ruravor.pb.h"

namespace {

// Regions, path nodes and lights keep their orientation.
PropInstance *turnable(QGraphicsItem *item)
{
    const int layer = MapItemKeys::layer(item);
    if (layer == ruravor::MAPLAYER_LIGHTS)
        return nullptr;
    return CommandContext::propOf(item);
}

} // namespace

CommandPropInstanceRotate::CommandPropInstanceRotate(int newOrientation, QUndoCommand *parent)
    : QUndoCommand(parent)
    , orientation(newOrientation)
    , m_viewSerial(CommandContext::viewSerial())
{
    setText(QObject::tr("Rotate"));
    MapView *view = CommandContext::mapView();
    if (!view)
        return;
    // The objects selected now, by unique number: a later selection is no undo step.
    for (QGraphicsItem *item : CommandContext::oneItemPerObject(view->selectedItems)) {
        PropInstance *prop = turnable(item);
        recordedOrientations.append(prop ? prop->orientation : -1);
        m_ids.append(CommandContext::objectId(item));
    }
}

void CommandPropInstanceRotate::apply(bool useRecorded)
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    if (!view)
        return;
    QList<QGraphicsItem *> items;
    for (int id : std::as_const(m_ids))
        items.append(CommandContext::findItem(id));
    // Values go by position in the selection, and never beyond those recorded.
    QList<CommandContext::PropChange> turns;
    for (int i = 0; i < items.size() && i < recordedOrientations.size(); ++i) {
        PropInstance *prop = items.at(i) ? turnable(items.at(i)) : nullptr;
        const int value = useRecorded ? recordedOrientations.at(i) : orientation;
        if (prop && value >= 0 && value <= 3)
            turns.append({ prop, value });
    }
    CommandContext::applyPropChanges(m_ids, turns, [useRecorded](PropInstance *prop, int value) {
        // Undo gives back the exact value, even one the definition has no view for.
        if (useRecorded)
            prop->restoreOrientation(value);
        else
            prop->setOrientation(value);
    });
    view->updateSelectionBoxes(true);
    if (useRecorded)
        CommandContext::showSelection(view);
}

void CommandPropInstanceRotate::redo()
{
    apply(false);
}

void CommandPropInstanceRotate::undo()
{
    apply(true);
}
