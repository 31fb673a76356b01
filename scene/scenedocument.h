#pragma once

#include "document.h"
#include "namechanges.h"
#include "nameholder.h"
#include "projectfile.h"
#include "recoverystore.h"
#include "scenenameuses.h"
#include "scenenamewalk.h"
#include "teamrelations.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class ContentPackItem;
class HeldMapObjects;
class RouteData;
class RouteNodeData;
class PropInstance;
class QGraphicsItem;
class QVector3;
class SceneMap;
class SceneEditorLibraries;
class SceneHost;
class SceneModel;
class SceneViewLink;
class QObject;
struct MapObjectRef;
struct SceneDataState;
struct SceneMapState;
struct SceneObjectIds;
class RegionData;
class ScenePropertyDialog;
class TriggerData;

namespace google::protobuf {
class Message;
}

namespace ruravor {
class AnimationModifierList;
class CharacterInstance;
class CharacterPrefabLibrary;
class CharacterRoster;
class Conversation;
class DimensionInformation;
class ItemDef;
class MapDef;
class Manifest;
class PathRoute;
class PropDef;
class PropInstance;
class RegionDef;
class SceneDef;
class SceneGoal;
class SoundLibrary;
class TsBlock;
class TsCall;
class TsFunction;
class TsLibrary;
class TsParam;
class TsTriggerDef;
class TsType;
class TsVariant;
} // namespace ruravor

// One object of the scene or of its conversations that uses a scene-scoped name.
struct SceneNameUse
{
    enum Kind { Trigger, Scene, Object, Conversation };
    Kind kind = Trigger;
    QString label; // as the lists show it
    QString file; // the file that holds it, below its pack's folder
    QString key; // a trigger's object id, an object's unique id, a conversation's id
};

// The open scene with its data and the editor libraries, as one document of the frame: the
// scene and its map share one undo history, are saved together (both files or neither) and
// have one recovery copy holding both. One object per open scene, which owns its model, its
// map and its libraries, and is reset in place by newScene. It asks its questions of its host,
// the window that shows it; without one it asks nobody.
class SceneDocument : public Document, public DocumentNameHolder
{
    Q_OBJECT

public:
    // The kind's name, as copies record it.
    static QString kindName();
    explicit SceneDocument(QObject *parent = nullptr);
    ~SceneDocument() override;

    // The window that shows the scene: its questions and messages go there, and its map view
    // and docks follow. Null (the default) for a scene no window shows. Not owned.
    void setHost(SceneHost *host) { m_host = host; }
    SceneHost *host() const { return m_host; }
    // Told how far a load has come: done of total, from 0 up to total, total last. The window
    // shows it in its progress dialog; a load cannot be stopped halfway.
    using LoadProgress = std::function<void(int done, int total)>;
    void setLoadProgress(LoadProgress progress) { m_loadProgress = std::move(progress); }

    // Undoes or redoes the steps up to index at once; the views follow the model's changes
    // once, at the end, rather than at each step.
    void goToStep(int index);
    // The scene's data below its views: its placed objects by id, and the signals views follow.
    SceneModel *sceneModel() const { return m_model; }
    // The scene's map as data: the window's map view shows it.
    SceneMap *sceneMap() const { return m_sceneMap.get(); }
    // The document starts over on the scene as it is open now: on its files as they are, or,
    // created, on a scene the user made that is unsaved until its first save. The history
    // goes; no copy is left.
    void startDocument(bool created);
    QString displayName() const override;
    // Registers the scene as a kind of document: its copies reopen in the active scene.
    static void registerDocumentKind();
    // Puts a recovery copy of a scene of the active pack in place: the scene of its original
    // opened (or, with its files gone or never saved, an empty scene of that name) and the
    // copy as the first step of its history. False with why when it cannot; the scene then
    // open is the saved one.
    bool recoverCopy(const RecoveryCopy &copy, QString *why);
    // The copy's scene and map as the first step over what is open, with the saves checked
    // against the originals the copy recorded. False with why when the copy cannot be put in
    // place; what was open is then open again.
    bool recover(const RecoveryCopy &copy, QString *why) override;

