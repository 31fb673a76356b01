#include "scenewindow.h"

#include "editorcontext.h"
#include "mainwindow.h"

#include <QFileInfo>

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

// The window's own flag and map window come with its scene commands; until then the flag is
// kept here and the map step only checks the file.
void setModified()
{
    g_modified = true;
}

void clearModified()
{
    g_modified = false;
}

bool isModified()
{
    return g_modified;
}

void closeMapWindow() { }

bool openMapWindow(const QString &mapPath, const QString &)
{
    return !mapPath.isEmpty() && QFileInfo::exists(mapPath);
}

void setActiveScene(const QString &, const QString &) { }

void setActiveMap(const QString &, const QString &) { }

bool isActiveSceneLocked()
{
    return false;
}

void refreshSceneAnalysis() { }

} // namespace SceneWindow
