/*
 * Gives placed objects one orientation through the shared placed-setting command. The same test,
 * turns, picks the objects for the command and for turnedStandings, so the cells worked out
 * beforehand belong to the objects that would turn. pushOn builds the command and passes it on
 * together with the map extent it needs.
 */
#include "commandpropinstancerotate.h"

#include "commandmapextent.h"
#include "placedobject.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"

namespace {

// The request goes through orientationFor before it is compared, so one that ends at the present
// orientation is no turn: an object at 0 whose orientationFor(2) is 0 stays out when asked for 2.
bool turns(const PlacedObject &object, int orientation, int *had)
{
    *had = object.orientation();
    return object.mapLayer() != ruravor::MAPLAYER_LIGHTS
        && object.orientationFor(orientation) != object.orientation();
}

} // namespace

CommandPropInstanceRotate::CommandPropInstanceRotate(SceneDocument *scene,
                                                     const QList<MapObjectRef> &objects,
                                                     int orientation, QUndoCommand *parent)
    : CommandPlacedSetting(scene, QObject::tr("Rotate"), orientation, objects, &turns, parent)
{
}

QList<SceneMap::Standing>
CommandPropInstanceRotate::turnedStandings(const SceneDocument *scene,
                                           const QList<MapObjectRef> &objects, int orientation)
{
    QList<SceneMap::Standing> standings;
    if (!scene)
        return standings;
    for (const MapObjectRef &object : objects) {
        // References of other kinds, such as regions and route nodes, give null here and drop out
        // below.
        const PlacedObject *placed = object.kind == SceneObjectKind::PlacedObject
            ? scene->sceneModel()->placedObject(object.id)
            : nullptr;
        int had = 0;
        if (placed && placed->instanceData() && turns(*placed, orientation, &had))
            standings.append({ placed->position(),
                               SceneMap::cellsNeeded(*placed, placed->position(), orientation) });
    }
    return standings;
}

void CommandPropInstanceRotate::pushOn(SceneDocument *scene, const QList<MapObjectRef> &objects,
                                       int orientation, const QRect &extent)
{
    if (scene)
        CommandMapExtent::pushWith(
            scene, new CommandPropInstanceRotate(scene, objects, orientation), extent);
}

void CommandPropInstanceRotate::apply(SceneModel *model,
                                      const QList<MapObjectEdits::Setting> &settings,
                                      bool restoring)
{
    // An undo gives back the exact value, even one the definition has no view for.
    MapObjectEdits::turn(model, settings, restoring);
}
