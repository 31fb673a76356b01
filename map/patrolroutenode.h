#pragma once

#include "routedata.h"

class PatrolRoute;
class QGraphicsLineItem;
class QGraphicsPixmapItem;

// One cell of a patrol route, drawn as an icon with a line from the node before it.
class PatrolRouteNode : public RouteNodeData
{
public:
    PatrolRouteNode(const ruravor::PathNode *stored, PatrolRoute *route);
    ~PatrolRouteNode();
    PatrolRouteNode(const PatrolRouteNode &) = delete;
    PatrolRouteNode &operator=(const PatrolRouteNode &) = delete;

    void setPosition(const QVector3 &position);
    void updateLabel(QVector3 &previous, int index);
    void setUniqueId(int id);
    void setHighlightState(int state);
    void setDimState(int state);

    PatrolRoute *route = nullptr;
    QGraphicsPixmapItem *iconItem = nullptr;
    QGraphicsLineItem *linkLine = nullptr;
};
