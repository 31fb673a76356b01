#include "editorcontext.h"
#include "mapview.h"
#include "patrolroute.h"
#include "patrolroutenode.h"
#include "propertybrowser/qvector3.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneregion.h"
#include "scenewindow.h"

#include <QIcon>
#include <QStandardItem>

// The scene's map objects: actors, interactable props, regions and patrol routes. Their
// classes belong to the map view; until those land the operations keep the trees only.

const ruravor::TsFunction *SceneDocument::findLibraryFunction(const QString &name) const
{
    return libraryFunctions.value(name, nullptr);
}

PatrolRoute *SceneDocument::findPatrolRoute(const QString &id) const
{
    for (int row = 0; row < pathsGroup->rowCount(); ++row) {
        PatrolRoute *route = getPatrolRouteAt(row);
        if (route && route->idRef == id)
            return route;
    }
    return nullptr;
}

SceneRegion *SceneDocument::findRegion(const QString &id) const
{
    for (int row = 0; row < regionsGroup->rowCount(); ++row) {
        SceneRegion *region = getRegionAt(row);
        if (region && region->idRef == id)
            return region;
    }
    return nullptr;
}

PropInstance *SceneDocument::findPropInstanceByUniqueId(int) const
{
    return nullptr;
}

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

namespace {

QStandardItem *mapObjectRow(const QString &name, const QString &icon, int kind, void *object)
{
    auto *row = new QStandardItem(QIcon(icon), name);
    row->setEditable(false);
    row->setSelectable(true);
    row->setDragEnabled(false);
    row->setDropEnabled(true);
    row->setData(QVariant::fromValue(object), SceneDocument::ObjectRole);
    row->setData(kind, SceneDocument::KindRole);
    row->setData(1, SceneDocument::ObjectRowRole);
    return row;
}

QString regionIcon(const SceneRegion *region)
{
    if (region->isCamera)
        return QStringLiteral(":/images/resources/ed_region_camera.png");
    if (region->isTeleporter)
        return QStringLiteral(":/images/resources/ed_region_teleporter.png");
    return QStringLiteral(":/images/resources/ed_region_interactive.png");
}

} // namespace

SceneRegion *SceneDocument::addRegion(const QVector3 &anchor, const ruravor::RegionDef *region,
                                      bool keepIdentifiers)
{
    auto *added = new SceneRegion(this, region, keepIdentifiers);
    added->setAnchorPosition(anchor);
    added->row = mapObjectRow(added->name, regionIcon(added), SceneDataRegion, added);
    regionsGroup->appendRow(added->row);
    refreshRegions(mapView);
    return added;
}

PatrolRoute *SceneDocument::addPatrolRoute(const ruravor::PathRoute *route)
{
    auto *added = new PatrolRoute(route);
    added->row =
        mapObjectRow(added->name, QStringLiteral(":/images/resources/ed_visibility_path.png"),
                     SceneDataPath, added);
    pathsGroup->appendRow(added->row);
    refreshPatrolRoutes(mapView);
    return added;
}

PatrolRouteNode *SceneDocument::addPathNode(const QVector3 &position)
{
    if (!activePatrolRoute)
        activePatrolRoute = addPatrolRoute(nullptr);
    auto *node = new PatrolRouteNode(nullptr, activePatrolRoute);
    node->setPosition(position);
    activePatrolRoute->nodes.append(node);
    activePatrolRoute->relabelNodes();
    refreshPatrolRoutes(mapView);
    SceneWindow::setModified();
    return node;
}

void SceneDocument::removePathNode(int index)
{
    if (!activePatrolRoute || index < 0 || index >= activePatrolRoute->nodes.size())
        return;
    delete activePatrolRoute->nodes.takeAt(index);
    activePatrolRoute->relabelNodes();
    refreshPatrolRoutes(mapView);
    SceneWindow::setModified();
}

void SceneDocument::removeRegion(SceneRegion *region)
{
    if (!region)
        return;
    if (region->row)
        regionsGroup->removeRow(region->row->row());
    delete region;
    EditorContext::instance()->clearPropertyBrowser();
    refreshRegions(mapView);
    SceneWindow::setModified();
}

void SceneDocument::removePatrolRoute(PatrolRoute *route)
{
    activePatrolRoute = nullptr;
    if (!route)
        return;
    if (route->row)
        pathsGroup->removeRow(route->row->row());
    delete route;
    EditorContext::instance()->clearPropertyBrowser();
    refreshPatrolRoutes(mapView);
    SceneWindow::setModified();
}

void SceneDocument::refreshRegions(MapView *view)
{
    if (!view)
        return;
    for (int row = 0; row < regionsGroup->rowCount(); ++row) {
        if (SceneRegion *region = getRegionAt(row))
            region->updateGraphics();
    }
}

void SceneDocument::refreshPatrolRoutes(MapView *view)
{
    if (!view)
        return;
    for (int row = 0; row < pathsGroup->rowCount(); ++row) {
        if (PatrolRoute *route = getPatrolRouteAt(row))
            route->relabelNodes();
    }
}

void SceneDocument::clearRegions()
{
    while (regionsGroup->rowCount() > 0) {
        SceneRegion *region = getRegionAt(0);
        regionsGroup->removeRow(0);
        delete region;
    }
}

void SceneDocument::clearPatrolRoutes()
{
    activePatrolRoute = nullptr;
    while (pathsGroup->rowCount() > 0) {
        PatrolRoute *route = getPatrolRouteAt(0);
        pathsGroup->removeRow(0);
        delete route;
    }
}

bool SceneDocument::saveLinkedMap(bool asText)
{
    // Without a map view the scene is written alone.
    return !mapView || mapView->saveMap(mapName, asText);
}

void SceneDocument::writeMapObjects(ruravor::SceneDef *scene)
{
    for (int row = 0; row < regionsGroup->rowCount(); ++row) {
        ruravor::RegionDef *entry = scene->add_regions();
        if (SceneRegion *region = getRegionAt(row)) {
            std::unique_ptr<ruravor::RegionDef> made(region->toRegionDef());
            entry->Swap(made.get());
        }
    }
    for (int row = 0; row < pathsGroup->rowCount(); ++row) {
        ruravor::PathRoute *entry = scene->add_patrolroutes();
        if (PatrolRoute *route = getPatrolRouteAt(row)) {
            std::unique_ptr<ruravor::PathRoute> made(route->writeToPathRoute());
            entry->Swap(made.get());
        }
    }
    for (int row = 0; row < actorsGroup->rowCount(); ++row) {
        PropInstance *actor = getActorAt(row);
        if (actor && actor->instanceData)
            *scene->add_characters() = *actor->instanceData;
    }
}

void SceneDocument::openSceneDialog() { }

ProjectFile SceneDocument::selectMapFile()
{
    return ProjectFile();
}
