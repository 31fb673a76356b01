#pragma once

#include "placedobject.h"

#include <memory>

#include <QList>

// One prop or actor placed in a scene, as data. The views that draw it keep their items by its
// number and follow the model's signals; whoever changes it tells the model. The definition is
// shared, so a content refresh that rebuilds the model never leaves an instance with a dead one.
class PropInstance : public PlacedObject
{
public:
    // definitionId names the definition a new instance refers to; a stored instance keeps the
    // name it has. A new actor without one refers to the actor definition it is drawn with.
    // A new instance (none stored) learns its scene from placement (the scene document's).
    PropInstance(PropDefPtr propDef, const QString &contentPackId,
                 const ruravor::PropInstance *stored, bool keepIdRef, bool isActor,
                 const ruravor::CharacterInstance *characterInstance,
                 const QString &definitionId = QString(), const Placement &placement = {});
    // Takes a copy of the definition.
    PropInstance(const ruravor::PropDef *propDef, const QString &contentPackId,
                 const ruravor::PropInstance *stored, bool keepIdRef, bool isActor,
                 const ruravor::CharacterInstance *characterInstance,
                 const QString &definitionId = QString(), const Placement &placement = {});
    // As the first, but the instance takes stored's content instead of a copy of it: stored is
    // left empty (unless the definition cannot be placed).
    struct TakeStored
    {
        // The definition's family when the caller knows it (a copy's); null: worked out again.
        QString family;
    };
    PropInstance(PropDefPtr propDef, const QString &contentPackId, ruravor::PropInstance *stored,
                 TakeStored take, bool keepIdRef, bool isActor, const Placement &placement = {});
    ~PropInstance() override;

    // A copy of what is stored: an unnamed actor stays unnamed.
    PropInstance *clone(bool keepIdRef, bool isActor) const;
    void setPosition(QVector3 position);
    // A turn: an orientation the definition has no view for falls back to one it has.
    void setOrientation(int orientation);
    // Gives back an orientation the instance had, kept even without a view of its own.
    void restoreOrientation(int orientation);
    // A null or viewless definition is refused and the old one kept; false then. The instance
    // keeps the identifier it refers to: only setPropDefId changes that.
    bool setPropDef(PropDefPtr propDef);

    // Expires as the instance is freed. A view that keeps something for an instance the model
    // said was leaving (a tile an undo may show again) sees by it whether the instance is still
    // there, and never takes another instance at the same address for it.
    std::weak_ptr<const void> lifetime() const;

    // Its tags are counted as a map prop's until the map lets it go.
    bool tagsNoted() const { return m_tagsNoted; }
    void setTagsNoted(bool noted) { m_tagsNoted = noted; }

private:
    bool m_tagsNoted = false;
    // Made when first asked for: most instances never leave a view to come back to it.
    mutable std::shared_ptr<const bool> m_lifetime;
};
