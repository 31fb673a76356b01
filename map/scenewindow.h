#pragma once

class EditorWindow;
class QWidget;

// The main window as the scene's views and editors reach it. Without a window (command line,
// tests) both are null and the window steps are skipped.
namespace SceneWindow {

EditorWindow *window();
QWidget *dialogParent();

} // namespace SceneWindow
