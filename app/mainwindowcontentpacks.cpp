// MainWindow's share of the content packs: the settings file and the recent packs, discovery
// and registration, the active pack and its story, and the data lists the editors read.
#include "contentdirectorydialog.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackfiles.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "fileoperations.h"
#include "folderlisting.h"
#include "imagecache.h"
#include "mainwindow.h"
#include "packdocuments.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "standardfolders.h"
#include "stringconversion.h"
#include "ui_mainwindow.h"
#include "zip/unzip.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>
#include <QUndoStack>
#include <QUrl>

namespace {

const int MaxRecentFiles = 10;
const QLatin1String ProjectBytesName("project.cpack.bytes");

QString settingsFilePath()
{
    return DuskwirelDocumentsPath() + QLatin1String("/DuskwirelEditor.ini");
}

ContentPackLocation registeredLocation(const QString &id)
{
    return ContentPackRegistry()->value(id);
}

// A folder's entries as QDir's default listing gives them (files and folders, no hidden or
// special ones, by name ignoring case), from one readdir walk instead of a status call each.
QList<FolderEntry> listedEntries(const QString &folder, bool *readable = nullptr)
{
    QList<FolderEntry> entries;
    const bool listed = ListFolder(folder, &entries);
    if (readable)
        *readable = listed;
    entries.removeIf([](const FolderEntry &entry) { return !entry.isFileOrDir(); });
    std::sort(entries.begin(), entries.end(), [](const FolderEntry &a, const FolderEntry &b) {
        const int order = a.name.compare(b.name, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return entries;
}

} // namespace

// --- Settings and recent content packs ---

void MainWindow::readSettings()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);

    settings.beginGroup(QStringLiteral("mainWindow"));
    if (!restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray())) {
        // A first start uses most of a large screen, centred; a small one keeps the form's size.
        const QScreen *shown = screen();
        const QRect room = shown ? shown->availableGeometry() : QRect();
        const QSize wanted = size().expandedTo(room.size() * 9 / 10);
        if (room.width() > wanted.width() && room.height() > wanted.height()) {
            resize(wanted);
            move(room.center() - QPoint(wanted.width() / 2, wanted.height() / 2));
        }
    }
    restoreState(settings.value(QStringLiteral("state")).toByteArray(), 0);
    m_assetLibraryIconSize = settings.value(QStringLiteral("assetLibraryIconSize"), 0).toInt();
    settings.endGroup();

    settings.beginGroup(QStringLiteral("options"));
    const int count = settings.beginReadArray(QStringLiteral("workingContentDirectories"));
    // The entries the file holds, in order: its size alone could name billions.
    QList<int> entries;
    for (const QString &group : settings.childGroups()) {
        bool number = false;
        const int entry = group.toInt(&number);
        if (number && entry >= 1 && entry <= count)
            entries.append(entry);
    }
    std::sort(entries.begin(), entries.end());
    for (const int entry : std::as_const(entries)) {
        settings.setArrayIndex(entry - 1);
        const QString path = settings.value(QStringLiteral("path")).toString();
        // Vanished folders are dropped; an empty path would mean the working folder.
        if (!path.isEmpty() && QFileInfo(path).isDir()
            && !m_workingContentDirectories.contains(path, Qt::CaseSensitive))
            m_workingContentDirectories.append(path);
    }
    settings.endArray();

    m_recentFileList = settings.value(QStringLiteral("recentFileList")).toStringList();
    m_firstStartup = settings.value(QStringLiteral("firstStartup"), true).toBool();
    m_showMapBoundingBox = settings.value(QStringLiteral("showMapBoundingBox"), false).toBool();
    m_showMapCompass = settings.value(QStringLiteral("showMapCompass"), true).toBool();
    m_showMapTextureUsage = settings.value(QStringLiteral("showMapTextureUsage"), true).toBool();
    m_showProjectInfo = settings.value(QStringLiteral("showProjectInfo"), true).toBool();
    setRecoveryInterval(settings.value(QStringLiteral("recoveryInterval"), 30).toInt());
    QString packPath = settings.value(QStringLiteral("duskwirelDir")).toString();
    QString sceneName = settings.value(QStringLiteral("activeScene")).toString();
    if (m_firstStartup) {
        importFirstStartupDirectory();
        // Nothing to open: an installed editor opens on its example packs, as a start to try.
        // The default folders are always listed; they count only when they hold something.
        const bool nothingListed =
            std::all_of(m_workingContentDirectories.cbegin(), m_workingContentDirectories.cend(),
                        [](const QString &folder) {
                            return (folder == UserDataContentPackPath()
                                    || folder == StreamingAssetsContentPackPath())
                                && QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot);
                        });
        if (packPath.isEmpty() && nothingListed) {
            const QString story = copyInstalledExamples();
            if (!story.isEmpty()) {
                m_workingContentDirectories.append(QFileInfo(story).path());
                packPath = story;
                sceneName = QStringLiteral("dockside");
            }
        }
    }

    scanContentDirectories();
    closeActiveProject();

    const bool archive = HasArchiveSuffix(packPath);
    qDebug() << "Setting Active Project" << packPath << ", zip =" << (archive ? "true" : "false");
    openContentPack(packPath, archive);
    updateRecentFileActions();

    setActiveScene(sceneName, m_activeProject ? m_activeProjectId : QString());
    m_hirezArtDir = settings.value(QStringLiteral("hirezArtDir")).toString();
    m_wikiUrl = settings.value(QLatin1String(WikiUrlKey)).toString().trimmed();
    m_forumsUrl = settings.value(QLatin1String(ForumsUrlKey)).toString().trimmed();
    m_contentPolicyUrl = settings.value(QLatin1String(ContentPolicyUrlKey)).toString().trimmed();
    settings.endGroup();
    updateHelpLinks();
}

