// Saving and deleting the prop editor's definition.

#include "contentfile.h"
#include "contentpack.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "editorwindow.h"
#include "fileoperations.h"
#include "plainfilename.h"
#include "projectfileindex.h"
#include "propeditor.h"
#include "propertybrowser/qtvariantproperty.h"
#include "ruravor.pb.h"
#include "savefilewrite.h"
#include "stringconversion.h"
#include "ui_propeditor.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>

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

// Replaces every string field (at any depth) that is exactly from by to, as the text maps'
// quoted strings are replaced. The number of fields changed.
int replaceStrings(google::protobuf::Message *message, const std::string &from,
                   const std::string &to)
{
    using google::protobuf::FieldDescriptor;
    const google::protobuf::Reflection *reflection = message->GetReflection();
    std::vector<const FieldDescriptor *> fields;
    reflection->ListFields(*message, &fields);
    int changed = 0;
    for (const FieldDescriptor *field : fields) {
        if (field->type() == FieldDescriptor::TYPE_STRING) {
            if (field->is_repeated()) {
                for (int i = 0; i < reflection->FieldSize(*message, field); ++i) {
                    if (reflection->GetRepeatedString(*message, field, i) == from) {
                        reflection->SetRepeatedString(message, field, i, to);
                        ++changed;
                    }
                }
            } else if (reflection->GetString(*message, field) == from) {
                reflection->SetString(message, field, to);
                ++changed;
            }
        } else if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            if (field->is_repeated()) {
                for (int i = 0; i < reflection->FieldSize(*message, field); ++i)
                    changed += replaceStrings(reflection->MutableRepeatedMessage(message, field, i),
                                              from, to);
            } else {
                changed += replaceStrings(reflection->MutableMessage(message, field), from, to);
            }
        }
    }
    return changed;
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
    const ContentPackLocation own = ContentPackRegistry()->value(contentPackId);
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
    const bool ownUsable = ownPackUsable();
    if (!IsContentPackWritable(contentPackId, false)) {
        const QMessageBox::StandardButton answer = QMessageBox::warning(
            mainWindowOr(this), tr("External Content Pack"),
            tr("WARNING: The PropDef you are trying to save belongs to an external Content "
               "Pack.\nSaving will create a local copy in your active Content Pack.\nAre you "
               "sure you want to save?"),
            QMessageBox::Save | QMessageBox::Cancel);
        if (answer != QMessageBox::Save)
            return;
    }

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
    if (ownUsable && !propDefId.isEmpty()) {
        targetId = contentPackId;
        root = ContentPackRegistry()->value(contentPackId).rootPath;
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
    const bool ownFile = targetId == contentPackId && !propDefPath.isEmpty()
        && QFileInfo(propDefPath).isFile()
        && PathLiesInside(ResolvedPath(propDefPath), ResolvedPath(root));
    const QString folder = ownFile ? QFileInfo(propDefPath).path() + QLatin1Char('/')
                                   : root + QStringLiteral("/data/props/");
    const QString path = QDir::cleanPath(folder + identifier + extension);
    // The file the dialog was opened from, when it lies in the pack written to.
    QString opened;
    if (ownFile)
        opened = propDefPath;
    else if (targetId == contentPackId && !propDefId.isEmpty())
        opened = root + QStringLiteral("/data/props/") + propDefId + extension;
    const auto isOpenedFile = [&](const QString &file) {
        return !opened.isEmpty() && IsSameFile(file, opened);
    };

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
    for (const ProjectFile &record : ProjectFileIndex::instance()->getAllFiles()) {
        if (record.packId == targetId && record.type == ruravor::PropDef::descriptor()
            && WithoutContentFileExtensions(QFileInfo(record.path).fileName())
                == identifier + QStringLiteral(".pb"))
            consider(record.path);
    }
    if (!others.isEmpty()) {
        QStringList labels;
        for (const QString &other : std::as_const(others))
            labels << definitionLabel(other, target);
        QMessageBox question(QMessageBox::Question, tr("Replace Prop Definition"),
                             tr("The prop definition %1 already uses the identifier \"%2\". "
                                "Saving replaces it with this prop definition. Are you sure?")
                                 .arg(labels.join(tr(", ")), identifier),
                             QMessageBox::Yes | QMessageBox::Cancel, this);
        question.button(QMessageBox::Yes)->setText(tr("Replace"));
        question.setDefaultButton(QMessageBox::Cancel);
        if (question.exec() != QMessageBox::Yes)
            return;
    }

    if (!PathLiesInside(path, QDir::cleanPath(root)) || !QDir().mkpath(folder)
        || !SaveProtobufFile(*propDef, path, !binary)) {
        QMessageBox::critical(this, tr("Prop Editor"),
                              tr("The PropDef could not be saved to:\n%1\n%2")
                                  .arg(path,
                                       QFileInfo(folder).isDir()
                                           ? LastSaveError()
                                           : tr("Its folder could not be made.")));
        return;
    }
    // The definitions it replaces go, so that one file holds the identifier.
    for (const QString &other : std::as_const(others))
        if (!IsSameFile(other, path))
            RemoveFile(other);

    if (!propDefId.isEmpty() && propDefId != identifier) {
        // Only the file the dialog was opened from goes, never a namesake in another pack, nor
        // the file just written (a change of letter case on a file system that ignores it).
        if (!opened.isEmpty() && QFileInfo(opened).isFile() && !IsSameFile(opened, path))
            RemoveFile(opened);
        refreshPlacedProps();
        const QString activeRoot = EditorContext::instance()->activeProjectPath();
        QStringList failed = renamePropDefInMaps(activeRoot, propDefId, identifier);
        if (QDir::cleanPath(root) != QDir::cleanPath(activeRoot))
            failed += renamePropDefInMaps(root, propDefId, identifier);
        if (!failed.isEmpty())
            QMessageBox::warning(this, tr("Prop Editor"),
                                 tr("These maps still refer to \"%1\": they could not be "
                                    "updated.\n%2")
                                     .arg(propDefId, listOf(failed)));
    } else {
        refreshPlacedProps();
    }
    accept();
}

