#pragma once

#include "routedata.h"

#include <QList>

class PatrolRouteNode;

namespace ruravor {
class PathRoute;
}

// An ordered chain of cells for actors to walk along, as the map shows it; it owns its nodes.
class PatrolRoute : public RouteData
{
public:
    explicit PatrolRoute(const ruravor::PathRoute *stored);
    ~PatrolRoute();
    PatrolRoute(const PatrolRoute &) = delete;
    PatrolRoute &operator=(const PatrolRoute &) = delete;

    ruravor::PathRoute *writeToPathRoute() const;
    void relabelNodes();
    void setDimState(int state);
    void setName(const QString &name);
    void setPathType(int type);
    void setCanMoveBeyondNode(bool canMove);

    QList<PatrolRouteNode *> nodes;
};
