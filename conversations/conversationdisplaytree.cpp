/*
 * Keeps the open or closed state of rows in the conversation items, so that it can be put back
 * after the rows were laid out anew. The expanded and collapsed signals update an item's flag;
 * applyExpandedFlags goes the other way, from the flags to the view. saveViewState and
 * restoreViewState number the rows breadth first and match them by that number alone, so the two
 * walks must stay alike. For moving links, startLinkDrag starts a drag, the drag events accept
 * those begun in this view, and dropEvent passes a permitted pair of rows to the model.
 */
#include "conversationdisplaytree.h"

#include "conversationitem.h"
#include "conversationmodel.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPixmap>
#include <QQueue>
#include <QScrollBar>

ConversationDisplayTree::ConversationDisplayTree(QWidget *parent)
    : QTreeView(parent)
{
    connect(this, &QTreeView::expanded, this, &ConversationDisplayTree::onItemExpanded);
    connect(this, &QTreeView::collapsed, this, &ConversationDisplayTree::onItemCollapsed);
}

ConversationDisplayTree::~ConversationDisplayTree() = default;

ConversationModel *ConversationDisplayTree::conversationModel() const
{
    // Null when the view has no model or one of another class, so callers test the result before
    // they use it.
    return dynamic_cast<ConversationModel *>(model());
}

void ConversationDisplayTree::onItemExpanded(const QModelIndex &index)
{
    if (ConversationModel *conversation = conversationModel()) {
        if (ConversationItem *item = conversation->itemFromIndex(index))
            item->expanded = true;
    }
}

void ConversationDisplayTree::onItemCollapsed(const QModelIndex &index)
{
    if (ConversationModel *conversation = conversationModel()) {
        if (ConversationItem *item = conversation->itemFromIndex(index))
            item->expanded = false;
    }
}

void ConversationDisplayTree::applyExpandedFlags(const QModelIndex &start)
{
    ConversationModel *conversation = conversationModel();
    if (!conversation)
        return;
    // Walks with a stack instead of recursion. Children are pushed last row first, so takeLast
    // handles them from the top down. An invalid start stands for the whole tree: it has no row to
    // expand, but its children are still walked.
    QList<QModelIndex> stack { start };
    while (!stack.isEmpty()) {
        const QModelIndex index = stack.takeLast();
        if (index.isValid()) {
            if (const ConversationItem *item = conversation->itemFromIndex(index))
                setExpanded(index, item->expanded);
        }
        for (int row = conversation->rowCount(index) - 1; row >= 0; --row)
            stack.append(conversation->index(row, 0, index));
    }
}

ConversationTreeState ConversationDisplayTree::saveViewState() const
{
    ConversationTreeState state;
    state.horizontalScroll = horizontalScrollBar()->value();
    state.verticalScroll = verticalScrollBar()->value();
    ConversationModel *conversation = conversationModel();
    if (!conversation)
        return state;
    // With no current row, current is invalid and equals an invalid rootIndex(), so position 0 is
    // recorded. On restore, position 0 yields that same invalid index and nothing becomes current.
    const QModelIndex current = currentIndex();
    QQueue<QModelIndex> queue;
    queue.enqueue(rootIndex());
    int position = 0;
    while (!queue.isEmpty()) {
        const QModelIndex index = queue.dequeue();
        const ConversationItem *item = conversation->itemFromIndex(index);
        state.expandedFlags.append(item ? item->expanded : false);
        if (index == current)
            state.currentPosition = position;
        for (int row = 0; row < conversation->rowCount(index); ++row)
            queue.enqueue(conversation->index(row, 0, index));
        ++position;
    }
    return state;
}

void ConversationDisplayTree::restoreViewState(const ConversationTreeState &state)
{
    ConversationModel *conversation = conversationModel();
    QModelIndex current;
    if (conversation) {
        QQueue<QModelIndex> queue;
        queue.enqueue(rootIndex());
        int position = 0;
        while (!queue.isEmpty()) {
            const QModelIndex index = queue.dequeue();
            if (position == state.currentPosition)
                current = index;
            // Flags run out when the tree now has more rows than were saved. With 5 flags, rows 0
            // to 4 are restored and the walk stops at position 5, leaving later rows as they are.
            if (position >= state.expandedFlags.size())
                break;
            const bool expand = state.expandedFlags.at(position);
            if (ConversationItem *item = conversation->itemFromIndex(index))
                item->expanded = expand;
            if (index.isValid())
                setExpanded(index, expand);
            for (int row = 0; row < conversation->rowCount(index); ++row)
                queue.enqueue(conversation->index(row, 0, index));
            ++position;
        }
    }
    // Set after the walk, since making a row current can scroll the view; the saved scroll values
    // then have the last word.
    setCurrentIndex(current);
    horizontalScrollBar()->setValue(state.horizontalScroll);
    verticalScrollBar()->setValue(state.verticalScroll);
}

void ConversationDisplayTree::startLinkDrag(const QModelIndex &index)
{
    ConversationModel *conversation = conversationModel();
    if (!conversation || !index.isValid())
        return;
    const ConversationItem *item = conversation->itemFromIndex(index);
    if (!item || !item->isLink())
        return;
    // The model gives no data when nothing is selected, but a drag needs a data object to run. The
    // drop reads the selection and not this data, so an empty one will do. QDrag takes ownership
    // of it.
    QMimeData *data = conversation->mimeData(selectedIndexes());
    if (!data)
        data = new QMimeData;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(QPixmap());
    drag->setHotSpot(QPoint(0, 0));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool ConversationDisplayTree::dropMovesLink(const QModelIndex &source, const QModelIndex &target)
{
    if (!target.isValid() || !source.isValid() || target == source)
        return false;
    const QModelIndex parent = target.parent();
    if (!parent.isValid() || parent != source.parent())
        return false;
    const auto *conversation = dynamic_cast<const ConversationModel *>(target.model());
    if (!conversation || source.model() != conversation)
        return false;
    const ConversationItem *parentItem = conversation->itemFromIndex(parent);
    return parentItem && parentItem->isNode();
}

void ConversationDisplayTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ConversationDisplayTree::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ConversationDisplayTree::dropEvent(QDropEvent *event)
{
    ConversationModel *conversation = conversationModel();
    const QModelIndexList selected = selectedIndexes();
    if (event->source() != this || !conversation || selected.isEmpty()) {
        event->ignore();
        return;
    }
    // The row moved is the view's first selected one, not something read from the drag's data, so
    // the selection must still be the dragged link when the drop arrives.
    const QModelIndex source = selected.first();
    const QModelIndex target = indexAt(event->position().toPoint());
    if (!dropMovesLink(source, target)) {
        event->ignore();
        return;
    }
    conversation->moveLink(source, target);
    // The move is done: nothing else may take or insert rows for this drop.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}
