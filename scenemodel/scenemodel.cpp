#include "scenemodel.h"

#include "placedobject.h"

SceneModel::SceneModel(QObject *parent)
    : QObject(parent)
{
}

SceneModel::~SceneModel()
{
    for (PlacedObject *object : std::as_const(m_placed))
        object->m_model = nullptr;
}

void SceneModel::addPlacedObjects(const QList<PlacedObject *> &objects)
{
    QList<int> ids;
    for (PlacedObject *object : objects) {
        if (!object || object->m_model == this)
            continue;
        if (object->m_model)
            object->m_model->forget(object);
        // Two objects never share a number; a stale holder of this one is let go.
        if (PlacedObject *holder = m_placed.value(object->uniqueId))
            holder->m_model = nullptr;
        m_placed.insert(object->uniqueId, object);
        object->m_model = this;
        ids.append(object->uniqueId);
    }
    if (!ids.isEmpty())
        emit objectsAdded(SceneObjectKind::PlacedObject, ids);
}

void SceneModel::addPlacedObject(PlacedObject *object)
{
    addPlacedObjects({ object });
}

void SceneModel::removePlacedObjects(const QList<PlacedObject *> &objects)
{
    QList<PlacedObject *> registered;
    QList<int> ids;
    for (PlacedObject *object : objects) {
        if (object && object->m_model == this) {
            registered.append(object);
            ids.append(object->uniqueId);
        }
    }
    if (ids.isEmpty())
        return;
    emit objectsAboutToBeRemoved(SceneObjectKind::PlacedObject, ids);
    for (PlacedObject *object : std::as_const(registered))
        forget(object);
    emit objectsRemoved(SceneObjectKind::PlacedObject, ids);
}

void SceneModel::removePlacedObject(PlacedObject *object)
{
    removePlacedObjects({ object });
}

void SceneModel::placedObjectsChanged(const QList<int> &ids)
{
    if (!ids.isEmpty())
        emit objectsChanged(SceneObjectKind::PlacedObject, ids);
}

void SceneModel::placedObjectChanged(int id)
{
    placedObjectsChanged({ id });
}

void SceneModel::forget(PlacedObject *object)
{
    const auto found = m_placed.constFind(object->uniqueId);
    if (found != m_placed.cend() && found.value() == object)
        m_placed.erase(found);
    object->m_model = nullptr;
}

void SceneModel::renumber(PlacedObject *object, int oldId)
{
    const auto found = m_placed.constFind(oldId);
    if (found != m_placed.cend() && found.value() == object)
        m_placed.erase(found);
    if (PlacedObject *holder = m_placed.value(object->uniqueId); holder && holder != object)
        holder->m_model = nullptr;
    m_placed.insert(object->uniqueId, object);
}
