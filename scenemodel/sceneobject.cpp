/*
 * Hands an object's renumbering, changes and destruction to its scene model; unregistered objects
 * report neither changes nor destruction.
 */
#include "sceneobject.h"

SceneObject::~SceneObject()
{
    if (m_model)
        m_model->forget(this);
}

void SceneObject::setUniqueId(int id)
{
    SceneModel::setUniqueId(this, id);
}

void SceneObject::tellChanged() const
{
    if (m_model)
        m_model->objectsChangedOf(m_kind, { m_uniqueId });
}
