/*
 * Builds scene instances on top of PlacedObject and passes edits on to it. The constructors differ
 * in whether the stored message is copied or emptied into the instance, and clone uses the
 * emptying one on a copy of its own.
 */
#include "propinstance.h"

PropInstance::PropInstance(PropDefPtr def, const QString &packId,
                           const ruravor::PropInstance *stored, bool keepIdRef, bool actor,
                           const ruravor::CharacterInstance *characterInstance,
                           const QString &definitionId, const Placement &placement)
    : PlacedObject(std::move(def), packId, stored, nullptr, keepIdRef, actor, characterInstance,
                   definitionId, placement)
{
}

// The same message is passed as both stored and taken, which is what makes the base empty it. No
// definition identifier is given, since a stored object keeps its own.
PropInstance::PropInstance(PropDefPtr def, const QString &packId, ruravor::PropInstance *stored,
                           TakeStored take, bool keepIdRef, bool actor, const Placement &placement)
    : PlacedObject(std::move(def), packId, stored, stored, keepIdRef, actor, nullptr, QString(),
                   placement, take.family)
{
}

PropInstance::PropInstance(const ruravor::PropDef *def, const QString &packId,
                           const ruravor::PropInstance *stored, bool keepIdRef, bool actor,
                           const ruravor::CharacterInstance *characterInstance,
                           const QString &definitionId, const Placement &placement)
    : PropInstance(sharedPropDef(def), packId, stored, keepIdRef, actor, characterInstance,
                   definitionId, placement)
{
}

PropInstance::~PropInstance() = default;

std::weak_ptr<const void> PropInstance::lifetime() const
{
    // Only the reference count matters, not the value: this member is the sole owner, so weak
    // pointers expire with the instance.
    if (!m_lifetime)
        m_lifetime = std::make_shared<const bool>(true);
    return m_lifetime;
}

PropInstance *PropInstance::clone(bool keepIdRef, bool actor) const
{
    // Without a stored message there is nothing to copy, so callers must expect null. Otherwise
    // the caller owns the result.
    if (!instanceData())
        return nullptr;
    // One copy, which the new instance takes whole; the family is the same definition's.
    ruravor::PropInstance copy(*instanceData());
    // The copy of a player's spawn is one too: its definition is the spawner's.
    Placement placement;
    if (isPlayerSpawner())
        placement.playerSpawner = propDef().get();
    auto *instance = new PropInstance(propDef(), contentPackId(), &copy,
                                      TakeStored { familyName() }, keepIdRef, actor, placement);
    // Placing names an unnamed actor, so the original's stored name is put back.
    if (instance->instanceData())
        instance->keepStoredName(*instanceData());
    return instance;
}

void PropInstance::setPosition(QVector3 value)
{
    if (instanceData())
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
    // The new definition may lack a view for the current orientation; turning to it again picks
    // one it has.
    setOrientation(orientation());
    return true;
}
