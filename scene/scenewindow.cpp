/*
 * Passes the scene document's requests on to the main window, which is looked up anew on each
 * call, so no pointer to it is kept here. Without a window the two questions get the answers that
 * let work go on: maybeSaveScene says yes and the scene counts as not locked.
 */
#include "scenewindow.h"

#include "editorcontext.h"
#include "editorwindow.h"

#include <QMessageBox>

namespace SceneWindow {

EditorWindow *window()
{
    return EditorWindow::instance();
}

QWidget *dialogParent()
{
    return EditorWindow::dialogParent();
}

void closeMapView()
{
    if (EditorWindow *w = window())
        w->closeMapView();
}

void beginMapView()
{
    if (EditorWindow *w = window())
        w->beginMapView();
}

void showMapView(const QString &packId)
{
    if (EditorWindow *w = window())
        w->showMapView(packId);
}

void showMapFailure(const QString &why)
{
    if (why.isEmpty() || !window())
        return;
    // exec blocks until the user closes the box, so the caller goes on only after the message was
    // seen.
    QMessageBox box(QMessageBox::Critical, QObject::tr("Duskwirel Editor Error"), why);
    box.exec();
}

bool maybeSaveScene()
{
    EditorWindow *w = window();
    return !w || w->maybeSaveScene();
}

void setActiveScene(const QString &name, const QString &packId)
{
    if (EditorWindow *w = window())
        w->setActiveScene(name, packId);
}

void setActiveMap(const QString &name, const QString &packId)
{
    if (EditorWindow *w = window())
        w->setActiveMap(name, packId);
}

bool isActiveSceneLocked()
{
    EditorWindow *w = window();
    return w && w->isActiveSceneLocked();
}

} // namespace SceneWindow
