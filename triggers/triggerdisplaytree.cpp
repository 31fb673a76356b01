/*
 * Lets call rows be reordered by dragging within their category. startItemDrag() remembers the row
 * and runs the drag, the drag events admit only this tree as source, and dropEvent() hands the row
 * under the pointer to moveDraggedRow(), which changes the model and reports the edit. The base
 * class's handlers are not called for these events, so the view starts no drag and moves no row by
 * itself.
 */
#include "triggerdisplaytree.h"

#include "scenedatatrigger.h"
#include "triggermodel.h"
#include "triggersources.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QStandardItem>
#include <QStandardItemModel>

TriggerDisplayTree::TriggerDisplayTree(QWidget *parent)
    : QTreeView(parent)
{
    setStyleSheet(TriggerSources::styleSheet());
}

TriggerDisplayTree::~TriggerDisplayTree() = default;

void TriggerDisplayTree::clearDragSource()
{
    dragSource = QPersistentModelIndex();
    dragSourceParent = QPersistentModelIndex();
}

void TriggerDisplayTree::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index != currentIndex())
        setCurrentIndex(index);
}

void TriggerDisplayTree::startItemDrag(QStandardItem *row, QStandardItem *category)
{
    Q_UNUSED(category)
    const QModelIndex index = row ? row->index() : QModelIndex();
    // Persistent indexes follow the row if others are inserted or removed during the drag. A null
    // row leaves both invalid, which moveDraggedRow() refuses.
    dragSource = QPersistentModelIndex(index);
    dragSourceParent = QPersistentModelIndex(index.parent());
    if (!model() || index.row() < 0 || index.column() < 0 || !index.model())
        return;
    // mimeData() returns null when nothing is selected, and QDrag does not start without a mime
    // object.
    QMimeData *mime = model()->mimeData(selectedIndexes());
    if (!mime)
        mime = new QMimeData;
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QVariant display = index.data(Qt::DisplayRole);
    drag->setPixmap(display.canConvert<QPixmap>() ? display.value<QPixmap>() : QPixmap());
    drag->setHotSpot(QPoint(0, 0));
    // Blocks until the drop, so dropEvent() runs inside this call.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void TriggerDisplayTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TriggerDisplayTree::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// Refuses targets without a parent, so categories stay put, and targets in another category than
// the dragged row's.
bool TriggerDisplayTree::moveDraggedRow(const QModelIndex &target)
{
    auto *items = qobject_cast<QStandardItemModel *>(model());
    const QModelIndex targetParent = target.parent();
    if (!items || !target.isValid() || !targetParent.isValid() || !dragSource.isValid()
        || target == QModelIndex(dragSource) || QModelIndex(dragSource.parent()) != targetParent)
        return false;
    QStandardItem *categoryItem = items->itemFromIndex(targetParent);
    QStandardItem *targetItem = items->itemFromIndex(target);
    // Read before takeRow(), which invalidates dragSource; another move needs a new
    // startItemDrag().
    const int from = dragSource.row();
    const QList<QStandardItem *> taken = categoryItem->takeRow(from);
    // Read after the removal, so the row lands just before the target in either direction. In A B
    // C D, dragging A onto C finds C at 1 and gives B A C D; dragging D onto B gives A D B C.
    const int to = targetItem->row();
    categoryItem->insertRow(to, taken);
    // Dragging A onto B, its next row, puts A back at 0: nothing changed, so no edit is reported.
    if (from == to)
        return false;
    // The trigger is found through the editor widget that shows it.
    auto *owner = qobject_cast<SceneDataTrigger *>(parentWidget());
    SceneDataTrigger::reportChange(owner ? owner->trigger() : nullptr);
    return true;
}

void TriggerDisplayTree::dropEvent(QDropEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // A drop on empty space gives an invalid index, which moveDraggedRow() turns down.
    if (!selectedIndexes().isEmpty())
        moveDraggedRow(indexAt(event->position().toPoint()));
    // The view moved the row itself: the drag reports no action, so its source removes nothing.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}