void MainWindow::updateHelpLinks()
{
    const struct
    {
        QAction *action;
        const QString &url;
        const char *key;
        QString toolTip;
    } links[] = {
        { ui->actionHelp_Menu_Wiki, m_wikiUrl, WikiUrlKey, tr("Open the Duskwirel Editor Wiki") },
        { ui->actionHelp_Menu_Forums, m_forumsUrl, ForumsUrlKey,
          tr("Open the Official Duskwirel Editor Help Forums") },
        { ui->actionHelp_Menu_EULA, m_contentPolicyUrl, ContentPolicyUrlKey,
          tr("Open the Duskwirel Editor Content Policy") },
    };
    for (const auto &link : links) {
        const bool set = QUrl(link.url, QUrl::StrictMode).isValid() && !link.url.isEmpty();
        link.action->setEnabled(set);
        link.action->setToolTip(set ? link.toolTip
                                    : tr("%1: no address is set. Set \"%2\" in the [options] "
                                         "group of %3.")
                                          .arg(link.toolTip, QLatin1String(link.key),
                                               QDir::toNativeSeparators(settingsFilePath())));
    }
}

void MainWindow::importFirstStartupDirectory()
{
    m_firstStartup = false;
    QSettings older(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Fennimoth"),
                    QStringLiteral("DuskwirelEditor"));
    const QString lastPack = older.value(QStringLiteral("options/duskwirelDir")).toString();
    // Without an older store the path is empty, and its "parent" would be the working folder.
    if (lastPack.isEmpty())
        return;
    QDir folder(lastPack);
    if (!folder.cdUp())
        return;
    const QString path = folder.path();
    if (!m_workingContentDirectories.contains(path, Qt::CaseSensitive))
        m_workingContentDirectories.append(path);
}

QString MainWindow::copyInstalledExamples()
{
    // An install keeps the program in <prefix>/libexec/duskwirel-editor, the examples in
    // <prefix>/share/duskwirel-editor/examples. The editor writes a pack's project file as it
    // opens it, so it works on copies of its own, made once.
    const QDir installed(QCoreApplication::applicationDirPath()
                         + QLatin1String("/../../share/duskwirel-editor/examples"));
    const QString target = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QLatin1String("/examples");
    if (!installed.exists(QStringLiteral("story/project.cpack.txt")) || target.isEmpty())
        return QString();
    const std::function<bool(const QString &, const QString &)> copy = [&copy](const QString &from,
                                                                               const QString &to) {
        if (!QDir().mkpath(to))
            return false;
        const QDir source(from);
        for (const QFileInfo &entry :
             source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString there = to + QLatin1Char('/') + entry.fileName();
            if (entry.isDir() ? !copy(entry.filePath(), there)
                              : !QFileInfo::exists(there) && !QFile::copy(entry.filePath(), there))
                return false;
            // Installed files are read-only; the copies are the user's.
            if (entry.isFile())
                QFile::setPermissions(there, QFile::permissions(there) | QFile::WriteOwner);
        }
        return true;
    };
    for (const QString pack : { QStringLiteral("base"), QStringLiteral("story") }) {
        if (!copy(installed.filePath(pack), target + QLatin1Char('/') + pack))
            return QString();
    }
    return target + QLatin1String("/story");
}

