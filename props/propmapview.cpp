/*
 * Shows a prop's cells and turns mouse input into changes of the grid's flag map. One index ties
 * the parts together: child i of tilesItem is cell i of the flag map, so the cells must be added
 * in flag map order. updateHover() records the cell under the pointer in hoverItem and hoverIndex,
 * and painting works from that record rather than from the position of the press. A painted value
 * goes through the editor's history when there is an editor and is written by setFlagAt();
 * drawCell() then derives tint and icons from it. Panning, zooming and resizing all end in
 * setCenter(), which keeps currentCenter as the view's reference point.
 */
#include "propmapview.h"

#include "propeditor.h"
#include "ruravor.pb.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsColorizeEffect>
#include <QGraphicsItemGroup>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPolygonF>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

namespace {

const QColor ImpassableTint(192, 0, 0, 255);
// Hovering swaps the meaning of red: a passable cell under the pointer turns red, an impassable
// one turns blue, so the hovered cell stands out either way.
const QColor HoverImpassableTint(0, 0, 210, 255);
const double ZoomStep = 1.15;
const qreal IconZ = 5;

// The order must match the names table in icon(), which is indexed by these values; IconCount
// sizes both arrays there.
enum Icon { EyeClosed, EyeHalf, Eye, Impenetrable, PenetrableHalf, Penetrable, IconCount };

// Loaded once; never destroyed, so no pixmap outlives the application in a static destructor.
const QPixmap &icon(Icon which)
{
    // The initialiser runs at the first call, not at program start, because a QPixmap needs the
    // GUI application to exist.
    static const QPixmap *icons = [] {
        PropEditor::registerResources();
        static const char *const names[IconCount] = {
            ":images/resources/iconEyeClosed.png",
            ":images/resources/eye-half.png",
            ":images/resources/eye.png",
            ":images/resources/iconImpenetrable.png",
            ":images/resources/iconPenetrableHalf.png",
            ":images/resources/iconPenetrable.png",
        };
        auto *loaded = new QPixmap[IconCount];
        for (int i = 0; i < IconCount; ++i)
            loaded[i] = QPixmap(QLatin1String(names[i]));
        return loaded;
    }();
    return icons[which];
}

Icon opacityIcon(int value)
{
    // The full flag is tested first, so it wins if a value carries both the full and the half bit.
    if (value & ruravor::OPAQUE)
        return EyeClosed;
    return (value & ruravor::HALF_OPAQUE) ? EyeHalf : Eye;
}

Icon penetrationIcon(int value)
{
    if (value & ruravor::IMPENETRABLE)
        return Impenetrable;
    return (value & ruravor::HALF_IMPENETRABLE) ? PenetrableHalf : Penetrable;
}

// Sets a colourize tint, reusing the cell's effect; an invalid colour removes it.
void setTint(QGraphicsItem *cell, const QColor &color)
{
    auto *effect = qobject_cast<QGraphicsColorizeEffect *>(cell->graphicsEffect());
    if (!color.isValid()) {
        // Removing the effect also deletes it, as a graphics item owns its effect.
        if (cell->graphicsEffect())
            cell->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsColorizeEffect;
        cell->setGraphicsEffect(effect);
    }
    if (effect->color() != color)
        effect->setColor(color);
}

QGraphicsPixmapItem *iconItem(Icon which, qreal x)
{
    const QPixmap &pixmap = icon(which);
    auto *item = new QGraphicsPixmapItem(pixmap);
    item->setOffset(-(pixmap.width() / 2), -(pixmap.height() / 2));
    item->setPos(x, 0);
    // The icon's number is kept with the item so that showIcon() can tell whether the pixmap has
    // to change.
    item->setData(0, int(which));
    return item;
}

void showIcon(QGraphicsItem *item, Icon which)
{
    // The cast is unchecked: only items made by iconItem() may be passed in.
    auto *pixmapItem = static_cast<QGraphicsPixmapItem *>(item);
    if (pixmapItem->data(0).toInt() == int(which))
        return;
    pixmapItem->setPixmap(icon(which));
    pixmapItem->setData(0, int(which));
}

} // namespace

