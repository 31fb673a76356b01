#include "scenewindow.h"

#include "editorwindow.h"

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