    // Steps: commands pushed between beginMacro and endMacro are one step with the macro's
    // text, put on the stack only with its first command, so that a macro of nothing leaves
    // no step. A macro begun inside another is part of the outer one. A command obsolete
    // before it is pushed (it would change nothing) is dropped.
    void beginMacro(const QString &text);
    void pushStep(QUndoCommand *command);
    void endMacro();
    bool inMacro() const { return m_macroDepth > 0; }

    // Makes what changed since before one step with that text that puts the whole scene and
    // map back, for edits that replace most of them (linking another map, clearing the
    // scene's data). before: takeState() as the edit started.
    struct State
    {
        QList<RecoveryPart> parts;
        // The numbers of the objects as they are when the state is in place.
        QList<int> objectIds;
    };
    State takeState() const;
    void pushStateStep(const QString &text, State before);
    // Puts a state in place; its numbers become those its objects took.
    bool putState(State *state, QString *why);

    // A renamed file named by the scene or its map: one step that changes both in memory.
    int renameNames(const QString &text, const QString &suffix, const QString &oldIdentifier,
                    const QString &newIdentifier, const QString &packId, bool unqualified) override;
    // The scene's file or its map's was renamed: one state with the new paths and names, its
    // objects keeping their numbers.
    void followOwnRename(const ContentRenameRecord &record, bool back) override;

    // The scene as its file stores it.
    std::unique_ptr<ruravor::SceneDef> sceneMessage();
    // Whether a map is open with the scene.
    bool hasMap() const;
    // The map's file as a save writes it now (text or binary as given); empty without a map.
    QString mapFilePath(bool asText) const;
    void writeMap(ruravor::MapDef *map);

    // Lifecycle.
    void newScene();
    // Clears what the scene holds, the map props' interactions with it; the scene keeps its
    // file and its map.
    void clearSceneData();
    void clearScene();
    void clearTriggers();

    // Lookups. Actors, regions and routes by their place in the order the scene saves them.
    PropInstance *getActorAt(int row) const;
    RegionData *getRegionAt(int row) const;
    RouteData *getPatrolRouteAt(int row) const;
    int actorCount() const;
    int regionCount() const;
    int patrolRouteCount() const;
    // The model's tag at that place of the list; empty out of range.
    QString getTagAt(int row) const;
    RouteData *findPatrolRoute(const QString &id) const;
    RegionData *findRegion(const QString &id) const;
    // The scene's variables, events, goals and tags live in its model (sceneModel()); these find
    // the first of a name, or list them in the order the scene saves them.
    const ruravor::TsVariant *findVariable(const QString &name) const;
    const ruravor::SceneGoal *findGoal(const QString &name) const;
    QList<const ruravor::TsVariant *> variables() const;
    QStringList events() const;
    QStringList tags() const;
    QList<const ruravor::SceneGoal *> goals() const;
    PropInstance *findActorById(const QString &id) const;
    PropInstance *findInteractablePropById(const QString &id) const;
    PropInstance *findPropInstanceByUniqueId(int uniqueId) const;
    QString hasTag(const QString &text) const;
    QString hasEvent(const QString &text) const;
    // The props with an interaction and those with a light, in the order they were listed.
    QList<PropInstance *> getInteractableProps() const;
    QList<PropInstance *> lightProps() const;

