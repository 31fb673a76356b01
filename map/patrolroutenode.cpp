#include "patrolroutenode.h"

#include "ruravor.pb.h"

PatrolRouteNode::PatrolRouteNode(const ruravor::PathNode *, PatrolRoute *owner)
    : route(owner)
{
}

PatrolRouteNode::~PatrolRouteNode() = default;

ruravor::PathNode *PatrolRouteNode::writeToPathNode() const
{
    return new ruravor::PathNode;
}

void PatrolRouteNode::setPosition(const QVector3 &value)
{
    position = value;
}
void PatrolRouteNode::updateLabel(QVector3 &, int i)
{
    index = i;
}
void PatrolRouteNode::setUniqueId(int id)
{
    uniqueId = id;
}
void PatrolRouteNode::setHighlightState(int) { }
void PatrolRouteNode::setDimState(int) { }
