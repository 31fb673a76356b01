/*
 * Builds a route and its nodes from a stored message, writes them back, and keeps the nodes'
 * labels and link lines in step with their order and the route's name.
 */
#include "patrolroute.h"

#include "commandcontext.h"
#include "mapview.h"
#include "objectnamesrevision.h"
#include "patrolroutenode.h"
#include "ruravor.pb.h"

PatrolRoute::PatrolRoute(const ruravor::PathRoute *stored)
    : RouteData(stored)
{
    if (stored) {
        for (const ruravor::PathNode &node : stored->nodes())
            nodes.append(new PatrolRouteNode(&node, this));
    }
    relabelNodes();
}

PatrolRoute::~PatrolRoute()
{
    // Told first, while the nodes still exist.
    MapView::mapObjectGone(this);
    // Each node leaves the list before it is freed.
    while (!nodes.isEmpty())
        delete nodes.takeLast();
}

// The caller owns the returned message.
ruravor::PathRoute *PatrolRoute::writeToPathRoute() const
{
    auto *route = new ruravor::PathRoute;
    writeFields(route);
    for (const PatrolRouteNode *node : nodes) {
        ruravor::PathNode *written = node->writeToPathNode();
        *route->add_nodes() = *written;
        // The assignment copied the node, so the temporary can go.
        delete written;
    }
    return route;
}

void PatrolRoute::relabelNodes()
{
    QVector3 previous;
    for (int i = 0; i < nodes.size(); ++i) {
        // Needs the nodes in order: each line starts at the position passed on from the node
        // before.
        nodes[i]->updateLabel(previous, i);
        previous = nodes[i]->position;
    }
}

void PatrolRoute::setDimState(int state)
{
    for (PatrolRouteNode *node : nodes)
        node->setDimState(state);
}

void PatrolRoute::setName(const QString &value)
{
    if (value != name)
        ObjectNamesChanged();
    name = value;
    relabelNodes();
    tellChanged();
}

void PatrolRoute::setPathType(int value)
{
    pathType = value;
    tellChanged();
}

void PatrolRoute::setCanMoveBeyondNode(bool value)
{
    canMoveBeyondNode = value;
    tellChanged();
}