    // Loading and map linking.
    // Opens the record picked in the Open Scene dialog; false when it was not loaded (nothing
    // picked, or failure says why, or is empty when a box has said why already).
    bool openChosenScene(const ProjectFile &record, QString *failure = nullptr);
    // Why the scene of the record did not open; empty when the load or the map view has shown
    // the reason in a box of its own.
    QString openFailure(const ProjectFile &record) const;
    bool openScene(const ProjectFile &file);
    // takeContent: the triggers and actors take what they keep out of scene (the calls'
    // arguments, the actors' messages) instead of copies of it.
    bool loadScene(ruravor::SceneDef *scene, const QString &filePath, bool takeContent = false);
    static int loadProgressMaximum(const ruravor::SceneDef &scene);
    // The scene name of a scene file: its name without ".qvt", ".txt" and ".bytes", any case.
    static QString sceneNameFromPath(const QString &path);
    // Whether map may be written under mapName: a map of another pack is copied into the
    // active one when the user agrees, and the name must be a plain one inside the pack's maps
    // folder (the host says so otherwise).
    bool confirmMapWrite(SceneMap *map, const QString &mapName);
    // Opens the map for the scene into sceneMap(), its props registered here; the window, if
    // any, shows it in a new view (and asks and tells what its boxes do). Without a window
    // what a box would say is the load's failure (openFailure). askToSave: the window asks
    // about unsaved work.
    bool openMap(const QString &path, const QString &packId, bool askToSave);
    // The map goes: the window's view over it, then its props.
    void closeSceneMap();
    void linkMap(const QString &mapPath, bool openWindow, const QString &projectId);
    // The view that shows the scene's map (the window's), or none; it catches up at once.
    void setMapView(SceneViewLink *view);
    SceneViewLink *mapViewLink() const { return m_view; }
    bool hasMapView() const { return m_view; }

    // Saving.
    bool save();
    bool saveAs(bool checkExternal);
    bool writeSceneFile(QString name, bool asText, bool refreshContentPack);
    // The whole scene as one message, in the scene file's form; the caller owns it.
    ruravor::SceneDef *toSceneDef();

    // The editor libraries of the packs in play, as this scene's editors use them. The scene's
    // teams are their FactionList type.
    SceneEditorLibraries *editorLibraries() const { return m_libraries.get(); }
    // Reads the libraries anew (the packs changed); the scene's teams stay their FactionList.
    void reloadEditorLibraries();

    // Actors and interactable props.
    PropInstance *addActor(const QVector3 &position, ruravor::PropDef *definition,
                           const ruravor::PropInstance *message,
                           const ruravor::CharacterInstance *characterInstance);
    // keepIdentifiers: the copy keeps the source's object id reference (a restored actor).
    PropInstance *cloneActor(PropInstance *source, bool keepIdentifiers = false);
    // Puts the actor at that place of the order the scene saves its characters in (the
    // model's); a place out of range leaves it where it is.
    void moveActorRow(PropInstance *actor, int row);
    // The actor's place in that order; -1 for anything else.
    int actorPosition(const PropInstance *actor) const;
    void removeActor(PropInstance *actor);
    void updateActorAppearance(PropInstance *prop);
    void removeInteractableProp(PropInstance *prop);
    // An actor's name in the lists: its character (from the instance or its sheet) and the
    // name the user gave the prop, "character : name" when they differ; "New Actor", or a
    // player's spawn by its definition's name, when it has neither.
    QString actorLabel(const PropInstance *prop) const;
    // The character sheets' names are read again at the next actorLabel: a sheet may have
    // been edited since.
    void forgetSheetNames() { sheetNames.clear(); }

    // Map item operations.
    // The data half of a map prop the map holds: its tags counted and its interactions
    // listed, and the model told (once a view shows it, so the docks count its view). Tags
    // counted at an earlier placing are dropped first.
    void registerPlacedProp(PropInstance *instance);
    // The references the prop's tags hold in the Tags group go.
    void dropMapPropTags(PropInstance *instance);
    // Puts the prop on map (the scene's when null) at position (orientation -1: its own) and
    // registers it. shown: a view has placed it already.
    void placeMapProp(PropInstance *instance, const QVector3 &position, int orientation,
                      SceneMap *map = nullptr, bool shown = false);
    // The map's props leave the scene at once: the model and the docks let go of them, their
    // contents rows and their references go. The caller frees them.
    void forgetPlacedProps(const std::vector<PropInstance *> &instances);
    QGraphicsItem *findMapItemByUniqueId(int uniqueId) const;
    // Map objects by kind and number. takeMapObjects takes them off the scene, each once, with
    // one removal of the model for each kind: props and actors themselves, regions and route
    // nodes as stored, each with its place. What the scene does not hold is skipped.
    HeldMapObjects takeMapObjects(const QList<MapObjectRef> &objects);
    // Copies of them, on no map, with their numbers and places.
    HeldMapObjects copyMapObjects(const QList<MapObjectRef> &objects) const;
    // Puts held objects on the scene at their places, with one addition of the model for each
    // kind, and empties held; answers what came, in held's order. A node whose route is gone
    // brings the route back under its id: madeRoutes gets the ids of the routes so made.
    QList<MapObjectRef> putMapObjects(HeldMapObjects &held, QStringList *madeRoutes = nullptr);
    // Asked before a delete; without a host the delete goes ahead.
    bool confirmDelete() const;

