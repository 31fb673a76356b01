#include "commandpropinstancemove.h"

#include "commandcontext.h"
#include "mapitemkeys.h"
#include "mapview.h"
#include "scenedocument.h"

#include <QSet>

namespace {

// The objects of the recorded numbers, as the map holds them now; null for one it lacks.
QList<QGraphicsItem *> itemsOf(const QList<int> &ids)
{
    QList<QGraphicsItem *> items;
    for (int id : ids)
        items.append(CommandContext::findItem(id));
    return items;
}

// Moved objects that are selected keep their selection look.
void highlightSelected(MapView *view, const QList<QGraphicsItem *> &items)
{
    QSet<void *> selected;
    for (QGraphicsItem *item : std::as_const(view->selectedItems))
        selected.insert(MapItemKeys::owner(item));
    for (QGraphicsItem *item : items) {
        if (item && selected.contains(MapItemKeys::owner(item)))
            CommandContext::highlight(item, 2);
    }
}

} // namespace

CommandPropInstanceMove::CommandPropInstanceMove(const QVector3 &offsetOrPosition, bool isAbsolute,
                                                 QUndoCommand *parent)
    : QUndoCommand(parent)
    , absolute(isAbsolute)
    , vector(offsetOrPosition)
    , m_viewSerial(CommandContext::viewSerial())
{
    setText(QObject::tr("Move"));
}

void CommandPropInstanceMove::redo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    SceneDocument *scene = CommandContext::scene();
    if (!view || !scene)
        return;
    if (vector.x == DragOffsetMarker) {
        vector = QVector3(view->cursorCell.x - view->previousCell.x,
                          view->cursorCell.y - view->previousCell.y,
                          view->cursorCell.z - view->previousCell.z);
    }
    // The first redo moves the selection, each object once even when both its tile and its
    // badge are selected; later ones move the same objects, whatever is selected by then.
    QList<QGraphicsItem *> items;
    if (!m_recorded) {
        items = CommandContext::oneItemPerObject(view->selectedItems);
        for (QGraphicsItem *item : std::as_const(items))
            m_ids.append(CommandContext::objectId(item));
        m_recorded = true;
    } else {
        items = itemsOf(m_ids);
    }
    recordedPositions.clear();
    for (QGraphicsItem *item : std::as_const(items)) {
        if (!item) {
            recordedPositions.append(QVector3());
            continue;
        }
        recordedPositions.append(scene->getMapItemPosition(item));
        QVector3 value = vector;
        scene->moveMapItem(item, value, !absolute);
    }
    CommandContext::placedObjectsChanged(m_ids);
    highlightSelected(view, items);
    view->updateSelectionBoxes(true);
}

void CommandPropInstanceMove::undo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    SceneDocument *scene = CommandContext::scene();
    if (!view || !scene)
        return;
    const QList<QGraphicsItem *> items = itemsOf(m_ids);
    for (int i = 0; i < items.size() && i < recordedPositions.size(); ++i) {
        if (!items.at(i))
            continue;
        QVector3 value = recordedPositions.at(i);
        scene->moveMapItem(items.at(i), value, false);
    }
    CommandContext::placedObjectsChanged(m_ids);
    highlightSelected(view, items);
    view->updateSelectionBoxes(true);
    CommandContext::showSelection(view);
}
