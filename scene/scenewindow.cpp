#include "scenewindow.h"

#include "editorcontext.h"
#include "mainwindow.h"
#include "sceneanalysisview.h"

#include <QFileInfo>
#include <QStandardItemModel>

namespace {
bool g_modified = false;
} // namespace

namespace SceneWindow {

MainWindow *window()
{
    return EditorContext::instance()->hasWindow() ? MainWindow::instance() : nullptr;
}

QWidget *dialogParent()
{
    return window();
}

void setModified()
{
    g_modified = true;
    if (MainWindow *w = window())
        w->setModified();
}

void clearModified()
{
    g_modified = false;
    if (MainWindow *w = window())
        w->clearModified();
}

bool isModified()
{
    return g_modified;
}

void closeMapWindow()
{
    if (MainWindow *w = window())
        w->closeMapWindow();
}

bool openMapWindow(const QString &mapPath, const QString &packId, bool askToSave)
{
    if (MainWindow *w = window())
        return w->openMapWindow(mapPath, packId, askToSave);
    return !mapPath.isEmpty() && QFileInfo::exists(mapPath);
}

bool maybeSaveScene()
{
    MainWindow *w = window();
    return !w || w->maybeSaveScene();
}

void clearUndoStack()
{
    if (MainWindow *w = window())
        w->clearUndoStack();
}

void setActiveScene(const QString &name, const QString &packId)
{
    if (MainWindow *w = window())
        w->setActiveScene(name, packId);
}

void setActiveMap(const QString &name, const QString &packId)
{
    if (MainWindow *w = window())
        w->setActiveMap(name, packId);
}

bool isActiveSceneLocked()
{
    MainWindow *w = window();
    return w && w->isActiveSceneLocked();
}

void refreshSceneAnalysis()
{
    if (MainWindow *w = window()) {
        if (SceneAnalysisView *analysis = w->getSceneAnalysisView())
            analysis->refresh();
    }
}

void analyzeSceneTriggers()
{
    if (MainWindow *w = window()) {
        if (SceneAnalysisView *analysis = w->getSceneAnalysisView())
            analysis->analyzeTriggers(false);
    }
}

void connectDataModel(QStandardItemModel *model)
{
    if (MainWindow *w = window())
        QObject::connect(model, &QStandardItemModel::itemChanged, w,
                         &MainWindow::sceneDataItemModelChanged);
}

} // namespace SceneWindow
