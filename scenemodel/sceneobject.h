#pragma once

#include "scenemodel.h"

// A region, a patrol route or one of its nodes as the scene's model holds it: a kind and a
// number the model finds it by. Whoever made it owns it; freeing it while registered lets the
// model forget it, so nothing can find it afterwards.
class SceneObject
{
public:
    explicit SceneObject(SceneObjectKind kind)
        : m_kind(kind)
    {
    }
    virtual ~SceneObject();
    SceneObject(const SceneObject &) = delete;
    SceneObject &operator=(const SceneObject &) = delete;

    SceneObjectKind kind() const { return m_kind; }
    SceneModel *sceneModel() const { return m_model; }
    // A registered object is found by its new number from now on.
    void setUniqueId(int id);
    // Tells the model's views that the object's data changed; nothing when unregistered.
    void tellChanged() const;

    // Set through setUniqueId, which keeps the model's lookup in step.
    int uniqueId() const { return m_uniqueId; }

private:
    friend class SceneModel;
    int m_uniqueId = 0;
    SceneObjectKind m_kind;
    SceneModel *m_model = nullptr;
};
