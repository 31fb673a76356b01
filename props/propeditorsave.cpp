// Saving and deleting the prop editor's definition.

#include "commandcontext.h"
#include "commandpropdefrename.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancedeselect.h"
#include "commandpropinstanceselectsingle.h"
#include "contentfile.h"
#include "contentindex.h"
#include "contentpack.h"
#include "contentpackbuild.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "contentwritequestion.h"
#include "documentsave.h"
#include "editorcontext.h"
#include "editorwindow.h"
#include "filechangesstep.h"
#include "fileoperations.h"
#include "imagecache.h"
#include "mapview.h"
#include "plainfilename.h"
#include "projectfileindex.h"
#include "propeditor.h"
#include "propertybrowser/qtvariantproperty.h"
#include "propinstance.h"
#include "renamestep.h"
#include "ruravor.pb.h"
#include "savefilewrite.h"
#include "scenedocument.h"
#include "stringconversion.h"
#include "ui_propeditor.h"

#include <algorithm>
#include <functional>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <memory>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QUndoStack>

namespace {

ContentPackLocation activePack()
{
    return ContentPackRegistry()->value(EditorContext::instance()->activeProjectId());
}

QWidget *mainWindowOr(QWidget *fallback)
{
    return EditorContext::instance()->hasWindow() ? EditorWindow::dialogParent() : fallback;
}

QString listOf(const QStringList &paths)
{
    return paths.join(QLatin1Char('\n'));
}

// The name a definition file shows in a question: its display name and its file.
QString definitionLabel(const QString &path, const ContentPackLocation &location)
{
    const QString file = QFileInfo(path).fileName();
    ContentPackLocation form = location;
    form.binary = path.endsWith(QLatin1String(".bytes"));
    const std::unique_ptr<google::protobuf::Message> message(
        LoadProtobufFile(path, ruravor::PropDef::descriptor(), form));
    const auto *definition = static_cast<const ruravor::PropDef *>(message.get());
    if (!definition || definition->ui_name().empty())
        return QStringLiteral("\"%1\"").arg(file);
    return QStringLiteral("\"%1\" (%2)").arg(FromStdString(definition->ui_name()), file);
}

// The path below the pack's root, with a leading "/".
QString relativeTo(const QString &root, const QString &path)
{
    const QString cleanRoot = QDir::cleanPath(root);
    const QString clean = QDir::cleanPath(path);
    if (clean.startsWith(cleanRoot + QLatin1Char('/')))
        return clean.mid(cleanRoot.size());
    return QLatin1Char('/') + QFileInfo(clean).fileName();
}

// What the build writes for a file of the pack: the names two files must not share.
QString outputNameIn(const QString &root, const QString &path)
{
    return BuildOutputName(relativeTo(root, path), true);
}

// Every file below the pack's data folder.
QStringList filesOfPack(const QString &root)
{
    QStringList files;
    QDirIterator it(root + QStringLiteral("/data"), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

bool isPropDefFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.endsWith(QLatin1String(".pb.txt")) || name.endsWith(QLatin1String(".pb.bytes"));
}

// Every map of the pack, text and binary, in "/data/maps" and its sub-folders, in name order.
QStringList mapFilesOf(const QString &root)
{
    QStringList files;
    QDirIterator it(root + QStringLiteral("/data/maps"),
                    { QStringLiteral("*.qvm.txt"), QStringLiteral("*.qvm.bytes") }, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    std::sort(files.begin(), files.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return files;
}

bool isSkipped(const QString &path, const QStringList &skipped)
{
    for (const QString &other : skipped)
        if (IsSameFile(path, other))
            return true;
    return false;
}

} // namespace

bool PropEditor::activePackRefuses(const QString &text)
{
    const ContentPackLocation active = activePack();
    if (!active.readOnly && !active.zipped)
        return false;
    QMessageBox::warning(this, tr("Read-Only Content Pack"), text, QMessageBox::Ok);
    return true;
}

bool PropEditor::ownPackUsable() const
{
    const ContentPackLocation own = ContentPackRegistry()->value(packId());
    if (own.rootPath.isEmpty() || own.binary || own.zipped)
        return false;
    const std::unique_ptr<ruravor::ProjectDef> project(LoadProjectDef(own.projectFilePath, own));
    return project && !project->read_only();
}

void PropEditor::trySavePropDef()
{
    if (!propDef)
        return;
    if (generalValue(tr("Name")).isEmpty()) {
        QMessageBox box(QMessageBox::NoIcon, QString(),
                        tr("Warning: This PropDef requires a name before saving."),
                        QMessageBox::Ok);
        box.exec();
        return;
    }
    savePropDef();
}

void PropEditor::savePropDef()
{
    if (!propDef)
        return;
    if (EditorContext::instance()->activeProjectPath().isEmpty()) {
        QMessageBox::warning(this, tr("Prop Editor"), tr("No content pack is open."));
        return;
    }
    if (activePackRefuses(tr("Saving data is disabled for Read-Only Content Packs.")))
        return;
    const QString ownId = packId();
    const QString openedId = m_document->identifier();
    const QString openedPath = m_document->filePath();
    const bool ownUsable = ownPackUsable();
    if (!IsContentPackWritable(ownId, false)) {
        const QMessageBox::StandardButton answer = QMessageBox::warning(
            mainWindowOr(this), tr("External Content Pack"),
            tr("WARNING: The PropDef you are trying to save belongs to an external Content "
               "Pack.\nSaving will create a local copy in your active Content Pack.\nAre you "
               "sure you want to save?"),
            QMessageBox::Save | QMessageBox::Cancel);
        if (answer != QMessageBox::Save)
            return;
    }

    // Another editor, or the user, may have renamed, replaced or deleted the file meanwhile.
    const QStringList changed = m_document->filesChangedOnDisk();
    if (!AskSaveOverChangedFiles(changed, this))
        return;
    // Asked once: the save goes over the files as they are now.
    for (const QString &file : changed)
        m_document->recordFile(file);

    const QString identifier = savedIdentifier();
    if (identifier.isEmpty()) {
        QMessageBox::warning(this, tr("Prop Editor"),
                             tr("This PropDef needs a Tileset, Category or Internal Name before "
                                "saving: they make its file name."));
        return;
    }

    // The pack written to: the definition's own, the one holding a new definition's image, or
    // the active pack.
    const ContentPackLocation active = activePack();
    QString targetId = EditorContext::instance()->activeProjectId();
    QString root = EditorContext::instance()->activeProjectPath();
    bool binary = active.binary;
    if (ownUsable && !openedId.isEmpty()) {
        targetId = ownId;
        root = ContentPackRegistry()->value(ownId).rootPath;
        binary = false;
    } else if (ownUsable && propDef->views_size() > 0) {
        const QString image =
            FromStdString(propDef->views(0).texture().filename()).section(QLatin1Char('/'), 1, 1);
        ProjectFile record;
        if (!image.isEmpty() && ProjectFileIndex::instance()->find(image, &record)) {
            const ContentPackLocation holder = ContentPackRegistry()->value(record.packId);
            // Only a registered pack the editor may write into.
            if (!holder.rootPath.isEmpty() && !holder.zipped
                && IsContentPackWritable(record.packId, false)) {
                targetId = record.packId;
                root = holder.rootPath;
                binary = holder.binary;
            }
        }
    }
    const ContentPackLocation target = ContentPackRegistry()->value(targetId);
    const QString extension = QStringLiteral(".pb") + DataFileExtension(binary);

    // A definition of its own pack saves back to the file it was opened from, wherever below
    // the pack that lies; a new one, or a local copy, goes to "/data/props/".
    const bool ownFile = targetId == ownId && !openedPath.isEmpty()
        && QFileInfo(openedPath).isFile()
        && PathLiesInside(ResolvedPath(openedPath), ResolvedPath(root));
    const QString folder = ownFile ? QFileInfo(openedPath).path() + QLatin1Char('/')
                                   : root + QStringLiteral("/data/props/");
    const QString path = QDir::cleanPath(folder + identifier + extension);
    // The file the dialog was opened from, when it lies in the pack written to.
    QString opened;
    if (ownFile)
        opened = openedPath;
    else if (targetId == ownId && !openedId.isEmpty())
        opened = root + QStringLiteral("/data/props/") + openedId + extension;
    const auto isOpenedFile = [&](const QString &file) {
        return !opened.isEmpty() && IsSameFile(file, opened);
    };

    // A rename never merges two definitions: a name anything else has, in any pack, folder or
    // letter case, is refused and stays in the field for the user to change.
    if (!openedId.isEmpty() && openedId != identifier) {
        const QList<ContentIndexEntry> conflicts = ContentIndex::instance()->conflictsForWrite(
            path, ruravor::PropDef::descriptor(), identifier,
            opened.isEmpty() ? openedPath : opened);
        if (!conflicts.isEmpty()) {
            ContentWriteQuestion::refuseRename(identifier, conflicts, this);
            return;
        }
    }

    // Another definition under this identifier in the pack written to: its file, its twin in
    // the other form, or one the pack holds in another folder.
    QStringList others;
    const auto consider = [&](const QString &file) {
        const QString clean = QDir::cleanPath(file);
        if (QFileInfo(clean).isFile() && !isOpenedFile(clean)) {
            for (const QString &seen : std::as_const(others))
                if (IsSameFile(seen, clean))
                    return;
            others << clean;
        }
    };
    consider(path);
    consider(folder + identifier + QStringLiteral(".pb") + DataFileExtension(!binary));
    // The build folds letter case and sub-folders: any file of the pack that builds to the
    // same output is replaced too, whatever its letter case, folder or type.
    const QString output = outputNameIn(root, path);
    for (const ProjectFile &record : ProjectFileIndex::instance()->getAllFiles()) {
        if (record.packId != targetId || record.zipped)
            continue;
        if ((record.type == ruravor::PropDef::descriptor()
             && WithoutContentFileExtensions(QFileInfo(record.path).fileName())
                 == identifier + QStringLiteral(".pb"))
            || outputNameIn(root, record.path) == output)
            consider(record.path);
    }
    for (const QString &file : filesOfPack(root))
        if (outputNameIn(root, file) == output)
            consider(file);
    if (!others.isEmpty()) {
        QStringList labels;
        QStringList otherFiles;
        for (const QString &other : std::as_const(others)) {
            if (isPropDefFile(other))
                labels << definitionLabel(other, target);
            else
                otherFiles << QStringLiteral("\"%1\"").arg(relativeTo(root, other));
        }
        QString text;
        if (!labels.isEmpty())
            text = tr("The prop definition %1 already uses the identifier \"%2\". ")
                       .arg(labels.join(tr(", ")), identifier);
        if (!otherFiles.isEmpty())
            text += tr("The file %1 builds to the same game file as \"%2\". ")
                        .arg(otherFiles.join(tr(", ")), identifier);
        text += tr("Saving replaces it with this prop definition. Are you sure?");
        QMessageBox question(QMessageBox::Question, tr("Replace Prop Definition"), text,
                             QMessageBox::Yes | QMessageBox::Cancel, this);
        question.button(QMessageBox::Yes)->setText(tr("Replace"));
        question.setDefaultButton(QMessageBox::Cancel);
        if (question.exec() != QMessageBox::Yes)
            return;
    }

    const bool renaming = !openedId.isEmpty() && openedId != identifier;
    const bool renameFile = renaming && ownFile && !IsSameFile(opened, path);
    if (renameFile) {
        // The one rename of a file identifier: every reference in every writable pack, the
        // open map and scene in memory, and the old file only once all that succeeded.
        if (!renameWithReferences(opened, identifier, others))
            return;
    } else {
        if (!PathLiesInside(path, QDir::cleanPath(root))) {
            ShowSaveFailure(SaveResult::failure(path,
                                                tr("the file would lie outside the "
                                                   "content pack")),
                            saveFailureHeading(), this);
            return;
        }
        if (!saveDocumentTo(path))
            return;
        // The definitions it replaces go, so that one file holds the identifier.
        for (const QString &other : std::as_const(others))
            if (!IsSameFile(other, path) && RemoveFile(other))
                ContentIndex::instance()->removeFile(other);
    }
    if (renaming) {
        // Without its own file (a local copy, or a file gone meanwhile) there is no file to
        // rename: the maps on disk, then the open map and scene in memory.
        if (!renameFile) {
            const QStringList open = openMapFiles();
            const QString activeRoot = EditorContext::instance()->activeProjectPath();
            QStringList failed = renamePropDefInMaps(activeRoot, openedId, identifier, open);
            if (QDir::cleanPath(root) != QDir::cleanPath(activeRoot))
                failed += renamePropDefInMaps(root, openedId, identifier, open);
            if (failed.isEmpty() && !opened.isEmpty() && QFileInfo(opened).isFile()
                && !IsSameFile(opened, path) && RemoveFile(opened))
                ContentIndex::instance()->removeFile(opened);
            renameOpenInstances(openedId, identifier);
            if (!failed.isEmpty())
                QMessageBox::warning(this, tr("Prop Editor"),
                                     tr("These maps still refer to \"%1\": they could not be "
                                        "updated.\n%2")
                                         .arg(openedId, listOf(failed)));
        }
    }
    refreshPlacedProps();
    accept();
}

QString PropEditor::saveFailureHeading()
{
    return tr("The PropDef could not be saved.");
}

bool PropEditor::saveDocumentTo(const QString &path)
{
    const QList<PropDefDocument::ImageCopy> images = m_document->images();
    if (!SaveDocument(m_document, path, saveFailureHeading(), this))
        return false;
    ContentIndex::instance()->updateFile(path);
    if (!images.isEmpty()) {
        for (const PropDefDocument::ImageCopy &image : images)
            registerPackImage(image.target);
        // Pictures decoded from the pack's images before they were replaced go.
        ClearImageCaches();
    }
    return true;
}

namespace {

// The open map and scene, for the one rename: they take the new identifier in memory, as an
// edit, instead of on disk behind them.
class OpenSceneRenameListener : public NameHolder
{
public:
    OpenSceneRenameListener(QStringList files, std::function<void()> rename)
        : m_files(std::move(files))
        , m_rename(std::move(rename))
    {
    }

    bool holdsFile(const QString &path) const override { return isSkipped(path, m_files); }
    QString holderName(const QString &path) const override
    {
        return QStringLiteral("\"%1\"").arg(QFileInfo(path).fileName());
    }
    int renameNames(const QString &, const QString &suffix, const QString &, const QString &,
                    const QString &, bool) override
    {
        if (suffix != QLatin1String("pb"))
            return -1;
        // One edit renames the map's props and the scene's actors together.
        if (!m_renamed)
            m_rename();
        m_renamed = true;
        return 1;
    }

private:
    QStringList m_files;
    std::function<void()> m_rename;
    bool m_renamed = false;
};

} // namespace

bool PropEditor::renameWithReferences(const QString &opened, const QString &identifier,
                                      const QStringList &replaced)
{
    // The files the user chose to replace make room for the new name; they come back when the
    // rename does not go through.
    QList<QPair<QString, QByteArray>> kept;
    for (const QString &other : replaced) {
        if (IsSameFile(other, opened))
            continue;
        QFile file(other);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        kept.append({ other, file.readAll() });
        file.close();
        if (RemoveFile(other))
            ContentIndex::instance()->removeFile(other);
    }
    const QStringList open = openMapFiles() + openSceneFiles();
    const QString oldId = m_document->identifier();
    OpenSceneRenameListener listener(open, [&] { renameOpenInstances(oldId, identifier); });
    // The rename is a step of the definition's history, and of the scene's where it renamed
    // placed props: Undo there puts the files back.
    ContentRenameResult result;
    std::unique_ptr<RenameStep> step =
        RenameStep::rename(m_document, opened, identifier, &m_document->definition(), &result);
    // The document is saved where the rename put it, with the images it takes in.
    if (result.ok) {
        const bool saved = saveDocumentTo(result.newPath);
        RenameStep::push(std::move(step));
        return saved;
    }
    if (result.changedFiles.isEmpty()) {
        for (const auto &[path, bytes] : std::as_const(kept)) {
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
                && file.commit())
                ContentIndex::instance()->updateFile(path);
        }
    }
    QMessageBox::critical(this, tr("Prop Editor"),
                          tr("The prop definition could not be renamed to \"%1\".\n%2")
                              .arg(identifier, ContentRename::describe(result)));
    // A rename that wrote its files but kept the old one is done all the same.
    const bool saved = !result.changedFiles.isEmpty() && !result.newPath.isEmpty()
        && saveDocumentTo(result.newPath);
    RenameStep::push(std::move(step));
    return saved;
}

QStringList PropEditor::openSceneFiles()
{
    QStringList files;
    if (!EditorContext::instance()->hasWindow())
        return files;
    if (SceneDocument *scene = EditorWindow::instance()->getActiveScene()) {
        const ContentIndexEntry entry =
            ContentIndex::instance()->entryFor(ruravor::SceneDef::descriptor(), scene->sceneName());
        if (entry.isValid())
            files << entry.path;
    }
    return files;
}

QStringList PropEditor::openMapFiles()
{
    QStringList files;
    if (!EditorContext::instance()->hasWindow())
        return files;
    EditorWindow *window = EditorWindow::instance();
    const MapView *view = window->getMapView();
    if (!view)
        return files;
    // The file it came from, and the files a save writes.
    if (!view->sceneMap()->mapPath.isEmpty())
        files << QDir::cleanPath(view->sceneMap()->mapPath);
    const QString name = window->getActiveMapName();
    if (!name.isEmpty())
        for (const char *suffix : { ".qvm.txt", ".qvm.bytes" })
            files << QDir::cleanPath(view->sceneMap()->mapsFolder + QLatin1Char('/') + name
                                     + QLatin1String(suffix));
    return files;
}

void PropEditor::renameOpenInstances(const QString &oldId, const QString &newId)
{
    if (!EditorContext::instance()->hasWindow())
        return;
    EditorWindow *window = EditorWindow::instance();
    SceneDocument *scene = CommandContext::stepScene();
    if (CommandPropDefRename::instancesOf(scene, oldId).isEmpty()
        && CommandPropDefRename::renamedStrings(scene, oldId, newId).isEmpty())
        return;
    window->pushUndoCommand(new CommandPropDefRename(
        scene, oldId, newId, PropInstance::sharedPropDef(&m_document->definition())));
}

QStringList PropEditor::renamePropDefInMaps(const QString &packRoot, const QString &oldId,
                                            const QString &newId, const QStringList &skipped)
{
    QStringList failed;
    if (packRoot.isEmpty())
        return failed;
    // Every map of the pack, in any sub-folder, read and written in its own form: a parsed map
    // finds the identifier however its text escapes it.
    for (const QString &path : mapFilesOf(packRoot)) {
        if (isSkipped(path, skipped))
            continue;
        ContentPackLocation location;
        location.binary = path.endsWith(QLatin1String(".bytes"));
        const std::unique_ptr<google::protobuf::Message> map(
            LoadProtobufFile(path, ruravor::MapDef::descriptor(), location));
        if (!map) {
            failed << path;
            continue;
        }
        if (ContentIndex::replaceReferences(map.get(), QStringLiteral("pb"), oldId, newId) > 0
            && !SaveProtobufFile(*map, path, !location.binary))
            failed << path;
    }
    return failed;
}

void PropEditor::on_deletePropButton_clicked()
{
    if (!propDef)
        return;
    if (activePackRefuses(tr("Modifying data is disabled for Read-Only Content Packs.")))
        return;
    const QString ownId = packId();
    const QString propDefId = m_document->identifier();
    const QString propDefPath = m_document->filePath();
    const bool ownUsable = ownPackUsable();
    if (!IsContentPackWritable(ownId, false)) {
        QMessageBox::warning(this, tr("External Content Pack"),
                             tr("You cannot delete a PropDef that belongs to an external "
                                "Content Pack."),
                             QMessageBox::Ok);
        return;
    }
    EditorWindow *window =
        EditorContext::instance()->hasWindow() ? EditorWindow::instance() : nullptr;

    QString root = ContentPackRegistry()->value(ownId).rootPath;
    bool binary = false;
    if (!ownUsable) {
        root = EditorContext::instance()->activeProjectPath();
        binary = activePack().binary;
    }
    // The file the definition was opened from, wherever in its pack it lies.
    QString file = root + QStringLiteral("/data/props/") + propDefId + QStringLiteral(".pb")
        + DataFileExtension(binary);
    if (ownUsable && !propDefPath.isEmpty() && QFileInfo(propDefPath).isFile()
        && PathLiesInside(ResolvedPath(propDefPath), ResolvedPath(root)))
        file = propDefPath;

    // What still refers to the definition, so that the question can name it: the files on disk
    // (the open map and scene are counted from memory below).
    const QStringList open = openMapFiles();
    const QStringList openDocuments = open + openSceneFiles();
    QStringList uses;
    if (!propDefId.isEmpty()) {
        QStringList order;
        QHash<QString, int> counts;
        for (const ContentReference &use : ContentRename::usesBeforeDelete(file)) {
            if (isSkipped(use.path, openDocuments))
                continue;
            if (!counts.contains(use.path))
                order << use.path;
            ++counts[use.path];
        }
        for (const QString &path : std::as_const(order))
            uses << tr("%1 (%n placed)", nullptr, counts.value(path))
                        .arg(QDir::toNativeSeparators(path));
    }
    // The open map's and scene's props mean this definition only when their pack resolves the
    // name to its file (another pack's definition of the name may come first).
    const QString filePack = ContentIndex::packOfPath(file);
    const auto resolvesHere = [&](const QStringList &documentFiles) {
        const QString pack =
            documentFiles.isEmpty() ? QString() : ContentIndex::packOfPath(documentFiles.first());
        return pack.isEmpty() || filePack.isEmpty()
            || ContentIndex::instance()->resolvingPack(pack, QStringLiteral("pb"), propDefId)
            == filePack;
    };
    const bool openMapMeansIt = resolvesHere(open);
    const bool openSceneMeansIt = resolvesHere(openSceneFiles());
    QList<int> openProps;
    int openActors = 0;
    const MapView *view = CommandContext::mapView();
    if (!propDefId.isEmpty()) {
        for (int id : CommandPropDefRename::instancesOf(CommandContext::stepScene(), propDefId)) {
            const PropInstance *instance = CommandContext::findPropInstance(id);
            if (instance && instance->isActor && openSceneMeansIt)
                ++openActors;
            else if (instance && !instance->isActor && openMapMeansIt && view && view->tileFor(id))
                openProps << id;
        }
    }
    if (!openProps.isEmpty())
        uses << tr("the open map (%n placed, removed as an edit you can undo)", nullptr,
                   int(openProps.size()));
    if (openActors)
        uses << tr("the open scene's actors (%n, kept)", nullptr, openActors);
    QString text = tr("Do you want to permanently delete this Prop Def? This will also delete all "
                      "instances of this prop in the maps.");
    if (!uses.isEmpty())
        text += tr("\n\n\"%1\" is still used by:\n%2").arg(propDefId, listOf(uses));
    QMessageBox confirm(QMessageBox::NoIcon, QString(), text,
                        QMessageBox::Yes | QMessageBox::Cancel);
    confirm.setDefaultButton(QMessageBox::Cancel);
    if (confirm.exec() != QMessageBox::Yes)
        return;

    // A definition that was never saved has no file and no placed instances.
    if (!propDefId.isEmpty()) {
        QList<ContentRenameFileChange> changes;
        const QStringList failed = removePropFromMaps(file, open, &changes);
        // Kept while a map still places it, so that map still opens.
        const bool removable = !root.isEmpty() && QFileInfo(file).isFile();
        if (failed.isEmpty() && removable) {
            ContentRenameFileChange gone;
            if (ContentRename::removeFile(file, &gone))
                changes.prepend(gone);
        }
        // The open map loses its props as an edit: marked modified, undoable, written by Ctrl+S.
        // Its Undo puts back the definition and the other maps too, so that the props it
        // brings back name a file that is there.
        if (window && !openProps.isEmpty()) {
            window->beginUndoMacro(tr("Delete Prop Definition"));
            QList<MapObjectRef> objects;
            for (int id : std::as_const(openProps))
                objects.append({ SceneObjectKind::PlacedObject, id });
            window->pushUndoCommand(
                new CommandPropInstanceDeleteActive(CommandContext::stepScene(), objects));
            window->pushUndoCommand(new FileChangesStep(changes));
            window->endUndoMacro();
        } else {
            FileChangesStep::pushOwn(tr("Delete Prop Definition"), changes);
        }
        if (!failed.isEmpty())
            QMessageBox::warning(
                this, tr("Prop Editor"),
                tr("These maps could not be updated and may still hold "
                   "instances of \"%1\":\n%2%3")
                    .arg(propDefId, listOf(failed),
                         removable
                             ? tr("\n\nIts file is kept:\n%1").arg(QDir::toNativeSeparators(file))
                             : QString()));
    }
    // Not a cancel: the caller's lists follow the delete.
    done(Deleted);
}

QStringList PropEditor::removePropFromMaps(const QString &definitionFile,
                                           const QStringList &skipped,
                                           QList<ContentRenameFileChange> *changes)
{
    // The placed props that mean this file, by map: the index resolves each name in its map's
    // pack, so another pack's definition of the same name keeps its props.
    QStringList order;
    QHash<QString, QSet<int>> doomed;
    static const QRegularExpression placedName(QStringLiteral("^props\\[(\\d+)\\]\\.name$"));
    for (const ContentReference &use : ContentRename::usesBeforeDelete(definitionFile)) {
        const QRegularExpressionMatch match = placedName.match(use.where);
        if (!match.hasMatch() || isSkipped(use.path, skipped))
            continue;
        const ContentIndexEntry map = ContentIndex::instance()->entryForPath(use.path);
        // Read-only and archive packs keep their maps.
        if (map.type != ruravor::MapDef::descriptor() || !map.writable())
            continue;
        if (!doomed.contains(use.path))
            order << use.path;
        doomed[use.path].insert(match.captured(1).toInt());
    }
    QStringList failed;
    for (const QString &path : std::as_const(order)) {
        // Each map in its own form, whatever the pack's.
        const bool binary = path.endsWith(QLatin1String(".bytes"));
        ContentPackLocation location;
        location.binary = binary;
        const std::unique_ptr<google::protobuf::Message> message(
            LoadProtobufFile(path, ruravor::MapDef::descriptor(), location));
        if (!message) {
            failed << path;
            continue;
        }
        auto *map = static_cast<ruravor::MapDef *>(message.get());
        google::protobuf::RepeatedPtrField<ruravor::PropInstance> *props = map->mutable_props();
        const QSet<int> &indices = doomed.value(path);
        // Where each prop stood in the file, followed through the swaps below.
        std::vector<int> original(size_t(props->size()));
        for (size_t i = 0; i < original.size(); ++i)
            original[i] = int(i);
        int removed = 0;
        // One pass: the last prop takes a removed one's place and is looked at next, as a
        // search from the start after every removal would find it.
        for (int i = 0; i < props->size();) {
            if (indices.contains(original[size_t(i)])) {
                props->SwapElements(i, props->size() - 1);
                std::swap(original[size_t(i)], original[size_t(props->size() - 1)]);
                props->RemoveLast();
                original.pop_back();
                ++removed;
            } else {
                ++i;
            }
        }
        if (!removed)
            continue;
        ContentRenameFileChange change;
        if (changes)
            change = ContentRename::noteFile(path);
        if (!SaveProtobufFile(*map, path, !binary)) {
            failed << path;
            continue;
        }
        ContentIndex::instance()->updateFile(path);
        if (changes) {
            ContentRename::noteAfter(&change);
            changes->append(change);
        }
    }
    return failed;
}
