// The scene model's triggers as stored, by identifier and in saving order.
#include "ruravor.pb.h"
#include "scenemodel.h"
#include "stringconversion.h"
#include "triggerdata.h"

// The scene's triggers: found by number or by identifier, in the order the scene saves them.

TriggerData *SceneModel::findTrigger(const QString &objectId) const
{
    const auto found = m_triggerIds.constFind(objectId);
    TriggerData *data = found == m_triggerIds.cend() ? nullptr : trigger(found.value());
    // A trigger let go of for another of its number leaves its identifier behind.
    return data && data->objectId() == objectId ? data : nullptr;
}

QList<TriggerData *> SceneModel::triggers() const
{
    QList<TriggerData *> ordered;
    ordered.reserve(m_triggerOrder.ids.size());
    for (const int id : m_triggerOrder.ids) {
        if (TriggerData *data = trigger(id))
            ordered.append(data);
    }
    return ordered;
}

TriggerData *SceneModel::triggerAt(int position) const
{
    return trigger(m_triggerOrder.ids.value(position, -1));
}

bool SceneModel::renameTrigger(int id, const QString &name)
{
    TriggerData *data = trigger(id);
    if (!data || data->name() == name)
        return false;
    auto renamed = std::make_unique<ruravor::TsTriggerDef>(data->stored());
    renamed->set_name(ToStdString(name));
    return data->setStored(std::move(renamed));
}

void SceneModel::noteTriggerId(const TriggerData *trigger, const QString &oldObjectId)
{
    if (!oldObjectId.isEmpty()) {
        const auto old = m_triggerIds.constFind(oldObjectId);
        if (old != m_triggerIds.cend() && old.value() == trigger->uniqueId())
            m_triggerIds.erase(old);
    }
    m_triggerIds.insert(trigger->objectId(), trigger->uniqueId());
}

void SceneModel::forgetTriggerId(const SceneObject *object)
{
    if (object->kind() != SceneObjectKind::Trigger)
        return;
    const auto *trigger = static_cast<const TriggerData *>(object);
    const auto found = m_triggerIds.constFind(trigger->objectId());
    if (found != m_triggerIds.cend() && found.value() == trigger->uniqueId())
        m_triggerIds.erase(found);
}
