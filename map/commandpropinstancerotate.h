#pragma once

#include "commandplacedsetting.h"

// Gives the props and actors given one orientation.
// Regions, route nodes and lights keep theirs, and so does a prop whose definition has no other
// view to turn to.
class CommandPropInstanceRotate : public CommandPlacedSetting
{
public:
    CommandPropInstanceRotate(SceneDocument *scene, const QList<MapObjectRef> &objects,
                              int orientation, QUndoCommand *parent = nullptr);

private:
    void apply(SceneModel *model, const QList<MapObjectEdits::Setting> &settings,
               bool restoring) override;
};
