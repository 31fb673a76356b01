// The scene analysis dock's clicks: a row of the tree selects its object on the map.
#include "commandcontext.h"
#include "editorwindow.h"
#include "mapview.h"
#include "propinstance.h"
#include "sceneanalysisview.h"
#include "scenedocument.h"
#include "scenemodel.h"

#include <QDebug>
#include <QPointF>
#include <QStandardItem>
#include <QStandardItemModel>

// Turns a click in the cost tree into a jump to what the row is about. The row's Name cell holds a
// target text and its fifth cell a category, and the category decides how the target is looked up.
// Actors and map props both end in selectPlacedObject, while a trigger is handed to the window by
// its target; a row without a target does nothing.
void SceneAnalysisView::handleTreeClick(const QModelIndex &index)
{
    // The row's Name cell, whichever cell was double-clicked.
    QStandardItem *nameCell = nullptr;
    if (QStandardItem *clicked = detailModel->itemFromIndex(index)) {
        QStandardItem *parent = clicked->parent();
        // A top-level item has no parent item, so its row is read from the model itself.
        nameCell = parent ? parent->child(clicked->row(), 0) : detailModel->item(clicked->row(), 0);
    }
    if (!nameCell) {
        qWarning() << "QStandardItem for index: " << index.data().toString() << " is null!";
        return;
    }
    const QString target = nameCell->data(CostValueRole).toString();
    qDebug() << "clicked:" << target;
    if (target.isEmpty())
        return;

    QStandardItem *parent = nameCell->parent();
    QStandardItem *typeCell =
        parent ? parent->child(nameCell->row(), 4) : detailModel->item(nameCell->row(), 4);
    const int category = typeCell ? typeCell->data(CostValueRole).toInt() : -1;
    EditorWindow *window = mainWindow();
    SceneDocument *scene = activeScene();
    if (!scene || !window)
        return;

    switch (category) {
    case GeneralTriggers:
    case MovementTriggers:
        // A trigger deleted since the last analysis is simply not found.
        if (scene->sceneModel()->findTrigger(target))
            window->showSceneDataTrigger(target);
        break;
    case SceneActors:
        if (PropInstance *actor = scene->actors().findActorById(target))
            selectPlacedObject(actor);
        break;
    case MapData:
        // A target such as "12.5|40" is a position: the view centers on (12.5, 40) and nothing is
        // selected. Without a bar it is read as a prop's unique number.
        if (target.contains(QLatin1Char('|'))) {
            const QStringList parts = target.split(QLatin1Char('|'), Qt::KeepEmptyParts);
            window->centerMapViewOn(QPointF(parts.value(0).toFloat(), parts.value(1).toFloat()));
        } else if (PropInstance *prop =
                       scene->mapObjects().findPropInstanceByUniqueId(target.toInt())) {
            selectPlacedObject(prop);
        }
        break;
    default:
        break;
    }
}

void SceneAnalysisView::selectPlacedObject(PropInstance *object)
{
    EditorWindow *window = mainWindow();
    if (!window)
        return;
    // The map lies in x and z, so z becomes the point's second coordinate.
    window->centerMapViewOn(QPointF(object->position().x, object->position().z));
    // Only an object drawn on the open map can be selected there.
    QGraphicsItem *item =
        window->getMapView() ? CommandContext::placedObjectItem(object->uniqueId()) : nullptr;
    if (item)
        window->getMapView()->selectItems({ item });
    // Reached with or without an item, so the properties are shown even when no map view is open.
    window->showPropInstanceProperties(object);
}
