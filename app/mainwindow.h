#pragma once

#include "contentpacklocation.h"
#include "documentview.h"
#include "editorcontext.h"
#include "editorwindow.h"
#include "mapclipboard.h"
#include "qvector3.h"
#include "reporter.h"

#include <functional>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QMultiMap>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QVector>

class ContentPack;
class DocumentFocus;
class MapView;
class RouteData;
class PropInstance;
class QDockWidget;
class QGraphicsItem;
class QUndoCommand;
class RegionData;
class TriggerViews;
class QProgressDialog;
class QSpinBox;
class RecoverySource;
class RecoveryStore;
struct RecoveryCopy;
struct RecoveryPart;
class SceneAnalysisView;
class SceneDocument;
class SceneDocument;
class UnZip;
class WindowSceneHost;

namespace Ui {
class MainWindow;
}

namespace google::protobuf {
class Message;
}

namespace ruravor {
class CharacterVariant;
class ItemDef;
class MapDef;
class PropInstance;
class SceneDef;
class ProjectDef;
class StoryDef;
class TsBlock;
class TsFunction;
class TsTriggerDef;
} // namespace ruravor

// The editor's one top-level window: it owns the form with its menus, tool bars and docks,
// the open scene with its document and the state of the open content pack, and it stands in for the
// editor context and the reporter of the layers below while it lives.
class MainWindow : public QMainWindow,
                   public EditorContext,
                   public Reporter,
                   public EditorWindow,
                   public DocumentViewHost
{
    Q_OBJECT

public:
    // Every editor part reaches the window through here; the first call without a window
    // creates one, so only code that runs with a window may call it.
    static MainWindow *instance()
    {
        if (!g_instance)
            g_instance = new MainWindow(QString(), nullptr);
        return g_instance;
    }

    // packPaths: comma-separated content packs whose folders are searched for packs.
    explicit MainWindow(const QString &packPaths, QWidget *parent = nullptr);
    ~MainWindow() override;

    QWidget *asWidget() override { return this; }
    QStatusBar *getStatusBar() const override;
    // Copies of map objects and triggers for a paste into any scene.
    MapClipboard *mapClipboard() { return &m_mapClipboard; }
    // Frees the clipboard's objects (the undo commands keep copies of their own).
    void clearPropClipboard();
    static int getNextUniqueId();
    QString getActiveProjectPath() const override { return m_activeProjectPath; }
    QString getActiveProjectName() const override { return m_activeProjectName; }
    QString getActiveProjectId() const override { return m_activeProjectId; }
    QString getActiveSceneName() const override { return m_activeSceneName; }
    QString getActiveMapName() const override { return m_activeMapName; }
    ruravor::ProjectDef *getActiveProjectDef() const override { return m_activeProject; }
    // The registry's current reader of the active archive pack (a rescan replaces it); null
    // for a folder pack and while no pack is loaded.
    UnZip *getActiveProjectArchive() const override;
    ruravor::StoryDef *getActiveStory() const override { return m_activeStory; }
    QString getHirezArtDir() const override { return m_hirezArtDir; }
    QString getResizeCommand() const override { return m_resizeCommand; }
    MapView *getMapView() const override { return m_mapView; }
    SceneAnalysisView *getSceneAnalysisView() const override;
    bool isShowMapBoundingBox() const override { return m_showMapBoundingBox; }
    bool isShowMapCompass() const override { return m_showMapCompass; }
    bool isShowProjectInfo() const override { return m_showProjectInfo; }
    void setAssetLibraryIconSize(int size) { m_assetLibraryIconSize = size; }
    int getAssetLibraryIconSize() const { return m_assetLibraryIconSize; }
    QSpinBox *getZoomSpinBox() const override { return m_zoomBox; }
    QMap<int, int> getLayerVisibility() const override { return m_layerStates; }
    QStringList getProjectPathList() const { return m_projectPathList; }
    // The folders searched for content packs, the default ones first.
    QStringList getWorkingContentDirectories() const { return m_workingContentDirectories; }

    // --- Scene, map window, map commands, docks and help ---
    // Asked before anything replaces the open scene; false leaves everything as it was.
    bool maybeSaveScene() override;
    // The scene's Save and Save As, through the document controller; true once written.
    bool saveScene();
    bool saveSceneAs();
    // The open scene's document: its history, files, saves and recovery copy.
    SceneDocument *sceneDocument() const;
    bool isSceneModified() const;
    // The window shows a new, empty scene document; the one before goes with its map view,
    // history and recovery copy (the caller has asked about it).
    void resetScene();
    // The names the window shows for the open scene and map, with their packs; the shown
    // scene document's sceneNamed and mapNamed set them.
    void setActiveScene(QString name, QString packId);
    void setActiveMap(QString name, QString packId);
    QString getActiveScenePackId() const { return m_activeScenePackId; }
    QString getActiveMapPackId() const { return m_activeMapPackId; }
    // True when the open scene or map is owned by another pack than the active one, with or
    // without a map window: saving it must not write into that pack.
    bool isActiveSceneLocked() const override;
    bool isActiveMapLocked() const override;
    // mapPath: the map file's full path. False when the user cancels or the map fails to load;
    // the open map then stays as it was. askToSave false: the caller has asked already.
    bool openMapWindow(QString mapPath, QString packId, bool askToSave = true) override;
    // The window's view over the scene's map, which follows the document's mapOpening,
    // mapOpened and mapClosing: made before the map places its props, so that it and the docks
    // hear of each, shown once the map is placed; closing it leaves the map to the document.
    void closeMapView();
    void beginMapView();
    void showMapView(const QString &packId);
    void setSceneMapView(MapView *view) override;
    // Steps of the shown scene's history (its document's beginMacro, pushStep, endMacro).
    void beginUndoMacro(QString text);
    void pushUndoCommand(QUndoCommand *command);
    void endUndoMacro();
    // layer 0 to 10; suffix "" (shown) or "Disabled".
    void updateLayerIcons(int layer, QString suffix) override;
    void centerMapViewOn(QPointF gridPosition) override;
    bool isShowCountsOnHover() const override;
    void refreshClipboardPropDefs();
    void refreshStoryDataView() override;
    void showSceneDataTrigger(const QString &id) override;
    void showPropInstanceProperties(PropInstance *prop) override;
    void showRegionProperties(RegionData *region) override;
    void showPatrolRouteProperties(RouteData *route) override;
    // Shows the page of the object behind a map item, by the item's map layer.
    void showItemProperties(QGraphicsItem *item) override;
    // The dock follows the map view's selection: its first object, or nothing.
    void showMapSelection();
    bool isShowingObject(const void *object) const override;
    // The settings (group "options") that hold the Help menu's addresses; a command whose
    // address is empty is off.
    static inline const char *const WikiUrlKey = "wikiUrl";
    static inline const char *const ForumsUrlKey = "forumsUrl";
    static inline const char *const ContentPolicyUrlKey = "contentPolicyUrl";

    // --- Content packs: discovery, the active pack, its story and the editor data lists ---
    ContentPack *getContentPack() const override { return m_contentPack; }
    void scanContentDirectories();
    // Registers a loaded project; the caller keeps def, the registry takes archive.
    void registerProjectFile(ruravor::ProjectDef *def, const QString &rootPath,
                             const QString &archivePrefix, bool binary, UnZip *archive);
    static ruravor::ProjectDef *loadProjectDef(const QString &path, ContentPackLocation location);
    static ruravor::ItemDef *loadItemDef(const QString &path, ContentPackLocation location);
    static ruravor::MapDef *loadMapDef(const QString &path, ContentPackLocation location);
    void openContentPack(const QString &path, bool isArchive);
    // Opens the pack again, then the scene that was open, when the packs still hold it. The
    // caller has asked about unsaved work.
    void reopenContentPack(const QString &path, bool isArchive);
    void reloadProjectData();
    // Takes ownership of story (null unsets it) and writes the project file.
    void setActiveStory(ruravor::StoryDef *story);
    void removeActiveStory();
    void rebuildStoryRoster() override;

    void loadItemDefs() override;
    void loadAiData();
    void loadCharacterVariants();
    void loadHiringCosts();
    // Newest entry of a category first.
    QMultiMap<QString, ruravor::ItemDef *> getItemsByCategory() const override
    {
        return m_itemsByCategory;
    }
    QList<ruravor::ItemDef *> getDisguiseItems() const override { return m_disguiseItems; }
    ruravor::ItemDef *findDisguiseItem(const QString &id) const override;
    QStringList getCredentialValues() const override { return m_credentialValues; }
    QStringList getAiArchetypeNames() const override { return m_aiArchetypeNames; }
    QStringList getAttitudeNames() const override { return m_attitudeNames; }
    QStringList getAttackStyleNames() const override { return m_attackStyleNames; }
    QMap<QString, uint> getAiPerceptionValues() const override { return m_aiPerceptionValues; }
    QMultiMap<QString, ruravor::CharacterVariant *> getCharacterVariantsByCrew() const override
    {
        return m_characterVariantsByCrew;
    }
    // A load frees the messages of the one before unless something keeps them: an editor that
    // holds item or variant pointers past a reload keeps this for as long as it holds them.
    std::shared_ptr<const void> keepDataLists() const override;
    QMap<int, int> getHiringCosts() const override { return m_hiringCosts; }
    QStringList getHiringSetIds() override;
    QStringList getItemTypeNames() const { return m_itemTypeNames; }
    // At most this many credential values are offered; a wider range is cut with a warning.
    static constexpr int MaxCredentialValues = 10000;

    // --- Rebuild, validate, publish and unpack ---
    SceneDocument *getActiveScene() const override { return m_sceneDocument; }
    // The game version the active pack needs; -1 without one. Reads only.
    float computeRequiredGameVersion();
    float getBlockGameVersion(const ruravor::TsBlock *block);
    float getFunctionGameVersion(const ruravor::TsFunction *function);

    // EditorContext
    bool hasWindow() const override { return true; }
    QString activeProjectId() const override { return m_activeProjectId; }
    QString activeProjectPath() const override { return m_activeProjectPath; }
    QStringList projectPathList() const override { return m_projectPathList; }
    QString packIdForPath(const QString &rootPath) const override;
    void refreshContentPack() override;
    void clearPropertyBrowser() override;
    void clearSceneDataEditor();
    void registerItemType(int itemType) override;
    void refreshMapProps() override;

    // Reporter: progress and boxes on this window, messages in its status bar.
    void beginProgress(const QString &label, int maximum, bool cancelable) override;
    void setProgress(int value) override;
    void setProgressLabel(const QString &label) override;
    bool progressCanceled() const override;
    void endProgress() override;
    void warningBox(const QString &title, const QString &text) override;
    void informationBox(const QString &title, const QString &text) override;
    void errorBox(const QString &title, const QString &heading, const QString &detail) override;
    void statusMessage(const QString &text, int timeoutMs = 0) override;

signals:
    void mapViewClosed();

public slots:
    void closeActiveProject();
    // Writes the project as one step of its document (step names it; handUndo gives Edit >
    // Undo to it); false when it was not written, which the user was told.
    bool saveProjectFile(ruravor::ProjectDef *newDef, const QString &step = QString(),
                         bool handUndo = false);
    void toggleUIForActiveProject();
    void changeZoomBoxValue(int value);
    void layerVisibilityChanged(int layer);
    // --- Scene, map window, map commands, docks and help ---
    void createMapWindow();
    void connectBrowserHooks();
    void closeMapWindow() override;
    void resizeMapWindow();
    void toggleQDockWidgetVisibility(QDockWidget *dock);

private slots:
    void updateRecentFileActions();
    void appendRecentFileActions(const QString &newFile);
    void chooseRecentContentPack();
    void on_actionClear_Recent_Content_Packs_triggered();
    void on_actionChoose_Content_Directories_triggered();

    // --- Scene, map window, map commands, docks and help ---
    void on_actionNew_File_triggered();
    void on_actionNew_Scene_triggered();
    void on_actionNew_Conversation_triggered();
    void on_actionNew_Topic_triggered();
    void on_actionNew_Quest_Item_triggered();
    void on_actionNew_Prop_triggered();
    void on_actionLink_Map_to_Scene_triggered();
    void on_actionOpen_Scene_triggered();
    void on_actionSave_triggered();
    void on_actionSave_As_triggered();
    void on_actionClear_Scene_Data_triggered();
    void on_actionEdit_Scene_Properties_triggered();
    void on_actionEdit_Scene_Scratchpad_triggered();
    void on_actionTest_Scene_triggered();
    void on_actionDecrease_Zoom_triggered();
    void on_actionIncrease_Zoom_triggered();
    void on_actionCenter_Map_View_triggered();
    void on_actionCut_triggered();
    void on_actionCopy_triggered();
    void on_actionPaste_triggered();
    void on_actionOverdraw_Mode_triggered();
    void on_actionSelect_Similar_triggered();
    void on_actionToggleLOD_triggered();
    void on_actionToggleCover_triggered();
    void on_actionToggle_File_Info_triggered();
    void on_actionToggle_Compass_triggered();
    void on_actionToggle_Selected_Bounding_Box_triggered();
    void on_actionEdit_Active_Prop_triggered();
    void on_actionStory_Data_triggered();
    void on_actionAsset_Library_triggered();
    void on_actionScene_Data_triggered();
    void on_actionScene_Contents_triggered();
    void on_actionProperties_Browser_triggered();
    void on_actionScene_Analysis_triggered();
    void on_actionRaw_Data_Editor_triggered();
    void on_storyDataDockWidget_visibilityChanged(bool visible);
    void on_assetLibraryDockWidget_visibilityChanged(bool visible);
    void on_sceneDataDockWidget_visibilityChanged(bool visible);
    void on_sceneContentsDockWidget_visibilityChanged(bool visible);
    void on_propertyBrowserDockWidget_visibilityChanged(bool visible);
    void on_sceneAnalysisDockWidget_visibilityChanged(bool visible);
    void on_actionHelp_Menu_Wiki_triggered();
    void on_actionHelp_Menu_Forums_triggered();
    void on_actionHelp_Menu_EULA_triggered();

    // --- Rebuild, validate, publish and unpack ---
    void on_actionRebuild_Content_Pack_triggered();
    void on_actionValidate_Project_Dependencies_triggered();
    void on_actionClear_Temp_Data_triggered();
    void on_actionPublish_Locally_triggered();
    void on_actionPublish_To_triggered();
    void publishContentPack(QString packPath);
    void on_actionSave_Project_As_Source_triggered();
    void on_actionExtract_Content_Pack_Localization_triggered();

    // --- Content-pack menu commands ---
    void on_actionNew_Project_triggered();
    void on_actionOpen_Project_triggered();
    void on_actionEdit_Project_Properties_triggered();
    void on_actionEdit_Project_Dependencies_triggered();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    static inline MainWindow *g_instance = nullptr;

    void setBuildStamp();
    void createZoomBox();
    void addPackPaths(const QString &packPaths);
    void createRecentFileActions();
    void connectLayerActions();
    // --- Scene, map window, map commands, docks and help ---
    void newMapView();
    // The window follows the document's signals: the names it shows, its map view.
    void followSceneDocument(SceneDocument *scene);
    // Reopens the scene that was active when the editor last closed.
    void openActiveScene();
    // After a scene failed to open: a document the load emptied is shown as the new scene it
    // is, and the reason (empty when a box has given it) is shown.
    void sceneOpenFailed(bool hadMap, bool wasSaved, const QString &failure);
    // The bar over the map that tells of the scene's files changed on disk stays on top.
    void followSceneChangeBar();
    void placeSceneChangeBar();
    // Opens the named scene when the packs in use hold it; nothing for no scene.
    void reopenScene(const QString &name);
    bool canTestScene();
    QAction *layerAction(int layer) const;
    // The window's title and the map's overlay show whether the scene is modified.
    void showSceneModified(bool modified);
    // After a step was pushed, undone or redone: the docks show what it left.
    void sceneStepDone();
    // Asks every open editor window, as its own close does; false when one stays open.
    bool closeEditorWindows();
    // The docks the window itself holds, as against editors shown as docks.
    QList<QDockWidget *> ownDockWidgets() const;
    // The Undo History dock of the View menu: the scene's steps, the current one marked.
    void createUndoHistory();
    // Whether the map's edit keys (cut, copy, paste, delete and the keys the map view takes)
    // act on the map: the focus is in the map view, in Scene Contents (whose rows are the
    // map's objects) or in the window itself; never in another dock, a text field or an
    // editor.
    bool mapKeysReachMap() const;
    // Edit > Undo and Redo in the form's places: the undo group's own actions, on the stack
    // the focus picks.
    void placeUndoActions();
    // The docks' places and sizes on a first start, without a layout in the settings.
    void arrangeDefaultDocks();
    void sizeDefaultDocks();
    // Widens a column of tabbed docks whose tabs cut their titles, while the map keeps half
    // the window's width.
    void fitDockTabs();
    bool m_sizeDefaultDocks = false;
    // Shows the Properties dock's object anew, as the last undo step left it.
    void refreshShownProperties();
    // The Scene Data dock after an undo or redo put back the scene's data.
    void refreshSceneDataViews();

    // --- Recovery copies ---
    // The store of this window's copies, the scene's registration and the interval menu.
    void createRecovery();
    // At start-up: offers the copies an editor that did not end cleanly left behind.
    void offerRecovery();
    // Opens the copy's document with its edits; false with the reason when it cannot.
    bool recoverCopy(const RecoveryCopy &copy, QString *why);
    void setRecoveryInterval(int seconds);

    // --- Content packs ---
    void readSettings();
    void writeSettings();
    // Enables each Help command whose address is set, and says where to set the others.
    void updateHelpLinks();
    void importFirstStartupDirectory();
    // The installed example packs, copied into the user's data folder at a first start that
    // has nothing to open: the story pack's folder, or empty without an install beside the
    // program.
    QString copyInstalledExamples();
    void registerArchive(const QString &archivePath);
    void registerFolderProjectFiles(const QString &folder);
    // The lines of the named data file of the packs in use ("credentials", ...); empty when
    // none is indexed or it cannot be read.
    QStringList readNamedDataFile(const QString &name) const;

    Ui::MainWindow *ui = nullptr;
    QString m_buildLabel;
    QString m_buildTime;
    bool m_firstStartup = true;
    bool m_showMapBoundingBox = false;
    bool m_showMapCompass = true;
    bool m_showMapTextureUsage = true;
    bool m_showProjectInfo = true;
    bool m_showCover = false;
    RecoveryStore *m_recoveryStore = nullptr;
    int m_recoveryInterval = 30;
    QSpinBox *m_zoomBox = nullptr;
    QMap<int, int> m_layerStates;
    QString m_activeProjectPath;
    QString m_activeProjectParentPath;
    QString m_activeProjectName;
    QString m_activeProjectId;
    QStringList m_projectPathList;
    QString m_activeSceneName;
    QString m_activeScenePackId;
    QString m_activeMapName;
    QString m_activeMapPackId;
    QString m_hirezArtDir;
    QString m_wikiUrl;
    QString m_forumsUrl;
    QString m_contentPolicyUrl;
    QString m_resizeCommand;
    QStringList m_workingContentDirectories;
    ruravor::ProjectDef *m_activeProject = nullptr;
    UnZip *m_activeProjectArchive = nullptr;
    ruravor::StoryDef *m_activeStory = nullptr;
    MapClipboard m_mapClipboard;
    int m_assetLibraryIconSize = 0;
    QDockWidget *m_undoHistoryDock = nullptr;
    MapView *m_mapView = nullptr;
    QList<QAction *> m_recentFileActions;
    QStringList m_recentFileList;
    QPointer<QProgressDialog> m_progress;
    QElapsedTimer m_progressTick;

    // --- Content packs ---
    ContentPack *m_contentPack = nullptr;
    QMultiMap<QString, ruravor::ItemDef *> m_itemsByCategory;
    QList<ruravor::ItemDef *> m_disguiseItems;
    QStringList m_itemTypeNames;
    QStringList m_credentialValues;
    QMap<int, int> m_hiringCosts;
    QStringList m_hiringSetIds;
    QMultiMap<QString, ruravor::CharacterVariant *> m_characterVariantsByCrew;
    QStringList m_aiArchetypeNames;
    QStringList m_attitudeNames;
    QStringList m_attackStyleNames;
    QMap<QString, uint> m_aiPerceptionValues;

    // --- Rebuild, validate, publish and unpack ---
    // The active pack's output name, or empty after telling the user why it has none.
    QString activePackOutputName();
    // The active pack's output name once it may be published (a pack is open, the scene is
    // saved or discarded); empty, after saying why, when it may not.
    QString publishOutputName();
    // The scene's questions, progress and calls on the window.
    std::unique_ptr<WindowSceneHost> m_sceneHost;
    SceneDocument *m_sceneDocument = nullptr;
    // One document per opened scene: made here, shown once its map opens (or its open ends
    // well), and deleted when another takes its place.
    SceneDocument *makeSceneDocument();
    void showSceneDocument(SceneDocument *scene);
    // The docks, trigger trees and the window's own signals follow the scene shown.
    void attachSceneDocument(SceneDocument *scene);
    // The editors that outlive a scene (conversations, the scratchpad) are told the one shown.
    void handSceneToEditors();
    // Opens into a new document: true when open did, the document then shown; otherwise the
    // document goes, and the scene shown before stays unless the open had shown the new one.
    bool openInNewScene(const std::function<bool(SceneDocument *scene)> &open);
    // The document being opened, which the map view that its open begins belongs to.
    SceneDocument *m_openingScene = nullptr;
    // A new map opens into a new document unless the one shown holds nothing yet.
    bool sceneIsEmpty() const;
    bool recoverScene(const RecoveryCopy &copy, QString *why);
    // What the kinds' reopens need of the window.
    QWidget *viewWindow() override;
    bool reopenScene(const RecoveryCopy &copy, QString *why) override;
    SceneDocument *shownScene() override { return m_sceneDocument; }
    void testScene() override;
    QWidget *propertyDock() override;
    bool m_closing = false;
    DocumentFocus *m_documentFocus = nullptr;
    // The scene's views (its docks and the map), made anew for each scene shown; the map's
    // asks the scene's close question.
    QList<QPointer<DocumentView>> m_sceneViews;
    QPointer<DocumentView> m_sceneView;
    // The trigger editor's trees of the scene's triggers.
    TriggerViews *m_triggerViews = nullptr;

    // The messages of the latest load of each list, shared with the editors that keep them.
    using DataListStore = std::vector<std::unique_ptr<google::protobuf::Message>>;
    struct DataListMessages
    {
        std::shared_ptr<DataListStore> items;
        std::shared_ptr<DataListStore> variants;
    };
    DataListMessages m_dataListMessages;
};
