#pragma once

#include "commandplacedsetting.h"

// Gives props and actors one orientation: those selected when it is made, or those given.
// Regions, route nodes and lights keep theirs, and so does a prop whose definition has no other
// view to turn to.
class CommandPropInstanceRotate : public CommandPlacedSetting
{
public:
    explicit CommandPropInstanceRotate(int orientation, QUndoCommand *parent = nullptr);
    CommandPropInstanceRotate(const QList<MapObjectRef> &objects, int orientation,
                              QUndoCommand *parent = nullptr);

private:
    void apply(SceneModel *model, const QList<MapObjectEdits::Setting> &settings,
               bool restoring) override;
};
