/*
 * Changes positions, orientations and levels of detail of map objects in the scene's data and then
 * reports them to the model in batches. position reads the same point that place writes for the
 * same regionCorner, so a caller can note where an object was and put it back. turn and
 * setLevelsOfDetail both pick their objects with heldSettings, and announce the change before it
 * is made as well as after.
 */
#include "mapobjectedits.h"

#include "placedobject.h"
#include "regiondata.h"
#include "routedata.h"

#include <QPair>

std::optional<QVector3> MapObjectEdits::position(const SceneModel &model,
                                                 const MapObjectRef &object, bool regionCorner)
{
    switch (object.kind) {
    case SceneObjectKind::PlacedObject:
        if (const PlacedObject *placed = model.placedObject(object.id))
            return placed->position();
        break;
    case SceneObjectKind::Region:
        if (const RegionData *region = model.region(object.id))
            return regionCorner ? region->position : region->anchorPosition;
        break;
    case SceneObjectKind::RouteNode:
        if (const RouteNodeData *node = model.routeNode(object.id))
            return node->position;
        break;
    default:
        break;
    }
    return std::nullopt;
}

void MapObjectEdits::place(SceneModel *model, const QList<Placement> &placements, bool regionCorner)
{
    QList<int> props;
    QList<int> regions;
    QList<int> nodes;
    for (const Placement &placement : placements) {
        const QVector3 &value = placement.position;
        const int id = placement.object.id;
        switch (placement.object.kind) {
        case SceneObjectKind::PlacedObject:
            // An object without instance data has nothing to store the point in, so it is neither
            // moved nor reported, although position still gives a place for it.
            if (PlacedObject *placed = model->placedObject(id); placed && placed->instanceData()) {
                placed->setGridPoint(value);
                props.append(id);
            }
            break;
        case SceneObjectKind::Region:
            if (RegionData *region = model->region(id)) {
                if (regionCorner) {
                    region->position = value;
                    // The size is signed: with the anchor at x 2, a corner put at x 7 gives 5 and
                    // one put at x 0 gives -2. The height goes into the corner only, not into the
                    // size.
                    region->size.x = value.x - region->anchorPosition.x;
                    region->size.z = value.z - region->anchorPosition.z;
                } else {
                    region->anchorPosition = value;
                    region->placeFarCorner();
                }
                regions.append(id);
            }
            break;
        case SceneObjectKind::RouteNode:
            if (RouteNodeData *node = model->routeNode(id)) {
                node->position = value;
                nodes.append(id);
            }
            break;
        default:
            break;
        }
    }
    // Reported only now, when all kinds have their new places, so that no listener sees a step
    // half done. The calls are made for empty lists too.
    model->placedObjectsMoved(props);
    model->objectsChangedOf(SceneObjectKind::Region, regions);
    model->objectsChangedOf(SceneObjectKind::RouteNode, nodes);
}

namespace {

// The valid settings whose objects the model holds with data, and their numbers.
QList<QPair<PlacedObject *, int>> heldSettings(const SceneModel *model,
                                               const QList<MapObjectEdits::Setting> &settings,
                                               bool (*valid)(int), QList<int> *ids)
{
    QList<QPair<PlacedObject *, int>> held;
    for (const MapObjectEdits::Setting &setting : settings) {
        PlacedObject *placed = model->placedObject(setting.id);
        // An invalid value drops the object from both lists, so ids names exactly the objects that
        // will change.
        if (!placed || !placed->instanceData() || !valid(setting.value))
            continue;
        held.append({ placed, setting.value });
        ids->append(setting.id);
    }
    return held;
}

} // namespace

void MapObjectEdits::turn(SceneModel *model, const QList<Setting> &orientations, bool restore)
{
    QList<int> ids;
    // The pointers are used after placedObjectsAboutToChange, so nothing that answers it may
    // delete a placed object.
    const auto held = heldSettings(model, orientations, &ruravor::Orientation_IsValid, &ids);
    // A view that keeps what the objects show lets go of it before their views change.
    model->placedObjectsAboutToChange(ids);
    for (const auto &[placed, value] : held) {
        // For a definition with views 0 and 2 only, turnTo(1) ends up storing 0, while
        // turnBackTo(1) stores 1 and only draws view 0.
        if (restore)
            placed->turnBackTo(value);
        else
            placed->turnTo(value);
    }
    model->placedObjectsMoved(ids);
}

void MapObjectEdits::setLevelsOfDetail(SceneModel *model, const QList<Setting> &levels)
{
    QList<int> ids;
    // Negative levels are skipped; there is no upper limit here.
    const auto held = heldSettings(
        model, levels, [](int level) { return level >= 0; }, &ids);
    model->placedObjectsAboutToChange(ids);
    for (const auto &[placed, value] : held)
        placed->writeLod(value);
    model->placedObjectsMoved(ids);
}
