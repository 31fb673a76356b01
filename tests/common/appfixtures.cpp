/*
 * Prepares and drives the editor's main window for tests. Packs and settings go to disk first,
 * then openExampleWindow constructs the window, and the remaining helpers reach its actions,
 * docks, map and scene rows. The settings helpers share the one ini file that settingsFile()
 * names, so a write replaces what an earlier test left there. Lookups give null or an invalid
 * index when nothing matches, and a test has to check for that before it uses the result.
 */
#include "appfixtures.h"

#include "assetlibraryview.h"
#include "browserhooks.h"
#include "commandcontext.h"
#include "contentpack.h"
#include "contentpackdialoghooks.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "documentcontroller.h"
#include "mainwindow.h"
#include "mapview.h"
#include "ruravor.pb.h"
#include "scenecontentsmodel.h"
#include "scenecontentsview.h"
#include "scenedatamodel.h"
#include "scenedataview.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenesettings.h"
#include "standardfolders.h"
#include "testfiles.h"
#include "zip/zip.h"

#include <google/protobuf/text_format.h>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

ruravor::ProjectDef projectDef(const QString &id, const QString &name,
                               const QStringList &dependencies, bool hasStory)
{
    return packProject(id, name, dependencies, false, hasStory);
}

bool writeMessage(const QString &path, const google::protobuf::Message &message, bool binary)
{
    return writeFile(path, binary ? binaryOf(message) : textOf(message));
}

void writeFolderPack(const QString &folder, const ruravor::ProjectDef &project, bool binary)
{
    // The suffix follows the pack's own extension, so a text project is project.cpack.txt and a
    // binary one project.cpack.bytes.
    const QString suffix = binary ? QStringLiteral(".bytes") : QStringLiteral(".txt");
    writeMessage(folder + QStringLiteral("/project.cpack") + suffix, project, binary);
    if (project.has_story()) {
        ruravor::StoryDef story;
        story.set_id("story");
        writeMessage(folder + QStringLiteral("/data/stories/story.story") + suffix, story, binary);
    }
}

QString settingsFile()
{
    return DuskwirelDocumentsPath() + QStringLiteral("/DuskwirelEditor.ini");
}

void removeSettings()
{
    QFile::remove(settingsFile());
}

bool useExamplePacks(const QString &sourceDir, const QString &folder,
                     const QVariantMap &moreOptions)
{
    // The second copy is not tried once the first fails, and a failure leaves the settings file as
    // it was.
    if (!copyTree(sourceDir + "/examples/base", folder + "/base")
        || !copyTree(sourceDir + "/examples/story", folder + "/story"))
        return false;
    QVariantMap options { { "duskwirelDir", folder + "/story" }, { "activeScene", "dockside" } };
    // Inserting a map replaces the values of keys it shares, so a caller can pass its own
    // activeScene in place of dockside.
    options.insert(moreOptions);
    // The working directory is the parent of base and story, so both packs lie under it.
    writeSettings(options, { folder });
    return true;
}

void writeSettings(const QVariantMap &options, const QStringList &directories)
{
    // QSettings would merge into an existing file; removing it first keeps options of an earlier
    // call from surviving.
    removeSettings();
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("options"));
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        settings.setValue(it.key(), it.value());
    // The array sits inside the group, and QSettings numbers entries from 1 in the file: the first
    // directory is options/workingContentDirectories/1/path. Passing the size up front records 0
    // for an empty list.
    settings.beginWriteArray(QStringLiteral("workingContentDirectories"), int(directories.size()));
    for (int i = 0; i < directories.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("path"), directories.at(i));
    }
    settings.endArray();
    settings.endGroup();
}

QVariant readSetting(const QString &key)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    // No group is opened here, so the key has to carry it, as in options/activeScene. A missing
    // key gives an invalid QVariant.
    return settings.value(key);
}

QStringList readWorkingDirectories()
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    QStringList directories;
    // The prefix with a slash reaches the array that writeSettings nests in its options group.
    // Without such an array the count is 0 and the list stays empty.
    const int count = settings.beginReadArray(QStringLiteral("options/workingContentDirectories"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        directories.append(settings.value(QStringLiteral("path")).toString());
    }
    settings.endArray();
    return directories;
}

