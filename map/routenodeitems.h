#pragma once

#include "qvector3.h"

#include <QList>

class QGraphicsItem;
class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QString;
class RouteNodeData;

// The items that draw one node of a patrol route on a map view: its icon, and the line from
// the node before it. The view makes them for a registered node and frees them when the node
// leaves it.
class RouteNodeItems
{
public:
    // The items carry node as their owner key; nothing is read from it here.
    explicit RouteNodeItems(const RouteNodeData *node);
    ~RouteNodeItems();
    RouteNodeItems(const RouteNodeItems &) = delete;
    RouteNodeItems &operator=(const RouteNodeItems &) = delete;

    // Puts the items into scene (once) and lays them out as place in routeName's chain, the
    // line coming from previous (the node's own position for the first).
    void lay(const RouteNodeData &node, const QString &routeName, int place,
             const QVector3 &previous, QGraphicsScene *scene);
    void setUniqueId(int id);
    void setHighlightState(int state);
    void setDimState(int state);

    QList<QGraphicsItem *> items() const;
    bool holds(const QGraphicsItem *item) const;

    QGraphicsPixmapItem *iconItem = nullptr;
    QGraphicsLineItem *linkLine = nullptr;
};
