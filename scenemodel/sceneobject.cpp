#include "sceneobject.h"

SceneObject::~SceneObject()
{
    if (m_model)
        m_model->forget(this);
}

void SceneObject::setUniqueId(int id)
{
    if (id == uniqueId)
        return;
    const int old = uniqueId;
    uniqueId = id;
    if (m_model)
        m_model->renumber(this, old);
}

void SceneObject::tellChanged() const
{
    if (m_model)
        m_model->objectsChangedOf(m_kind, { uniqueId });
}
