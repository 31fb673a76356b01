/*
 * Draws one route node as an icon and a line from the node before it. The constructor makes and
 * tags both items, but they join a scene and get their places only in lay(), which must run again
 * when the node, its predecessor or its place in the route changes.
 */
#include "routenodeitems.h"

#include "commandcontext.h"
#include "imagecache.h"
#include "mapitemindex.h"
#include "mapitemkeys.h"
#include "routedata.h"
#include "ruravor.pb.h"

#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPen>

namespace {

const QColor LinkColor(247, 197, 62);

} // namespace

RouteNodeItems::RouteNodeItems(const RouteNodeData *node)
{
    iconItem = new QGraphicsPixmapItem(
        ResourcePixmap(QStringLiteral(":images/resources/ed_region_path.png")));
    iconItem->setOffset(-16, -16);
    linkLine = new QGraphicsLineItem;
    linkLine->setPen(QPen(QBrush(LinkColor), 2.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    for (QGraphicsItem *item : items()) {
        MapItemKeys::setLayer(item, ruravor::MAPLAYER_PATHS);
        MapItemKeys::setOwner(item, const_cast<RouteNodeData *>(node));
        // The number is read here, so node must point to a live object.
        MapItemKeys::setUniqueId(item, node->uniqueId());
    }
}

RouteNodeItems::~RouteNodeItems()
{
    // The index lets go of each item before it is deleted.
    MapItemIndex::itemGone(iconItem);
    MapItemIndex::itemGone(linkLine);
    delete iconItem;
    delete linkLine;
}

QList<QGraphicsItem *> RouteNodeItems::items() const
{
    return { iconItem, linkLine };
}

bool RouteNodeItems::holds(const QGraphicsItem *item) const
{
    return item && (item == iconItem || item == linkLine);
}

void RouteNodeItems::lay(const RouteNodeData &node, const QString &routeName, int place,
                         const QVector3 &previous, QGraphicsScene *scene)
{
    // Both items are added together, so the icon's scene stands for the line's.
    if (scene && iconItem->scene() != scene) {
        scene->addItem(iconItem);
        scene->addItem(linkLine);
    }
    // The second node of a route named North shows North with 2 on the line below.
    const QString label = QStringLiteral("%1\n%2").arg(routeName).arg(place);
    MapItemKeys::setHoverText(iconItem, label);
    MapItemKeys::setHoverText(linkLine, label);
    iconItem->setPos(CommandContext::cellToScene(node.position));
    // For the first node both ends are the same point, so the line has no length.
    linkLine->setLine(
        QLineF(CommandContext::cellToScene(previous), CommandContext::cellToScene(node.position)));
    // An icon lower on the screen covers one above it: y 300 gives 100299. The line's ends carry
    // the scene coordinates and its own position is not set here, so an unmoved line stays at
    // 90999, behind that icon.
    iconItem->setZValue(iconItem->scenePos().y() + 99999.0);
    linkLine->setZValue(90999.0 + linkLine->pos().y());
    MapItemIndex::itemChanged(iconItem);
    MapItemIndex::itemChanged(linkLine);
}

void RouteNodeItems::setUniqueId(int id)
{
    MapItemKeys::setUniqueId(iconItem, id);
    MapItemKeys::setUniqueId(linkLine, id);
}

void RouteNodeItems::setHighlightState(int state)
{
    CommandContext::applyHighlightEffect(iconItem, state);
    // Colored from the base color, so a new state replaces the last one.
    QPen pen = linkLine->pen();
    pen.setColor(CommandContext::highlightColor(LinkColor, state));
    linkLine->setPen(pen);
}

void RouteNodeItems::setDimState(int state)
{
    CommandContext::setItemOpacity(iconItem, state);
    CommandContext::setItemOpacity(linkLine, state);
}
