#pragma once

#include "propertybrowser/qvector3.h"

#include <QString>

class PatrolRoute;
class QGraphicsLineItem;
class QGraphicsPixmapItem;

namespace ruravor {
class PathNode;
}

// One cell of a patrol route, drawn as an icon with a line from the node before it.
class PatrolRouteNode
{
public:
    PatrolRouteNode(const ruravor::PathNode *stored, PatrolRoute *route);
    ~PatrolRouteNode();
    PatrolRouteNode(const PatrolRouteNode &) = delete;
    PatrolRouteNode &operator=(const PatrolRouteNode &) = delete;

    ruravor::PathNode *writeToPathNode() const;
    void setPosition(const QVector3 &position);
    void updateLabel(QVector3 &previous, int index);
    void setUniqueId(int id);
    void setHighlightState(int state);
    void setDimState(int state);

    QVector3 position;
    int index = 0;
    PatrolRoute *route = nullptr;
    // The route's identifier, kept so that a copy outliving its route can find it again
    // (or learn that it is gone) instead of following a dead pointer.
    QString routeIdRef;
    QGraphicsPixmapItem *iconItem = nullptr;
    QGraphicsLineItem *linkLine = nullptr;
    int uniqueId = 0;
};
