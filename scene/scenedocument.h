#pragma once

#include "document.h"
#include "nameholder.h"
#include "projectfile.h"
#include "recoverystore.h"
#include "sceneactorlist.h"
#include "scenedataundo.h"
#include "scenemapobjects.h"
#include "scenenames.h"
#include "scenescriptbinding.h"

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
struct SceneProperties;
struct SceneObjectIds;
class RegionData;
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

// The open scene with its data and the editor libraries, as one document of the frame: the
// scene and its map share one undo history, are saved together (both files or neither) and
// have one recovery copy holding both. One object per opened scene, which owns its model, its
// map and its libraries: the window makes a new one for each scene it opens, so a step of one
// never reaches another. It asks its questions of its host, the window that shows it; without
// one it asks nobody.
class SceneDocument : public Document, public DocumentNameHolder
{
    Q_OBJECT

public:
    // The kind's name, as copies record it.
    static QString kindName();
    // The pack the editor works in as the document is made: a new scene goes into its scenes
    // folder, a save of another pack's scene or map writes a copy into it, and the files take
    // its form (text or binary). Empty for a document of no pack (the command line, tests).
    struct ActivePack
    {
        QString id;
        QString path;
    };
    explicit SceneDocument(QObject *parent = nullptr, ActivePack activePack = {});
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
    // Registers the scene as a kind of document. reopen brings a copy back (the window's puts
    // it in a new document it then shows); without one, a copy comes back over the scene open.
    using Reopen = std::function<bool(const RecoveryCopy &copy, QString *why)>;
    static void registerDocumentKind(Reopen reopen = {});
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
    // While a step makes its change, what the change pushes is done at once and kept as a part
    // of that step (parts) instead of a step of its own; null ends it. The one held before.
    QUndoCommand *holdStepsIn(QUndoCommand *parts);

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
    // Opens the map for the scene into sceneMap(), its props registered here; a window told by
    // mapOpening shows it in a new view (and its host asks and tells what its boxes do). Without a
    // window what a box would say is the load's failure (openFailure). askToSave: the window asks
    // about unsaved work.
    bool openMap(const QString &path, const QString &packId, bool askToSave);
    // The map goes: the view over it (mapClosing), then its props.
    void closeSceneMap();
    void linkMap(const QString &mapPath, bool openWindow, const QString &projectId);
    // The view that shows the scene's map (the window's), or none; it catches up at once.
    void setMapView(SceneViewLink *view);
    SceneViewLink *mapViewLink() const { return m_view; }

    // Saving, through the document controller: the scene's file goes where its pack keeps
    // scenes (another pack's scene becomes the active pack's copy), its map with it, both or
    // neither; what either would replace in the pack's build is asked about.
    SavePlan planSave(const SavePlan::Pack &pack, const QString &asked = QString()) const override;
    // The scene's own questions before a save writes, through its host: a map of another pack
    // is copied into the active one when the user agrees. False stops the save.
    bool confirmSave();
    // Asks the host for the name Save As writes the scene under, and whether the map takes
    // that name too; the scene's file then, or empty (cancelled, or no host). The choice holds
    // for a save as to that file until forgetSaveAs or a save.
    QString askSaveAsTarget();
    void forgetSaveAs();
    // Reads the scene and its map again, the history cleared; false with why when either
    // cannot be read (the open scene then stays as it is).
    bool reload(QString *why) override;
    // The whole scene as one message, in the scene file's form; the caller owns it.
    ruravor::SceneDef *toSceneDef();

    // The editor libraries of the packs in play, as this scene's editors use them. The scene's
    // teams are their FactionList type.
    SceneEditorLibraries *editorLibraries() const { return m_libraries.get(); }
    // Reads the libraries anew (the packs changed); the scene's teams stay their FactionList.
    void reloadEditorLibraries();

    // Asked before a delete; without a host the delete goes ahead.
    bool confirmDelete() const;

    // Takes the scene's properties as one step with that text, the teams and dimensions its
    // scripts and objects name following; an empty text takes them without a step (values the
    // scene's own state implies). Answers what still names a team or dimension gone from the
    // scene, for the caller to tell; empty when nothing does.
    QString setProperties(SceneProperties properties, const QString &stepText);
    // The step that takes them, not yet done: its first redo gives unresolved what still names
    // a team or dimension gone (none: not told).
    QUndoCommand *propertiesStep(SceneProperties properties, const QString &stepText,
                                 QString *unresolved = nullptr);
    // The properties as they stand: a copy to change and give to setProperties, every team and
    // dimension kept in its place.
    SceneProperties currentProperties() const;

    // The scene's actors and its interactable and lit props.
    SceneActorList &actors() { return m_actors; }
    const SceneActorList &actors() const { return m_actors; }
    // The scene's objects on its map: the map's props, regions and routes.
    SceneMapObjects &mapObjects() { return m_mapObjects; }
    const SceneMapObjects &mapObjects() const { return m_mapObjects; }
    // The scene's names (variables, events, goals, tags, teams, dimensions) where it uses them.
    SceneNames &names() { return m_names; }
    const SceneNames &names() const { return m_names; }
    // The scene's stored calls bound to its editor libraries.
    const SceneScriptBinding &scripts() const { return m_scripts; }

    // Triggers.
    // A trigger bound as boundTrigger does, stored with its row (a copy of a trigger of the
    // scene gets an identifier of its own); unknown and extra as there.
    TriggerData *addStoredTrigger(const ruravor::TsTriggerDef *definition,
                                  QStringList *unknown = nullptr, QStringList *extra = nullptr);
    // The trigger of that identifier takes the name; its row shows it.
    void renameTrigger(const QString &id, const QString &name);
    // recount false: the caller removes more and recounts once when done.
    void removeTrigger(const QString &id, bool recount = true);

