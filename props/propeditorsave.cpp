// Saving and deleting the prop editor's definition.

#include "commandcontext.h"
#include "commandpropinstancedeleteactive.h"
#include "contentfile.h"
#include "contentindex.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "documentcontroller.h"
#include "editorcontext.h"
#include "editorwindow.h"
#include "filechangesstep.h"
#include "filedelete.h"
#include "fileoperations.h"
#include "imagecache.h"
#include "mapview.h"
#include "nameservice.h"
#include "propdefinstances.h"
#include "propeditor.h"
#include "propinstance.h"
#include "qtvariantproperty.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "stringconversion.h"
#include "ui_propeditor.h"

#include <algorithm>
#include <functional>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <memory>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QUndoStack>

namespace {

ContentPackLocation activePack()
{
    return ContentPackRegistry()->value(EditorContext::instance()->activeProjectId());
}

QString listOf(const QStringList &paths)
{
    return paths.join(QLatin1Char('\n'));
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

bool PropEditor::trySavePropDef()
{
    if (!propDef)
        return false;
    if (generalValue(tr("Name")).isEmpty()) {
        QMessageBox box(QMessageBox::NoIcon, QString(),
                        tr("Warning: This PropDef requires a name before saving."),
                        QMessageBox::Ok);
        box.exec();
        return false;
    }
    return savePropDef();
}

QString PropEditor::saveFailureHeading()
{
    return tr("The PropDef could not be saved.");
}

bool PropEditor::savePropDef()
{
    if (!propDef)
        return false;
    DocumentController *controller = DocumentController::instance();
    const bool renaming =
        !m_document->identifier().isEmpty() && m_document->identifier() != savedIdentifier();
    const QList<PropDefDocument::ImageCopy> images = m_document->images();
    // A rename of its file is one step of the name service: the open scene takes it in
    // memory, the closed maps on disk, and Undo puts every file back.
    if (!controller->save(m_document, this, saveFailureHeading()))
        return false;
    // Without a file of its own to rename (another pack's definition, or its file gone) it was
    // saved as a copy under the identifier it had; that copy is renamed now, so that what names
    // the definition follows.
    if (renaming && m_document->identifier() != savedIdentifier()
        && !controller->save(m_document, this, saveFailureHeading()))
        return false;
    if (!images.isEmpty()) {
        for (const PropDefDocument::ImageCopy &image : images)
            registerPackImage(image.target);
        // Pictures decoded from the pack's images before they were replaced go.
        ClearImageCaches();
    }
    refreshPlacedProps();
    accept();
    return true;
}

bool PropEditor::renamePropDef(ContentPackItem *item, const QString &identifier)
{
    if (!item || item->zipped || item->type != ruravor::PropDef::descriptor())
        return false;
    // A dock is no document: the rename is a step of the document that has the file open, or
    // one of its own; the open scene's step is tied to it.
    NameRename rename =
        NameService::instance()->rename(nullptr, NameRef::file(item->getFilePath()), identifier);
    NameService::push(&rename);
    const ContentRenameResult &result = rename.file;
    if (!result.ok)
        QMessageBox::critical(EditorWindow::dialogParent(), tr("Prop Editor"),
                              tr("The prop definition could not be renamed to \"%1\".\n%2")
                                  .arg(identifier, ContentRename::describe(result)));
    return result.ok;
}

QStringList PropEditor::openSceneFiles()
{
    // Every open scene is counted from memory, as the delete counts their actors.
    QStringList files;
    for (const SceneDocument *scene : OpenScenes()) {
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
    if (!view->sceneMap()->mapPath().isEmpty())
        files << QDir::cleanPath(view->sceneMap()->mapPath());
    const QString name = window->getActiveMapName();
    if (!name.isEmpty())
        for (const char *suffix : { ".qvm.txt", ".qvm.bytes" })
            files << QDir::cleanPath(view->sceneMap()->mapsFolder() + QLatin1Char('/') + name
                                     + QLatin1String(suffix));
    return files;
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
    const bool ownUsable = PropDefDocument::packTakesSaves(ownId);
    if (!IsContentPackWritable(ownId, false)) {
        QMessageBox::warning(this, tr("External Content Pack"),
                             tr("You cannot delete a PropDef that belongs to an external "
                                "Content Pack."),
                             QMessageBox::Ok);
        return;
    }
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
                        .arg(ContentRename::shownPath(path));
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
    // The open scenes' placed props and actors; the props of the one whose map is open go with
    // the delete.
    SceneDocument *mapScene = nullptr;
    QList<int> openProps;
    int openActors = 0;
    if (!propDefId.isEmpty()) {
        for (SceneDocument *scene : OpenScenes()) {
            const MapView *view = CommandContext::sceneMapView(scene);
            for (int id : PropDefInstances(scene, propDefId)) {
                const PropInstance *instance = scene->mapObjects().findPropInstanceByUniqueId(id);
                if (instance && instance->isActor() && openSceneMeansIt) {
                    ++openActors;
                } else if (instance && !instance->isActor() && openMapMeansIt && view
                           && view->tileFor(id) && (!mapScene || mapScene == scene)) {
                    mapScene = scene;
                    openProps << id;
                }
            }
        }
    }
    if (!openProps.isEmpty())
        uses << tr("the open map (%n placed, removed as an edit you can undo)", nullptr,
                   int(openProps.size()));
    if (openActors)
        uses << tr("the open scene's actors (%n, kept)", nullptr, openActors);
    // The prop as the library shows it, and its file in its pack.
    const QString shownName =
        propDef->ui_name().empty() ? propDefId : FromStdString(propDef->ui_name());
    QString text = tr("Do you want to permanently delete this Prop Def? This will also delete all "
                      "instances of this prop in the maps.");
    if (!propDefId.isEmpty())
        text += tr("\n\nThe prop \"%1\": %2").arg(shownName, ContentRename::shownPath(file));
    if (!uses.isEmpty())
        text += tr("\n\n\"%1\" is still used by:\n%2").arg(shownName, listOf(uses));
    QMessageBox confirm(QMessageBox::Question, tr("Delete Prop Definition"), text,
                        QMessageBox::Yes | QMessageBox::No, this);
    confirm.setTextFormat(Qt::PlainText);
    confirm.setDefaultButton(QMessageBox::No);
    if (confirm.exec() != QMessageBox::Yes)
        return;

    // A definition that was never saved has no file and no placed instances.
    if (!propDefId.isEmpty()) {
        QList<ContentRenameFileChange> changes;
        QList<SaveResult> failures;
        const QStringList failed = removePropFromMaps(file, open, &changes, &failures);
        if (!failed.isEmpty()) {
            // All or nothing: the maps written so far are put back, and the definition, its
            // open map and the editor stay as they were.
            const ContentRenameResult putBack = ContentRename::putBack(changes, true);
            if (!putBack.changedFiles.isEmpty())
                EditorContext::refreshContentPackSoon();
            if (!putBack.ok) {
                failures << SaveResult::failure(putBack.failedPath, putBack.error);
                FileDelete::push(tr("Delete Prop Definition"), changes);
            }
            FileChangesStep::tellFailure(
                failures,
                tr("The maps that place \"%1\" could not be updated: nothing was deleted.")
                    .arg(shownName));
            return;
        }
        // The open map loses its props as an edit: marked modified, undoable, written by Ctrl+S.
        // Its Undo puts back the definition and the other maps too, so that the props it
        // brings back name a file that is there.
        FileDelete::PushStep pushInto;
        if (mapScene)
            pushInto = [mapScene, &openProps, this](QUndoCommand *filesStep) {
                mapScene->beginMacro(tr("Delete Prop Definition"));
                QList<MapObjectRef> objects;
                for (int id : std::as_const(openProps))
                    objects.append({ SceneObjectKind::PlacedObject, id });
                mapScene->pushStep(new CommandPropInstanceDeleteActive(mapScene, objects));
                mapScene->pushStep(filesStep);
                mapScene->endMacro();
            };
        if (!root.isEmpty() && QFileInfo(file).isFile()) {
            QString problem;
            // A refusal is told here; a removal that failed, in the one failed-save box.
            if (!FileDelete::remove(file, tr("Delete Prop Definition"), changes, &problem,
                                    pushInto)) {
                if (!problem.isEmpty())
                    QMessageBox::warning(this, tr("Delete Prop Definition"), problem);
                // The definition stays: the editor stays open on it.
                return;
            }
        } else {
            FileDelete::push(tr("Delete Prop Definition"), changes, pushInto);
        }
    }
    // Not a cancel: the caller's lists follow the delete.
    done(Deleted);
}

QStringList PropEditor::removePropFromMaps(const QString &definitionFile,
                                           const QStringList &skipped,
                                           QList<ContentRenameFileChange> *changes,
                                           QList<SaveResult> *failures)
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
        // Noted before it is read: the rewrite goes only over what was read.
        ContentRenameFileChange change = ContentRename::noteFile(path);
        const std::unique_ptr<google::protobuf::Message> message(
            LoadProtobufFile(path, ruravor::MapDef::descriptor(), location));
        if (!message) {
            failed << path;
            if (failures)
                failures->append(SaveResult::failure(
                    path, tr("The map could not be read: %1").arg(LastParseError())));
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
        if (const SaveResult saved = ContentRename::rewrite(*map, &change); !saved) {
            failed << path;
            if (failures)
                failures->append(saved);
            continue;
        }
        if (changes)
            changes->append(change);
    }
    return failed;
}
