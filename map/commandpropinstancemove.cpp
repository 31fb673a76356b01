#include "commandpropinstancemove.h"

#include "commandcontext.h"
#include "mapview.h"
#include "scenedocument.h"

CommandPropInstanceMove::CommandPropInstanceMove(const QVector3 &offsetOrPosition, bool isAbsolute,
                                                 QUndoCommand *parent)
    : QUndoCommand(parent)
    , absolute(isAbsolute)
    , vector(offsetOrPosition)
    , m_viewSerial(CommandContext::viewSerial())
{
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
    recordedPositions.clear();
    // Each object moves once, even when both its tile and its badge are selected.
    for (QGraphicsItem *item : CommandContext::oneItemPerObject(view->selectedItems)) {
        recordedPositions.append(scene->getMapItemPosition(item));
        QVector3 value = vector;
        scene->moveMapItem(item, value, !absolute);
        CommandContext::highlight(item, 2);
    }
    view->updateSelectionBoxes(true);
    CommandContext::setModified();
}

void CommandPropInstanceMove::undo()
{
    MapView *view = CommandContext::mapViewFor(m_viewSerial);
    SceneDocument *scene = CommandContext::scene();
    if (!view || !scene)
        return;
    const QList<QGraphicsItem *> items = CommandContext::oneItemPerObject(view->selectedItems);
    for (int i = 0; i < items.size() && i < recordedPositions.size(); ++i) {
        QVector3 value = recordedPositions.at(i);
        scene->moveMapItem(items.at(i), value, false);
        CommandContext::highlight(items.at(i), 2);
    }
    view->updateSelectionBoxes(true);
    CommandContext::showSelection(view);
    CommandContext::setModified();
}
