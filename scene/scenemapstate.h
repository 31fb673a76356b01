#pragma once

#include <optional>
#include <string>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class RouteData;

// The scene's regions and patrol routes as stored messages, with the unique numbers map
// commands find them by. A full state holds every object; each side of an undo step holds only
// the objects the step changed, and the row orders whenever an object of that kind changed.
struct SceneMapState
{
    struct Route
    {
        std::string message;
        // The nodes' unique numbers, in node order.
        QList<int> nodeIds;
        bool operator==(const Route &other) const
        {
            return message == other.message && nodeIds == other.nodeIds;
        }
        bool operator!=(const Route &other) const { return !(*this == other); }
    };

    bool hasRegionOrder = false;
    // The regions' unique numbers in row order.
    QList<int> regionOrder;
    // Each region by unique number; no value: there is no such region on this side.
    QHash<int, std::optional<std::string>> regions;
    bool hasRouteOrder = false;
    // The routes' keys in row order: the object id, with "#n" for the n-th route that repeats
    // it (a file may hold two routes with one id).
    QStringList routeOrder;
    QHash<QString, std::optional<Route>> routes;

    bool isEmpty() const { return !hasRegionOrder && !hasRouteOrder; }
};

// The keys of the routes (in saving order) as SceneMapState keeps them.
QStringList sceneRouteKeys(const QList<RouteData *> &routes);

// What changed from was to now: each side with the objects that changed (absent where there
// is none on that side), both row orders of a kind that changed, and what the dock showed.
void sceneMapDifference(const SceneMapState &was, const SceneMapState &now, SceneMapState *before,
                        SceneMapState *after);
