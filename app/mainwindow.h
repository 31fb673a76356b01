#pragma once

#include "editorcontext.h"
#include "reporter.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>

class MapView;
class QGraphicsItem;
class QProgressDialog;
class QSpinBox;
class QUndoStack;
class SceneAnalysisView;
class UnZip;

namespace Ui {
class MainWindow;
}

namespace ruravor {
class ProjectDef;
class StoryDef;
} // namespace ruravor

// The editor's one top-level window: it owns the form with its menus, tool bars and docks,
// the undo stack and the state of the open content pack, and it stands in for the editor
// context and the reporter of the layers below while it lives.
class MainWindow : public QMainWindow, public EditorContext, public Reporter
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

    QStatusBar *getStatusBar() const;
    QList<QGraphicsItem *> *getPropClipboard() { return &m_propClipboard; }
    static int getNextUniqueId();
    QString getActiveProjectPath() const { return m_activeProjectPath; }
    QString getActiveProjectName() const { return m_activeProjectName; }
    QString getActiveProjectId() const { return m_activeProjectId; }
    QString getActiveSceneName() const { return m_activeSceneName; }
    QString getActiveMapName() const { return m_activeMapName; }
    ruravor::ProjectDef *getActiveProjectDef() const { return m_activeProject; }
    UnZip *getActiveProjectArchive() const { return m_activeProjectArchive; }
    ruravor::StoryDef *getActiveStory() const { return m_activeStory; }
    QString getHirezArtDir() const { return m_hirezArtDir; }
    QString getResizeCommand() const { return m_resizeCommand; }
    MapView *getMapView() const { return m_mapView; }
    SceneAnalysisView *getSceneAnalysisView() const;
    bool isShowMapBoundingBox() const { return m_showMapBoundingBox; }
    bool isShowMapCompass() const { return m_showMapCompass; }
    bool isShowProjectInfo() const { return m_showProjectInfo; }
    void setAssetLibraryIconSize(int size) { m_assetLibraryIconSize = size; }
    int getAssetLibraryIconSize() const { return m_assetLibraryIconSize; }
    QSpinBox *getZoomSpinBox() const { return m_zoomBox; }
    QMap<int, int> getLayerVisibility() const { return m_layerStates; }
    QStringList getProjectPathList() const { return m_projectPathList; }
    // The folders searched for content packs, the default ones first.
    QStringList getWorkingContentDirectories() const { return m_workingContentDirectories; }

    // Asked before anything replaces the open scene; false leaves everything as it was.
    bool maybeSaveScene();

    // EditorContext
    bool hasWindow() const override { return true; }
    QString activeProjectId() const override { return m_activeProjectId; }
    QString activeProjectPath() const override { return m_activeProjectPath; }
    QStringList projectPathList() const override { return m_projectPathList; }
    QString packIdForPath(const QString &rootPath) const override;
    void refreshContentPack() override;
    void clearPropertyBrowser() override;
    void clearSceneDataEditor() override;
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
    void mapPropDefsRefreshed();
    void mapViewClosed();

public slots:
    void changeZoomBoxValue(int value);
    void layerVisibilityChanged(int layer);

private slots:
    void chooseRecentContentPack();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    static inline MainWindow *g_instance = nullptr;
    static inline int g_uniqueIdCounter = 0;

    void setBuildStamp();
    void createZoomBox();
    void addPackPaths(const QString &packPaths);
    void createRecentFileActions();
    void connectLayerActions();
    void resizeMapWindow();

    Ui::MainWindow *ui = nullptr;
    QString m_buildLabel;
    QString m_buildTime;
    bool m_firstStartup = true;
    bool m_showMapBoundingBox = false;
    bool m_showMapCompass = true;
    bool m_showMapTextureUsage = true;
    bool m_showProjectInfo = true;
    bool m_showCover = false;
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
    QString m_resizeCommand;
    QStringList m_workingContentDirectories;
    ruravor::ProjectDef *m_activeProject = nullptr;
    UnZip *m_activeProjectArchive = nullptr;
    ruravor::StoryDef *m_activeStory = nullptr;
    QList<QGraphicsItem *> m_propClipboard;
    int m_assetLibraryIconSize = 0;
    QUndoStack *m_undoStack = nullptr;
    MapView *m_mapView = nullptr;
    QList<QAction *> m_recentFileActions;
    QStringList m_recentFileList;
    QPointer<QProgressDialog> m_progress;
};
