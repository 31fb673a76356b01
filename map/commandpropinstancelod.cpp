#include "commandpropinstancelod.h"

#include "commandcontext.h"
#include "mapview.h"
#include "propinstance.h"

CommandPropInstanceLOD::CommandPropInstanceLOD(int level, QUndoCommand *parent)
    : QUndoCommand(parent)
    , levelOfDetail(level)
    , m_viewSerial(CommandContext::viewSerial())
{
    setText(QObject::tr("Set Level of Detail"));
    // The objects selected now, by unique number: a later selection is no undo step.
    if (MapView *view = CommandContext::mapView()) {
        const QList<QGraphicsItem *> objects =
            CommandContext::oneItemPerObject(view->selectedItems);
        for (QGraphicsItem *item : objects)
            m_itemIds.append(CommandContext::objectId(item));
        record(objects);
    }
}

CommandPropInstanceLOD::CommandPropInstanceLOD(int level, const QList<QGraphicsItem *> &items,
                                               QUndoCommand *parent)
    : QUndoCommand(parent)
    , levelOfDetail(level)
    , m_viewSerial(CommandContext::viewSerial())
{
    setText(QObject::tr("Set Level of Detail"));
    if (!CommandContext::mapView())
        return;
    const QList<QGraphicsItem *> objects = CommandContext::oneItemPerObject(items);
    for (QGraphicsItem *item : objects)
        m_itemIds.append(CommandContext::objectId(item));
    record(objects);
}

void CommandPropInstanceLOD::record(const QList<QGraphicsItem *> &items)
{
    for (QGraphicsItem *item : items) {
        PropInstance *prop = CommandContext::propOf(item);
        recordedLevels.append(prop ? prop->lod : -1);
    }
}

void CommandPropInstanceLOD::apply(bool useRecorded)
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    if (!view)
        return;
    QList<QGraphicsItem *> items;
    for (int id : std::as_const(m_itemIds))
        items.append(CommandContext::findItem(id));
    QList<CommandContext::PropChange> levels;
    for (int i = 0; i < items.size() && i < recordedLevels.size(); ++i) {
        PropInstance *prop = items.at(i) ? CommandContext::propOf(items.at(i)) : nullptr;
        const int value = useRecorded ? recordedLevels.at(i) : levelOfDetail;
        if (prop && value >= 0)
            levels.append({ prop, value });
    }
    CommandContext::applyPropChanges(
        m_itemIds, levels, [](PropInstance *prop, int value) { prop->setLOD(value, false); });
    view->updateSelectionBoxes(true);
    if (useRecorded)
        CommandContext::showSelection(view);
}

void CommandPropInstanceLOD::redo()
{
    apply(false);
}

void CommandPropInstanceLOD::undo()
{
    apply(true);
}
