#include "contentrename.h"

#include "contentfile.h"
#include "contentpackregistry.h"
#include "fileoperations.h"
#include "stringconversion.h"

#include <algorithm>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSaveFile>
#include <QSet>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

QList<ContentRenameListener *> &listeners()
{
    static QList<ContentRenameListener *> list;
    return list;
}

// The listener added last first: an editor's own listener for the duration of its rename
// takes its files before the open documents' general one.
ContentRenameListener *listenerFor(const QString &path)
{
    const QList<ContentRenameListener *> &all = listeners();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if ((*it)->holdsFile(path))
            return *it;
    }
    return nullptr;
}

std::unique_ptr<Message> loadEntry(const ContentIndexEntry &entry)
{
    ContentPackLocation location;
    location.binary = entry.path.endsWith(QLatin1String(".bytes"));
    return std::unique_ptr<Message>(LoadProtobufFile(entry.path, entry.type, location));
}

// The message's own "id" field names it after its file: it follows the rename.
void renameOwnId(Message *message, const QString &oldIdentifier, const QString &newIdentifier)
{
    const FieldDescriptor *id = message->GetDescriptor()->FindFieldByName("id");
    if (!id || id->is_repeated() || id->cpp_type() != FieldDescriptor::CPPTYPE_STRING)
        return;
    const auto *reflection = message->GetReflection();
    if (FromStdString(reflection->GetString(*message, id)).toLower() == oldIdentifier)
        reflection->SetString(message, id, ToStdString(newIdentifier));
}

// The object id a message holds for others to name it by (its "idRef"), or an empty text.
QString objectIdOf(const Message &message)
{
    const FieldDescriptor *idRef = message.GetDescriptor()->FindFieldByName("idRef");
    if (!idRef || idRef->is_repeated() || idRef->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
        return QString();
    const Message &ref = message.GetReflection()->GetMessage(message, idRef);
    const FieldDescriptor *id = ref.GetDescriptor()->FindFieldByName("id");
    if (!id || id->is_repeated() || id->cpp_type() != FieldDescriptor::CPPTYPE_STRING)
        return QString();
    return FromStdString(ref.GetReflection()->GetString(ref, id));
}

} // namespace

ContentRenameListener::~ContentRenameListener()
{
    ContentRename::removeListener(this);
}

bool ContentRenameListener::renameObjectIds(const QString &, const QString &, const QString &,
                                            const QString &)
{
    return false;
}

void ContentRenameListener::fileRenamed(const QString &, const QString &) { }

int ContentRename::replaceObjectIds(Message *message, const QString &suffix, const QString &oldId,
                                    const QString &newId)
{
    if (!message || oldId.isEmpty() || oldId == newId)
        return 0;
    // Found by the walk first, changed after it: the walk reads the message as it goes.
    QList<ContentReferenceStep> found;
    ContentIndex::visitReferences(
        *message, QString(),
        [&](const ContentReference &reference, const QList<ContentReferenceStep> &steps) {
            if (reference.byObjectId && reference.suffix == suffix && reference.written == oldId
                && !steps.isEmpty())
                found.append(steps.last());
        });
    for (const ContentReferenceStep &step : std::as_const(found)) {
        auto *holder = const_cast<Message *>(step.message);
        const auto *reflection = holder->GetReflection();
        if (step.index < 0)
            reflection->SetString(holder, step.field, ToStdString(newId));
        else
            reflection->SetRepeatedString(holder, step.field, step.index, ToStdString(newId));
    }
    return int(found.size());
}

void ContentRename::addListener(ContentRenameListener *listener)
{
    if (listener && !listeners().contains(listener))
        listeners().append(listener);
}

void ContentRename::removeListener(ContentRenameListener *listener)
{
    listeners().removeAll(listener);
}

bool ContentRename::isUsableIdentifier(const QString &identifier)
{
    if (identifier.trimmed().isEmpty() || identifier == QLatin1String(".")
        || identifier == QLatin1String(".."))
        return false;
    for (const QChar c : identifier) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return !identifier.contains(QLatin1String("||"));
}

ContentRenameResult ContentRename::rename(const Descriptor *type, const QString &identifier,
                                          const QString &newIdentifier)
{
    const ContentIndexEntry entry = ContentIndex::instance()->entryFor(type, identifier);
    if (!entry.isValid()) {
        ContentRenameResult result;
        result.error =
            QObject::tr("There is no %1 \"%2\".").arg(ContentIndex::kindName(type), identifier);
        return result;
    }
    return renameFile(entry.path, newIdentifier);
}

