#pragma once

#include "namechanges.h"
#include "projectfile.h"
#include "scenecontent.h"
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
class SceneMapDocument;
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

// The open scene with its data and the editor libraries. The window owns one for its whole
// life; it is a plain object, not a Qt object, reset in place by newScene. Its history, files,
// saves and recovery copies are its document's (SceneMapDocument), which asks it for the
// scene's content. It asks its questions of its host, the window that shows it; without one it
// asks nobody.
class SceneDocument : public SceneContent
{
public:
    // documentParent: the owner of the document's Qt object (the window), or none.
    explicit SceneDocument(QObject *documentParent = nullptr);
    ~SceneDocument() override;
    SceneDocument(const SceneDocument &) = delete;
    SceneDocument &operator=(const SceneDocument &) = delete;

    // The one document of the run (the window's), or null before it exists.
    static SceneDocument *active();

    // The window that shows the scene: its questions and messages go there, and its map view
    // and docks follow. Null (the default) for a scene no window shows. Not owned.
    void setHost(SceneHost *host) { m_host = host; }
    SceneHost *host() const { return m_host; }
    // Told how far a load has come: done of total, from 0 up to total, total last. The window
    // shows it in its progress dialog; a load cannot be stopped halfway.
    using LoadProgress = std::function<void(int done, int total)>;
    void setLoadProgress(LoadProgress progress) { m_loadProgress = std::move(progress); }

    // The scene's document: its undo history, files, saves and recovery copy.
    SceneMapDocument *document() const { return m_document; }
    // Undoes or redoes the steps up to index at once; the views follow the model's changes
    // once, at the end, rather than at each step.
    void goToStep(int index);
    // The scene's data below its views: its placed objects by id, and the signals views follow.
    SceneModel *sceneModel() const { return m_model; }
    // The scene's map as data: the window's map view shows it.
    SceneMap *sceneMap() const { return m_sceneMap.get(); }
    // The document starts over on the scene as it is open now: on its files as they are, or,
    // created, on a scene the user made that is unsaved until its first save.
    void startDocument(bool created);
    // The scene's file as a save writes it now; empty for a scene never saved.
    QString sceneFilePath() const;
    // Registers the scene as a kind of document: its copies reopen in the active scene.
    static void registerDocumentKind();
    // Puts a recovery copy of a scene of the active pack in place: the scene of its original
    // opened (or, with its files gone or never saved, an empty scene of that name) and the
    // copy as the first step of its history. False with why when it cannot; the scene then
    // open is the saved one.
    bool recoverCopy(const RecoveryCopy &copy, QString *why);

    // SceneContent: what the document asks of the open scene and its map.
    std::unique_ptr<ruravor::SceneDef> sceneMessage() override;
    void writeScene(DocumentFileWriter &writer, const QString &path, bool asText) override;
    bool hasMap() const override;
    QString mapFilePath(bool asText) const override;
    void writeMap(ruravor::MapDef *map) override;
    QByteArray encodedMap() override;
    std::unique_ptr<RecoverySnapshotJob> mapCopyJob() override;
    QList<int> objectIds() override;
    bool restore(const ruravor::SceneDef &scene, const ruravor::MapDef *map, const QString &mapPath,
                 const QList<int> &objectIds, QList<int> *made, QString *why) override;

    // Lifecycle.
    void newScene();
    // Clears what the scene holds, the map props' interactions with it; the scene keeps its
    // file and its map.
    void clearSceneData();
    void clearScene();
    void clearTriggers();
    void clearInteractableProps();
    void clearActors();
    void clearVariables();
    void clearEvents();
    void clearTags();
    void clearGoals();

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
    // The player definition file an actor of the scene needs and the packs lack; empty when
    // every actor can be placed.
    QString missingActorDefinition(const ruravor::SceneDef &scene) const;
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
    // The view, if any, shows what the scene holds now; the references are counted again.
    void addItemsToMapView();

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
    // As addActor, but the actor takes message's content, which leaves message empty.
    PropInstance *addTakenActor(const QVector3 &position, ruravor::PropDef *definition,
                                ruravor::PropInstance *message);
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
    // What removeInteractableProp and dropping each prop's tags from its contents row do for
    // every prop of a closing map, in one pass over the lists instead of one per prop. tags:
    // the tags each prop that goes with the map carries, by its unique number.
    void forgetMapProps(const QSet<PropInstance *> &props, const QHash<int, QStringList> &tags);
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
    // A conversation as the lists of uses name it: "Conversation: " and its name, or its id
    // where it has none (or is not found).
    static QString conversationLabel(const ruravor::Conversation *conversation,
                                     const QString &id);

