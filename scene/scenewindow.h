#pragma once

#include <QString>

class EditorWindow;
class QWidget;

// What the scene document needs of the main window. Without a window (command line, tests)
// the window steps are skipped.
namespace SceneWindow {

EditorWindow *window(); // null without a window
QWidget *dialogParent();
// The window's view over the scene's map goes; the map stays.
void closeMapView();
// A new view over the scene's map, before the map places its props, so that it and the docks
// hear of each; shown once the map is placed (showMapView).
void beginMapView();
void showMapView(const QString &packId);
// Tells the user why a map cannot be opened.
void showMapFailure(const QString &why);
// The window's save question; true without a window.
bool maybeSaveScene();
void setActiveScene(const QString &name, const QString &packId);
void setActiveMap(const QString &name, const QString &packId);
bool isActiveSceneLocked();

} // namespace SceneWindow
