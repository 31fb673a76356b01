#pragma once

#include "qvector3.h"
#include "scenemodel.h"

#include <optional>

#include <QList>

// One object of the map by kind and number: a placed prop or actor, a region or a route node.
struct MapObjectRef
{
    SceneObjectKind kind = SceneObjectKind::PlacedObject;
    int id = 0;
};

// The map's moves, turns and levels of detail on the scene's data. Each call changes every
// object it names first and then tells the model's views once per kind, so that a view redraws
// a step of thousands of objects in one pass. An object the model does not hold is skipped.
class MapObjectEdits
{
public:
    struct Placement
    {
        MapObjectRef object;
        QVector3 position;
    };
    // A new value (an orientation, a level of detail) for one placed object.
    struct Setting
    {
        int id = 0;
        int value = 0;
    };

    // Where a move finds the object: for a region its anchor, or its far corner with
    // regionCorner. None when the model does not hold it.
    static std::optional<QVector3> position(const SceneModel &model, const MapObjectRef &object,
                                            bool regionCorner);
    // Puts each object at its position. A region moves whole by its anchor; with regionCorner
    // its far corner goes there and the anchor stays, so that the region is resized.
    static void place(SceneModel *model, const QList<Placement> &placements, bool regionCorner);
    // Turns placed objects. An orientation the definition has no view for falls back to one it
    // has, unless restore: an undo gives back exactly what the object had.
    static void turn(SceneModel *model, const QList<Setting> &orientations, bool restore);
    static void setLevelsOfDetail(SceneModel *model, const QList<Setting> &levels);
};
