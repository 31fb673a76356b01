#pragma once

#include "commandplacedsetting.h"
#include "scenemap.h"

class QRect;

// Gives the props and actors given one orientation.
// Regions, route nodes and lights keep theirs, and so does a prop whose definition has no other
// view to turn to.
class CommandPropInstanceRotate : public CommandPlacedSetting
{
public:
    CommandPropInstanceRotate(SceneDocument *scene, const QList<MapObjectRef> &objects,
                              int orientation, QUndoCommand *parent = nullptr);

    // The objects that turn, each where it stands with the cells its turned footprint needs:
    // what the larger-map question asks about.
    static QList<SceneMap::Standing> turnedStandings(const SceneDocument *scene,
                                                     const QList<MapObjectRef> &objects,
                                                     int orientation);
    // The turn as one step of scene, which makes the map as large as extent (null: as it is)
    // inside it; nothing when nothing turns.
    static void pushOn(SceneDocument *scene, const QList<MapObjectRef> &objects, int orientation,
                       const QRect &extent);

private:
    void apply(SceneModel *model, const QList<MapObjectEdits::Setting> &settings,
               bool restoring) override;
};
