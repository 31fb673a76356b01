#pragma once

#include <QTreeView>

class QStandardItem;
class QStandardItemModel;

// The tree of both scene docks. Dragging only moves rows among the siblings of the row they
// are dropped on, within this view; every other drag and drop is refused.
class SceneDataTree : public QTreeView
{
    Q_OBJECT

public:
    explicit SceneDataTree(QWidget *parent = nullptr);

    // Whether the dragged rows (the selection) may land at pos, in viewport coordinates: on a
    // row below the top level, other than the first selected row, among that row's siblings.
    bool acceptsDropAt(const QPoint &pos) const;
    // Moves the draggable selected rows that are siblings of the row at pos above it (upper
    // half) or below it (lower half). The very items move, so that whatever points at them
    // stays valid. False, with nothing changed, when the drop is refused.
    bool moveSelectionTo(const QPoint &pos);

    // The item behind an index of this view's model, through a proxy if there is one.
    QStandardItem *itemAt(const QModelIndex &index) const;
    QStandardItemModel *itemModel() const;
    QModelIndex viewIndexOf(const QStandardItem *item) const;

signals:
    // Rows were moved by a drop.
    void rowsMoved();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
