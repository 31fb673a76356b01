#pragma once

#include "commandplacedsetting.h"

// Gives the props, actors and lights given one level of detail.
class CommandPropInstanceLOD : public CommandPlacedSetting
{
public:
    CommandPropInstanceLOD(SceneDocument *scene, const QList<MapObjectRef> &objects,
                           int levelOfDetail, QUndoCommand *parent = nullptr);

private:
    void apply(SceneModel *model, const QList<MapObjectEdits::Setting> &settings,
               bool restoring) override;
};
