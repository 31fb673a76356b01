#pragma once

#include <QGraphicsView>
#include <QMap>
#include <QPoint>
#include <QPointF>

class PropEditor;
class QGraphicsScene;
class QLabel;

namespace ruravor {
class GridData;
}

// The canvas on which the prop editor shows one orientation of a prop: its image, render box
// and footprint grid, each cell with icons for its grid flags. The wheel zooms about the
// pointer, the right button pans, the left button paints the editor's grid-flag brush onto
// cells, and an image file dropped on it goes to the editor's import. The owner fills the
// scene on every refresh; the canvas changes the grid's flag map in place.
class PropMapView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit PropMapView(QWidget *parent = nullptr);
    ~PropMapView() override;

    QGraphicsScene *getScene() const { return m_scene; }
    // Forgets the owner's items, the grid, the hovered cell and the note, and empties the scene.
    void clear();
    // A line over the canvas saying what it cannot show; an empty text hides it.
    void setNote(const QString &text);
    QString note() const;
    // Every cell's passability tint and flag icons from its flag value.
    void refreshFlagIcons();
    // Keeps the point in the middle of the view, held inside the scene rectangle.
    void setCenter(const QPointF &point);
    // Finds and tints the cell under a viewport position.
    void updateHover(const QPoint &position);

    // A brush (0 to 7) applied to a flag value; other values leave it as it is.
    static int applyFlagMode(int value, int mode);
    // Writes cell i, first padding a short flag map with zeros to one value per cell.
    void setFlagAt(int index, int value);

    QGraphicsItem *imageItem = nullptr;
    QGraphicsItem *boxItem = nullptr;
    QGraphicsItem *tilesItem = nullptr;
    ruravor::GridData *gridData = nullptr;
    // Each cell item's flag-icon group.
    QMap<QGraphicsItem *, QGraphicsItem *> flagIcons;
    PropEditor *propEditor = nullptr;
    bool leftButtonDown = false;
    bool rightButtonDown = false;
    QPointF currentCenter;
    QPoint lastPanPoint;
    QGraphicsItem *hoverItem = nullptr;
    int hoverIndex = -1;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The flag value of cell i; a cell past the end of the flag map reads 0.
    int flagAt(int index) const;
    // The cell's passability tint and icon group from its flag value.
    void drawCell(QGraphicsItem *cell, int value);
    void paintHoveredCell();
    void panTo(const QPoint &position);
    void placeNote();

    QGraphicsScene *m_scene = nullptr;
    QLabel *m_note = nullptr;
};