    // Factions and scene properties.
    void rebuildFactionListType();
    void applySceneProperties(ScenePropertyDialog *dialog);
    void remapFactionReferences(const TeamRelations &oldRelations,
                                const TeamRelations &newRelations);
    // indexMap: each old team index to its new one, -1 for a removed team.
    void remapFactionReferences(const QMap<int, int> &indexMap);
    // For each of the team indexes, what names that team by its place (findSceneNameUses):
    // trigger names, objects' rows (their interactions) and "Conversation: " with a
    // conversation's name, each once.
    QMap<int, QStringList> scriptsNamingTeams(const QSet<int> &teams) const;
    // The model's team names and dimensions, in the order the scene saves them.
    QStringList getTeamNames() const;
    QList<const ruravor::DimensionInformation *> getFactionList() const;

    // Triggers, variables, tags, events and goals.
    // A trigger bound as boundTrigger does, stored with its row (a copy of a trigger of the
    // scene gets an identifier of its own); unknown and extra as there.
    TriggerData *addStoredTrigger(const ruravor::TsTriggerDef *definition,
                                  QStringList *unknown = nullptr, QStringList *extra = nullptr);
    // The trigger of that identifier takes the name; its row shows it.
    void renameTrigger(const QString &id, const QString &name);
    // recount false: the caller removes more and recounts once when done.
    void removeTrigger(const QString &id, bool recount = true);
    // The model takes the variable or goal given; each gives the new entry's number, 0 for none.
    int addEvent(const QString &name);
    int addGoal(ruravor::SceneGoal *goal);
    int addVariable(ruravor::TsVariant *variable);
    // By the entry's number in the model.
    void removeVariable(int id);
    void removeEvent(int id);
    void removeGoal(int id);
    // Tags are used by the scene itself (SceneNameUser::scene()) and by placed objects
    // (SceneNameUser::object with the object's unique number). A tag is the model's from its
    // first use to its last (SceneModel::addTagUse), and its row follows.
    void updateTagRefs(const QStringList &oldTags, const QStringList &newTags,
                       ruravor::PropInstance *message, const SceneNameUser &owner);
    // True when the tag went with the owner's uses.
    bool removeTagRefs(const QString &tag, const SceneNameUser &owner);
    // True when the use brought the tag.
    bool addTagRef(const QString &tag, const SceneNameUser &owner);
    // Who uses the scene's tags, variables, events and goals, as the last recount (scripts,
    // objects' interactions, conversations) and the tags' owners left it.
    const SceneNameUses &nameUses() const;
    // A user as Scene Data's "Used In" list names it: "Scene", an object's row text, a
    // trigger's name, "Conversation: " with a conversation's name.
    QString nameUserLabel(const SceneNameUser &user) const;
    // Renames a tag wherever it is: in the objects that carry it, in the scene's model (its
    // own tags and the tag's users) and in the scripts. A new name that is a tag already takes
    // the renamed tag in. False when nothing is renamed: the names are the same or the new
    // one is empty.
    bool renameTag(const QString &oldName, const QString &newName, QStringList *changes = nullptr);
    ruravor::TsCall *copyFunctionCall(const ruravor::TsFunction *function) const;
    // The call's library function with its arguments as parameter values; arguments beyond
    // the parameters are kept as further parameters. Null when the library lacks the function.
    ruravor::TsFunction *makeLibraryFunction(const ruravor::TsCall *call) const;
    // The call's library function, or for one the library lacks a stand-in holding its
    // arguments, as the trigger editor shows it.
    ruravor::TsFunction *boundOrStandIn(const ruravor::TsCall &call) const;
    // The trigger as the editor binds it to the libraries, which is how the scene stores it: a
    // call the library knows gets an argument for each parameter (the library's default where
    // it has none), a call it lacks stays as it is, fields the editor does not know go. The
    // names of the functions the library lacks, and of those called with more arguments than
    // they take, go to unknown and extra, each once. Null gives a new, empty trigger.
    std::unique_ptr<ruravor::TsTriggerDef> boundTrigger(const ruravor::TsTriggerDef *definition,
                                                        QStringList *unknown = nullptr,
                                                        QStringList *extra = nullptr) const;
    // Whether a parameter of such a function only keeps a stored argument beyond the library
    // function's own parameters, which the game's function does not take.
    static bool isExtraArgument(const ruravor::TsParam &param);
    // Unsets fn's parameters from index from on whose default nests a call already being
    // filled; the editor shows them as unset arguments.
    void unsetNestingDefaults(ruravor::TsFunction *fn, int from) const;

