#include "tile.h"

#include "mapitemkeys.h"

#include <QGraphicsSceneMouseEvent>

Tile::Tile(PropInstance *owner, bool renderEnabled, QGraphicsItem *parent)
    : QGraphicsPixmapItem(parent)
    , renderEnabled(renderEnabled)
    , owner(owner)
{
    badge = new QGraphicsPixmapItem(QPixmap(QStringLiteral(":/images/resources/exclamation.png")),
                                    this);
    badge->hide();
}

Tile::Tile(const QString &hoverText, QGraphicsItem *parent)
    : QGraphicsPixmapItem(parent)
{
    badge = new QGraphicsPixmapItem(QPixmap(QStringLiteral(":/images/resources/exclamation.png")),
                                    this);
    badge->hide();
    MapItemKeys::setLayer(this, 4);
    MapItemKeys::setLayer(badge, 4);
    MapItemKeys::setHoverText(this, hoverText);
    MapItemKeys::setHoverText(badge, hoverText);
}

Tile::~Tile() = default;

void Tile::refresh() { }
void Tile::setPosition(double x, double y, double z, bool deferRefresh)
{
    position = QVector3(x, y, z);
    if (!deferRefresh)
        refresh();
}
void Tile::setOrientation(int o, bool deferRefresh)
{
    orientation = o;
    if (!deferRefresh)
        refresh();
}
void Tile::setOverdrawMode(bool on)
{
    if (on == overdrawMode)
        return;
    overdrawMode = on;
    refresh();
}
void Tile::setWarningBadgeVisible(bool visible)
{
    badge->setVisible(visible);
}
QSize Tile::getOpaqueImageSize() const
{
    return QSize();
}
bool Tile::isOpaqueAt(int, int) const
{
    return false;
}
Tile *Tile::clone() const
{
    return nullptr;
}
void Tile::updateDepth(const ruravor::PropView &) { }
QString Tile::buildHoverText() const
{
    return QString();
}
void Tile::placeImage(const ruravor::PropView &) { }

void Tile::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->ignore();
}
void Tile::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    event->ignore();
}
void Tile::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->ignore();
}
