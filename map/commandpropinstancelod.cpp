/*
 * Sets one level of detail on placed objects: changesLevel is the test handed to the base class,
 * and apply writes the settings it is given to the model.
 */
#include "commandpropinstancelod.h"

#include "placedobject.h"

namespace {

// With level 2, an object at 0 gives true and had 0; one already at 2 gives false, with had filled
// in all the same.
bool changesLevel(const PlacedObject &object, int level, int *had)
{
    *had = object.lod();
    return level != object.lod();
}

} // namespace

CommandPropInstanceLOD::CommandPropInstanceLOD(SceneDocument *scene,
                                               const QList<MapObjectRef> &objects, int level,
                                               QUndoCommand *parent)
    : CommandPlacedSetting(scene, QObject::tr("Set Level of Detail"), level, objects, &changesLevel,
                           parent)
{
}

void CommandPropInstanceLOD::apply(SceneModel *model,
                                   const QList<MapObjectEdits::Setting> &settings, bool)
{
    MapObjectEdits::setLevelsOfDetail(model, settings);
}
