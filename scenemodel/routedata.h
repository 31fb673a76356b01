#pragma once

#include "propertybrowser/qvector3.h"
#include "sceneobject.h"

#include <QString>

namespace ruravor {
class PathNode;
class PathRoute;
} // namespace ruravor

// A patrol route as stored, without its nodes: the map's route owns those.
class RouteData : public SceneObject
{
public:
    // Without stored, a new route with a new identifier.
    explicit RouteData(const ruravor::PathRoute *stored);

    // The route's own fields; the nodes are the caller's.
    void writeFields(ruravor::PathRoute *route) const;

    int pathType = 0;
    QString name = QStringLiteral("New Patrol Route");
    QString idRef;
    bool canMoveBeyondNode = false;
};

// One cell of a patrol route, as stored.
class RouteNodeData : public SceneObject
{
public:
    explicit RouteNodeData(const ruravor::PathNode *stored);

    ruravor::PathNode *writeToPathNode() const;

    QVector3 position;
    int index = 0;
    // The identifier of the route it belongs to: a copy outliving its route finds it again by
    // this (or learns that it is gone).
    QString routeIdRef;
};