ContentRenameResult ContentRename::renameFile(const QString &path, const QString &newIdentifier,
                                              const Message *newContent)
{
    ContentRenameResult result;
    ContentIndex *index = ContentIndex::instance();
    index->updateFile(path);
    const ContentIndexEntry entry = index->entryForPath(path);
    if (!entry.isValid() || !entry.type) {
        result.error =
            QObject::tr("The file %1 is not a content file of the open packs.").arg(path);
        return result;
    }
    if (!entry.writable()) {
        result.error = QObject::tr("The %1 \"%2\" belongs to a read-only content pack.")
                           .arg(ContentIndex::kindName(entry.type), entry.name);
        return result;
    }
    if (!isUsableIdentifier(newIdentifier)) {
        result.error = QObject::tr("\"%1\" cannot be an identifier: it must not be empty nor hold "
                                   "a path separator.")
                           .arg(newIdentifier);
        return result;
    }
    if (newContent && newContent->GetDescriptor() != entry.type) {
        result.error =
            QObject::tr("The new content is not a %1.").arg(ContentIndex::kindName(entry.type));
        return result;
    }
    const QString extension = entry.fileName.mid(entry.fileName.lastIndexOf(QLatin1Char('.')));
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    const QString newPath =
        folder + QLatin1Char('/') + newIdentifier + QLatin1Char('.') + entry.suffix + extension;
    result.newPath = newPath;
    const QString oldIdentifier = entry.identifier;

    // Never merged: anything else that has the name, or builds to the same output, refuses it.
    const QList<ContentIndexEntry> conflicts =
        index->conflictsForWrite(newPath, entry.type, newIdentifier, path);
    if (!conflicts.isEmpty()) {
        QStringList names;
        for (const ContentIndexEntry &other : std::as_const(conflicts))
            names << QDir::toNativeSeparators(other.path);
        result.error = QObject::tr("The name \"%1\" is already used by %2.")
                           .arg(newIdentifier, names.join(QLatin1String(", ")));
        return result;
    }

    // Two spellings of one file (a file system that ignores letter case): the new file is
    // the old one, which must then stay.
    const bool oneFile = path != newPath && IsSameFile(path, newPath);

    // An object id stays the same when its file is renamed, unless the new content gives the
    // file another one.
    QString oldObjectId;
    QString newObjectId;
    if (newContent) {
        newObjectId = objectIdOf(*newContent);
        if (const std::unique_ptr<Message> old = loadEntry(entry))
            oldObjectId = objectIdOf(*old);
    }
    const bool objectIdChanged = !oldObjectId.isEmpty() && oldObjectId != newObjectId;

    // The referring files, grouped by file; the renamed file's own references travel with it.
    const QList<ContentReference> uses =
        index->usesOf(entry.type, entry.packId + QLatin1String("||") + oldIdentifier);
    QStringList referring;
    QHash<QString, QList<ContentReference>> byFile;
    QSet<QString> byObjectIdFiles;
    for (const ContentReference &use : uses) {
        if (use.byObjectId) {
            if (!objectIdChanged || use.written != oldObjectId)
                continue;
            byObjectIdFiles.insert(use.path);
        }
        if (!byFile.contains(use.path))
            referring << use.path;
        if (!use.byObjectId)
            byFile[use.path].append(use);
    }

    // Every write is made ready before any is committed: one failure leaves every file as it was.
    std::vector<std::unique_ptr<QSaveFile>> writes;
    QStringList writtenPaths;
    QList<ContentRenameListener *> openTakers;
    QStringList openPaths;
    auto fail = [&](const QString &error) {
        for (auto &write : writes)
            write->cancelWriting();
        result.error = error;
        result.changedFiles.clear();
        return result;
    };

    // The renamed file: its message carried over or the editor's, its references to itself
    // renamed too.
    std::unique_ptr<Message> renamed;
    if (newContent) {
        renamed.reset(newContent->New());
        renamed->CopyFrom(*newContent);
    } else {
        renamed = loadEntry(entry);
        if (!renamed)
            return fail(QObject::tr("The file %1 could not be read: %2")
                            .arg(QDir::toNativeSeparators(path), LastParseError()));
        renameOwnId(renamed.get(), oldIdentifier, newIdentifier);
    }
    ContentIndex::replaceReferences(renamed.get(), entry.suffix, oldIdentifier, newIdentifier,
                                    entry.packId);
    {
        auto write = std::make_unique<QSaveFile>(newPath);
        if (!WriteProtobufFile(*renamed, write.get(), !extension.endsWith(QLatin1String(".bytes"))))
            return fail(QObject::tr("The file %1 could not be written: %2")
                            .arg(QDir::toNativeSeparators(newPath), write->errorString()));
        writes.push_back(std::move(write));
        writtenPaths << newPath;
    }

    for (const QString &file : std::as_const(referring)) {
        if (file == path)
            continue;
        const ContentIndexEntry referrer = index->entryForPath(file);
        if (!referrer.isValid() || !referrer.writable()) {
            result.notChanged << file;
            continue;
        }
        if (ContentRenameListener *listener = listenerFor(file)) {
            openTakers << listener;
            openPaths << file;
            continue;
        }
        std::unique_ptr<Message> message = loadEntry(referrer);
        if (!message)
            return fail(QObject::tr("The file %1 could not be read: %2")
                            .arg(QDir::toNativeSeparators(file), LastParseError()));
        // Its unqualified names mean this file only when its pack sees this one first.
        const bool unqualified =
            index->resolvingPack(referrer.packId, entry.suffix, oldIdentifier) == entry.packId;
        int changed = ContentIndex::replaceReferences(message.get(), entry.suffix, oldIdentifier,
                                                      newIdentifier, entry.packId, unqualified);
        if (byObjectIdFiles.contains(file))
            changed += replaceObjectIds(message.get(), entry.suffix, oldObjectId, newObjectId);
        if (changed == 0)
            continue;
        auto write = std::make_unique<QSaveFile>(file);
        if (!WriteProtobufFile(*message, write.get(), !file.endsWith(QLatin1String(".bytes"))))
            return fail(QObject::tr("The file %1 could not be written: %2")
                            .arg(QDir::toNativeSeparators(file), write->errorString()));
        writes.push_back(std::move(write));
        writtenPaths << file;
    }

    // The renamed file first: a reference committed before a failure then names a file that
    // exists, and the old file stays until every commit succeeded.
    for (size_t i = 0; i < writes.size(); ++i) {
        if (!writes[i]->commit()) {
            const QString reason = writes[i]->errorString();
            for (size_t j = i + 1; j < writes.size(); ++j)
                writes[j]->cancelWriting();
            for (size_t j = 0; j < i; ++j)
                index->updateFile(writtenPaths.at(int(j)));
            result.error = QObject::tr("The file %1 could not be written (%2); the files before "
                                       "it were changed and the old file was kept.")
                               .arg(QDir::toNativeSeparators(writtenPaths.at(int(i))), reason);
            result.changedFiles = writtenPaths.mid(0, int(i));
            return result;
        }
    }
    result.changedFiles = writtenPaths;

    // A rename in letter case only may name the same file on some file systems.
    if (path != newPath && !oneFile) {
        if (!RemoveFile(path)) {
            result.error = QObject::tr("The old file %1 could not be removed.")
                               .arg(QDir::toNativeSeparators(path));
        } else {
            result.changedFiles << path;
        }
    }
    index->removeFile(path);
    for (const QString &file : std::as_const(writtenPaths))
        index->updateFile(file);

    // Open documents take their change in memory, as an edit of their own.
    for (int i = 0; i < openTakers.size(); ++i) {
        const QString &file = openPaths.at(i);
        bool taken = true;
        if (byObjectIdFiles.contains(file))
            taken = openTakers.at(i)->renameObjectIds(file, entry.suffix, oldObjectId, newObjectId);
        if (byFile.contains(file))
            taken = openTakers.at(i)->renameReferences(file, entry.suffix, oldIdentifier,
                                                       newIdentifier, byFile.value(file))
                && taken;
        if (taken)
            result.changedInOpen << QObject::tr("changed in the open %1")
                                        .arg(openTakers.at(i)->openDocumentName(file));
        else
            result.notChanged << file;
    }
    for (ContentRenameListener *listener : std::as_const(listeners()))
        listener->fileRenamed(path, newPath);
    result.ok = result.error.isEmpty();
    return result;
}

QList<ContentReference> ContentRename::usesBeforeDelete(const QString &path)
{
    QList<ContentReference> uses = ContentIndex::instance()->usesOfFile(path);
    uses.erase(std::remove_if(uses.begin(), uses.end(),
                              [&path](const ContentReference &use) { return use.path == path; }),
               uses.end());
    return uses;
}

QString ContentRename::describe(const ContentRenameResult &result)
{
    QStringList lines;
    if (!result.error.isEmpty())
        lines << result.error;
    for (const QString &file : result.changedFiles)
        lines << QDir::toNativeSeparators(file);
    lines << result.changedInOpen;
    for (const QString &file : result.notChanged)
        lines << QObject::tr("not changed: %1").arg(QDir::toNativeSeparators(file));
    return lines.join(QLatin1Char('\n'));
}
