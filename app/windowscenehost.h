#pragma once

#include "scenehost.h"

class MainWindow;

// The window as its scene document sees it: the scene's questions and messages as the
// window's boxes and its load progress in the window's progress dialog. What the window shows
// of the scene follows the document's signals, not its host.
class WindowSceneHost : public SceneHost
{
public:
    // While the host lives, new props and the scene's map ask the window for its scene, its
    // pack and its definitions.
    explicit WindowSceneHost(MainWindow *window);
    ~WindowSceneHost() override;
    WindowSceneHost(const WindowSceneHost &) = delete;
    WindowSceneHost &operator=(const WindowSceneHost &) = delete;

    ContentPack *contentPack() const override;
    bool isSceneLocked() const override;
    bool isMapLocked() const override;

    bool maybeSaveScene() override;
    bool confirmDelete() override;
    bool confirmSaveExternalMap() override;
    QString askSaveAsName(const QString &name, const QString &folder,
                          const QString &suffix) override;
    bool askDuplicateMap() override;

    void warning(const QString &title, const QString &text) override;
    void mapFailed(const QString &why) override;
    void protobufError(const google::protobuf::FatalException &error,
                       const QString &filePath) override;
    void statusMessage(const QString &text, int timeoutMs) override;

    // The scene load's progress in the window's progress dialog: open from the first report,
    // closed once done reaches total.
    void loadProgress(int done, int total);

private:
    MainWindow *m_window = nullptr;
    bool m_progressOpen = false;
};