PropMapView::PropMapView(QWidget *parent)
    : QGraphicsView(parent)
    , m_scene(new QGraphicsScene)
{
    setScene(m_scene);
    setBackgroundBrush(QColor(90, 90, 90, 255));
    setMouseTracking(true);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setAlignment(Qt::AlignCenter);
    // Without an anchor Qt does not shift the view on scaling, which leaves wheelEvent() to work
    // out the new centre itself.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QScrollBar *bar : { horizontalScrollBar(), verticalScrollBar() }) {
        bar->hide();
        bar->resize(0, 0);
    }
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    setSceneRect(-250, -250, 500, 500);
    setAcceptDrops(true);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("canvasNote"));
    m_note->setWordWrap(true);
    m_note->setMargin(4);
    m_note->setStyleSheet(QStringLiteral("background-color: rgba(40, 40, 40, 200); color: white;"));
    // The canvas keeps its pointer: painting and panning go on under the note.
    m_note->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_note->hide();
}

PropMapView::~PropMapView()
{
    // The scene was made without a parent, and a view does not own the scene it shows.
    delete m_scene;
}

void PropMapView::clear()
{
    imageItem = nullptr;
    boxItem = nullptr;
    tilesItem = nullptr;
    gridData = nullptr;
    flagIcons.clear();
    // The rebuilt grid has other cells: a press before the next hover paints nothing.
    hoverItem = nullptr;
    hoverIndex = -1;
    m_scene->clear();
    setNote(QString());
}

void PropMapView::setNote(const QString &text)
{
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
    if (!text.isEmpty())
        placeNote();
}

QString PropMapView::note() const
{
    // isVisibleTo() ignores whether the canvas itself is on screen, so a note set before the
    // canvas is shown is still reported.
    return m_note->isVisibleTo(this) ? m_note->text() : QString();
}

void PropMapView::placeNote()
{
    // Leaves 4 pixels on each side: a canvas 300 wide gets a label 292 wide at x = 4, as tall as
    // the wrapped text needs.
    const int width = qMax(0, this->width() - 8);
    m_note->setGeometry(4, 4, width, m_note->heightForWidth(width));
    m_note->raise();
}

int PropMapView::applyFlagMode(int value, int mode)
{
    // The half and full bits of a pair exclude each other: mode 3 on an OPAQUE cell sets
    // HALF_OPAQUE and clears OPAQUE, leaving the passability and penetration bits alone. Applying
    // a mode twice gives the same value, so a drag may repaint a cell freely.
    switch (mode) {
    case 0:
        return value & ~ruravor::IMPASSABLE;
    case 1:
        return value | ruravor::IMPASSABLE;
    case 2:
        return value & ~(ruravor::OPAQUE | ruravor::HALF_OPAQUE);
    case 3:
        return (value | ruravor::HALF_OPAQUE) & ~ruravor::OPAQUE;
    case 4:
        return (value | ruravor::OPAQUE) & ~ruravor::HALF_OPAQUE;
    case 5:
        return value & ~(ruravor::IMPENETRABLE | ruravor::HALF_IMPENETRABLE);
    case 6:
        return (value | ruravor::HALF_IMPENETRABLE) & ~ruravor::IMPENETRABLE;
    case 7:
        return (value | ruravor::IMPENETRABLE) & ~ruravor::HALF_IMPENETRABLE;
    default:
        return value;
    }
}

int PropMapView::flagAt(int index) const
{
    return gridData && index >= 0 && index < gridData->flagmap_size() ? gridData->flagmap(index)
                                                                      : 0;
}

void PropMapView::setFlagAt(int index, int value)
{
    if (!gridData || index < 0)
        return;
    // The product is taken in 64 bits so that large dimensions cannot overflow. For a 3 by 2 grid
    // there are 6 cells: with 4 stored flags, writing index 5 first pads the map to 6 entries,
    // while index 6 is ignored and pads nothing.
    const qint64 cells = qint64(qMax(0, gridData->width())) * qMax(0, gridData->depth());
    if (index >= cells)
        return;
    while (gridData->flagmap_size() < cells)
        gridData->add_flagmap(0);
    gridData->set_flagmap(index, value);
}