    // Factions and scene properties.
    void setDefaultFactions();
    void rebuildFactionListType();
    void applySceneProperties(ScenePropertyDialog *dialog);
    void remapFactionReferences(const TeamRelations &oldRelations,
                                const TeamRelations &newRelations);
    // indexMap: each old team index to its new one, -1 for a removed team.
    void remapFactionReferences(const QMap<int, int> &indexMap);
    void remapConversationFactions(const QString &conversationId, const QMap<int, int> &indexMap);
    void remapBlockFactions(ruravor::TsBlock *block, const QMap<int, int> &indexMap);
    void remapFunctionFactions(ruravor::TsFunction *function, const QMap<int, int> &indexMap);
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
    // Whether value, a library default of function, nests through the library's defaults a
    // call already being filled (function itself among them): filling it would never end.
    bool defaultNestsFilledCall(const std::string &function, const ruravor::TsVariant &value) const;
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
    // Renames the uses (not the scene's own rows) all at once. An open conversation changes in
    // its editor as an edit; any other is rewritten on its file. What changed, one line each;
    // failures lists what could not be rewritten.
    QStringList renameSceneNames(SceneNameKind kind, const QHash<QString, QString> &renames,
                                 QStringList *failures = nullptr);
    // Renumbers team indices (old to new, -1 for a removed team) in the same places.
    QStringList remapSceneTeams(const QMap<int, int> &indexMap, QStringList *failures = nullptr);
    // The conversations the scene's props, actors and triggers start, and those they start.
    QStringList sceneConversationIds() const;
    // The actors and interactable props, each once.
    QList<PropInstance *> nameCarryingObjects() const;
    // The active pack's conversation of that id, loaded; null when there is none.
    ContentPackItem *findConversationItem(const QString &id) const;
    // The scene's file below its pack's folder, without the text or binary suffix.
    QString sceneFileLabel() const;
    // Set by the conversation editors: applies edit to the editor open on that conversation id
    // as an edit of its own, giving the places changed, or -1 when none is open on it.
    static std::function<int(const QString &conversationId,
                             const std::function<int(google::protobuf::Message *)> &edit)>
        editOpenConversation;

    // Undo of the scene's data (triggers, variables, events, goals, tags, properties): steps are
    // recorded against the state last recorded, which a load and a new scene set.
    SceneDataState captureDataState() const;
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
    // Counts the conversations a walk of names changed outside the scene: on disk, or in an
    // editor as an edit of its own.
    int externalEdits() const { return m_externalEdits; }

    // Regions and patrol routes.
    RegionData *addRegion(const QVector3 &anchor, const ruravor::RegionDef *region,
                          bool keepIdentifiers);
    RouteData *addPatrolRoute(const ruravor::PathRoute *route);
    // index: the node's place in the route; -1 (or out of range) appends it.
    RouteNodeData *addPathNode(const QVector3 &position, int index = -1);
    void removePathNode(int index);
    void removeRegion(RegionData *region);
    // Tells the model (the map and the Properties dock let go of it), drops the row and frees
    // the object; a route goes with its nodes.
    void deleteRegion(RegionData *region);
    void deletePatrolRoute(RouteData *route);
    void removePatrolRoute(RouteData *route);
    // With a map view, every route's nodes take their places as indices; without one the
    // routes keep them as read.
    void refreshPatrolRoutes();
    // The nodes of a route being edited take their places as indices.
    void renumberRoute(RouteData *route);
    void clearRegions();
    void clearPatrolRoutes();
    QList<RouteData *> patrolRoutes() const;
    // Undo of the regions and routes: all of them as stored messages, and the objects a state
    // holds put back under their unique numbers (those it holds as absent removed).
    SceneMapState captureMapState() const;
    void restoreMapState(const SceneMapState &state);

    // The scene's file; its settings are its model's (sceneModel()->settings()).
    QString sceneName;
    QString mapName;
    QString scenesFolder;
    QString sceneProjectId;
    QString mapProjectId;
    bool neverSaved = true;

    RouteData *activePatrolRoute = nullptr;

private:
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
    SceneMapDocument *m_document = nullptr;
    // The scene message a save in progress writes, built once for its file and the pack's item.
    const ruravor::SceneDef *m_savingScene = nullptr;
    SceneModel *m_model = nullptr;
    std::unique_ptr<SceneMap> m_sceneMap;
    std::unique_ptr<SceneEditorLibraries> m_libraries;
    std::unique_ptr<SceneDataState> m_recordedData;
    bool m_restoringData = false;
    int m_externalEdits = 0;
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
