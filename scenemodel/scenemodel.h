#pragma once

#include "scenedatalist.h"
#include "scenenameuses.h"
#include "teamrelations.h"

#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

namespace ruravor {
class DimensionInformation;
class SceneDef;
class SceneGoal;
class TsVariant;
} // namespace ruravor

class PlacedObject;
class RegionData;
class RouteData;
class RouteNodeData;
class SceneObject;
class SceneSettings;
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
// Triggers are registered likewise by their numbers, and found by the identifier scripts know
// them by; they keep the order the scene saves them in, and their names, here. The scene
// document owns them.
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
    // Only their position, orientation or level of detail changed: the names they store are
    // not compared again, which for a step of thousands costs more than the rest of it.
    void placedObjectsMoved(const QList<int> &ids);
    void placedObjectChanged(int id);
    // A step that added or removed placed objects is complete: one signal after all of its
    // objectsAdded and objectsRemoved, so that a view rating the whole scene rates it once.
    void finishPlacedObjectsEdit();
    // The whole scene was read again (a load, a new scene, its map linked or shown): a view
    // that rates or sums up the scene does so afresh.
    void finishReload();
    // The scene's scripts, or the names they use, changed.
    void finishScriptsEdit();

    // While one is open, the changes the model tells are gathered and told once it closes,
    // each object once per kind: a jump through many steps redraws each view once. Anything
    // else it tells (objects added, removed or renumbered, an edit finished, the settings)
    // first tells what was gathered, so views see the notices in order; only "about to
    // change", which a view answers from what it kept, does not. Batches nest; the outermost
    // one tells.
    class ChangeBatch
    {
    public:
        explicit ChangeBatch(SceneModel *model);
        ~ChangeBatch();
        ChangeBatch(const ChangeBatch &) = delete;
        ChangeBatch &operator=(const ChangeBatch &) = delete;

    private:
        SceneModel *m_model;
    };

    // Regions, routes, route nodes and triggers.
    SceneObject *object(SceneObjectKind kind, int id) const;
    RegionData *region(int id) const;
    RouteData *route(int id) const;
    RouteNodeData *routeNode(int id) const;
    TriggerData *trigger(int id) const;
    // Empty for a kind that is none of these.
    const QHash<int, SceneObject *> &objects(SceneObjectKind kind) const;
    // As for placed objects: one objectsAdded per kind (regions, routes, nodes, then triggers), and
    // a removal tells every kind it holds before any of them goes.
    void addObjects(const QList<SceneObject *> &objects);
    void removeObjects(const QList<SceneObject *> &objects);
    void objectsChangedOf(SceneObjectKind kind, const QList<int> &ids);

    // The scene's trigger of that identifier; null when it has none.
    TriggerData *findTrigger(const QString &objectId) const;
    // The triggers in the order the scene saves them; triggerAt is null out of range.
    QList<TriggerData *> triggers() const;
    TriggerData *triggerAt(int position) const;
    // The trigger takes the name, in its stored form too; objectsChanged tells of it. False when
    // nothing changed.
    bool renameTrigger(int id, const QString &name);

    // The order the scene saves its actors (PlacedObject: the actors alone), regions, routes and
    // triggers in. An object registered goes last and one that leaves gives up its place; an
    // undo puts it back with moveObject. Empty for any other kind.
    const QList<int> &order(SceneObjectKind kind) const;
    const QList<int> &actorOrder() const { return m_actorOrder.ids; }
    // -1 when the object has no place in that order.
    int position(SceneObjectKind kind, int id) const;
    // An object of the order to position, clamped to the order; objectMoved tells of it. False
    // when nothing moved.
    bool moveObject(SceneObjectKind kind, int id, int position);
    // The ids given come first in this order; the others keep theirs after them.
    void reorder(SceneObjectKind kind, const QList<int> &ids);

    // Placed objects the scene lists apart, by id, each list in the order its objects joined:
    // the interactive ones and the lit ones. An object removed or freed leaves both at once;
    // the scene lists it again when it comes back.
    enum class PropList { Interactable, Lit };
    const QList<int> &propList(PropList list) const;
    bool isListed(PropList list, int id) const;
    // Appends the id when it is not listed yet, or takes it out; false when nothing changed.
    bool setListed(PropList list, int id, bool listed);
    void clearPropList(PropList list);

    // The scene's variables, events, goals, tags, teams and dimensions, in the order the scene
    // saves them, owned here.
    // Each gets a number of its kind for the scene's life; objectsAdded, objectsRemoved and
    // objectsChanged tell of them with their kind. position out of range appends.
    int addVariable(std::unique_ptr<ruravor::TsVariant> variable, int position = -1);
    int addEvent(const QString &name, int position = -1);
    int addGoal(std::unique_ptr<ruravor::SceneGoal> goal, int position = -1);
    const SceneDataList &dataList(SceneObjectKind kind) const;
    const ruravor::TsVariant *variable(int id) const;
    const ruravor::SceneGoal *goal(int id) const;
    const ruravor::DimensionInformation *dimension(int id) const;
    QString dataName(SceneObjectKind kind, int id) const;
    // The kind's names in saving order.
    QStringList dataNames(SceneObjectKind kind) const;
    // The first of that name in saving order; 0 when there is none.
    int findData(SceneObjectKind kind, const QString &name) const;
    // The stored message is replaced; the name follows it. False when nothing changed.
    bool setVariable(int id, const ruravor::TsVariant &variable);
    bool setGoal(int id, const ruravor::SceneGoal &goal);
    // The name alone; a variable's, goal's or dimension's message takes it too. A tag is
    // renamed as renameTag does it.
    bool renameData(SceneObjectKind kind, int id, const QString &name);
    // A team removed takes its column out of the other teams' relation rows. A tag goes with
    // its last use, never by itself: false.
    bool removeData(SceneObjectKind kind, int id);
    // Tags go with their uses.
    void clearData(SceneObjectKind kind);
    // The kind's entries become these, in this order: an entry whose name stays keeps its
    // number, and only what differs is told (an undo puts the lists back this way). Tags
    // follow their uses instead (restoreTagUses).
    void replaceData(SceneObjectKind kind, std::vector<SceneDataList::Entry> entries);
    // An entry as the model stores it, holding the message given: the name read from it.
    static SceneDataList::Entry variableEntry(std::unique_ptr<ruravor::TsVariant> variable);
    static SceneDataList::Entry eventEntry(const QString &name);
    static SceneDataList::Entry goalEntry(std::unique_ptr<ruravor::SceneGoal> goal);
    static SceneDataList::Entry teamEntry(const QString &name, const QList<int> &relations);
    static SceneDataList::Entry
    dimensionEntry(std::unique_ptr<ruravor::DimensionInformation> dimension);

    // The scene's teams (Team data: a name and a relation row each) and dimensions (Dimension
    // data: their stored message), in the order the scene saves them. setTeamRelations is
    // replaceData with each row cut or padded with neutral to the number of teams, so that no
    // row is read past its end.
    TeamRelations teamRelations() const;
    void setTeamRelations(const TeamRelations &relations);
    static TeamRelations teamRelationsOf(const ruravor::SceneDef &scene);
    // The teams and dimensions into the scene message, as a save writes them.
    void writeTeamsAndDimensions(ruravor::SceneDef *scene) const;

    // The scene's settings. setSettings replaces them and tells settingsChanged when they
    // differ; false when they were equal.
    const SceneSettings &settings() const { return *m_settings; }
    bool setSettings(const SceneSettings &settings);
    // setSettings with a copy of the settings that edit changed.
    bool editSettings(const std::function<void(SceneSettings &)> &edit);

    // Who uses the scene's tags, variables, events and goals; a renumbered object's uses
    // follow it. The tags' uses change only through the tag operations below.
    SceneNameUses &nameUses() { return m_nameUses; }
    const SceneNameUses &nameUses() const { return m_nameUses; }

    // The scene's tags (Tag data, one entry a name) in the order their first users brought
    // them: a tag comes with its first use (the scene's own or a placed object's) and goes
    // with its last. True when the use brought the tag; an empty tag is none.
    bool addTagUse(const QString &tag, const SceneNameUser &user);
    // Drops every use of the tag by user; true when the tag went with it.
    bool removeTagUses(const QString &tag, const SceneNameUser &user);
    // The same for many at once (a map's props leaving): one signal for the tags that went.
    void removeTagUses(const QList<QPair<QString, SceneNameUser>> &uses);
    // The tag's users use newName instead, an object once however often it used the old
    // name. Onto a tag of that name the two become one: a user of both keeps its uses of that
    // name, the renamed entry goes and the other is told changed. False when nothing is
    // renamed.
    bool renameTag(const QString &oldName, const QString &newName);
    // The tags user uses, in the list's order.
    QStringList tagsOf(const SceneNameUser &user) const;
    // One user's tags as they were and as they become.
    struct TagUsesChange
    {
        SceneNameUser user;
        QStringList before;
        QStringList after;
    };
    // An undo or redo puts users' tags back: a tag that comes back takes its place in order
    // (the list's names as they were), the others stay where they are, and a tag the step
    // renamed keeps its number.
    void restoreTagUses(const QList<TagUsesChange> &changes, const QStringList &order);

