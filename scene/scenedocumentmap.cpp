#include "mapview.h"
#include "propertybrowser/qvector3.h"
#include "ruravor.pb.h"
#include "scenedocument.h"

#include <QStandardItem>

// The scene's map objects: actors, interactable props, regions and patrol routes. Their
// classes belong to the map view; until those land the operations keep the trees only.

const ruravor::TsFunction *SceneDocument::findLibraryFunction(const QString &name) const
{
    return libraryFunctions.value(name, nullptr);
}

PatrolRoute *SceneDocument::findPatrolRoute(const QString &) const
{
    return nullptr;
}

SceneRegion *SceneDocument::findRegion(const QString &) const
{
    return nullptr;
}

PropInstance *SceneDocument::findActorById(const QString &) const
{
    return nullptr;
}

PropInstance *SceneDocument::findInteractablePropById(const QString &) const
{
    return nullptr;
}

PropInstance *SceneDocument::findPropInstanceByUniqueId(int) const
{
    return nullptr;
}

void SceneDocument::clearInteractableProps()
{
    if (interactablePropsGroup->rowCount() > 0)
        interactablePropsGroup->removeRows(0, interactablePropsGroup->rowCount());
    interactableProps.clear();
    lightProps.clear();
}

void SceneDocument::clearActors()
{
    if (actorsGroup->rowCount() > 0)
        actorsGroup->removeRows(0, actorsGroup->rowCount());
}

void SceneDocument::clearRegions()
{
    if (regionsGroup->rowCount() > 0)
        regionsGroup->removeRows(0, regionsGroup->rowCount());
}

void SceneDocument::clearPatrolRoutes()
{
    activePatrolRoute = nullptr;
    if (pathsGroup->rowCount() > 0)
        pathsGroup->removeRows(0, pathsGroup->rowCount());
}

PropInstance *SceneDocument::addActor(const QVector3 &, ruravor::PropDef *,
                                      const ruravor::PropInstance *,
                                      const ruravor::CharacterInstance *)
{
    return nullptr;
}

PropInstance *SceneDocument::cloneActor(PropInstance *)
{
    return nullptr;
}

void SceneDocument::removeActor(PropInstance *) { }

void SceneDocument::addActorsToMapView(MapView *) { }

void SceneDocument::updateActorAppearance(PropInstance *) { }

void SceneDocument::removeInteractableProp(PropInstance *) { }

PropInstance *SceneDocument::getPropInstanceForItem(QGraphicsItem *) const
{
    return nullptr;
}

void SceneDocument::moveMapItem(QGraphicsItem *, QVector3 &, bool) { }

QVector3 SceneDocument::getMapItemPosition(QGraphicsItem *) const
{
    return QVector3();
}

QGraphicsItem *SceneDocument::findMapItemByUniqueId(int) const
{
    return nullptr;
}

QGraphicsItem *SceneDocument::cloneMapItem(QGraphicsItem *, bool, bool)
{
    return nullptr;
}

bool SceneDocument::removeMapItem(QGraphicsItem *)
{
    return false;
}

SceneRegion *SceneDocument::addRegion(const QVector3 &, const ruravor::RegionDef *, bool)
{
    return nullptr;
}

PatrolRoute *SceneDocument::addPatrolRoute(const ruravor::PathRoute *)
{
    return nullptr;
}

PatrolRouteNode *SceneDocument::addPathNode(const QVector3 &)
{
    return nullptr;
}

void SceneDocument::removePathNode(int) { }

void SceneDocument::removeRegion(SceneRegion *) { }

void SceneDocument::removePatrolRoute(PatrolRoute *) { }

void SceneDocument::refreshRegions(MapView *) { }

void SceneDocument::refreshPatrolRoutes(MapView *) { }

bool SceneDocument::saveLinkedMap(bool asText)
{
    // Without a map view the scene is written alone.
    return !mapView || mapView->saveMap(mapName, asText);
}

void SceneDocument::writeMapObjects(ruravor::SceneDef *) { }

void SceneDocument::openSceneDialog() { }

ProjectFile SceneDocument::selectMapFile()
{
    return ProjectFile();
}
