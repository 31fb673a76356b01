#pragma once

#include "commandplacedsetting.h"

class QGraphicsItem;

// Gives props, actors and lights one level of detail: those selected when it is made, or those
// given.
class CommandPropInstanceLOD : public CommandPlacedSetting
{
public:
    explicit CommandPropInstanceLOD(int levelOfDetail, QUndoCommand *parent = nullptr);
    CommandPropInstanceLOD(int levelOfDetail, const QList<QGraphicsItem *> &items,
                           QUndoCommand *parent = nullptr);
    CommandPropInstanceLOD(const QList<MapObjectRef> &objects, int levelOfDetail,
                           QUndoCommand *parent = nullptr);

private:
    void apply(SceneModel *model, const QList<MapObjectEdits::Setting> &settings,
               bool restoring) override;
};