signals:
    void objectsAdded(SceneObjectKind kind, const QList<int> &ids);
    // Sent while the objects still exist: a view lets go of what it shows of them.
    void objectsAboutToBeRemoved(SceneObjectKind kind, const QList<int> &ids);
    void objectsRemoved(SceneObjectKind kind, const QList<int> &ids);
    void objectsAboutToChange(SceneObjectKind kind, const QList<int> &ids);
    void objectsChanged(SceneObjectKind kind, const QList<int> &ids);
    void placedObjectsEdited();
    // A step made the map larger, or its undo smaller again, apart from its objects' notices.
    void mapExtentChanged();
    void reloaded();
    void scriptsEdited();
    // An object of an order (see order()) now stands at position.
    void objectMoved(SceneObjectKind kind, int id, int position);
    // A registered object took another number: a view keeping its id keeps the new one.
    void objectRenumbered(SceneObjectKind kind, int oldId, int newId);
    // The scene's settings (titles, hiring, lighting...) changed.
    void settingsChanged();
    // Placed objects told of as changed now store other names than when last told (tags,
    // scripts, interactions, the conversations they start): their uses are to be counted again.
    void storedNamesChanged(const QList<int> &ids);

private:
    // Tells the changes or, in a batch, gathers them. Without mayRename they change nothing of
    // the names the objects store.
    void tellChanged(SceneObjectKind kind, const QList<int> &ids, bool mayRename = true);
    // objectsChanged, and storedNamesChanged for the placed objects whose stored names changed;
    // of those in named only, unless it is null.
    void emitChanged(SceneObjectKind kind, const QList<int> &ids, const QSet<int> *named = nullptr);
    // What a placed object stores beside its place on the map, as one number.
    static size_t storedPrint(const PlacedObject *object);
    QHash<int, size_t> m_storedPrints;
    void tellGathered();
    void dropGathered(SceneObjectKind kind, int id);
    struct GatheredChanges
    {
        SceneObjectKind kind;
        QList<int> ids;
        QSet<int> held;
        // Of those, the ones freed since.
        QSet<int> dropped;
        // Of those, the ones told of by a change that may have changed their stored names.
        QSet<int> named;
    };
    int m_batches = 0;
    std::vector<GatheredChanges> m_gathered;

    friend class PlacedObject;
    // From the object's destructor: no view may look at it any more.
    void forget(PlacedObject *object);
    void renumber(PlacedObject *object, int oldId);
    friend class SceneObject;
    void forget(SceneObject *object);
    void renumber(SceneObject *object, int oldId);
    friend class TriggerData;
    // A registered trigger is found by its identifier: the one it has now, not oldObjectId.
    void noteTriggerId(const TriggerData *trigger, const QString &oldObjectId);
    void forgetTriggerId(const SceneObject *object);
    // Null for a kind held otherwise (placed objects, the scene's data).
    QHash<int, SceneObject *> *table(SceneObjectKind kind);
    // The bookkeeping both registries share: false when the object is registered already.
    template<typename T> bool hold(QHash<int, T *> &held, T *object);
    template<typename T> static void release(QHash<int, T *> &held, T *object, int id);
    template<typename T> void rekey(QHash<int, T *> &held, T *object, int oldId);
    // Another object of the kind holds that number (said loudly: a caller's fault).
    bool numberTaken(const PlacedObject *object, int id) const;
    bool numberTaken(const SceneObject *object, int id) const;
    // Both kinds' setUniqueId: a registered object is found by its new number; a number
    // another registered object holds is refused.
    template<typename T> static void setUniqueId(T *object, int id);

    // An order with its ids' places for position(), made again at the first look after the
    // order changed other than by an append: a load that asks the place of each object it adds
    // stays linear. A kind's order and each prop list are one.
    struct Order
    {
        QList<int> ids;
        mutable QHash<int, int> places;
        mutable bool stale = false;
    };
    Order *orderOf(SceneObjectKind kind);
    // Each takes no order (a kind without one) as empty.
    static void appendToOrder(Order *held, const QList<int> &ids);
    static void renumberInOrder(Order *held, int oldId, int newId);
    static int placeInOrder(const Order *held, int id);
    static void dropFromOrder(Order *held, const QList<int> &ids);
    // The ids leave the kind's order; an object leaves its own (a prop has none).
    void leaveOrder(const PlacedObject *object);
    void leaveOrder(const SceneObject *object);
    // The ids leave both prop lists.
    void unlist(const QList<int> &ids);

    SceneDataList *dataTable(SceneObjectKind kind);
    int insertData(SceneObjectKind kind, SceneDataList::Entry entry, int position);
    void replaceEntries(SceneObjectKind kind, std::vector<SceneDataList::Entry> entries);
    // Takes the tags without a use left out of the list, with one signal.
    void dropUnusedTags(const QList<int> &ids);

    QHash<int, PlacedObject *> m_placed;
    QHash<int, SceneObject *> m_regions;
    QHash<int, SceneObject *> m_routes;
    QHash<int, SceneObject *> m_routeNodes;
    QHash<int, SceneObject *> m_triggers;
    Order m_actorOrder;
    Order m_regionOrder;
    Order m_routeOrder;
    Order m_triggerOrder;
    // Each registered trigger's number by its identifier.
    QHash<QString, int> m_triggerIds;
    Order m_propLists[2];
    SceneNameUses m_nameUses;
    SceneDataList m_variables;
    SceneDataList m_events;
    SceneDataList m_goals;
    SceneDataList m_tags;
    SceneDataList m_teams;
    SceneDataList m_dimensions;
    int m_lastDataId = 0;
    std::unique_ptr<SceneSettings> m_settings;
};
