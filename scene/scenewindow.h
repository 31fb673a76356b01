#pragma once

#include <QString>

class EditorWindow;
class QStandardItemModel;
class QWidget;

// What the scene document needs of the main window. Without a window (command line, tests)
// the window steps are skipped.
namespace SceneWindow {

EditorWindow *window(); // null without a window
QWidget *dialogParent();
void closeMapWindow();
// Without a window no map can be shown: the step succeeds when the map file exists.
// askToSave false: the caller has asked about unsaved work already.
bool openMapWindow(const QString &mapPath, const QString &packId, bool askToSave = true);
// The window's save question; true without a window.
bool maybeSaveScene();
void setActiveScene(const QString &name, const QString &packId);
void setActiveMap(const QString &name, const QString &packId);
bool isActiveSceneLocked();
// The analysis dock: everything rated again, or the triggers after a trigger edit.
void refreshSceneAnalysis();
void analyzeSceneTriggers();
// The window keeps a trigger's name in step with its row when the row is edited in place.
void connectDataModel(QStandardItemModel *model);

} // namespace SceneWindow
