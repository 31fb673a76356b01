/*
 * Translates between the view's indexes and the items behind them, through a proxy if one is set,
 * and turns a drop inside the view into a request to move rows. A drop is checked by
 * acceptsDropAt, then moveSelectionTo picks the rows, works out their place, emits moveRequested
 * and selects the rows again. Items rather than indexes are carried across that signal, since a
 * move changes the indexes; whoever handles it has to move those same items and keep them alive.
 */
#include "scenedatatree.h"

#include <algorithm>

#include <QAbstractProxyModel>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QStandardItemModel>

SceneDataTree::SceneDataTree(QWidget *parent)
    : QTreeView(parent)
{
}

// Looks through one proxy only; null when what lies behind it is not a QStandardItemModel.
QStandardItemModel *SceneDataTree::itemModel() const
{
    QAbstractItemModel *shown = model();
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(shown))
        shown = proxy->sourceModel();
    return qobject_cast<QStandardItemModel *>(shown);
}

QStandardItem *SceneDataTree::itemAt(const QModelIndex &index) const
{
    QStandardItemModel *items = itemModel();
    if (!items || !index.isValid())
        return nullptr;
    QModelIndex source = index;
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(model()))
        source = proxy->mapToSource(index);
    return items->itemFromIndex(source);
}

QModelIndex SceneDataTree::viewIndexOf(const QStandardItem *item) const
{
    // An item of another model, such as a scene shown before, has no place in this view. One the
    // proxy filters out also gives an invalid index, from mapFromSource.
    if (!item || item->model() != itemModel())
        return QModelIndex();
    const QModelIndex source = item->index();
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(model()))
        return proxy->mapFromSource(source);
    return source;
}

void SceneDataTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void SceneDataTree::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void SceneDataTree::dropEvent(QDropEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    moveSelectionTo(event->position().toPoint());
    // The rows have moved already (or stay): the dragging view must not remove any.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

bool SceneDataTree::acceptsDropAt(const QPoint &pos) const
{
    if (!model() || !selectionModel())
        return false;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return false;
    const QModelIndex first = selected.first();
    const QModelIndex target = indexAt(pos);
    // Needing a valid parent rules out the headings as well as the empty space below the rows.
    return target.isValid() && target.parent().isValid() && target != first
        && first.parent() == target.parent();
}

bool SceneDataTree::moveSelectionTo(const QPoint &pos)
{
    if (!acceptsDropAt(pos))
        return false;
    const QModelIndex target = indexAt(pos);
    QStandardItem *targetItem = itemAt(target);
    QStandardItem *parentItem = targetItem ? targetItem->parent() : nullptr;
    if (!parentItem)
        return false;

    // Rows of the model never hold rows: a drop onto the middle of a row that takes drops
    // would nest the dragged rows under it, so only places between rows count.
    const QRect rect = visualRect(target);
    bool below = pos.y() >= rect.center().y();
    // Only the outer 2 pixels of such a row count: with top 100 and bottom 119, y 101 means above,
    // y 118 means below and y 110 is refused.
    if (targetItem->isDropEnabled()) {
        if (pos.y() - rect.top() < 2)
            below = false;
        else if (rect.bottom() - pos.y() < 2)
            below = true;
        else
            return false;
    }

    QList<QStandardItem *> moving;
    for (const QModelIndex &index : selectionModel()->selectedRows(0)) {
        QStandardItem *item = itemAt(index);
        if (item && item->parent() == parentItem && item->isDragEnabled() && !moving.contains(item))
            moving.append(item);
    }
    if (moving.isEmpty() || moving.contains(targetItem))
        return false;
    // The selection comes in no promised order, while the signal promises rows in tree order.
    std::sort(moving.begin(), moving.end(),
              [](const QStandardItem *a, const QStandardItem *b) { return a->row() < b->row(); });

    // The target's place among the rows that stay.
    int place = targetItem->row() + (below ? 1 : 0);
    // Moving rows above the target no longer count once taken out: dropping rows 1 and 2 below row
    // 3 starts at 4 and ends at 2, right after old row 3 among the rows that stay.
    for (const QStandardItem *item : std::as_const(moving))
        place -= item->row() < targetItem->row() ? 1 : 0;
    emit moveRequested(moving, place);

    QItemSelection selection;
    for (const QStandardItem *item : std::as_const(moving)) {
        const QModelIndex index = viewIndexOf(item);
        if (index.isValid())
            selection.select(index, index);
    }
    const QModelIndex current = viewIndexOf(moving.first());
    // NoUpdate moves the current row without touching the selection, which is then replaced as a
    // whole.
    if (current.isValid())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // True says that the move was asked for, not that a receiver carried it out.
    return true;
}
