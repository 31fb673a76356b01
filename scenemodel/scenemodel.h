#pragma once

#include "scenenameuses.h"

#include <QHash>
#include <QList>
#include <QObject>

class PlacedObject;
class RegionData;
class RouteData;
class RouteNodeData;
class SceneObject;
class TriggerData;

// The kinds of object a scene holds; an id is unique within its kind for the scene's life.
enum class SceneObjectKind {
    PlacedObject, // a prop or an actor on the map
    Region,
    Route,
    RouteNode,
    Trigger,
    Variable,
    Event,
    Goal,
    Tag,
    Team,
    Dimension,
};

// The open scene's data below every view. Views make and drop what they show from its
// signals and keep ids, never pointers they were not told about.
//
// Regions, patrol routes and their nodes are registered the same way, each kind by its own
// numbers; their owner is whoever made them.
//
// Triggers are registered likewise by their numbers; the scene document owns them.
//
// Placed objects are registered here by their unique numbers; whoever placed them (the map
// or the scene's actors) owns them. An object freed while registered leaves the model
// without a signal, so nothing can find it afterwards.
class SceneModel : public QObject
{
    Q_OBJECT
public:
    explicit SceneModel(QObject *parent = nullptr);
    ~SceneModel() override;

    PlacedObject *placedObject(int id) const { return m_placed.value(id); }
    const QHash<int, PlacedObject *> &placedObjects() const { return m_placed; }

    // Registers the objects not registered yet and tells of them in one objectsAdded. An
    // object registered in another model moves here.
    void addPlacedObjects(const QList<PlacedObject *> &objects);
    void addPlacedObject(PlacedObject *object);
    // Tells of the registered ones while they still exist, then lets them go; they stay alive.
    void removePlacedObjects(const QList<PlacedObject *> &objects);
    void removePlacedObject(PlacedObject *object);
    // Before a turn or a level of detail is applied: a view that keeps what the objects show
    // (their image, their level) lets go of it; objectsChanged follows with the new state.
    void placedObjectsAboutToChange(const QList<int> &ids);
    // Their position, orientation, level of detail or stored data changed.
    void placedObjectsChanged(const QList<int> &ids);
    void placedObjectChanged(int id);
    // A step that added or removed placed objects is complete: one signal after all of its
    // objectsAdded and objectsRemoved, so that a view rating the whole scene rates it once.
    void finishPlacedObjectsEdit();

    // Regions, routes, route nodes and triggers.
    SceneObject *object(SceneObjectKind kind, int id) const;
    RegionData *region(int id) const;
    RouteData *route(int id) const;
    RouteNodeData *routeNode(int id) const;
    TriggerData *trigger(int id) const;
    const QHash<int, SceneObject *> &objects(SceneObjectKind kind) const;
    // As for placed objects: one objectsAdded per kind (regions, routes, nodes, then triggers), and
    // a removal tells every kind it holds before any of them goes.
    void addObjects(const QList<SceneObject *> &objects);
    void removeObjects(const QList<SceneObject *> &objects);
    void objectsChangedOf(SceneObjectKind kind, const QList<int> &ids);

    // Who uses the scene's tags, variables, events and goals; a renumbered object's uses
    // follow it.
    SceneNameUses &nameUses() { return m_nameUses; }
    const SceneNameUses &nameUses() const { return m_nameUses; }

signals:
    void objectsAdded(SceneObjectKind kind, const QList<int> &ids);
    // Sent while the objects still exist: a view lets go of what it shows of them.
    void objectsAboutToBeRemoved(SceneObjectKind kind, const QList<int> &ids);
    void objectsRemoved(SceneObjectKind kind, const QList<int> &ids);
    void objectsAboutToChange(SceneObjectKind kind, const QList<int> &ids);
    void objectsChanged(SceneObjectKind kind, const QList<int> &ids);
    void placedObjectsEdited();
    // The scene's settings (name, title, hiring, lighting...) changed.
    void settingsChanged();

private:
    friend class PlacedObject;
    // From the object's destructor: no view may look at it any more.
    void forget(PlacedObject *object);
    void renumber(PlacedObject *object, int oldId);
    friend class SceneObject;
    void forget(SceneObject *object);
    void renumber(SceneObject *object, int oldId);
    QHash<int, SceneObject *> &table(SceneObjectKind kind);
    // The bookkeeping both registries share: false when the object is registered already.
    template<typename T> bool hold(QHash<int, T *> &held, T *object);
    template<typename T> static void release(QHash<int, T *> &held, T *object, int id);
    template<typename T> static void rekey(QHash<int, T *> &held, T *object, int oldId);
    // Both kinds' setUniqueId: a registered object is found by its new number.
    template<typename T> static void setUniqueId(T *object, int id);

    QHash<int, PlacedObject *> m_placed;
    QHash<int, SceneObject *> m_regions;
    QHash<int, SceneObject *> m_routes;
    QHash<int, SceneObject *> m_routeNodes;
    QHash<int, SceneObject *> m_triggers;
    SceneNameUses m_nameUses;
};
