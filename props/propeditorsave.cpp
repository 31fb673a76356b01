// Saving and deleting the prop editor's definition.

#include "contentfile.h"
#include "contentpack.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "fileoperations.h"
#include "mainwindow.h"
#include "projectfileindex.h"
#include "propeditor.h"
#include "propertybrowser/qtvariantproperty.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "ui_propeditor.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSaveFile>

namespace {

ContentPackLocation activePack()
{
    return ContentPackRegistry()->value(EditorContext::instance()->activeProjectId());
}

QWidget *mainWindowOr(QWidget *fallback)
{
    return EditorContext::instance()->hasWindow() ? MainWindow::instance() : fallback;
}

QString listOf(const QStringList &paths)
{
    return paths.join(QLatin1Char('\n'));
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

    const QString identifier =
        composeIdentifier(generalValue(tr("Tileset")), generalValue(tr("Category")),
                          generalValue(tr("Internal Name")));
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

    const QString folder = root + QStringLiteral("/data/props/");
    const QString extension = QStringLiteral(".pb") + DataFileExtension(binary);
    const QString target = QDir::cleanPath(folder + identifier + extension);
    if (!PathLiesInside(target, QDir::cleanPath(root)) || !QDir().mkpath(folder)
        || !SaveProtobufFile(*propDef, target, !binary)) {
        QMessageBox::critical(this, tr("Prop Editor"),
                              tr("The PropDef could not be saved to:\n%1").arg(target));
        return;
    }

    if (!propDefId.isEmpty() && propDefId != identifier) {
        // Only the file the dialog was opened from goes, never a namesake in another pack.
        if (targetId == contentPackId)
            QFile::remove(folder + propDefId + extension);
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
    const QStringList files = folder.entryList({ QStringLiteral("*.qvm.txt") }, QDir::Files,
                                               QDir::Name | QDir::IgnoreCase);
    const QByteArray key = '"' + oldId.toUtf8() + '"';
    const QByteArray replacement = '"' + newId.toUtf8() + '"';
    for (const QString &name : files) {
        const QString path = folder.filePath(name);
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
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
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
                        tr("Do you want to permenantly delete this Prop Def? This will also "
                           "delete all instances of this prop in the maps."),
                        QMessageBox::Yes | QMessageBox::No);
    confirm.setDefaultButton(QMessageBox::No);
    if (confirm.exec() != QMessageBox::Yes)
        return;

    QStringList packIds { EditorContext::instance()->activeProjectId() };
    if (EditorContext::instance()->hasWindow()) {
        MainWindow *window = MainWindow::instance();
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
        const QString file = root + QStringLiteral("/data/props/") + propDefId
            + QStringLiteral(".pb") + DataFileExtension(binary);
        if (!root.isEmpty() && QFile::exists(file))
            QFile::remove(file);
        const QStringList failed = removePropFromMaps(propDefId, packIds);
        if (!failed.isEmpty())
            QMessageBox::warning(this, tr("Prop Editor"),
                                 tr("These maps could not be updated and may still hold "
                                    "instances of \"%1\":\n%2")
                                     .arg(propDefId, listOf(failed)));
    }
    close();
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
