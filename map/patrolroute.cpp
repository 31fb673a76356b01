#include "patrolroute.h"

#include "patrolroutenode.h"
#include "ruravor.pb.h"

PatrolRoute::PatrolRoute(const ruravor::PathRoute *) { }

PatrolRoute::~PatrolRoute()
{
    while (!nodes.isEmpty())
        delete nodes.takeLast();
}

ruravor::PathRoute *PatrolRoute::writeToPathRoute() const
{
    return new ruravor::PathRoute;
}

void PatrolRoute::relabelNodes() { }
void PatrolRoute::setDimState(int) { }
void PatrolRoute::setName(const QString &value)
{
    name = value;
}
void PatrolRoute::setPathType(int value)
{
    pathType = value;
}
void PatrolRoute::setCanMoveBeyondNode(bool value)
{
    canMoveBeyondNode = value;
}
