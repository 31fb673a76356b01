/*
 * Keeps a trigger's protobuf message in step with the values derived from it: its bytes, name,
 * identifier and revision. The constructor and setStored both serialize the new message and pass
 * it to take, which replaces all of them together. setStored compares bytes to decide whether
 * anything changed, and on a change it reports a new identifier to the model before the general
 * change notice.
 */
#include "triggerdata.h"

#include "ruravor.pb.h"

#include <atomic>

namespace {

std::string bytesOf(const ruravor::TsTriggerDef &def)
{
    // Serializes partially, so a message with required fields unset still gives bytes.
    std::string bytes;
    def.SerializePartialToString(&bytes);
    return bytes;
}

} // namespace

TriggerData::TriggerData(std::unique_ptr<ruravor::TsTriggerDef> stored)
    : SceneObject(SceneObjectKind::Trigger)
{
    if (!stored)
        stored = std::make_unique<ruravor::TsTriggerDef>();
    std::string bytes = bytesOf(*stored);
    take(std::move(stored), std::move(bytes));
}

TriggerData::~TriggerData()
{
    // While the identifier the model finds it by is still there.
    if (SceneModel *model = sceneModel())
        model->forget(this);
}

TriggerBlocks TriggerData::blocks() const
{
    TriggerBlocks present;
    if (m_stored->has_events())
        present.append(&m_stored->events());
    if (m_stored->has_conditions())
        present.append(&m_stored->conditions());
    if (m_stored->has_actions())
        present.append(&m_stored->actions());
    if (m_stored->has_elseactions())
        present.append(&m_stored->elseactions());
    return present;
}

bool TriggerData::setStored(std::unique_ptr<ruravor::TsTriggerDef> stored)
{
    if (!stored)
        return false;
    std::string bytes = bytesOf(*stored);
    if (bytes == m_serialized)
        return false;
    // Copied because take overwrites m_objectId.
    const QString oldId = m_objectId;
    take(std::move(stored), std::move(bytes));
    if (SceneModel *model = sceneModel(); model && m_objectId != oldId)
        model->noteTriggerId(this, oldId);
    tellChanged();
    return true;
}

void TriggerData::take(std::unique_ptr<ruravor::TsTriggerDef> stored, std::string serialized)
{
    static std::atomic<quint64> revisions { 0 };
    m_stored = std::move(stored);
    m_serialized = std::move(serialized);
    // One counter serves every trigger, and it is raised before it is read, so the first form gets
    // 1 and 0 stands for none.
    m_revision = ++revisions;
    m_name = QString::fromStdString(m_stored->name());
    m_objectId = QString::fromStdString(m_stored->idref().id());
}
