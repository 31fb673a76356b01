/*
 * Keeps a route node's two graphics items, an icon and a link line, in step with its data. Both
 * carry the same layer, owner, number and label, so either leads back to the node. The constructor
 * only creates them; updateLabel puts them in the scene and lays them out, and later changes are
 * reported to MapItemIndex.
 */
#include "patrolroutenode.h"

#include "commandcontext.h"
#include "imagecache.h"
#include "mapitemindex.h"
#include "mapview.h"
#include "patrolroute.h"
#include "ruravor.pb.h"

#include <cmath>

#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPen>

namespace {

const QColor LinkColor(247, 197, 62);

} // namespace

PatrolRouteNode::PatrolRouteNode(const ruravor::PathNode *stored, PatrolRoute *owner)
    : RouteNodeData(stored)
    , route(owner)
{
    if (route)
        routeIdRef = route->idRef;
    // Stored as void pointer, so readers must ask for that same type.
    const QVariant self = QVariant::fromValue(static_cast<void *>(this));
    iconItem = new QGraphicsPixmapItem(
        ResourcePixmap(QStringLiteral(":images/resources/ed_region_path.png")));
    iconItem->setOffset(-16, -16);
    linkLine = new QGraphicsLineItem;
    linkLine->setPen(QPen(QBrush(LinkColor), 2.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (QGraphicsItem *item :
         { static_cast<QGraphicsItem *>(iconItem), static_cast<QGraphicsItem *>(linkLine) }) {
        item->setData(35, int(ruravor::MAPLAYER_PATHS));
        item->setData(34, self);
    }
    if (stored) {
        const QString label = QStringLiteral("\n%1").arg(index);
        iconItem->setData(38, label);
        linkLine->setData(38, label);
    }
    iconItem->setData(36, uniqueId);
    linkLine->setData(36, uniqueId);
}

PatrolRouteNode::~PatrolRouteNode()
{
    MapView::mapObjectGone(this);
    // The index is told while the items still exist.
    MapItemIndex::itemGone(iconItem);
    MapItemIndex::itemGone(linkLine);
    delete iconItem;
    delete linkLine;
}

// Moves the icon only; link lines get their ends in updateLabel.
void PatrolRouteNode::setPosition(const QVector3 &value)
{
    position = value;
    if (CommandContext::sceneMapView(CommandContext::scene())) {
        iconItem->setPos(CommandContext::cellToScene(position));
        MapItemIndex::itemChanged(iconItem);
    }
    tellChanged();
}

void PatrolRouteNode::updateLabel(QVector3 &previous, int i)
{
    MapView *view = CommandContext::sceneMapView(CommandContext::scene());
    // Without a view nothing changes, not even index.
    if (!view)
        return;
    QGraphicsScene *graphics = CommandContext::graphicsScene(view);
    if (graphics && iconItem->scene() != graphics) {
        graphics->addItem(iconItem);
        graphics->addItem(linkLine);
    }
    // The first node has no predecessor, so its line shrinks to a point.
    if (i == 0)
        previous = position;
    index = i;
    const QString label = QStringLiteral("%1\n%2").arg(route ? route->name : QString()).arg(index);
    iconItem->setData(38, label);
    linkLine->setData(38, label);
    iconItem->setPos(CommandContext::cellToScene(position));
    linkLine->setLine(
        QLineF(CommandContext::cellToScene(previous), CommandContext::cellToScene(position)));
    // Icons lower in the scene overlap those above: y 320 gives 100319, y 352 gives 100351.
    iconItem->setZValue(iconItem->scenePos().y() + 99999.0);
    linkLine->setZValue(90999.0 + linkLine->pos().y());
    MapItemIndex::itemChanged(iconItem);
    MapItemIndex::itemChanged(linkLine);
}

void PatrolRouteNode::setUniqueId(int id)
{
    // The base keeps the number; both items' copies must follow it.
    RouteNodeData::setUniqueId(id);
    iconItem->setData(36, id);
    linkLine->setData(36, id);
}

void PatrolRouteNode::setHighlightState(int state)
{
    CommandContext::applyHighlightEffect(iconItem, state);
    QPen pen = linkLine->pen();
    // Computed from the base colour, not the pen's current one, so repeated states do not add up.
    pen.setColor(CommandContext::highlightColor(LinkColor, state));
    linkLine->setPen(pen);
}

void PatrolRouteNode::setDimState(int state)
{
    CommandContext::setItemOpacity(iconItem, state);
    CommandContext::setItemOpacity(linkLine, state);
}
