// The property browser's page of a patrol route and its path nodes.
#include "commandcontext.h"
#include "mapview.h"
#include "objectnamesrevision.h"
#include "propertybrowser.h"
#include "qtpropertybrowser.h"
#include "routedata.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenemapstep.h"

#include <QDebug>
#include <QStandardItem>

namespace {

enum RouteField {
    PathName,
    PathType,
    AllowBeyondNode,
    NumberOfNodes,
};

// The row's upper bound unless the route is longer: one typed number must not append
// billions of nodes.
constexpr int MostNodesPerEdit = 1000;

// A scene emptied without emptying the dock takes the shown route along; only the open
// scene's rows tell, without touching the route, that it is still there.
bool isInOpenScene(const SceneDocument *scene, const RouteData *route)
{
    if (!scene)
        return true;
    for (int row = 0; row < scene->mapObjects().patrolRouteCount(); ++row) {
        if (scene->mapObjects().getPatrolRouteAt(row) == route)
            return true;
    }
    return false;
}

} // namespace

void PropertyBrowser::showPatrolRoute(RouteData *route)
{
    if (!route || !isInOpenScene(scene(), route)) {
        resetBrowser();
        return;
    }
    clearSelectedItem();
    holdShown(SceneObjectKind::Route, route->uniqueId(), route->sceneModel());
    // New path nodes of Scene Contents go to the route shown.
    if (MapView *view = CommandContext::sceneMapView(scene()))
        view->setActivePatrolRoute(route);

    // An unnamed object still gets its group: the rows hang below it.
    beginPage(PatrolRoutePage, QString());
    QtVariantProperty *group = addGroup(route->name, MainGroupColor);
    addRow(group, QMetaType::QString, QStringLiteral("Path Name"), PathName)->setValue(route->name);
    QtVariantProperty *type = addRow(group, QtVariantPropertyManager::enumTypeId(),
                                     QStringLiteral("Path Type"), PathType);
    type->setAttribute(QStringLiteral("enumNames"),
                       QStringList { QStringLiteral("Loop"), QStringLiteral("Ping-Pong"),
                                     QStringLiteral("Stop at End") });
    type->setValue(route->pathType);
    addRow(group, QMetaType::Bool, QStringLiteral("Allow Movement Beyond Node"), AllowBeyondNode)
        ->setValue(route->canMoveBeyondNode);
    QtVariantProperty *count =
        addRow(group, QMetaType::Int, QStringLiteral("Number of Nodes"), NumberOfNodes);
    count->setAttribute(QStringLiteral("maximum"),
                        qMax(MostNodesPerEdit, int(route->nodes.size())));
    count->setValue(int(route->nodes.size()));

    finishPage(&PropertyBrowser::selectedPathValueChanged);
    setButtonsEnabled(false, false, false, false);
}

void PropertyBrowser::selectedPathValueChanged(QtProperty *property, const QVariant &value)
{
    // Putting the count back into its row reports the row again; that report changes nothing.
    static bool restoringCount = false;
    const RowTarget *target = rowTarget(property);
    RouteData *route = activePatrolRoute();
    if (!target || !route || pageKind() != PatrolRoutePage || restoringCount)
        return;
    if (!isInOpenScene(scene(), route)) {
        resetBrowser();
        return;
    }

    QString text = tr("Edit Patrol Route");
    if (RouteField(target->field) == PathName) {
        text = tr("Rename Patrol Route");
    } else if (RouteField(target->field) == NumberOfNodes) {
        const int change = qMax(1, value.toInt()) - int(route->nodes.size());
        if (change > 0)
            text = change == 1 ? tr("Add Path Node") : tr("Add Path Nodes");
        else
            text = change == -1 ? tr("Delete Path Node") : tr("Delete Path Nodes");
    }
    SceneDocument *scene = this->scene();
    const RouteField field = RouteField(target->field);
    const bool renamed = field == PathName && value.toString() != route->name;
    QRect extent = scene->sceneMap()->extent();
    const int wanted = qMax(1, value.toInt());
    QVector3 centre;
    if (field == NumberOfNodes && wanted > int(route->nodes.size())) {
        const std::optional<QVector3> viewCentre = CommandContext::sceneViewCentre(scene);
        // New nodes go under the view's centre; without a map there is no place. Off the map
        // only once the map is larger, which is part of this step.
        if (!viewCentre) {
            qDebug() << "No map view: no path nodes added to" << route->name;
        } else {
            centre = *viewCentre;
        }
        if (!viewCentre
            || !CommandContext::acceptPlacement(
                scene, { { centre, SceneMap::nodeCellsNeeded(centre) } }, route->name, &extent)) {
            restoringCount = true;
            variantManager()->setValue(property, int(route->nodes.size()));
            restoringCount = false;
            return;
        }
    }

    auto edit = [field, value, wanted, centre](RouteData &route, SceneMapObjects &objects) {
        switch (field) {
        case PathName:
            route.name = value.toString();
            break;
        case PathType:
            route.pathType = value.toInt();
            break;
        case AllowBeyondNode:
            route.canMoveBeyondNode = value.toBool();
            break;
        case NumberOfNodes: {
            int count = int(route.nodes.size());
            for (; count < wanted; ++count)
                objects.addPathNode(&route, centre);
            for (; count > wanted; --count)
                objects.removePathNode(&route, count - 1);
            break;
        }
        }
    };
    // One undo step, made only when the route's stored values change; it marks the scene.
    CommandSceneMapChange::pushWithExtent(
        scene, CommandSceneMapChange::editRoute(scene, text, route, edit), extent);
    if (renamed)
        ObjectNamesChanged();

    emit selectedItemChanged();
}