void PropMapView::drawCell(QGraphicsItem *cell, int value)
{
    setTint(cell, (value & ruravor::IMPASSABLE) ? ImpassableTint : QColor());
    QGraphicsItem *group = flagIcons.value(cell);
    if (group) {
        // The children keep the order in which the group was built below: opacity first, then
        // penetration.
        const QList<QGraphicsItem *> icons = group->childItems();
        showIcon(icons.at(0), opacityIcon(value));
        showIcon(icons.at(1), penetrationIcon(value));
        return;
    }
    QGraphicsItem *opacity = iconItem(opacityIcon(value), -10);
    QGraphicsItem *penetration = iconItem(penetrationIcon(value), 10);
    m_scene->addItem(opacity);
    m_scene->addItem(penetration);
    group = m_scene->createItemGroup({ opacity, penetration });
    // The group is not a child of tilesItem, so the two positions are added: a cell at (40, 20) in
    // tiles at (0, -30) gets its icons around (40, -10).
    group->setPos(cell->pos() + tilesItem->pos());
    group->setZValue(IconZ);
    flagIcons.insert(cell, group);
}

void PropMapView::refreshFlagIcons()
{
    if (!tilesItem || !gridData)
        return;
    const QList<QGraphicsItem *> cells = tilesItem->childItems();
    for (int i = 0; i < cells.size(); ++i)
        drawCell(cells.at(i), flagAt(i));
}

void PropMapView::setCenter(const QPointF &point)
{
    const QRectF visible = mapToScene(QRect(0, 0, width(), height())).boundingRect();
    const QRectF bounds = sceneRect();
    const bool inside = point.x() >= bounds.left() && point.x() <= bounds.left() + bounds.width()
        && point.y() >= bounds.top() && point.y() <= bounds.top() + bounds.height();
    // With the scene rectangle running from -250 to 250, the point (300, 10) is held to (250, 10),
    // unless the whole rectangle is in view, in which case its middle (0, 0) is used.
    if (inside) {
        currentCenter = point;
    } else if (visible.contains(bounds)) {
        currentCenter =
            QPointF(bounds.left() + bounds.width() * 0.5, bounds.top() + bounds.height() * 0.5);
    } else {
        const qreal right = bounds.left() + bounds.width();
        const qreal bottom = bounds.top() + bounds.height();
        currentCenter = QPointF(qBound(bounds.left(), point.x(), right),
                                qBound(bounds.top(), point.y(), bottom));
    }
    centerOn(currentCenter);
}

void PropMapView::updateHover(const QPoint &position)
{
    const QPointF at = mapToScene(position);
    if (!tilesItem || !gridData)
        return;
    // Redrawing every cell from its flags takes the hover tint off the cell that had it before.
    refreshFlagIcons();
    hoverItem = nullptr;
    hoverIndex = -1;
    const QList<QGraphicsItem *> cells = tilesItem->childItems();
    for (int i = 0; i < cells.size(); ++i) {
        const QPointF c = cells.at(i)->pos() + tilesItem->pos();
        // The cell is a diamond 80 wide and 40 high around its centre. With the centre at (0, 0),
        // the point (20, 5) is inside, as 20/40 + 5/20 = 0.75, while (30, 10) gives 1.25 and is
        // outside.
        const QPolygonF diamond({ QPointF(c.x(), c.y() - 20), QPointF(c.x() - 40, c.y()),
                                  QPointF(c.x(), c.y() + 20), QPointF(c.x() + 40, c.y()) });
        if (!diamond.containsPoint(at, Qt::OddEvenFill))
            continue;
        hoverItem = cells.at(i);
        hoverIndex = i;
        setTint(hoverItem,
                (flagAt(i) & ruravor::IMPASSABLE) ? HoverImpassableTint : ImpassableTint);
    }
}

