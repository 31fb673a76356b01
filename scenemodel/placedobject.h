#pragma once

#include "qvector3.h"
#include "ruravor.pb.h"

#include <memory>

#include <QPair>
#include <QString>
#include <QStringList>

class SceneModel;

// One prop or actor placed in a scene, as data: its stored message, its ids, the shared
// definition and the view of it chosen for its orientation. It knows nothing of how it is
// drawn; the map's item for it derives from it and keeps the drawing in step.
class PlacedObject
{
public:
    using PropDefPtr = std::shared_ptr<const ruravor::PropDef>;

    // The identifiers of the two definitions the scene draws its actors with.
    static constexpr const char *PlayerIconPropDefId = "chars_icon_playerIcon";
    static constexpr const char *PlayerSpawnerPropDefId = "system_spawner_playerSpawner";

    // What placing an object needs from its scene.
    struct Placement
    {
        // Tells the player's spawns from other actors; null when the pack has none.
        const ruravor::PropDef *playerSpawner = nullptr;
        // The team a new actor joins; empty for none.
        QString firstTeam;
    };

    // definitionId names the definition a new object refers to; a stored object keeps the name
    // it has. A new actor without one refers to the actor definition it is drawn with. When
    // taken is given (it is stored), the object takes its content and leaves it empty. A null
    // family is worked out from the definition.
    PlacedObject(PropDefPtr propDef, const QString &contentPackId,
                 const ruravor::PropInstance *stored, ruravor::PropInstance *taken, bool keepIdRef,
                 bool isActor, const ruravor::CharacterInstance *characterInstance,
                 const QString &definitionId, const Placement &placement,
                 const QString &family = QString());
    virtual ~PlacedObject();
    PlacedObject(const PlacedObject &) = delete;
    PlacedObject &operator=(const PlacedObject &) = delete;

    // A definition can be placed only when it has at least one view and its grids fit on a
    // map (PropGridFault).
    static bool isPlaceable(const ruravor::PropDef *propDef);
    // The layer the editor shows a prop on. The map tells actors, regions and route nodes
    // from props by their items' layers: an actor is on the character layer, and a prop
    // whose definition names the character, region or route layer is shown with the props.
    // The definition keeps its layer.
    static int editorLayer(const ruravor::PropDef &propDef, bool actor);
    static PropDefPtr sharedPropDef(const ruravor::PropDef *propDef);

    // Placing an unnamed actor names it for display; the stored actor keeps its empty name, so
    // an unchanged scene saves as it was read.
    void keepStoredName(const ruravor::PropInstance &stored);
    // The scene model it is registered in, if any: it finds the object by this number.
    SceneModel *sceneModel() const { return m_model; }
    void setUniqueId(int id);
    void setGridPoint(const QVector3 &position);
    // Points the object at another definition identifier (a renamed definition).
    void setPropDefId(const QString &identifier);
    ruravor::PropView getPropViewForOrientation(int orientation);
    QStringList getTags() const;
    // The name the definition gives its props (its name field), else its image's family: what
    // a prop is called until the user names it.
    QString definitionName() const;
    bool getFxScript() const;
    QPair<int, int> getFootprintSize() const;

    bool isActor() const { return m_isActor; }
    bool isPlayerSpawner() const { return m_isPlayerSpawner; }
    const PropDefPtr &propDef() const { return m_propDef; }
    // The view shown for its orientation.
    const ruravor::PropView &propView() const { return m_propView; }
    // The stored message; null when the definition could not be placed. Edited in place by
    // the scene's steps.
    ruravor::PropInstance *instanceData() const { return m_instanceData; }
    const QString &contentPackId() const { return m_contentPackId; }
    int mapLayer() const { return m_mapLayer; }
    // Its number in the scene model; set through setUniqueId.
    int uniqueId() const { return m_uniqueId; }
    // The identifier of the definition, as the stored name holds it: what every lookup of the
    // definition uses.
    const QString &propDefId() const { return m_propDefId; }
    // The family of the definition's image: for display and grouping only.
    const QString &familyName() const { return m_familyName; }
    const QString &displayName() const { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    int orientation() const { return m_orientation; }
    int lod() const { return m_lod; }
    const QVector3 &position() const { return m_position; }
    // The view a definition's object shows turned that way: its own, the opposite one, or the
    // first; none for a definition that cannot be placed.
    static const ruravor::PropView *viewShownFor(const ruravor::PropDef *definition,
                                                 int orientation);

    // The data of the edits; the map's item draws them with setters of its own.
    // A turn: an orientation the definition has no view for falls back to one it has. False
    // when it cannot be applied at all.
    bool turnTo(int orientation);
    // The orientation turnTo(wanted) leaves the object with: the one of the view it shows for
    // wanted (a definition with one view keeps its own).
    int orientationFor(int wanted) const;
    // An orientation the object had, kept even without a view of its own.
    bool turnBackTo(int orientation);
    // A null or viewless definition is refused and the old one kept.
    bool replacePropDef(PropDefPtr propDef);
    void writeLod(int level);

private:
    friend class SceneModel;
    SceneModel *m_model = nullptr;
    bool m_isActor = false;
    bool m_isPlayerSpawner = false;
    PropDefPtr m_propDef;
    ruravor::PropView m_propView;
    ruravor::PropInstance *m_instanceData = nullptr;
    QString m_contentPackId;
    int m_mapLayer = 0;
    int m_uniqueId = 0;
    QString m_propDefId;
    QString m_familyName;
    QString m_displayName;
    int m_orientation = ruravor::ORIENTATION_S;
    int m_lod = 0;
    QVector3 m_position;

    void construct(const ruravor::PropInstance *stored, ruravor::PropInstance *taken,
                   bool keepIdRef, const ruravor::CharacterInstance *characterInstance,
                   const QString &definitionId, const Placement &placement);
    void applyActorNaming(const QString &nameToCheck);
    void writeOrientation(int value);
    const ruravor::PropView *viewShownFor(int orientation) const;
    ruravor::PropView keptOrientationView() const;
};
