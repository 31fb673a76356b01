#pragma once

#include <QList>
#include <QTreeView>

class QStandardItem;
class QStandardItemModel;

// The tree of both scene docks. Dragging only moves rows among the siblings of the row they
// are dropped on, within this view; every other drag and drop is refused. The tree asks for
// the move (moveRequested) and whoever owns the rows' data moves them.
class SceneDataTree : public QTreeView
{
    Q_OBJECT

public:
    explicit SceneDataTree(QWidget *parent = nullptr);

    // Whether the dragged rows (the selection) may land at pos, in viewport coordinates: on a
    // row below the top level, other than the first selected row, among that row's siblings.
    bool acceptsDropAt(const QPoint &pos) const;
    // Asks for the draggable selected rows that are siblings of the row at pos to go above it
    // (upper half) or below it (lower half), and keeps them selected where they went. False,
    // with nothing asked, when the drop is refused.
    bool moveSelectionTo(const QPoint &pos);

    // The item behind an index of this view's model, through a proxy if there is one.
    QStandardItem *itemAt(const QModelIndex &index) const;
    QStandardItemModel *itemModel() const;
    QModelIndex viewIndexOf(const QStandardItem *item) const;

signals:
    // A drop asks for the rows, siblings in their order, to stand at place among the rows of
    // their parent that stay.
    void moveRequested(const QList<QStandardItem *> &rows, int place);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
