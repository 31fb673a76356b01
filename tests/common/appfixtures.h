#pragma once

#include "testfiles.h"

#include <functional>

#include <QByteArray>
#include <QList>
#include <QMessageBox>
#include <QModelIndex>
#include <QPair>
#include <QScopedPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

class ContentBrowserView;
class MapView;
class PropInstance;
class QStandardItem;
class SceneContentsModel;
class SceneDataModel;
class SceneDocument;
class SceneSettings;
class Tile;
enum class SceneDataKind;

namespace google::protobuf {
class Message;
}

namespace ruravor {
class ProjectDef;
}

class MainWindow;
class QAction;
class QPoint;
class QWidget;

// Content packs and settings files written by the main-window tests.

ruravor::ProjectDef projectDef(const QString &id, const QString &name,
                               const QStringList &dependencies = {}, bool hasStory = false);
// Writes the message as text or binary, making its folders.
bool writeMessage(const QString &path, const google::protobuf::Message &message,
                  bool binary = false);
// A folder pack: its project file and a story file when hasStory (story id "story").
void writeFolderPack(const QString &folder, const ruravor::ProjectDef &project,
                     bool binary = false);

// The editor's settings file: removed, or written with the given "options" values and
// working content directories.
QString settingsFile();
void removeSettings();
void writeSettings(const QVariantMap &options, const QStringList &directories = {});
// Copies the example packs from the source tree into the folder and points the settings at
// the story pack and its dockside scene, as a user who worked on them last left them, with the
// further options given. False when a copy failed.
bool useExamplePacks(const QString &sourceDir, const QString &folder,
                     const QVariantMap &moreOptions = {});
// A window on a fresh copy of the example packs (as useExamplePacks, in a new temporary folder
// kept in work), shown and active on the dockside scene with its map; at that size where one is
// given. False when a step failed.
bool openExampleWindow(const QString &sourceDir, QScopedPointer<QTemporaryDir> &work,
                       QScopedPointer<MainWindow> &window, const QSize &size = QSize(),
                       const QVariantMap &moreOptions = {});
QVariant readSetting(const QString &key);
// What a window test leaves behind for the next: the browsers' and pack dialogs' hooks, the
// pack registry and the settings file.
void resetWindowTestState();
QStringList readWorkingDirectories();

QAction *windowAction(MainWindow &window, const char *name);
// File > Open Scene of the scene whose name holds name, each box on the way (unsaved work, a
// failed open) answered with answer; a picker without it is cancelled.
void openSceneThrough(MainWindow &window, const QString &name,
                      QMessageBox::StandardButton answer = QMessageBox::Discard);
// The dock's top-level row (a proxy index) that shows the file, or an invalid index.
QModelIndex dockRowOf(ContentBrowserView *dock, const QString &path);
// The entry of that object name in the context menu of the dock's row that shows the file, as
// the menu sets it for the row; null without such a row or entry.
QAction *dockEntryOf(ContentBrowserView *dock, const QString &path, const char *entry);
// The eleven commands that need an active pack, enabled or not, in one word per action.
QList<bool> packActionStates(MainWindow &window);

// Drags the asset of that full id ("pack||id") from outside onto the widget at the point and
// drops it there, as the asset library's drag does.
void dropAsset(QWidget *viewport, const QString &fullId, const QPoint &point);

// The tile the scene's map view shows for the instance, found by its number; null when that
// view shows none.
Tile *mapTileOf(const PropInstance *instance);

// The rows of the Scene Contents and Scene Data docks over the scene: those of the window's
// docks when they show it, else rows made for it as the docks make theirs, kept until the
// scene goes. sceneGroup: the heading row of a kind in them.
SceneContentsModel *contentsRows(SceneDocument *scene);
SceneDataModel *dataRows(SceneDocument *scene);
QStandardItem *sceneGroup(SceneDocument *scene, SceneDataKind kind);

// Changes the scene's settings as one step of its history, as Scene Properties' OK does.
void editSceneSettings(SceneDocument *scene, const std::function<void(SceneSettings &)> &edit);

// Saves the scene as File > Save Scene does, through the document controller: the scene's file
// and its map's. A scene of no file yet (a map window's) is saved as sceneFile, its map, which
// has no name yet, under the scene's.
bool saveScene(SceneDocument *scene, const QString &sceneFile = QString());
