#pragma once

#include "qvector3.h"
#include "sceneobject.h"

#include <QList>
#include <QString>

namespace ruravor {
class PathNode;
class PathRoute;
} // namespace ruravor

class RouteNodeData;

// A patrol route as stored: an ordered chain of cells for actors to walk along. It owns its
// nodes; the model registers them apart.
class RouteData : public SceneObject
{
public:
    // Without stored, a new route with a new identifier and no nodes.
    explicit RouteData(const ruravor::PathRoute *stored);
    ~RouteData() override;

    // The route's own fields; the nodes are the caller's.
    void writeFields(ruravor::PathRoute *route) const;
    // The route with its nodes, in order.
    ruravor::PathRoute *writeToPathRoute() const;
    // Each node takes its place in the chain as its index.
    void renumberNodes();

    int pathType = 0;
    QString name = QStringLiteral("New Patrol Route");
    QString idRef;
    bool canMoveBeyondNode = false;
    QList<RouteNodeData *> nodes;
};

// One cell of a patrol route, as stored.
class RouteNodeData : public SceneObject
{
public:
    // route: the route that will hold it, or null.
    RouteNodeData(const ruravor::PathNode *stored, RouteData *route);

    ruravor::PathNode *writeToPathNode() const;

    QVector3 position;
    int index = 0;
    // The identifier of the route it belongs to: a copy outliving its route finds it again by
    // this (or learns that it is gone).
    QString routeIdRef;
    // The route whose list holds it; null for none.
    RouteData *route = nullptr;
};