    // Script reference counting.
    void recountReferences(bool refreshAnalysis);
    // A rename of a name of that category where the scene uses it; failures lists the
    // conversations that could not be rewritten.
    void rebuildReferenceCounts(int category, const QString &oldName, const QString &newName,
                                QStringList *failures = nullptr);
    void parseTsFunctionForRename(ruravor::TsFunction *function, int category,
                                  const QString &oldName, const QString &newName);
    // Renames, in every script of the scene and of the conversations it uses, the arguments of
    // the category's calls that hold a key of renames, all at once; true when one did.
    bool renameScriptNames(int category, const QHash<QString, QString> &renames);
    // For each of names, the scripts that name it in a call of the category: trigger names
    // and "Conversation: " with a conversation's name, each once.
    QMap<QString, QStringList> scriptsNaming(int category, const QSet<QString> &names) const;
    // Objects and scripts follow renamed teams and dimensions; what still names a removed one
    // is described in the text returned, empty when nothing does.
    // teamScripts: the scripts that named each removed team, found before the references
    // were remapped.
    QString followNameChanges(const NameChanges &teams, const NameChanges &dimensions,
                              const QMap<QString, QStringList> &teamScripts = {});

    // Scene-scoped names (variables, events, goals, tags, teams, dimensions) where the scene
    // uses them: its triggers, its hiring conditions, its actors' and props' data (interaction
    // prerequisites, teams, dimensions, tags) and every conversation it uses, read and written
    // through SceneNameWalk. A team is found by its name and, when teamIndex is given, by index.
    QList<SceneNameUse> findSceneNameUses(SceneNameKind kind, const QString &name,
                                          int teamIndex = -1) const;
    // Renames the uses (not the scene's own rows) all at once. What it changes outside the
    // scene (an open conversation in its editor, any other on its file) goes into the step the
    // caller makes (SceneDataStep), undone with it. What changed, one line each;
    // failures lists what could not be rewritten.
    QStringList renameSceneNames(SceneNameKind kind, const QHash<QString, QString> &renames,
                                 QStringList *failures = nullptr);
    // Renumbers team indices (old to new, -1 for a removed team) in the same places.
    QStringList remapSceneTeams(const QMap<int, int> &indexMap, QStringList *failures = nullptr);
    // The actors and interactable props, each once.
    QList<PropInstance *> nameCarryingObjects() const;
    // The active pack's conversation of that id, loaded; null when there is none.
    ContentPackItem *findConversationItem(const QString &id) const;

    // Undo of the scene's data (triggers, variables, events, goals, tags, properties): steps are
    // recorded against the state last recorded, which a load and a new scene set.
    // The actors' and props' messages by unique number.
    QMap<int, std::string> captureObjects() const;
    void resetDataBaseline();
    // Makes what changed since the last recorded state one undo step with that text, with the
    // objects that changed since objectsBefore. push false: the change is recorded, no step.
    void recordDataStep(const QString &text, const QMap<int, std::string> *objectsBefore = nullptr,
                        bool push = true);
    // Whether an undo or redo is putting stored parts back: rows come and go meanwhile.
    bool isRestoringData() const { return m_restoringData; }
    // The trigger of that identifier takes edited as its stored form, recorded as recordDataStep
    // does, comparing that trigger only.
    void recordTriggerEdit(const QString &id, std::unique_ptr<ruravor::TsTriggerDef> edited,
                           const QString &text);
    // Puts back the parts the state holds.
    void restoreDataState(const SceneDataState &state);
    // A step of its own renamed or moved triggers: the state later steps are recorded against
    // takes the triggers' order, and the stored forms of those named, as they are now.
    void keepTriggersRecorded(const QStringList &ids);

