#include "propinstance.h"

namespace {

PropInstance::PlacementSource placementSource = nullptr;

// Only a new actor without a character joins a team: the others skip the scene's team list.
PlacedObject::Placement placementInScene(bool joinsTeam)
{
    return placementSource ? placementSource(joinsTeam) : PlacedObject::Placement();
}

} // namespace

PropInstance::PropInstance(PropDefPtr def, const QString &packId,
                           const ruravor::PropInstance *stored, bool keepIdRef, bool actor,
                           const ruravor::CharacterInstance *characterInstance,
                           const QString &definitionId)
    : PlacedObject(std::move(def), packId, stored, nullptr, keepIdRef, actor, characterInstance,
                   definitionId, placementInScene(!stored && actor && !characterInstance))
{
}

PropInstance::PropInstance(PropDefPtr def, const QString &packId, ruravor::PropInstance *stored,
                           TakeStored take, bool keepIdRef, bool actor)
    : PlacedObject(std::move(def), packId, stored, stored, keepIdRef, actor, nullptr, QString(),
                   placementInScene(!stored && actor), take.family)
{
}

PropInstance::PropInstance(const ruravor::PropDef *def, const QString &packId,
                           const ruravor::PropInstance *stored, bool keepIdRef, bool actor,
                           const ruravor::CharacterInstance *characterInstance,
                           const QString &definitionId)
    : PropInstance(sharedPropDef(def), packId, stored, keepIdRef, actor, characterInstance,
                   definitionId)
{
}

PropInstance::~PropInstance() = default;

std::weak_ptr<const void> PropInstance::lifetime() const
{
    if (!m_lifetime)
        m_lifetime = std::make_shared<const bool>(true);
    return m_lifetime;
}

void PropInstance::setPlacementSource(PlacementSource source)
{
    placementSource = source;
}

PropInstance *PropInstance::clone(bool keepIdRef, bool actor) const
{
    if (!instanceData)
        return nullptr;
    // One copy, which the new instance takes whole; the family is the same definition's.
    ruravor::PropInstance copy(*instanceData);
    auto *instance = new PropInstance(propDef, contentPackId, &copy, TakeStored { familyName },
                                      keepIdRef, actor);
    if (instance->instanceData)
        instance->keepStoredName(*instanceData);
    return instance;
}

void PropInstance::setPosition(QVector3 value)
{
    if (instanceData)
        setGridPoint(value);
}

void PropInstance::setOrientation(int value)
{
    turnTo(value);
}

void PropInstance::restoreOrientation(int value)
{
    turnBackTo(value);
}

bool PropInstance::setPropDef(PropDefPtr def)
{
    if (!replacePropDef(std::move(def)))
        return false;
    setOrientation(orientation);
    return true;
}
