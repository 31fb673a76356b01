#pragma once

#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

class HeldMapObjects;
class PropInstance;
class QGraphicsItem;
class QVector3;
class RegionData;
class RouteData;
class RouteNodeData;
class SceneDocument;
class SceneMap;
class SceneModel;
struct MapObjectRef;
struct SceneMapState;

namespace ruravor {
class PathRoute;
class RegionDef;
} // namespace ruravor

// A scene's objects on its map: the map's props as the scene registers them, its regions and
// patrol routes, and whole sets of objects taken off the map and put back. Owned by its scene
// (SceneDocument::mapObjects()).
class SceneMapObjects
{
public:
    explicit SceneMapObjects(SceneDocument &scene);

    // Regions and routes by their place in the order the scene saves them, or by id.
    RegionData *getRegionAt(int row) const;
    RouteData *getPatrolRouteAt(int row) const;
    int regionCount() const;
    int patrolRouteCount() const;
    QList<RouteData *> patrolRoutes() const;
    RouteData *findPatrolRoute(const QString &id) const;
    RegionData *findRegion(const QString &id) const;
    // A map prop or an actor.
    PropInstance *findPropInstanceByUniqueId(int uniqueId) const;
    // The map view's item of an object; null without a view.
    QGraphicsItem *findMapItemByUniqueId(int uniqueId) const;

    // The data half of a map prop the map holds: its tags counted and its interactions
    // listed, and the model told (once a view shows it, so the docks count its view). Tags
    // counted at an earlier placing are dropped first.
    void registerPlacedProp(PropInstance *instance);
    // The references the prop's tags hold in the Tags group go.
    void dropMapPropTags(PropInstance *instance);
    // Puts the prop on map (the scene's when null) at position (orientation -1: its own) and
    // registers it. shown: a view has placed it already.
    void placeMapProp(PropInstance *instance, const QVector3 &position, int orientation,
                      SceneMap *map = nullptr, bool shown = false);
    // The map's props leave the scene at once: the model and the docks let go of them, their
    // contents rows and their references go. The caller frees them.
    void forgetPlacedProps(const std::vector<PropInstance *> &instances);
    // Map objects by kind and number. takeMapObjects takes them off the scene, each once, with
    // one removal of the model for each kind: props and actors themselves, regions and route
    // nodes as stored, each with its place. What the scene does not hold is skipped.
    HeldMapObjects takeMapObjects(const QList<MapObjectRef> &objects);
    // Copies of them, on no map, with their numbers and places.
    HeldMapObjects copyMapObjects(const QList<MapObjectRef> &objects) const;
    // Puts held objects on the scene at their places, with one addition of the model for each
    // kind, and empties held; answers what came, in held's order. A node whose route is gone
    // brings the route back under its id: madeRoutes gets the ids of the routes so made.
    QList<MapObjectRef> putMapObjects(HeldMapObjects &held, QStringList *madeRoutes = nullptr);

    RegionData *addRegion(const QVector3 &anchor, const ruravor::RegionDef *region,
                          bool keepIdentifiers);
    RouteData *addPatrolRoute(const ruravor::PathRoute *route);
    // A node of route at position; index: its place in the route, -1 (or out of range)
    // appends it. Null without a route.
    RouteNodeData *addPathNode(RouteData *route, const QVector3 &position, int index = -1);
    void removePathNode(RouteData *route, int index);
    void removeRegion(RegionData *region);
    void removePatrolRoute(RouteData *route);
    void clearRegions();
    void clearPatrolRoutes();
    // Undo of the regions and routes: all of them as stored messages, and the objects a state
    // holds put back under their unique numbers (those it holds as absent removed).
    SceneMapState captureState() const;
    void restoreState(const SceneMapState &state);

private:
    // The scene's own parts.
    friend class SceneDocument;
    // registerPlacedProp but the model's part: false for a prop that cannot be registered.
    bool noteMapProp(PropInstance *instance);
    // Tells the model (the map and the Properties dock let go of it), drops the row and frees
    // the object; a route goes with its nodes.
    void deleteRegion(RegionData *region);
    void deletePatrolRoute(RouteData *route);
    // The nodes of a route being edited take their places as indices.
    void renumberRoute(RouteData *route);
    // With a map view, every route's nodes take their places as indices; without one the
    // routes keep them as read.
    void refreshPatrolRoutes();
    SceneDocument &m_scene;
    // The scene's model, which lives as long as the scene.
    SceneModel *const m_model;
};