    // Regions and patrol routes.
    RegionData *addRegion(const QVector3 &anchor, const ruravor::RegionDef *region,
                          bool keepIdentifiers);
    RouteData *addPatrolRoute(const ruravor::PathRoute *route);
    // index: the node's place in the route; -1 (or out of range) appends it.
    RouteNodeData *addPathNode(const QVector3 &position, int index = -1);
    void removePathNode(int index);
    void removeRegion(RegionData *region);
    void removePatrolRoute(RouteData *route);
    void clearRegions();
    void clearPatrolRoutes();
    QList<RouteData *> patrolRoutes() const;
    // Undo of the regions and routes: all of them as stored messages, and the objects a state
    // holds put back under their unique numbers (those it holds as absent removed).
    SceneMapState captureMapState() const;
    void restoreMapState(const SceneMapState &state);

    // The scene's file; its settings are its model's (sceneModel()->settings()).
    QString sceneName() const { return m_sceneName; }
    void setSceneName(const QString &name) { m_sceneName = name; }
    QString mapName() const { return m_mapName; }
    void setMapName(const QString &name) { m_mapName = name; }
    QString scenesFolder() const { return m_scenesFolder; }
    void setScenesFolder(const QString &folder) { m_scenesFolder = folder; }
    QString sceneProjectId() const { return m_sceneProjectId; }
    QString mapProjectId() const { return m_mapProjectId; }
    // Whether the scene has no file yet: a new scene not saved since. Not the frame's
    // neverSaved, which marks a document unsaved: an untouched new scene is not.
    bool sceneNeverSaved() const { return m_sceneNeverSaved; }
    void setSceneNeverSaved(bool neverSaved) { m_sceneNeverSaved = neverSaved; }

