#include "commandpropinstancerotate.h"

#include "placedobject.h"
#include "ruravor.pb.h"

namespace {

bool turns(const PlacedObject &object, int orientation, int *had)
{
    *had = object.orientation;
    return object.mapLayer != ruravor::MAPLAYER_LIGHTS
        && object.orientationFor(orientation) != object.orientation;
}

} // namespace

CommandPropInstanceRotate::CommandPropInstanceRotate(SceneDocument *scene,
                                                     const QList<MapObjectRef> &objects,
                                                     int orientation, QUndoCommand *parent)
    : CommandPlacedSetting(scene, QObject::tr("Rotate"), orientation, objects, &turns, parent)
{
}

void CommandPropInstanceRotate::apply(SceneModel *model,
                                      const QList<MapObjectEdits::Setting> &settings,
                                      bool restoring)
{
    // An undo gives back the exact value, even one the definition has no view for.
    MapObjectEdits::turn(model, settings, restoring);
}