QAction *windowAction(MainWindow &window, const char *name)
{
    return window.findChild<QAction *>(QLatin1String(name));
}

QModelIndex dockRowOf(ContentBrowserView *dock, const QString &path)
{
    auto *tree = dock ? dock->findChild<QTreeView *>("treeView") : nullptr;
    auto *proxy = tree ? qobject_cast<QSortFilterProxyModel *>(tree->model()) : nullptr;
    // A null dock, or a tree without a proxy model, ends up here as a null proxy, and the loop
    // does not run.
    for (int row = 0; proxy && row < proxy->rowCount(); ++row) {
        const QModelIndex index = proxy->index(row, 0);
        // The tree shows the proxy's order of rows, while items belong to the source model, so the
        // index is mapped before the lookup. Paths must match exactly as strings.
        ContentPackItem *item =
            dock->getContentPackModel()->itemFromIndex(proxy->mapToSource(index));
        if (item && item->getFilePath() == path)
            return index;
    }
    return QModelIndex();
}

QAction *dockEntryOf(ContentBrowserView *dock, const QString &path, const char *entry)
{
    const QModelIndex index = dock ? dockRowOf(dock, path) : QModelIndex();
    if (!index.isValid())
        return nullptr;
    // The entries are the dock's; the menu only shows them.
    std::unique_ptr<QMenu> menu(dock->createContextMenu(index));
    for (QAction *candidate : menu ? menu->actions() : QList<QAction *>()) {
        if (candidate->objectName() == QLatin1String(entry))
            return candidate;
    }
    return nullptr;
}

QList<bool> packActionStates(MainWindow &window)
{
    QList<bool> states;
    // The result follows this order, so index 0 is actionNew_Scene and index 3 is actionSave. A
    // missing action counts as disabled, which keeps the later positions in place.
    for (const char *name :
         { "actionNew_Scene", "actionNew_Conversation", "actionOpen_Scene", "actionSave",
           "actionSave_As", "actionEdit_Project_Dependencies", "actionPublish_Locally",
           "actionPublish_To", "actionEdit_Project_Properties", "actionEdit_Scene_Properties",
           "actionEdit_Scene_Scratchpad" }) {
        QAction *action = windowAction(window, name);
        states.append(action && action->isEnabled());
    }
    return states;
}

void dropAsset(QWidget *viewport, const QString &fullId, const QPoint &point)
{
    // The events only point at the data, so it must live until the drop has been handled.
    // sendEvent delivers at once, so the data can go when the function returns.
    std::unique_ptr<QMimeData> data(AssetLibraryView::createMimeData(fullId));
    QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
}

void resetWindowTestState()
{
    BrowserHooks::reset();
    ContentPackDialogHooks::reset();
    ClearContentPackRegistry(ContentPackRegistry());
    removeSettings();
}

bool openExampleWindow(const QString &sourceDir, QScopedPointer<QTemporaryDir> &work,
                       QScopedPointer<MainWindow> &window, const QSize &size,
                       const QVariantMap &moreOptions)
{
    // The window works on files in this folder, so work must outlive window: a caller with both as
    // locals declares work first.
    work.reset(new QTemporaryDir);
    if (!useExamplePacks(sourceDir, work->path() + QStringLiteral("/examples"), moreOptions))
        return false;
    window.reset(new MainWindow(QString()));
    // The default QSize() is invalid and leaves the window at the size it chose itself.
    if (size.isValid())
        window->resize(size);
    window->show();
    return QTest::qWaitForWindowActive(window.data()) && window->getMapView();
}

Tile *mapTileOf(const PropInstance *instance)
{
    // The view comes from the command context, not from the instance, so the answer depends on
    // which map view is current there.
    const MapView *view = CommandContext::mapView();
    return view && instance ? view->tileOf(instance) : nullptr;
}