    // Undo of the scene's data as whole stored parts, which the scene's steps record.
    SceneDataUndo &dataUndo() { return m_dataUndo; }
    // The trigger of that identifier takes edited as its stored form, as one step that holds
    // that trigger alone; none when nothing the scene stores changed.
    void recordTriggerEdit(const QString &id, std::unique_ptr<ruravor::TsTriggerDef> edited,
                           const QString &text);

    // The scene's name and folder, from its file (filePath(), empty while it has none yet:
    // then "New Scene" in the active pack's scenes folder). Its settings are its model's
    // (sceneModel()->settings()).
    QString sceneName() const;
    QString scenesFolder() const;
    // The map the scene names, which its file stores: not always a file of the scene's (a map
    // never saved, another pack's map, none), so the scene keeps it itself. linkMap, a load and
    // a save as set it.
    QString mapName() const { return m_mapName; }
    QString sceneProjectId() const { return m_sceneProjectId; }
    const QString &activePackId() const { return m_activePack.id; }
    const QString &activePackPath() const { return m_activePack.path; }

signals:
    // What a window shows of the scene follows these. The scene's or its map's name, with the
    // pack it comes from, as the scene knows it now.
    void sceneNamed(const QString &name, const QString &packId);
    void mapNamed(const QString &name, const QString &packId);
    // The map is about to place its props: a view made now hears of each. mapOpened follows
    // once they are placed (the props of packId's map), mapClosing when a map fails to place or
    // goes; a view over it goes then, before its props.
    void mapOpening();
    void mapOpened(const QString &packId);
    void mapClosing();
    void namesCounted();
    // A step puts back the scene's triggers, names or properties whole (true) or is done
    // (false, before dataRestored): rows come and go meanwhile.
    void dataRestoringChanged(bool restoring);
    void dataRestored();
    // The outermost macro began (true) or ended: a step is being made.
    void stepOpenChanged(bool open);

protected:
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
    QList<RecoveryPart> recoveryParts() const override;
    bool restoreParts(const QList<RecoveryPart> &parts, QString *why) override;

private:
    friend class SceneActorList;
    friend class SceneDataUndo;
    friend class SceneMapObjects;
    friend class SceneNames;
    // Used by the scene's own parts alone.
    // The view, if any, shows what the scene holds now; the references are counted again.
    void addItemsToMapView();
    void clearEvents();
    void clearGoals();
    void clearTags();
    void clearVariables();
    // The player definition file an actor of the scene needs and the packs lack; empty when
    // every actor can be placed.
    QString missingActorDefinition(const ruravor::SceneDef &scene) const;
    // An undo or redo put back the scene's triggers, names or properties whole: the views that
    // show them build what they show again.
    void noteDataRestored() { emit dataRestored(); }
    // The uses of the scene's names were counted again: whatever lists them shows them anew.
    void noteNamesCounted() { emit namesCounted(); }
    // The scene's file as a save writes it now (in the active pack's form); empty for a scene
    // with no file yet.
    QString sceneFilePath() const;
    QString inSavedForm(const QString &path) const;
    // The scene is known by that file from now on, in the form a save writes it (empty: no file
    // yet). The frame's path is the one record of the scene's file and name.
    void takeFile(const QString &path);
    bool m_takingFile = false;
    void setDefaultFactions();
    // While a scene loads: one copy of each actor definition, shared by the actors placed.
    QHash<const ruravor::PropDef *, std::shared_ptr<const ruravor::PropDef>> *loadDefinitions =
        nullptr;
    // A new trigger's row, id and place in the trigger table.
    TriggerData *registerTrigger(std::unique_ptr<ruravor::TsTriggerDef> bound);
    // The map's name and file a save of the scene to scenePath writes.
    QString mapNameFor(const QString &scenePath) const;
    QString mapTargetFor(const QString &scenePath) const;
    // The map is another pack's while the scene is the active pack's: a save copies it in.
    bool mapMovesIntoPack() const;
    // After a save: the scene is known by the file written, and the pack's item shows it.
    void noteSaved(const QString &path);
    QString m_saveAsTarget;
    bool m_mapFollowsSaveAs = false;
    QString m_pathBeforeSave;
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
    QString m_mapName;
    const ActivePack m_activePack;
    QString m_sceneProjectId;
    QString m_mapProjectId;
    // The history's limit and the copy taken in slices.
    void setUpSteps();
    int m_macroDepth = 0;
    QString m_macroText;
    bool m_macroOnStack = false;
    QUndoCommand *m_stepParts = nullptr;
    SceneModel *m_model = nullptr;
    std::unique_ptr<SceneMap> m_sceneMap;
    std::unique_ptr<SceneEditorLibraries> m_libraries;
    SceneNames m_names { *this };
    SceneActorList m_actors { *this };
    SceneMapObjects m_mapObjects { *this };
    SceneScriptBinding m_scripts { m_libraries.get() };
    SceneDataUndo m_dataUndo { *this };
    // Places a map read for the scene in sceneMap() and registers its props, under a new view
    // of the window's (which the map then takes from packId); releaseMap empties it again.
    bool placeMapData(const QString &path, const QString &packId,
                      std::unique_ptr<ruravor::MapDef> map);
    void releaseMap();
    SceneViewLink *m_view = nullptr;
    // Why the last map opened without a window did not open.
    QString m_mapFailure;
    SceneHost *m_host = nullptr;
    LoadProgress m_loadProgress;
    void reportLoadProgress(int done, int total) const;
    // The host's warning box; without a host the reporter's.
    void warn(const QString &title, const QString &text) const;
};
