/*
 * Lists the objects that refer to one content file and opens the file behind a chosen row.
 * refresh() asks the content index for the references, and objectsOf() groups them into one Use
 * per referring object, loading each referring file to find out which object holds which
 * reference. The list items carry indexes into found, so the list and found have to be rebuilt
 * together. openUse() turns such an index back into an item of the content pack model and gives it
 * to the editor hook for its message type.
 */
#include "fileusesdialog.h"

#include "browserhooks.h"
#include "contentdisplayname.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "referringobject.h"
#include "ruravor.pb.h"
#include "stringconversion.h"

#include <memory>

#include <QDir>
#include <QHash>
#include <QListWidget>
#include <QMessageBox>

namespace {

// The file's message, read as its pack keeps it; null when it does not read.
std::unique_ptr<google::protobuf::Message> loadEntry(const ContentIndexEntry &entry,
                                                     const QString &path)
{
    // A zipped file is read with its pack's registered location; for a loose file only the suffix
    // decides between binary and text.
    ContentPackLocation readAs;
    if (entry.zipped)
        readAs = ContentPackRegistry()->value(entry.packId);
    else
        readAs.binary = path.endsWith(QLatin1String(".bytes"));
    return std::unique_ptr<google::protobuf::Message>(LoadProtobufFile(path, entry.type, readAs));
}

// Where in the file each reference lies, to the object that holds it.
QHash<QString, QString> objectsByPlace(const QString &path)
{
    // An unindexed or unreadable file gives an empty map, and objectsOf() then names the file
    // itself.
    QHash<QString, QString> objects;
    const ContentIndexEntry entry = ContentIndex::instance()->entryForPath(path);
    if (!entry.isValid() || !entry.type)
        return objects;
    const std::unique_ptr<google::protobuf::Message> message = loadEntry(entry, path);
    if (!message)
        return objects;
    // A placed prop without a name of its own shows its definition's, read once per definition.
    QHash<QString, QString> definitionNames;
    // Captures the local cache by reference, so it must not outlive this call. It is used only
    // while visitReferences() runs below.
    const auto propShownName = [&definitionNames, &entry](const QString &name) {
        const auto known = definitionNames.constFind(name);
        if (known != definitionNames.cend())
            return *known;
        ContentIndex *index = ContentIndex::instance();
        // Several packs may define the same prop name; the pack that the name resolves to from the
        // referring file's pack is the one whose definition counts. With no such pack, the first
        // definition listed is taken.
        const QString pack = index->resolvingPack(entry.packId, QStringLiteral("pb"), name);
        QString shown;
        for (const ContentIndexEntry &definition :
             index->entriesFor(ruravor::PropDef::descriptor(), name)) {
            if (!pack.isEmpty() && definition.packId != pack)
                continue;
            const std::unique_ptr<google::protobuf::Message> read =
                loadEntry(definition, definition.path);
            if (const auto *prop = dynamic_cast<const ruravor::PropDef *>(read.get()))
                shown = FromStdString(prop->ui_name());
            // Only one definition is read, even if it fails to load.
            break;
        }
        // An empty result is stored too, so a definition that is missing or has no shown name is
        // not looked up again for each prop.
        definitionNames.insert(name, shown);
        return shown;
    };
    ContentIndex::visitReferences(
        *message, path,
        [&objects, &propShownName](const ContentReference &reference,
                                   const QList<ContentReferenceStep> &steps) {
            // The key is the reference's place within the file, the same value that objectsOf()
            // looks up.
            objects.insert(reference.where, ReferringObjectShown(steps, propShownName));
        });
    return objects;
}

// The name the user knows the file by: a topic's title (its file may be named by a number),
// else the file's identifier.
QString shownName(const QString &path)
{
    const ContentIndexEntry entry = ContentIndex::instance()->entryForPath(path);
    if (!entry.isValid())
        return entry.name;
    const std::unique_ptr<google::protobuf::Message> message = loadEntry(entry, path);
    // A file that does not load falls back to its identifier below, as does one whose message has
    // no display name.
    const QString shown = message ? ContentDisplayName(*message) : QString();
    return shown.isEmpty() ? entry.name : shown;
}

// The file itself as the user knows it: "Scene \"dockside\"".
QString fileObject(const QString &path)
{
    const ContentIndexEntry entry = ContentIndex::instance()->entryForPath(path);
    if (!entry.isValid())
        return QDir::toNativeSeparators(path);
    return QObject::tr("%1 \"%2\"").arg(ContentIndex::kindName(entry.type), shownName(path));
}

// The item of the content-pack model that shows the file, or null.
ContentPackItem *itemOfFile(ContentPack *pack, const QString &path,
                            const google::protobuf::Descriptor *type)
{
    if (!pack)
        return nullptr;
    // Paths are compared as exact strings, so the path has to be spelled as the item gives it.
    for (ContentPackItem *item : pack->getItems(type)) {
        if (item->getFilePath() == path)
            return item;
    }
    return nullptr;
}

} // namespace

FileUsesDialog::FileUsesDialog(const QString &path, ContentPack *pack, QWidget *parent)
    : UsesListDialog(shownName(path), parent)
    , path(path)
    , contentPack(pack)
{
    setObjectName(QStringLiteral("FileUsesDialog"));
    connect(list, &QListWidget::itemDoubleClicked, this, &FileUsesDialog::openItem);
    // Fills the list at once; later changes in the packs show only after another refresh().
    refresh();
    resize(480, 280);
}

