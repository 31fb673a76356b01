#include "commandpropinstancelod.h"

#include "commandcontext.h"
#include "placedobject.h"

namespace {

bool changesLevel(const PlacedObject &object, int level, int *had)
{
    *had = object.lod;
    return level != object.lod;
}

} // namespace

CommandPropInstanceLOD::CommandPropInstanceLOD(int level, QUndoCommand *parent)
    : CommandPropInstanceLOD(CommandContext::selectedMapObjects(), level, parent)
{
}

CommandPropInstanceLOD::CommandPropInstanceLOD(int level, const QList<QGraphicsItem *> &items,
                                               QUndoCommand *parent)
    : CommandPropInstanceLOD(CommandContext::mapObjectsOf(items), level, parent)
{
}

CommandPropInstanceLOD::CommandPropInstanceLOD(const QList<MapObjectRef> &objects, int level,
                                               QUndoCommand *parent)
    : CommandPlacedSetting(QObject::tr("Set Level of Detail"), level, objects, &changesLevel,
                           parent)
{
}

void CommandPropInstanceLOD::apply(SceneModel *model,
                                   const QList<MapObjectEdits::Setting> &settings, bool)
{
    MapObjectEdits::setLevelsOfDetail(model, settings);
}
