#include "mapview.h"

#include <QGraphicsScene>

MapView::MapView(QWidget *parent)
    : QGraphicsView(parent)
{
}

MapView::~MapView() = default;

QPoint MapView::gridToScene(int x, int z)
{
    return QPoint(40 * (z - x), 20 * (x + z));
}
QVector3 MapView::sceneToGridCell(const QPoint &)
{
    return QVector3();
}
QVector3 MapView::getViewCenterGridPosition() const
{
    return QVector3();
}
void MapView::centerMap() { }
void MapView::recalculateMapBounds() { }
void MapView::initializeMap() { }
void MapView::positionCompass() { }
void MapView::positionFileInfoWidget() { }
void MapView::scaleView(double) { }
void MapView::addPropInstance(PropInstance *, const QVector3 &, int) { }
void MapView::refreshMapProps(QProgressDialog *) { }
QGraphicsItem *MapView::itemAtScenePoint(const QPointF &)
{
    return nullptr;
}
void MapView::restoreItemHighlight(QGraphicsItem *) { }
QList<QGraphicsItem *> MapView::itemsInSelectionArea() const
{
    return {};
}
PropInstance *MapView::propInstanceOfItem(QGraphicsItem *) const
{
    return nullptr;
}
void MapView::showSelectionArea() { }
void MapView::updateSelectionBoxes(bool) { }
void MapView::toggleLayerVisibility(int) { }
void MapView::setLayerState(int, int) { }
void MapView::applyLodVisibility() { }
void MapView::cycleLodMode() { }
void MapView::setOverdrawMode(bool) { }
bool MapView::loadMap(const QString &, const QString &)
{
    return false;
}
bool MapView::saveMap(const QString &, bool)
{
    return false;
}
bool MapView::updateHover(int, int)
{
    return false;
}
void MapView::beginLeftPress() { }
void MapView::dragStep() { }
void MapView::endLeftPress() { }
void MapView::moveSelection(const QVector3 &) { }
void MapView::rotateSelection(int) { }
bool MapView::removePropInstance(PropInstance *)
{
    return false;
}
void MapView::duplicateSelection() { }
void MapView::setSelectionLod(int) { }
void MapView::toggleTabletOptional() { }
int MapView::familyUseCount(const QString &, int) const
{
    return 0;
}
void MapView::increaseZoom() { }
void MapView::decreaseZoom() { }
void MapView::setZoom(int) { }
void MapView::selectSimilar() { }
void MapView::toggleOverdrawMode() { }
void MapView::mousePressEvent(QMouseEvent *) { }
void MapView::mouseReleaseEvent(QMouseEvent *) { }
void MapView::mouseMoveEvent(QMouseEvent *) { }
void MapView::wheelEvent(QWheelEvent *) { }
void MapView::keyPressEvent(QKeyEvent *) { }
void MapView::keyReleaseEvent(QKeyEvent *) { }
void MapView::resizeEvent(QResizeEvent *e)
{
    QGraphicsView::resizeEvent(e);
}
void MapView::closeEvent(QCloseEvent *e)
{
    QGraphicsView::closeEvent(e);
}
void MapView::dragEnterEvent(QDragEnterEvent *) { }
void MapView::dragMoveEvent(QDragMoveEvent *) { }
void MapView::dropEvent(QDropEvent *) { }
void MapView::drawBackground(QPainter *, const QRectF &) { }
void MapView::drawForeground(QPainter *, const QRectF &) { }