QStringList PropEditor::renamePropDefInMaps(const QString &packRoot, const QString &oldId,
                                            const QString &newId)
{
    QStringList failed;
    if (packRoot.isEmpty())
        return failed;
    const QDir folder(packRoot + QStringLiteral("/data/maps"));
    const QStringList files =
        folder.entryList({ QStringLiteral("*.qvm.txt"), QStringLiteral("*.qvm.bytes") },
                         QDir::Files, QDir::Name | QDir::IgnoreCase);
    const QByteArray key = '"' + oldId.toUtf8() + '"';
    const QByteArray replacement = '"' + newId.toUtf8() + '"';
    for (const QString &name : files) {
        const QString path = folder.filePath(name);
        if (name.endsWith(QLatin1String(".bytes"))) {
            // A binary map is rewritten in its own form: every string that names the old
            // identifier, as in a text map.
            ContentPackLocation location;
            location.binary = true;
            const std::unique_ptr<google::protobuf::Message> map(
                LoadProtobufFile(path, ruravor::MapDef::descriptor(), location));
            if (!map) {
                failed << path;
                continue;
            }
            if (replaceStrings(map.get(), ToStdString(oldId), ToStdString(newId)) > 0
                && !SaveProtobufFile(*map, path, false))
                failed << path;
            continue;
        }
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            failed << path;
            continue;
        }
        QByteArray bytes = in.readAll();
        in.close();
        if (!bytes.contains(key))
            continue;
        bytes.replace(key, replacement);
        QSaveFile out(path);
        // Unbuffered: a write cut short by a full disk fails instead of being committed.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
            || !WriteAllBytes(&out, bytes.constData(), bytes.size()) || !out.commit())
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
    const bool ownUsable = ownPackUsable();
    if (!IsContentPackWritable(contentPackId, false)) {
        QMessageBox::warning(this, tr("External Content Pack"),
                             tr("You cannot delete a PropDef that belongs to an external "
                                "Content Pack."),
                             QMessageBox::Ok);
        return;
    }
    QMessageBox confirm(QMessageBox::NoIcon, QString(),
                        tr("Do you want to permanently delete this Prop Def? This will also "
                           "delete all instances of this prop in the maps."),
                        QMessageBox::Yes | QMessageBox::No);
    confirm.setDefaultButton(QMessageBox::No);
    if (confirm.exec() != QMessageBox::Yes)
        return;

    QStringList packIds { EditorContext::instance()->activeProjectId() };
    if (EditorContext::instance()->hasWindow()) {
        EditorWindow *window = EditorWindow::instance();
        // The open map is closed before its file changes; its unsaved edits are asked for.
        if (!window->maybeSaveScene())
            return;
        window->closeMapWindow();
        if (window->getContentPack())
            packIds = window->getContentPack()->packIds();
    }

    // A definition that was never saved has no file and no placed instances.
    if (!propDefId.isEmpty()) {
        QString root = ContentPackRegistry()->value(contentPackId).rootPath;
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
        if (!root.isEmpty() && QFileInfo(file).isFile())
            RemoveFile(file);
        const QStringList failed = removePropFromMaps(propDefId, packIds);
        if (!failed.isEmpty())
            QMessageBox::warning(this, tr("Prop Editor"),
                                 tr("These maps could not be updated and may still hold "
                                    "instances of \"%1\":\n%2")
                                     .arg(propDefId, listOf(failed)));
    }
    // Not a cancel: the caller's lists follow the delete.
    done(Deleted);
}

QStringList PropEditor::removePropFromMaps(const QString &identifier, const QStringList &packIds)
{
    QStringList failed;
    const std::string name = ToStdString(identifier);
    for (const QString &packId : packIds) {
        // Read-only, archive and binary dependency packs keep their maps.
        if (!IsContentPackWritable(packId, false))
            continue;
        const ContentPackLocation pack = ContentPackRegistry()->value(packId);
        if (pack.rootPath.isEmpty() || pack.zipped)
            continue;
        const QDir folder(pack.rootPath + QStringLiteral("/data/maps"));
        const QStringList files = folder.entryList({ QStringLiteral("*.qvm*") }, QDir::Files,
                                                   QDir::Name | QDir::IgnoreCase);
        for (const QString &file : files) {
            const QString path = folder.filePath(file);
            // Each map in its own form, whatever the pack's.
            const bool binary = file.endsWith(QLatin1String(".bytes"));
            ContentPackLocation location = pack;
            location.binary = binary;
            const std::unique_ptr<google::protobuf::Message> message(
                LoadProtobufFile(path, ruravor::MapDef::descriptor(), location));
            if (!message) {
                failed << path;
                continue;
            }
            auto *map = static_cast<ruravor::MapDef *>(message.get());
            google::protobuf::RepeatedPtrField<ruravor::PropInstance> *props = map->mutable_props();
            int removed = 0;
            // One pass: the last prop takes a removed one's place and is looked at next, as a
            // search from the start after every removal would find it.
            for (int i = 0; i < props->size();) {
                if (props->Get(i).name() == name) {
                    props->SwapElements(i, props->size() - 1);
                    props->RemoveLast();
                    ++removed;
                } else {
                    ++i;
                }
            }
            if (removed && !SaveProtobufFile(*map, path, !binary))
                failed << path;
        }
    }
    return failed;
}
