#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

class QStandardItem;

// The tree of a trigger editor: the row under the pointer becomes current (and so opens its
// editor), and call rows are moved by dragging them within their category.
class TriggerDisplayTree : public QTreeView
{
    Q_OBJECT

public:
    explicit TriggerDisplayTree(QWidget *parent = nullptr);
    ~TriggerDisplayTree() override;

    // Starts a move drag of a call row at once; the category is not used. The row's widget
    // that calls this may be gone when it returns.
    void startItemDrag(QStandardItem *row, QStandardItem *category);
    // Forgets the remembered drag rows (when the tree stops showing a model).
    void clearDragSource();
    // Moves the row of the last drag to just before target, within its own category; false
    // when that changes nothing. The view's drop handling does this for its own drags.
    bool moveDraggedRow(const QModelIndex &target);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QPersistentModelIndex dragSource;
    QPersistentModelIndex dragSourceParent;
};