    // The route new path nodes go to; null for a new route at the next node.
    RouteData *activePatrolRoute() const { return m_activePatrolRoute; }
    void setActivePatrolRoute(RouteData *route) { m_activePatrolRoute = route; }

signals:
    void namesCounted();
    void dataRestored();
    // The outermost macro began (true) or ended: a step is being made.
    void stepOpenChanged(bool open);

protected:
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
    QList<RecoveryPart> recoveryParts() const override;
    bool restoreParts(const QList<RecoveryPart> &parts, QString *why) override;

private:
    // Used by the scene's own parts alone.
    // The view, if any, shows what the scene holds now; the references are counted again.
    void addItemsToMapView();
    // As addActor, but the actor takes message's content, which leaves message empty.
    PropInstance *addTakenActor(const QVector3 &position, ruravor::PropDef *definition,
                                ruravor::PropInstance *message);
    // The scene's data as a step records it.
    SceneDataState captureDataState() const;
    void clearActors();
    void clearEvents();
    void clearGoals();
    void clearInteractableProps();
    void clearTags();
    void clearVariables();
    // A conversation as the lists of uses name it: "Conversation: " and its name, or its id
    // where it has none (or is not found).
    static QString conversationLabel(const ruravor::Conversation *conversation, const QString &id);
    // Whether value, a library default of function, nests through the library's defaults a
    // call already being filled (function itself among them): filling it would never end.
    bool defaultNestsFilledCall(const std::string &function, const ruravor::TsVariant &value) const;
    // Tells the model (the map and the Properties dock let go of it), drops the row and frees
    // the object; a route goes with its nodes.
    void deleteRegion(RegionData *region);
    void deletePatrolRoute(RouteData *route);
    // What removeInteractableProp and dropping each prop's tags from its contents row do for
    // every prop of a closing map, in one pass over the lists instead of one per prop. tags:
    // the tags each prop that goes with the map carries, by its unique number.
    void forgetMapProps(const QSet<PropInstance *> &props, const QHash<int, QStringList> &tags);
    // The player definition file an actor of the scene needs and the packs lack; empty when
    // every actor can be placed.
    QString missingActorDefinition(const ruravor::SceneDef &scene) const;
    // An undo or redo put back the scene's triggers, names or properties whole: the views that
    // show them build what they show again.
    void noteDataRestored() { emit dataRestored(); }
    // The uses of the scene's names were counted again: whatever lists them shows them anew.
    void noteNamesCounted() { emit namesCounted(); }
    // With a map view, every route's nodes take their places as indices; without one the
    // routes keep them as read.
    void refreshPatrolRoutes();
    void remapBlockFactions(ruravor::TsBlock *block, const QMap<int, int> &indexMap);
    void remapConversationFactions(const QString &conversationId, const QMap<int, int> &indexMap);
    void remapFunctionFactions(ruravor::TsFunction *function, const QMap<int, int> &indexMap);
    // The nodes of a route being edited take their places as indices.
    void renumberRoute(RouteData *route);
    // The conversations the scene's props, actors and triggers start, and those they start.
    QStringList sceneConversationIds() const;
    // The scene's file below its pack's folder, without the text or binary suffix.
    QString sceneFileLabel() const;
    // The scene's file as a save writes it now; empty for a scene never saved.
    QString sceneFilePath() const;
    void setDefaultFactions();
    // An actor's tags and interactions go, or come; the model, its place in the saving order
    // and the object are the caller's.
    void detachActor(PropInstance *actor);
    void attachActor(PropInstance *actor);
    friend class SceneReferenceCounter;
    // While a scene loads: one copy of each actor definition, shared by the actors placed.
    QHash<const ruravor::PropDef *, std::shared_ptr<const ruravor::PropDef>> *loadDefinitions =
        nullptr;
    PropInstance *placeActor(const QVector3 &position, ruravor::PropDef *definition,
                             const ruravor::PropInstance *message, ruravor::PropInstance *taken,
                             const ruravor::CharacterInstance *characterInstance);
    // Ids of the conversations the scene's props and actors open, in counting order.
    QStringList conversationOwners() const;
    // The conversations of conversationOwners(), each once, in that order.
    QList<ruravor::Conversation *> sceneConversations() const;
    // The conversation ids named by calls in a bound function, a stored block or call, or a
    // conversation.
    static void collectConversationCalls(const google::protobuf::Message &message,
                                         QStringList *ids);
    QStringList editSceneNames(const std::function<int(google::protobuf::Message *)> &edit,
                               QStringList *failures);
    QString objectRowText(const PropInstance *prop) const;
    mutable QHash<QString, QString> sheetNames; // character name by sheet id, read once per scene
    // A new trigger's row, id and place in the trigger table.
    TriggerData *registerTrigger(std::unique_ptr<ruravor::TsTriggerDef> bound);
    // Lets edit change the calls of the stored trigger, each bound to its library function (a
    // stand-in for one it lacks). edit returns how many places it changed; the total.
    int editTriggerCalls(TriggerData *data, const std::function<int(ruravor::TsFunction *)> &edit);
    // Binds each call of the block to its library function, lets edit change it and writes it
    // back; calls the library lacks stay as they are.
    void rewriteBlockCalls(ruravor::TsBlock *block,
                           const std::function<void(ruravor::TsFunction *)> &edit);
    bool renameFunctionNames(ruravor::TsFunction *function, int category,
                             const QHash<QString, QString> &renames);
    void collectScriptNames(const ruravor::TsFunction *function, int category,
                            const QSet<QString> &names, const QString &owner,
                            QMap<QString, QStringList> *users) const;
    bool adoptExternalScene();
    bool saveAsChecked(bool checkExternal);
    // Asks the names index about a Save As write of the kind ("Scene", "Map") at path: what
    // has the name or builds to the same output is named, and Cancel gives false. The pack's
    // files the write replaces in the build come back in replaced.
    bool confirmSaveAsWrite(const QString &path, const google::protobuf::Descriptor *type,
                            const QString &kind, const QString &name, QStringList *replaced);
    // The scene's file added to a save, encoded as sceneMessage() would be.
    void writeScene(DocumentFileWriter &writer, const QString &path, bool asText);
    // Everything but the triggers into the scene message.
    void writeSceneFields(ruravor::SceneDef *scene);
    // Regions, routes and actors into the scene message.
    void writeMapObjects(ruravor::SceneDef *scene);
    // The scene's properties into a scene message, and back: every field writeSettings writes.
    void writeSettings(ruravor::SceneDef *scene) const;
    void readSettings(const ruravor::SceneDef &scene);
    // The parts of a load: the open map goes (closeSceneMap), the scene's objects and settings
    // are read from the message (readScene; the objects take the numbers of replay where
    // given, and made receives the numbers they took; quiet: no box about the scripts and no
    // progress), and the views take what was read (finishRead).
    // newScene, the scene keeping its file and name.
    void clearKeepingFile();
    void readScene(ruravor::SceneDef *scene, const QString &filePath, bool takeContent,
                   const SceneObjectIds *replay, SceneObjectIds *made, bool quiet);
    void finishRead();
    // The map's encoding as a copy holds it: the same bytes writeMap's message encodes to.
    QByteArray encodedMap();
    // A job that takes the map's part a slice at a time; null without a map. Its parts are the
    // map's part alone, with the fields as its lead.
    std::unique_ptr<RecoverySnapshotJob> mapCopyJob();
    // The numbers the scene's objects are known by, in the order a restore from the stored
    // form makes them. Kept with each stored state, so that putting that state back gives its
    // objects the same numbers and the steps that name them still find them.
    QList<int> objectIds();
    // Puts the scene and its map (null: no map) in place of what is open, the objects taking
    // the numbers of objectIds where given; made receives the numbers they took. False with
    // why when it cannot: what is open then may be anything, and the caller puts back a state
    // it has.
    bool restore(const ruravor::SceneDef &scene, const ruravor::MapDef *map, const QString &mapPath,
                 const QList<int> &objectIds, QList<int> *made, QString *why);
    // The scene's part and the map's parts (the map's part of a copy) as a copy holds them.
    QList<RecoveryPart> partsWithMap(QList<RecoveryPart> mapParts) const;
    QString m_sceneName;
    QString m_mapName;
    QString m_scenesFolder;
    QString m_sceneProjectId;
    QString m_mapProjectId;
    bool m_sceneNeverSaved = true;
    RouteData *m_activePatrolRoute = nullptr;
    // The history's limit and the copy taken in slices.
    void setUpSteps();
    QString m_newName;
    int m_macroDepth = 0;
    QString m_macroText;
    bool m_macroOnStack = false;
    // The scene message a save in progress writes, built once for its file and the pack's item.
    const ruravor::SceneDef *m_savingScene = nullptr;
    SceneModel *m_model = nullptr;
    std::unique_ptr<SceneMap> m_sceneMap;
    std::unique_ptr<SceneEditorLibraries> m_libraries;
    std::unique_ptr<SceneDataState> m_recordedData;
    bool m_restoringData = false;
    // Places a map read for the scene in sceneMap() and registers its props, under a new view
    // of the window's (which the map then takes from packId); releaseMap empties it again.
    // serial: the number the map's commands were made under, when positive.
    bool placeMapData(const QString &path, const QString &packId,
                      std::unique_ptr<ruravor::MapDef> map, int serial = 0);
    void releaseMap();
    // registerPlacedProp but the model's part: false for a prop that cannot be registered.
    bool noteMapProp(PropInstance *instance);
    // Whether a save may write the map: with a view, asked as confirmMapWrite asks; without
    // one the map checks.
    bool mayWriteMap();
    SceneViewLink *m_view = nullptr;
    // Why the last map opened without a window did not open.
    QString m_mapFailure;
    SceneHost *m_host = nullptr;
    LoadProgress m_loadProgress;
    void reportLoadProgress(int done, int total) const;
    // The host's warning box; without a host the reporter's.
    void warn(const QString &title, const QString &text) const;
    // A save refused at once: no active pack, or a read-only one.
    bool refusesSave() const;
};