namespace {

// The dock of the window that shows the scene; null when none does.
template<typename View> View *dockOf(SceneDocument *scene)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // A dock without a parent is a top-level widget itself, and findChildren would not return
        // it, so the widget is tested before its children.
        if (auto *view = qobject_cast<View *>(top); view && view->scene() == scene)
            return view;
        for (View *view : top->findChildren<View *>()) {
            if (view->scene() == scene)
                return view;
        }
    }
    return nullptr;
}

// Rows made for a scene no dock shows: children of its model, so they go with it.
template<typename Rows> Rows *madeRows(SceneDocument *scene)
{
    // Rows made by an earlier call are found again, so repeated calls for a scene give the same
    // model and item pointers from it stay comparable.
    if (auto *made = scene->sceneModel()->findChild<Rows *>())
        return made;
    auto *made = new Rows(scene);
    made->setParent(scene->sceneModel());
    return made;
}

} // namespace

SceneContentsModel *contentsRows(SceneDocument *scene)
{
    const SceneContentsView *view = dockOf<SceneContentsView>(scene);
    return view ? view->contentsModel() : madeRows<SceneContentsModel>(scene);
}

SceneDataModel *dataRows(SceneDocument *scene)
{
    const SceneDataView *view = dockOf<SceneDataView>(scene);
    return view ? view->dataModel() : madeRows<SceneDataModel>(scene);
}

QStandardItem *sceneGroup(SceneDocument *scene, SceneDataKind kind)
{
    // A caller need not know which of the two models holds the kind: the contents rows are asked
    // first, then the data rows. The result is null when neither has it.
    QStandardItem *group = contentsRows(scene)->group(kind);
    return group ? group : dataRows(scene)->group(kind);
}

void editSceneSettings(SceneDocument *scene, const std::function<void(SceneSettings &)> &edit)
{
    scene->pushStep(new CommandSceneEdit(
        scene, QStringLiteral("Edit Scene Properties"),
        [](SceneRecordWatch *watch) { watch->watchSettings(); },
        [scene, edit] { scene->sceneModel()->editSettings(edit); }));
}

bool saveScene(SceneDocument *scene, const QString &sceneFile)
{
    if (!scene)
        return false;
    DocumentController *controller = DocumentController::instance();
    // A scene that has a file is saved there and sceneFile is ignored. With neither a file nor a
    // sceneFile, plain save still runs and leaves the outcome to the controller. Just a scene
    // without a file, given a name, goes through saveAs.
    if (!scene->filePath().isEmpty() || sceneFile.isEmpty())
        return controller->save(scene);
    return controller->saveAs(scene, sceneFile);
}

void openSceneThrough(MainWindow &window, const QString &name, QMessageBox::StandardButton answer)
{
    // The question about unsaved work, if any, then the file picker, then a box that says why
    // the scene did not open: each answered as it comes.
    QTimer answerer;
    answerer.setInterval(10);
    QObject::connect(&answerer, &QTimer::timeout, &window, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // A box that lacks the wanted button, such as a failure notice with just OK when
            // answer is Discard, gets its first button pressed, so it cannot block the test.
            QAbstractButton *button = box->button(answer);
            QTest::mouseClick(button ? button : box->buttons().first(), Qt::LeftButton);
            return;
        }
        auto *dialog = qobject_cast<QDialog *>(modal);
        auto *files = dialog ? dialog->findChild<QComboBox *>("fileDropdown") : nullptr;
        // Some other modal dialog, or none yet: leave it and look again at the next tick.
        if (!files)
            return;
        // MatchContains ignores case, and the first entry containing name wins, so name should be
        // specific enough to pick one scene.
        const int row = files->findText(name, Qt::MatchContains);
        if (row < 0) {
            dialog->reject();
            return;
        }
        files->setCurrentIndex(row);
        dialog->accept();
    });
    // The timer must run before the trigger, because a dialog run modally holds trigger() until it
    // closes and the ticks arrive through that dialog's event loop. The local timer ends with the
    // function.
    answerer.start();
    windowAction(window, "actionOpen_Scene")->trigger();
}