// Expects the references grouped by file, because the objects and rows known so far are dropped
// whenever the path changes. Two references from the prop "crate" in one file and one from a
// second file give two uses, with places 2 and 1. Were the first file to come up again later, it
// would be loaded again and its objects listed twice.
QList<FileUsesDialog::Use> FileUsesDialog::objectsOf(const QList<ContentReference> &references)
{
    QList<Use> uses;
    QString file;
    QHash<QString, QString> objects;
    QHash<QString, int> rowOf; // object to its row, within one file
    for (const ContentReference &reference : references) {
        if (reference.path != file) {
            file = reference.path;
            objects = objectsByPlace(file);
            rowOf.clear();
        }
        QString object = objects.value(reference.where);
        // No object is known for this place, so the use is shown under the file's own kind and
        // name.
        if (object.isEmpty())
            object = fileObject(file);
        auto row = rowOf.constFind(object);
        if (row == rowOf.cend()) {
            // The size before the append is the index of the use about to be added.
            row = rowOf.insert(object, int(uses.size()));
            uses.append({ file, object, 0 });
        }
        ++uses[*row].places;
    }
    return uses;
}

QStringList FileUsesDialog::describe(const QList<Use> &uses)
{
    QStringList lines;
    for (const Use &use : uses)
        lines << tr("%1 in %2").arg(use.object, ContentRename::shownPath(use.path));
    return lines;
}

void FileUsesDialog::refresh()
{
    list->clear();
    found = objectsOf(ContentIndex::instance()->usesOfFile(path));
    for (int i = 0; i < found.size(); ++i) {
        auto *item =
            new QListWidgetItem(QStringLiteral("%1 \u2014 %2")
                                    .arg(found[i].object, ContentRename::shownPath(found[i].path)));
        // The index into found, which openItem() reads back.
        item->setData(Qt::UserRole, i);
        item->setToolTip(QDir::toNativeSeparators(found[i].path));
        list->addItem(item);
    }
    // This line carries no index, so a double-click on it does nothing.
    if (found.isEmpty())
        list->addItem(tr("Nothing in the open content packs uses this file."));
}

void FileUsesDialog::openItem(QListWidgetItem *item)
{
    const QVariant row = item ? item->data(Qt::UserRole) : QVariant();
    if (row.isValid())
        openUse(row.toInt());
}

// Returns true also when the user declines at the save question, so that no message then says the
// file cannot be opened.
bool FileUsesDialog::openUse(int row)
{
    if (row < 0 || row >= found.size())
        return false;
    QString file = found.at(row).path;
    ContentIndexEntry entry = ContentIndex::instance()->entryForPath(file);
    const BrowserHooks &hooks = BrowserHooks::instance();
    // A map opens with the scene that links it.
    if (entry.type == ruravor::MapDef::descriptor()) {
        // The first scene among the map's uses takes the map's place. If no scene links it, the
        // map stays selected, matches no branch below and ends in the message.
        const QList<ContentReference> scenes = ContentIndex::instance()->usesOfFile(file);
        for (const ContentReference &scene : scenes) {
            if (ContentIndex::instance()->entryForPath(scene.path).type
                == ruravor::SceneDef::descriptor()) {
                file = scene.path;
                entry = ContentIndex::instance()->entryForPath(file);
                break;
            }
        }
    }
    const google::protobuf::Descriptor *type = entry.type;
    // contentPack becomes null when the pack model is destroyed; no item is found then, and the
    // message follows.
    ContentPackItem *item = type ? itemOfFile(contentPack, file, type) : nullptr;
    bool opened = false;
    // The item's message has to be loaded before an editor gets it. A hook that is not set leaves
    // opened false, just like a type without a branch.
    if (item && item->ensureLoaded()) {
        if (type == ruravor::PropDef::descriptor() && hooks.editPropDef) {
            hooks.editPropDef(item);
            opened = true;
        } else if (type == ruravor::CharacterInstance::descriptor()
                   && hooks.editCharacterInstance) {
            hooks.editCharacterInstance(item, item->packId);
            opened = true;
        } else if (type == ruravor::Conversation::descriptor() && hooks.openConversation) {
            hooks.openConversation(item);
            opened = true;
        } else if (type == ruravor::Topic::descriptor() && hooks.openTopic) {
            hooks.openTopic(item);
            opened = true;
        } else if (type == ruravor::ItemDef::descriptor() && hooks.editQuestItem) {
            hooks.editQuestItem(item);
            opened = true;
        } else if (type == ruravor::SceneDef::descriptor() && hooks.loadScene) {
            // The open scene's unsaved work is offered for saving first; the save refreshes
            // the model, so the scene is found again afterwards.
            if (hooks.maybeSaveScene && !hooks.maybeSaveScene())
                return true;
            item = itemOfFile(contentPack, file, type);
            // The cast relies on the type test of this branch. Here the hook's own result decides
            // whether the file counts as opened.
            if (item && item->ensureLoaded())
                opened = hooks.loadScene(static_cast<const ruravor::SceneDef *>(item->message),
                                         item->getFilePath());
            else
                opened = false;
        }
    }
    // Names the file of the listed row, even where a linking scene was tried in its place.
    if (!opened)
        QMessageBox::information(
            this, windowTitle(),
            tr("%1 cannot be opened from here.").arg(ContentRename::shownPath(found.at(row).path)));
    return opened;
}
