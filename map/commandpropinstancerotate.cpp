#include "commandpropinstancerotate.h"

#include "commandcontext.h"
#include "placedobject.h"
#include "ruravor.pb.h"

namespace {

bool turnable(const PlacedObject &object, int *orientation)
{
    *orientation = object.orientation;
    return object.mapLayer != ruravor::MAPLAYER_LIGHTS;
}

} // namespace

CommandPropInstanceRotate::CommandPropInstanceRotate(int orientation, QUndoCommand *parent)
    : CommandPropInstanceRotate(CommandContext::selectedMapObjects(), orientation, parent)
{
}

CommandPropInstanceRotate::CommandPropInstanceRotate(const QList<MapObjectRef> &objects,
                                                     int orientation, QUndoCommand *parent)
    : CommandPlacedSetting(QObject::tr("Rotate"), orientation, objects, &turnable, parent)
{
}

void CommandPropInstanceRotate::apply(SceneModel *model,
                                      const QList<MapObjectEdits::Setting> &settings,
                                      bool restoring)
{
    // An undo gives back the exact value, even one the definition has no view for.
    MapObjectEdits::turn(model, settings, restoring);
}