void MainWindow::writeSettings()
{
    const QString path = settingsFilePath();
    QSettings settings(path, QSettings::IniFormat);

    settings.beginGroup(QStringLiteral("mainWindow"));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("state"), saveState(0));
    settings.setValue(QStringLiteral("assetLibraryIconSize"), m_assetLibraryIconSize);
    settings.endGroup();

    settings.beginGroup(QStringLiteral("options"));
    settings.setValue(QStringLiteral("duskwirelDir"),
                      m_activeProject ? m_activeProjectPath : QString());
    settings.setValue(QStringLiteral("activeScene"), m_activeSceneName);
    settings.setValue(QStringLiteral("firstStartup"), m_firstStartup);
    settings.setValue(QStringLiteral("showMapBoundingBox"), m_showMapBoundingBox);
    settings.setValue(QStringLiteral("showMapCompass"), m_showMapCompass);
    settings.setValue(QStringLiteral("showMapTextureUsage"), m_showMapTextureUsage);
    settings.setValue(QStringLiteral("showProjectInfo"), m_showProjectInfo);

    // The default folders are added afresh at every start.
    m_workingContentDirectories.removeAll(UserDataContentPackPath());
    m_workingContentDirectories.removeAll(StreamingAssetsContentPackPath());
    settings.remove(QStringLiteral("workingContentDirectories"));
    settings.beginWriteArray(QStringLiteral("workingContentDirectories"),
                             int(m_workingContentDirectories.size()));
    for (int i = 0; i < m_workingContentDirectories.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("path"), m_workingContentDirectories.at(i));
    }
    settings.endArray();

    settings.setValue(QStringLiteral("recentFileList"), m_recentFileList);
    settings.setValue(QStringLiteral("hirezArtDir"), m_hirezArtDir);
    // Written back as read, also when empty, so that the keys are there to be filled in.
    settings.setValue(QLatin1String(WikiUrlKey), m_wikiUrl);
    settings.setValue(QLatin1String(ForumsUrlKey), m_forumsUrl);
    settings.setValue(QLatin1String(ContentPolicyUrlKey), m_contentPolicyUrl);
    settings.endGroup();

    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning() << "Could not write the settings file" << path << "status" << settings.status();
}