void PropMapView::paintHoveredCell()
{
    if (!tilesItem || !gridData || !hoverItem || hoverIndex < 0
        || hoverIndex >= tilesItem->childItems().size())
        return;
    // Without an editor the mode is -1, which applyFlagMode() answers with the unchanged value.
    const int mode = propEditor ? propEditor->gridFlagBrush : -1;
    const int value = applyFlagMode(flagAt(hoverIndex), mode);
    // The editor's history takes the cell; a canvas without one paints it as it stands.
    if (propEditor)
        propEditor->paintFlag(this, hoverIndex, value);
    else
        setFlagAt(hoverIndex, value);
}

void PropMapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        leftButtonDown = true;
        if (tilesItem && gridData && hoverItem) {
            paintHoveredCell();
            // The index is checked again because a clear() during painting resets it to -1 and
            // hoverItem to null. The redraw shows the cell's plain tint until the next move.
            if (hoverIndex >= 0 && hoverIndex < tilesItem->childItems().size())
                drawCell(hoverItem, flagAt(hoverIndex));
        }
    } else if (event->button() == Qt::RightButton) {
        rightButtonDown = true;
        lastPanPoint = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
    }
}

void PropMapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // notePaintedFlags() moves the stroke number on: cells painted under the key "flags/4" are
        // followed by a next stroke under "flags/5".
        leftButtonDown = false;
        // The stroke is one step of the editor's history.
        if (propEditor)
            propEditor->notePaintedFlags();
    } else if (event->button() == Qt::RightButton) {
        rightButtonDown = false;
        setCursor(Qt::ArrowCursor);
        lastPanPoint = QPoint();
    }
}

void PropMapView::mouseMoveEvent(QMouseEvent *event)
{
    // Paints the cell found by the previous event, since the hover is updated only afterwards;
    // that update also redraws the painted cell.
    if (leftButtonDown && tilesItem && gridData && hoverItem)
        paintHoveredCell();
    const QPoint position = event->position().toPoint();
    if (!rightButtonDown) {
        updateHover(position);
        setCursor(Qt::ArrowCursor);
    } else {
        panTo(position);
    }
}

void PropMapView::panTo(const QPoint &position)
{
    if (lastPanPoint.isNull())
        return;
    // Measured in scene units, so the drag follows the pointer at any zoom: at scale 2, dragging
    // 10 pixels to the right moves the centre 5 units to the left.
    const QPointF delta = mapToScene(lastPanPoint) - mapToScene(position);
    lastPanPoint = position;
    setCenter(currentCenter + delta);
}

void PropMapView::wheelEvent(QWheelEvent *event)
{
    const QPoint position = event->position().toPoint();
    const QPointF before = mapToScene(position);
    const QPointF center = currentCenter;
    const double factor = event->angleDelta().y() > 0 ? ZoomStep : 1.0 / ZoomStep;
    scale(factor, factor);
    // The same viewport position now maps to another scene point; moving the centre by the
    // difference makes up for that slide.
    const QPointF after = mapToScene(position);
    setCenter(center + (before - after));
}

void PropMapView::resizeEvent(QResizeEvent *event)
{
    setCenter(currentCenter);
    QGraphicsView::resizeEvent(event);
    // A new width wraps the text differently, so the note's height has to be worked out again.
    if (m_note->isVisibleTo(this))
        placeNote();
}

void PropMapView::showEvent(QShowEvent *event)
{
    setCenter(currentCenter);
    QGraphicsView::showEvent(event);
}

void PropMapView::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
}

void PropMapView::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void PropMapView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->ignore();
}

void PropMapView::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Only the first of several dropped files is imported. A drop without URLs, or on a canvas
    // without an editor, is accepted but changes nothing.
    if (data && data->hasUrls() && !data->urls().isEmpty() && propEditor)
        propEditor->importImage(data->urls().constFirst().toLocalFile());
    event->acceptProposedAction();
}
