#include "scenewindow.h"

#include "documentview.h"
#include "editorwindow.h"
#include "scenedocument.h"

#include <QWidget>

namespace {

// A scene's copy comes back in a scene document of its own, which the window then shows.
const DocumentViewKind sceneKind([](DocumentViewHost &host) {
    DocumentViewHost *window = &host;
    SceneDocument::registerDocumentKind([window](const RecoveryCopy &copy, QString *why) {
        return window->reopenScene(copy, why);
    });
});

} // namespace

namespace SceneWindow {

EditorWindow *window()
{
    return EditorWindow::instance();
}

QWidget *dialogParent()
{
    return EditorWindow::dialogParent();
}

} // namespace SceneWindow