void MainWindow::updateRecentFileActions()
{
    const int shown = qMin(int(m_recentFileList.size()), MaxRecentFiles);
    for (int i = 0; i < m_recentFileActions.size(); ++i) {
        QAction *action = m_recentFileActions.at(i);
        if (i < shown) {
            const QString path = m_recentFileList.at(i);
            // Alt and the entry's number choose it ("1" to "9", then "0"); a "&" in a path is
            // text, not a mnemonic.
            const QString number = QString::number(i + 1);
            action->setText(QStringLiteral("%1 %2").arg(
                number.left(number.size() - 1) + QLatin1Char('&') + number.right(1),
                QString(path).replace(QLatin1Char('&'), QLatin1String("&&"))));
            action->setData(path);
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

void MainWindow::appendRecentFileActions(const QString &newFile)
{
    m_recentFileList.removeAll(newFile);
    m_recentFileList.prepend(newFile);
    while (m_recentFileList.size() > MaxRecentFiles)
        m_recentFileList.removeLast();
    updateRecentFileActions();
}

void MainWindow::chooseRecentContentPack()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    if (!maybeSaveScene())
        return;
    // The prop clipboard holds copies of the old pack's props.
    clearPropClipboard();
    const QString path = action->data().toString();
    openContentPack(path, HasArchiveSuffix(path));
}

void MainWindow::on_actionClear_Recent_Content_Packs_triggered()
{
    m_recentFileList.clear();
    updateRecentFileActions();
}

// --- Discovery and registration ---

void MainWindow::registerProjectFile(ruravor::ProjectDef *def, const QString &rootPath,
                                     const QString &archivePrefix, bool binary, UnZip *archive)
{
    const QString id = FromStdString(def->project_id());
    const QString name = FromStdString(def->project_name());
    const bool readOnly = def->has_read_only() && def->read_only();
    const QString projectFilePath = rootPath + QLatin1Char('/') + archivePrefix
        + QLatin1String("project.cpack") + DataFileExtension(binary);
    RegisterContentPack(ContentPackRegistry(), id, name, projectFilePath, rootPath, archivePrefix,
                        binary, readOnly, archive);
}

ruravor::ProjectDef *MainWindow::loadProjectDef(const QString &path, ContentPackLocation location)
{
    return LoadProjectDef(path, location);
}

ruravor::ItemDef *MainWindow::loadItemDef(const QString &path, ContentPackLocation location)
{
    return LoadItemDef(path, location);
}

ruravor::MapDef *MainWindow::loadMapDef(const QString &path, ContentPackLocation location)
{
    return LoadMapDef(path, location);
}

void MainWindow::registerArchive(const QString &archivePath)
{
    auto *reader = new UnZip;
    if (reader->openArchive(archivePath) != UnZip::Ok) {
        qWarning() << "Skipping a content pack archive that cannot be opened:" << archivePath;
        delete reader;
        return;
    }
    const QString prefix = FindArchivePrefix(reader, ProjectBytesName);
    const QByteArray bytes = ReadFile(reader, prefix + ProjectBytesName);
    ruravor::ProjectDef *def = bytes.isEmpty() ? nullptr : ParseProjectDef(bytes, archivePath);
    if (!def) {
        // Never registered, so nothing else would close it.
        delete reader;
        return;
    }
    registerProjectFile(def, archivePath, prefix, true, reader);
    delete def;
}

void MainWindow::registerFolderProjectFiles(const QString &folder)
{
    // One listing serves both forms; binary first, so a text project file beside it wins. The
    // suffix test below does what name filters would, without compiling a pattern per folder.
    QStringList entries;
    for (const FolderEntry &entry : listedEntries(folder))
        entries.append(entry.name);
    for (const bool binary : { true, false }) {
        const QLatin1String suffix =
            binary ? QLatin1String(".cpack.bytes") : QLatin1String(".cpack.txt");
        for (const QString &entry : entries) {
            if (!entry.endsWith(suffix, Qt::CaseInsensitive))
                continue;
            ContentPackLocation location;
            location.rootPath = folder;
            location.binary = binary;
            ruravor::ProjectDef *def = loadProjectDef(folder + QLatin1Char('/') + entry, location);
            if (!def)
                continue;
            registerProjectFile(def, folder, QString(), binary, nullptr);
            delete def;
        }
    }
}

void MainWindow::scanContentDirectories()
{
    ClearContentPackRegistry(ContentPackRegistry());

    QStringList candidates;
    for (const QString &directory : std::as_const(m_workingContentDirectories)) {
        // An empty entry (the absent game folder) would list the working folder.
        if (directory.isEmpty())
            continue;
        bool readable = false;
        const QList<FolderEntry> entries = listedEntries(directory, &readable);
        if (!readable)
            continue;
        // The suffix test matches as "*.zip"/"*.cpz" name filters would (any case), without
        // compiling patterns for every directory.
        for (const FolderEntry &entry : entries) {
            const QString path = directory + QLatin1Char('/') + entry.name;
            if (entry.isDir)
                candidates.append(path);
            else if (entry.name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)
                     || entry.name.endsWith(QLatin1String(".cpz"), Qt::CaseInsensitive))
                registerArchive(path);
        }
    }
    if (!m_activeProjectPath.isEmpty())
        candidates.append(m_activeProjectPath);

    for (const QString &candidate : std::as_const(candidates)) {
        if (HasArchiveSuffix(candidate))
            registerArchive(candidate);
        else
            registerFolderProjectFiles(candidate);
    }
}

void MainWindow::on_actionChoose_Content_Directories_triggered()
{
    auto *dialog = new ContentDirectoryDialog(m_workingContentDirectories, this);
    const int result = dialog->exec();
    const QStringList directories = dialog->getDirectories();
    delete dialog;
    // The pack is opened again below, which replaces the scene: its unsaved work is offered
    // for saving first, and a cancel leaves the folders as they were.
    if (result != QDialog::Accepted || !maybeSaveScene())
        return;

    m_workingContentDirectories = directories;
    scanContentDirectories();

    const QString keptId = m_activeProjectId;
    const QString keptScene = m_activeSceneName;
    const QString keptPath = m_activeProjectPath;
    closeActiveProject();

    const ContentPackRegistryTable *registry = ContentPackRegistry();
    const auto entry = registry->constFind(keptId);
    if (!keptId.isEmpty() && entry != registry->constEnd())
        openContentPack(entry->rootPath, entry->zipped);
    else
        openContentPack(keptPath, HasArchiveSuffix(keptPath));
    reopenScene(keptScene);
}

void MainWindow::reopenContentPack(const QString &path, bool isArchive)
{
    const QString keptScene = m_activeSceneName;
    openContentPack(path, isArchive);
    reopenScene(keptScene);
}

void MainWindow::reopenScene(const QString &name)
{
    if (!m_activeProject || name.isEmpty() || name == tr("NO SCENE"))
        return;
    // A scene the packs no longer hold leaves the new scene that the open made.
    ProjectFile file;
    if (ProjectFileIndex::instance()->find(name + QLatin1String(".qvt"), &file))
        openInNewScene([&](SceneDocument *scene) { return scene->openScene(file); });
}

// --- The active content pack ---

UnZip *MainWindow::getActiveProjectArchive() const
{
    if (!m_activeProject)
        return nullptr;
    return registeredLocation(m_activeProjectId).zip;
}

void MainWindow::openContentPack(const QString &path, bool isArchive)
{
    delete m_activeStory;
    m_activeStory = nullptr;
    m_activeProjectPath = path;
    qDebug() << "opening content pack:" << path;

    delete m_activeProject;
    m_activeProject = nullptr;
    m_activeProjectArchive = nullptr;

    QString prefix;
    bool binary = false;
    UnZip *reader = nullptr;
    // An empty path would read project files at the file-system root.
    if (!path.isEmpty() && isArchive) {
        binary = true;
        reader = new UnZip;
        if (reader->openArchive(path) == UnZip::Ok) {
            prefix = FindArchivePrefix(reader, ProjectBytesName);
            const QByteArray bytes = ReadFile(reader, prefix + ProjectBytesName);
            if (!bytes.isEmpty())
                m_activeProject =
                    ParseProjectDef(bytes, path + QLatin1String("/project.cpack.bytes"));
        } else {
            qWarning() << "Cannot open the content pack archive:" << path;
        }
        if (!m_activeProject) {
            delete reader;
            reader = nullptr;
        }
    } else if (!path.isEmpty()) {
        ContentPackLocation location;
        location.rootPath = path;
        const QString bytesPath = path + QLatin1String("/project.cpack.bytes");
        if (QFileInfo::exists(bytesPath)) {
            location.binary = true;
            m_activeProject = loadProjectDef(bytesPath, location);
        }
        binary = m_activeProject != nullptr;
        if (!m_activeProject) {
            location.binary = false;
            m_activeProject = loadProjectDef(path + QLatin1String("/project.cpack.txt"), location);
        }
    }

    const QString titleFormat =
        QStringLiteral("Duskwirel Editor (Build:%1 %2)- Content Pack (%3) [*]");
    if (!m_activeProject) {
        qWarning() << "NO ACTIVE CONTENT PACK FOUND!";
        PackDocuments::instance()->close();
        setWindowTitle(
            titleFormat.arg(m_buildLabel, m_buildTime, QStringLiteral("NO CONTENT PACK")));
        // The commands that need a pack must not offer themselves without one.
        toggleUIForActiveProject();
        return;
    }

    m_activeProjectId = FromStdString(m_activeProject->project_id());
    QDir parent(path);
    parent.cdUp();
    m_activeProjectParentPath = parent.path();
    m_activeProjectName = FromStdString(m_activeProject->project_name());

    registerProjectFile(m_activeProject, path, prefix, binary, reader);
    m_activeProjectArchive = reader;
    const ContentPackLocation location = registeredLocation(m_activeProjectId);
    // Its project and story files as documents; those of the same pack keep their history.
    // What the window holds of them follows the documents (a step, its undo, another
    // program's change read again).
    PackDocuments *documents = PackDocuments::instance();
    documents->open(location);
    if (ProjectDocument *project = documents->project()) {
        disconnect(project, &Document::changed, this, nullptr);
        connect(project, &Document::changed, this, [this, project] {
            if (m_activeProject && project->packId() == m_activeProjectId)
                m_activeProject->CopyFrom(project->content());
        });
    }

    setWindowTitle(titleFormat.arg(m_buildLabel, m_buildTime, m_activeProjectName));
    appendRecentFileActions(path);

    if (m_activeProject->has_story()) {
        const QString entry =
            prefix + QLatin1String("data/stories/story.story") + DataFileExtension(binary);
        const QString storyPath = path + QLatin1Char('/') + entry;
        const bool present = reader ? reader->contains(entry) : QFileInfo(storyPath).isFile();
        ruravor::StoryDef *story = present ? LoadStoryDef(storyPath, location) : nullptr;
        if (story || !present) {
            setActiveStory(story);
        } else {
            // A typo in the story must not turn the pack into a data-only pack.
            qWarning() << "The story file could not be read; the pack keeps its story:"
                       << storyPath;
        }
    }

    toggleUIForActiveProject();
    // The previous pack's scene and map go with it.
    resetScene();
    setActiveScene(QString(), QString());
    setActiveMap(QString(), QString());
    reloadProjectData();
}

void MainWindow::reloadProjectData()
{
    // The trigger editor shows functions of the libraries about to be read again.
    clearSceneDataEditor();
    ClearImageCaches();
    m_contentPack->clearPacks();
    m_projectPathList.clear();
    ContentPacksInUse()->clear();
    // Another pack's hiring sets must not be offered.
    m_hiringSetIds.clear();
    if (!m_activeProject)
        return;

    for (const ruravor::PackageRef &dependency : m_activeProject->content_pack_dependencies()) {
        const QString id = FromStdString(dependency.package_id());
        const QString root = registeredLocation(id).rootPath;
        m_projectPathList.append(root);
        m_contentPack->addPack(id, root);
        AddContentPackInUse(ContentPacksInUse(), id, root);
    }
    m_projectPathList.append(m_activeProjectPath);
    m_contentPack->addPack(m_activeProjectId, m_activeProjectPath);
    AddContentPackInUse(ContentPacksInUse(), m_activeProjectId, m_activeProjectPath);

    m_contentPack->refresh();
    // A reload forgets the docks' pack choices: the new pack list decides them.
    ui->storyDataView->rebuildContentPackFilterMenu(true);
    ui->assetLibraryView->rebuildContentPackFilterMenu(true);
    rebuildStoryRoster();
    loadItemDefs();
    loadAiData();
    loadHiringCosts();
    loadCharacterVariants();
    m_sceneDocument->reloadEditorLibraries();
    ui->assetLibraryView->setContentPack(m_contentPack);
    ui->storyDataView->setContentPack(m_contentPack);
}

void MainWindow::closeActiveProject()
{
    PackDocuments::instance()->close();
    // The scene of the pack goes with it; a window that closes makes no new one.
    closeMapWindow();
    delete m_activeProject;
    m_activeProject = nullptr;
    m_activeProjectArchive = nullptr;
    m_activeProjectPath.clear();
    m_activeProjectName.clear();
    m_activeProjectId.clear();
    m_projectPathList.clear();
    // The new scene, of no pack, reads no pack's libraries.
    if (!m_closing)
        resetScene();
    toggleUIForActiveProject();
}

bool MainWindow::saveProjectFile(ruravor::ProjectDef *newDef, const QString &step, bool handUndo)
{
    if (!newDef)
        return false;
    const QString id = FromStdString(newDef->project_id());
    const ContentPackRegistryTable *registry = ContentPackRegistry();
    const auto entry = registry->constFind(id);
    if (entry == registry->constEnd()) {
        qWarning() << "Not saving the project file of an unregistered content pack:" << id;
        return false;
    }
    const ContentPackLocation location = entry.value();
    // An archive's project is what it was published with.
    if (location.zipped)
        return true;
    // Through the pack's project document: another program's change asks, and a failure comes
    // in the one failed-save box.
    PackDocuments *documents = PackDocuments::instance();
    documents->openPack(id);
    if (!documents->project()
        || !documents->saveProject(*newDef, step.isEmpty() ? tr("Change Content Pack") : step, this,
                                   nullptr, handUndo))
        return false;
    registerProjectFile(newDef, location.rootPath, location.archivePrefix, location.binary,
                        nullptr);
    return true;
}

namespace {

// The story document of the pack, once it is open.
StoryDocument *storyDocumentOf(const QString &packId)
{
    StoryDocument *story = PackDocuments::instance()->story();
    return story && !packId.isEmpty() && story->packId() == packId ? story : nullptr;
}

} // namespace

const ruravor::StoryDef *MainWindow::getActiveStory() const
{
    if (!m_activeProject || !m_activeProject->has_story())
        return nullptr;
    if (StoryDocument *document = storyDocumentOf(m_activeProjectId))
        return &document->content();
    return m_activeStory;
}

void MainWindow::setActiveStory(ruravor::StoryDef *story)
{
    const bool has = story != nullptr;
    // What the document holds is the one copy of a folder pack's story: a copy kept here
    // would be written back over another program's change or an Undo.
    if (has && storyDocumentOf(m_activeProjectId)) {
        if (story != m_activeStory)
            delete story;
        story = nullptr;
    }
    if (story != m_activeStory)
        delete m_activeStory;
    m_activeStory = story;
    if (!m_activeProject)
        return;
    m_activeProject->set_has_story(has);
    if (has)
        rebuildStoryRoster();
    saveProjectFile(m_activeProject);
}

void MainWindow::removeActiveStory()
{
    if (!m_activeProjectPath.isEmpty() && !registeredLocation(m_activeProjectId).zipped) {
        QDir folder(m_activeProjectPath + QLatin1String("/data/stories/"));
        const QStringList stories = folder.entryList({ QStringLiteral("*.story*") }, QDir::Files);
        for (const QString &name : stories)
            folder.remove(name);
    }
    setActiveStory(nullptr);
}

void MainWindow::toggleUIForActiveProject()
{
    const bool enabled = m_activeProject != nullptr;
    const QList<QAction *> actions = {
        ui->actionNew_Scene,
        ui->actionNew_Conversation,
        ui->actionOpen_Scene,
        ui->actionSave,
        ui->actionSave_As,
        ui->actionEdit_Project_Dependencies,
        ui->actionPublish_Locally,
        ui->actionPublish_To,
        ui->actionEdit_Project_Properties,
        ui->actionEdit_Scene_Properties,
        ui->actionEdit_Scene_Scratchpad,
    };
    for (QAction *action : actions)
        action->setEnabled(enabled);
}

// --- Story roster ---

void MainWindow::rebuildStoryRoster()
{
    const ruravor::StoryDef *current = getActiveStory();
    if (!current)
        return;
    // Made on what the story holds now.
    ruravor::StoryDef story = *current;
    const std::string before = story.SerializePartialAsString();

    // The packs of the roster, in its order: the dependencies, then the active pack. Entries
    // of a pack the model holds are made again from its hireable instances; a pack it does not
    // hold (not registered, or not loaded yet while a pack opens) keeps its entries, as do the
    // confirmation prerequisites, which no instance makes.
    QStringList owners;
    for (const ruravor::PackageRef &dependency : m_activeProject->content_pack_dependencies()) {
        const QString id = FromStdString(dependency.package_id());
        if (!owners.contains(id))
            owners.append(id);
    }
    owners.removeAll(m_activeProjectId);
    owners.append(m_activeProjectId);
    QSet<QString> loaded;
    for (const QString &id : m_contentPack->packIds()) {
        if (!m_contentPack->getPackPath(id).isEmpty())
            loaded.insert(id);
    }

    QHash<QString, QList<ruravor::CharacterRosterEntry>> fresh;
    const QList<ContentPackItem *> instances =
        m_contentPack->getItems(ruravor::CharacterInstance::descriptor());
    for (ContentPackItem *item : instances) {
        if (!loaded.contains(item->packId) || !item->ensureLoaded()
            || item->message->GetDescriptor() != ruravor::CharacterInstance::descriptor())
            continue;
        const auto *instance = static_cast<const ruravor::CharacterInstance *>(item->message);
        if (instance->hiring_type() != ruravor::HiringType_Hireable)
            continue;
        ruravor::CharacterRosterEntry entry;
        entry.set_reference_id(ToStdString(item->id));
        entry.mutable_hiring_conditions();
        entry.set_hiring_cost(instance->karma());
        entry.set_content_pack_source(ToStdString(item->packId));
        fresh[item->packId].append(entry);
    }

    const ruravor::CharacterRoster old = story.character_roster();
    ruravor::CharacterRoster roster;
    *roster.mutable_confirm_prereqs() = old.confirm_prereqs();
    for (const QString &owner : std::as_const(owners)) {
        if (loaded.contains(owner)) {
            for (const ruravor::CharacterRosterEntry &entry : fresh.value(owner))
                *roster.add_roster_entries() = entry;
            continue;
        }
        const std::string source = ToStdString(owner);
        for (const ruravor::CharacterRosterEntry &entry : old.roster_entries()) {
            if (entry.content_pack_source() == source)
                *roster.add_roster_entries() = entry;
        }
    }
    if (roster.roster_entries_size() > 0 || roster.confirm_prereqs_size() > 0)
        story.mutable_character_roster()->Swap(&roster);
    else
        story.clear_character_roster();
    if (story.SerializePartialAsString() == before)
        return;
    StoryDocument *document = storyDocumentOf(m_activeProjectId);
    // An archive's story is never written: the window's copy takes the roster.
    if (!document) {
        if (m_activeStory)
            m_activeStory->Swap(&story);
        return;
    }

    // Written only when it changed, and never into an archive or a read-only pack.
    const ContentPackLocation location = registeredLocation(m_activeProjectId);
    if (m_activeProjectPath.isEmpty() || location.zipped || m_activeProject->read_only())
        return;
    // Through the story's document, as a step that follows from the dependencies.
    PackDocuments::instance()->saveStory(story, tr("Update Hiring Roster"), this, nullptr, false);
}

// --- Editor data lists ---

QStringList MainWindow::readNamedDataFile(const QString &name) const
{
    ProjectFile file;
    if (!ProjectFileIndex::instance()->find(name, &file) || file.zipped)
        return QStringList();
    QFile input(file.path);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringList();
    QStringList lines;
    QTextStream stream(&input);
    QString line;
    while (stream.readLineInto(&line))
        lines.append(line);
    return lines;
}

std::shared_ptr<const void> MainWindow::keepDataLists() const
{
    return std::make_shared<DataListMessages>(m_dataListMessages);
}

void MainWindow::loadItemDefs()
{
    m_disguiseItems.clear();
    m_itemsByCategory.clear();
    m_credentialValues.clear();

    const QMap<QString, ProjectFile> files =
        GetContentPackFiles(QStringLiteral("/data/items"), QStringLiteral("*.item.*"), false);
    // Runs of files share a pack: look a location up only when the pack differs from the last.
    ContentPackLocation location;
    QString locationPackId;
    bool located = false;
    // Thousands of items share a few sorting groups: each group's category is worked out once,
    // and the map's keys share its text.
    struct Category
    {
        QString name;
        bool skipped = false;
    };
    std::unordered_map<std::string, Category> categories;
    const auto categoryOf = [](const QString &group) {
        Category category;
        category.name = group == QLatin1String("items") ? QStringLiteral("Generic Items") : group;
        category.skipped = category.name.compare(QLatin1String("backer"), Qt::CaseInsensitive) == 0;
        return category;
    };
    const Category generic = categoryOf(QStringLiteral("Generic Items"));
    const auto store = std::make_shared<DataListStore>();
    for (const ProjectFile &file : files) {
        if (!located || file.packId != locationPackId) {
            location = registeredLocation(file.packId);
            locationPackId = file.packId;
            located = true;
        }
        std::unique_ptr<ruravor::ItemDef> loaded(loadItemDef(file.path, location));
        if (!loaded)
            continue;
        ruravor::ItemDef *item = loaded.get();
        const Category *category = &generic;
        if (item->has_sorting_group()) {
            auto found = categories.find(item->sorting_group());
            if (found == categories.end())
                found = categories
                            .emplace(item->sorting_group(),
                                     categoryOf(FromStdString(item->sorting_group())))
                            .first;
            category = &found->second;
        }
        if (category->skipped)
            continue;
        store->push_back(std::move(loaded));
        if (item->type() == ruravor::ItemType_Disguise)
            m_disguiseItems.append(item);
        m_itemsByCategory.insert(category->name, item);
    }
    // The previous load's items go unless an editor still keeps them.
    m_dataListMessages.items = store;

    // Counted in 64 bits: a range up to the largest int must not wrap around.
    qint64 minimum = -1, maximum = -1, step = -1;
    const QStringList lines = readNamedDataFile(QStringLiteral("credentials"));
    for (const QString &line : lines) {
        const QStringList pieces = line.split(QLatin1Char(' '));
        if (pieces.size() < 2)
            continue;
        qint64 *target = line.contains(QLatin1String("min")) ? &minimum
            : line.contains(QLatin1String("max"))            ? &maximum
            : line.contains(QLatin1String("step"))           ? &step
                                                             : nullptr;
        if (target)
            *target = pieces.at(1).toInt();
    }
    if (step > 0 && minimum != maximum) {
        for (qint64 value = minimum; value <= maximum; value += step) {
            if (m_credentialValues.size() == MaxCredentialValues) {
                qWarning() << "Credential values cut at" << MaxCredentialValues << "entries";
                break;
            }
            m_credentialValues.append(QString::number(value));
        }
    }
}

ruravor::ItemDef *MainWindow::findDisguiseItem(const QString &id) const
{
    const std::string wanted = ToStdString(id);
    for (ruravor::ItemDef *item : m_disguiseItems) {
        if (item->id() == wanted)
            return item;
    }
    return nullptr;
}

void MainWindow::loadAiData()
{
    m_aiArchetypeNames.clear();
    const QMap<QString, ProjectFile> files =
        GetContentPackFiles(QStringLiteral("/data/ai"), QStringLiteral("*.ai.*"), false);
    for (const ProjectFile &file : files) {
        ruravor::ObjectiveArchetype *archetype =
            LoadObjectiveArchetype(file.path, registeredLocation(file.packId));
        if (!archetype)
            continue;
        m_aiArchetypeNames.append(FromStdString(archetype->name()));
        delete archetype;
    }
    const QString guard = QStringLiteral("Guard - Protect");
    if (m_aiArchetypeNames.removeOne(guard))
        m_aiArchetypeNames.prepend(guard);

    m_attitudeNames.clear();
    const google::protobuf::EnumDescriptor *attitudes = ruravor::Attitude_descriptor();
    for (int number = 0; number <= 4; ++number) {
        const auto *value = attitudes->FindValueByNumber(number);
        if (!value)
            continue;
        QString name = FromStdString(value->name());
        if (name.contains(QLatin1String("None")))
            continue;
        m_attitudeNames.append(name.remove(QLatin1String("Attitude")));
    }

    m_attackStyleNames.clear();
    const google::protobuf::EnumDescriptor *styles = ruravor::AttackStyle_descriptor();
    for (int number = 0; number <= 5; ++number) {
        const auto *value = styles->FindValueByNumber(number);
        if (!value)
            continue;
        QString name = FromStdString(value->name());
        if (name.contains(QLatin1String("NotSet")))
            continue;
        m_attackStyleNames.append(name.remove(QLatin1String("AttackStyle_")));
    }

    m_aiPerceptionValues.clear();
    const QStringList lines = readNamedDataFile(QStringLiteral("ai_perception"));
    for (const QString &line : lines) {
        const QStringList pieces = line.split(QLatin1Char(' '));
        if (pieces.size() < 2)
            continue;
        m_aiPerceptionValues.insert(pieces.at(0), pieces.at(1).toUInt());
    }
}

void MainWindow::loadCharacterVariants()
{
    m_characterVariantsByCrew.clear();
    const QMap<QString, ProjectFile> files = GetContentPackFiles(
        QStringLiteral("/data/chars/variants"), QStringLiteral("*.cvf.*"), false);
    const auto store = std::make_shared<DataListStore>();
    for (const ProjectFile &file : files) {
        std::unique_ptr<ruravor::CharacterVariant> loaded(
            LoadCharacterVariant(file.path, registeredLocation(file.packId)));
        if (!loaded)
            continue;
        ruravor::CharacterVariant *variant = loaded.get();
        store->push_back(std::move(loaded));
        const QString crew =
            variant->has_crew_id() ? FromStdString(variant->crew_id()) : QStringLiteral("General");
        m_characterVariantsByCrew.insert(crew, variant);
    }
    m_dataListMessages.variants = store;
}

void MainWindow::loadHiringCosts()
{
    // Costs of a pack opened earlier must not linger.
    m_hiringCosts.clear();
    const QStringList lines = readNamedDataFile(QStringLiteral("hiring"));
    for (const QString &line : lines) {
        const QStringList pieces = line.split(QLatin1Char(' '));
        if (pieces.size() < 2)
            continue;
        bool levelOk = false, costOk = false;
        const int level = pieces.at(0).toInt(&levelOk);
        const int cost = pieces.at(1).toInt(&costOk);
        if (levelOk && costOk)
            m_hiringCosts.insert(level, cost);
    }
}

QStringList MainWindow::getHiringSetIds()
{
    if (m_hiringSetIds.isEmpty()) {
        const QList<ContentPackItem *> sets =
            m_contentPack->getItems(ruravor::HiringSet::descriptor());
        for (const ContentPackItem *item : sets)
            m_hiringSetIds.append(item->id);
    }
    return m_hiringSetIds;
}

void MainWindow::registerItemType(int itemType)
{
    const auto *value = ruravor::ItemType_descriptor()->FindValueByNumber(itemType);
    const QString name = value ? FromStdString(value->name()) : QString();
    if (!m_itemTypeNames.contains(name))
        m_itemTypeNames.append(name);
}
