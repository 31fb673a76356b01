/*
 * Converts patrol routes and their nodes between stored messages and editable objects. Reading a
 * route creates one node for each stored node, and writing joins the nodes' messages in list
 * order. A node writes the index it holds, whatever its place, so renumberNodes has to run after
 * the list changes and before the route is written.
 */
#include "routedata.h"

#include "objectid.h"
#include "ruravor.pb.h"
#include "uniqueids.h"

#include <memory>

namespace {

// Routes are numbered apart from the map's objects, so that the numbers a recovery copy
// replays for those stay as they were.
int nextRouteId()
{
    static int last = 0;
    return ++last;
}

} // namespace

RouteData::RouteData(const ruravor::PathRoute *stored)
    : SceneObject(SceneObjectKind::Route)
{
    setUniqueId(nextRouteId());
    if (!stored) {
        idRef = ObjectIdGenerator::instance()->newHexId();
        return;
    }
    name = QString::fromStdString(stored->name());
    pathType = stored->pathtype();
    if (stored->has_can_move_beyond_node())
        canMoveBeyondNode = stored->can_move_beyond_node();
    // Must be set before the nodes are made, because each node's constructor copies the route's
    // idRef.
    idRef = stored->has_idref() ? QString::fromStdString(stored->idref().id())
                                : ObjectIdGenerator::instance()->newHexId();
    for (const ruravor::PathNode &node : stored->nodes())
        nodes.append(new RouteNodeData(&node, this));
}

RouteData::~RouteData()
{
    qDeleteAll(nodes);
}

void RouteData::writeFields(ruravor::PathRoute *route) const
{
    route->set_name(name.toStdString());
    route->set_pathtype(pathType);
    route->set_can_move_beyond_node(canMoveBeyondNode);
    route->mutable_idref()->set_id(idRef.toStdString());
}

ruravor::PathRoute *RouteData::writeToPathRoute() const
{
    auto *route = new ruravor::PathRoute;
    writeFields(route);
    for (const RouteNodeData *node : nodes) {
        // The content is swapped into the route's new element instead of copied, and the
        // unique_ptr frees the emptied message.
        std::unique_ptr<ruravor::PathNode> written(node->writeToPathNode());
        route->add_nodes()->Swap(written.get());
    }
    return route;
}

void RouteData::renumberNodes()
{
    for (int i = 0; i < nodes.size(); ++i)
        nodes[i]->index = i;
}

RouteNodeData::RouteNodeData(const ruravor::PathNode *stored, RouteData *owner)
    : SceneObject(SceneObjectKind::RouteNode)
    , route(owner)
{
    if (route)
        routeIdRef = route->idRef;
    setUniqueId(NextUniqueId());
    if (stored) {
        index = stored->index();
        // The stored height is not read: nodes lie at y 0.
        position = QVector3(stored->position().x(), 0, stored->position().z());
    }
}

ruravor::PathNode *RouteNodeData::writeToPathNode() const
{
    auto *node = new ruravor::PathNode;
    node->mutable_position()->set_x(float(position.x));
    node->mutable_position()->set_z(float(position.z));
    node->set_index(index);
    return node;
}
