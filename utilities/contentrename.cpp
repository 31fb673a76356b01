#include "contentrename.h"

#include "contentfile.h"
#include "contentpackregistry.h"
#include "documentfilewriter.h"
#include "fileoperations.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "writtenmessages.h"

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

QList<NameHolder *> &holders()
{
    static QList<NameHolder *> list;
    return list;
}

// Of two holders of one file, the one made last takes it.
NameHolder *holderFor(const QString &path)
{
    const QList<NameHolder *> &all = holders();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if ((*it)->holdsFile(path))
            return *it;
    }
    return nullptr;
}

// Whether the names that mean the renamed file in a file hold a bare one: then every bare name
// of the file does.
bool anyUnqualified(const QList<ContentReference> &references)
{
    return std::any_of(references.cbegin(), references.cend(),
                       [](const ContentReference &reference) {
                           return !reference.written.contains(QLatin1String("||"));
                       });
}

std::unique_ptr<Message> loadEntry(const ContentIndexEntry &entry)
{
    ContentPackLocation location;
    location.binary = entry.path.endsWith(QLatin1String(".bytes"));
    return std::unique_ptr<Message>(LoadProtobufFile(entry.path, entry.type, location));
}

// The message's own "id" field (a map's "name") names it after its file: it follows the rename.
void renameOwnId(Message *message, const QString &oldIdentifier, const QString &newIdentifier)
{
    const Descriptor *type = message->GetDescriptor();
    const FieldDescriptor *id =
        type->FindFieldByName(type == ruravor::MapDef::descriptor() ? "name" : "id");
    if (!id || id->is_repeated() || id->cpp_type() != FieldDescriptor::CPPTYPE_STRING)
        return;
    const auto *reflection = message->GetReflection();
    if (FromStdString(reflection->GetString(*message, id))
            .compare(oldIdentifier, Qt::CaseInsensitive)
        == 0)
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

void setObjectId(Message *message, const QString &objectId)
{
    const FieldDescriptor *idRef = message->GetDescriptor()->FindFieldByName("idRef");
    if (!idRef || idRef->is_repeated() || idRef->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
        return;
    Message *ref = message->GetReflection()->MutableMessage(message, idRef);
    const FieldDescriptor *id = ref->GetDescriptor()->FindFieldByName("id");
    if (id && !id->is_repeated() && id->cpp_type() == FieldDescriptor::CPPTYPE_STRING)
        ref->GetReflection()->SetString(ref, id, ToStdString(objectId));
}

QByteArray readAll(const QString &path, bool *exists = nullptr)
{
    QFile file(path);
    const bool opened = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
    if (exists)
        *exists = opened;
    return opened ? file.readAll() : QByteArray();
}

// Where a recorded change stands now, going back or forth; now and exists: the file as found.
enum class ChangeState { Done, AsLeft, ChangedSince };

ChangeState stateOf(const ContentRenameFileChange &change, bool back, bool *exists,
                    QByteArray *found = nullptr)
{
    const bool leftExists = back ? change.existsAfter : change.existedBefore;
    const QByteArray &left = back ? change.after : change.before;
    const bool wantExists = back ? change.existedBefore : change.existsAfter;
    const QByteArray &want = back ? change.before : change.after;
    const QByteArray now = readAll(change.path, exists);
    if (found)
        *found = now;
    if (*exists == wantExists && (!wantExists || now == want))
        return ChangeState::Done;
    if (*exists == leftExists && (!leftExists || now == left))
        return ChangeState::AsLeft;
    return ChangeState::ChangedSince;
}

// A file to write or remove, and what it held when the change was decided on: it is written
// only while it still does.
struct Write
{
    QString path;
    QByteArray bytes;
    FileStamp seen;
};

struct Removal
{
    QString path;
    FileStamp seen;
};

// The file goes to the state the change found it in (back) or left it in; seen: as it is now.
void queueOtherState(const ContentRenameFileChange &change, bool back, const FileStamp &seen,
                     QList<Write> *writes, QList<Removal> *removals)
{
    if (back ? change.existedBefore : change.existsAfter)
        writes->append({ change.path, back ? change.before : change.after, seen });
    else
        removals->append({ change.path, seen });
}

// Every file in one go through the documents' writer, which writes none while one of them is no
// longer as seen. The index follows each file; on a failure result says which file and why.
bool writeAll(const QList<Write> &writes, const QList<Removal> &removals,
              ContentRenameResult *result)
{
    DocumentFileWriter writer;
    for (const Write &write : writes) {
        writer.addBytes(write.path, write.bytes);
        writer.expect(write.path, write.seen);
    }
    for (const Removal &removal : removals) {
        writer.addRemoval(removal.path);
        writer.expect(removal.path, removal.seen);
    }
    const SaveResult saved = writer.commit();
    ContentIndex *index = ContentIndex::instance();
    for (const DocumentFileWriter::Written &written : writer.written()) {
        result->changedFiles << written.path;
        index->updateFile(written.path);
    }
    for (const QString &path : writer.removed()) {
        result->changedFiles << path;
        index->removeFile(path);
    }
    if (saved)
        return true;
    result->failedPath = saved.path;
    result->error = saved.reason;
    return false;
}

// Where the entry's file goes under another identifier: same folder, suffix and form.
QString renamedPath(const ContentIndexEntry &entry, const QString &newIdentifier)
{
    const QString extension = entry.fileName.mid(entry.fileName.lastIndexOf(QLatin1Char('.')));
    const QString folder = entry.path.left(entry.path.lastIndexOf(QLatin1Char('/')));
    return folder + QLatin1Char('/') + newIdentifier + QLatin1Char('.') + entry.suffix + extension;
}

} // namespace

NameHolder::NameHolder()
{
    holders().append(this);
}

NameHolder::~NameHolder()
{
    holders().removeAll(this);
}

int NameHolder::renameObjectIds(const QString &, const QString &, const QString &, const QString &)
{
    return 0;
}

void NameHolder::fileRenamed(const QString &, const QString &) { }

QStringList NameHolder::unsavedFiles() const
{
    return {};
}

QString ContentRename::stepText(const QString &from, const QString &to)
{
    return QObject::tr("Rename \"%1\" to \"%2\"").arg(from, to);
}

int ContentRename::followNames(Message *message, const ContentRenameRecord &record, bool back,
                               bool own, bool unqualified)
{
    const QString &from = back ? record.newIdentifier : record.oldIdentifier;
    const QString &to = back ? record.oldIdentifier : record.newIdentifier;
    const QString &fromObjectId = back ? record.newObjectId : record.oldObjectId;
    const QString &toObjectId = back ? record.oldObjectId : record.newObjectId;
    int changed = 0;
    if (own) {
        renameOwnId(message, from, to);
        if (!fromObjectId.isEmpty())
            setObjectId(message, toObjectId);
        changed = 1;
    }
    changed += ContentIndex::replaceReferences(message, record.suffix, from, to, record.packId,
                                               unqualified);
    changed += replaceObjectIds(message, record.suffix, fromObjectId, toObjectId);
    return changed;
}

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

QString ContentRename::nameRefusal(const QString &path, const QString &newIdentifier)
{
    ContentIndex *index = ContentIndex::instance();
    const ContentIndexEntry entry = index->entryForPath(path);
    // A file of no pack id could not tell its pack's names from another's.
    if (!entry.isValid() || !entry.type || entry.packId.isEmpty())
        return QObject::tr("The file %1 is not a content file of the open packs.")
            .arg(shownPath(path));
    if (!entry.writable())
        return QObject::tr("The %1 \"%2\" belongs to a read-only content pack.")
            .arg(ContentIndex::kindName(entry.type), entry.name);
    if (!isUsableIdentifier(newIdentifier))
        return QObject::tr("\"%1\" cannot be an identifier: it must not be empty nor hold a "
                           "path separator.")
            .arg(newIdentifier);
    // Never merged: anything else that has the name, or builds to the same output, refuses it.
    QStringList names;
    for (const ContentIndexEntry &other : index->conflictsForWrite(
             renamedPath(entry, newIdentifier), entry.type, newIdentifier, path))
        names << shownPath(other.path);
    if (!names.isEmpty())
        return QObject::tr("The name \"%1\" is already used by %2.")
            .arg(newIdentifier, names.join(QLatin1String(", ")));
    return QString();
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
                                              const Message *newContent,
                                              const QStringList &ownerFiles)
{
    ContentRenameResult result;
    ContentIndex *index = ContentIndex::instance();
    index->updateFile(path);
    result.error = nameRefusal(path, newIdentifier);
    if (!result.error.isEmpty())
        return result;
    const ContentIndexEntry entry = index->entryForPath(path);
    if (newContent && newContent->GetDescriptor() != entry.type) {
        result.error =
            QObject::tr("The new content is not a %1.").arg(ContentIndex::kindName(entry.type));
        return result;
    }
    const QString newPath = renamedPath(entry, newIdentifier);
    result.newPath = newPath;
    const QString oldIdentifier = entry.identifier;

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

    // An open document with edits not yet saved may name the file where its file on disk does
    // not (a rename it took in memory before): it takes this one too, as its pack sees it.
    // The names that mean the renamed file in a file the index found none in: qualified with
    // its pack, and bare where the file's pack sees this one first.
    auto namesMeaning = [&](const ContentIndexEntry &referrer) {
        ContentReference reference;
        reference.path = referrer.path;
        reference.suffix = entry.suffix;
        reference.identifier = oldIdentifier;
        reference.written = entry.packId + QLatin1String("||") + oldIdentifier;
        QList<ContentReference> references { reference };
        if (index->resolvingPack(referrer.packId, entry.suffix, oldIdentifier) == entry.packId) {
            reference.written = oldIdentifier;
            references << reference;
        }
        return references;
    };
    QList<QPair<QString, QList<ContentReference>>> unsavedTakers;
    QSet<QString> asked(referring.cbegin(), referring.cend());
    asked << path << newPath;
    for (const NameHolder *holder : std::as_const(holders())) {
        for (const QString &file : holder->unsavedFiles()) {
            const ContentIndexEntry referrer = index->entryForPath(file);
            if (asked.contains(file) || ownerFiles.contains(file) || !referrer.isValid()
                || !referrer.writable())
                continue;
            asked.insert(file);
            unsavedTakers.append({ file, namesMeaning(referrer) });
        }
    }
    // A prop definition's name may stand anywhere in a map (a label, a custom property value, a
    // script's text) where the index sees no reference to it: each map of a writable pack that
    // names it so takes the rename too.
    if (entry.type == ruravor::PropDef::descriptor()) {
        for (const ContentIndexEntry &map : index->entriesOfType(ruravor::MapDef::descriptor())) {
            if (asked.contains(map.path) || ownerFiles.contains(map.path) || !map.writable())
                continue;
            const std::unique_ptr<Message> message = loadEntry(map);
            const QList<ContentReference> names = namesMeaning(map);
            if (!message
                || ContentIndex::replaceReferences(message.get(), entry.suffix, oldIdentifier,
                                                   newIdentifier, entry.packId, names.size() > 1)
                    == 0)
                continue;
            referring << map.path;
            byFile.insert(map.path, names);
        }
    }

    // Every write is made ready before any is committed, each only while its file is still as
    // read: one failure leaves every file as it was.
    DocumentFileWriter writer;
    QStringList writtenPaths;
    QList<NameHolder *> openTakers;
    QStringList openPaths;
    auto fail = [&](const QString &error) {
        result.error = error;
        result.changedFiles.clear();
        return result;
    };

    // The renamed file: its message carried over or the editor's, its references to itself
    // renamed too.
    ContentRenameRecord &record = result.record;
    record.suffix = entry.suffix;
    record.packId = entry.packId;
    record.oldIdentifier = oldIdentifier;
    record.newIdentifier = newIdentifier;
    record.oldPath = path;
    record.newPath = newPath;
    record.ownerFiles = ownerFiles;
    if (objectIdChanged) {
        record.oldObjectId = oldObjectId;
        record.newObjectId = newObjectId;
    }
    QHash<QString, QByteArray> before;
    before.insert(path, readAll(path));

    std::unique_ptr<Message> renamed;
    if (newContent) {
        renamed.reset(newContent->New());
        renamed->CopyFrom(*newContent);
    } else {
        renamed = loadEntry(entry);
        if (!renamed)
            return fail(QObject::tr("The file %1 could not be read: %2")
                            .arg(shownPath(path), LastParseError()));
        renameOwnId(renamed.get(), oldIdentifier, newIdentifier);
    }
    ContentIndex::replaceReferences(renamed.get(), entry.suffix, oldIdentifier, newIdentifier,
                                    entry.packId);
    // Two spellings of one file are the old file; any other file under the new name is not
    // replaced.
    writer.add(newPath, *renamed, !newPath.endsWith(QLatin1String(".bytes")));
    writer.expect(
        newPath, path == newPath || oneFile ? FileStamp::holding(before.value(path)) : FileStamp());
    writtenPaths << newPath;
    // Each message as written, for the pack's refresh that follows the rename.
    std::vector<WrittenMessages::Kept> messages;
    messages.push_back({ newPath, FileStamp(), std::move(renamed) });

    for (const QString &file : std::as_const(referring)) {
        if (file == path)
            continue;
        const ContentIndexEntry referrer = index->entryForPath(file);
        if (!referrer.isValid() || !referrer.writable()) {
            result.notChanged << file;
            continue;
        }
        NameHolder *holder = ownerFiles.contains(file) ? nullptr : holderFor(file);
        if (holder) {
            openTakers << holder;
            openPaths << file;
            continue;
        }
        before.insert(file, readAll(file));
        std::unique_ptr<Message> message = loadEntry(referrer);
        if (!message)
            return fail(QObject::tr("The file %1 could not be read: %2")
                            .arg(shownPath(file), LastParseError()));
        // Its unqualified names mean this file only when its pack sees this one first.
        const bool unqualified =
            index->resolvingPack(referrer.packId, entry.suffix, oldIdentifier) == entry.packId;
        int changed = ContentIndex::replaceReferences(message.get(), entry.suffix, oldIdentifier,
                                                      newIdentifier, entry.packId, unqualified);
        if (byObjectIdFiles.contains(file))
            changed += replaceObjectIds(message.get(), entry.suffix, oldObjectId, newObjectId);
        if (changed == 0)
            continue;
        writer.add(file, *message, !file.endsWith(QLatin1String(".bytes")));
        writer.expect(file, FileStamp::holding(before.value(file)));
        writtenPaths << file;
        messages.push_back({ file, FileStamp(), std::move(message) });
    }

    // The renamed file first: a reference committed before a failure then names a file that
    // exists, and the old file goes only once every commit succeeded (and while it is as read).
    const bool removesOld = path != newPath && !oneFile;
    if (removesOld) {
        writer.addRemoval(path);
        writer.expect(path, FileStamp::holding(before.value(path)));
    }
    const SaveResult saved = writer.commit();
    const bool oldKept = !saved && removesOld && saved.path == QDir::cleanPath(path)
        && writer.written().size() == writtenPaths.size();
    if (!saved && !oldKept) {
        const QList<DocumentFileWriter::Written> written = writer.written();
        for (const DocumentFileWriter::Written &file : written)
            index->updateFile(file.path);
        if (written.isEmpty())
            return fail(QObject::tr("The file %1 could not be written: %2")
                            .arg(shownPath(saved.path), saved.reason));
        result.error = QObject::tr("The file %1 could not be written (%2); the files before "
                                   "it were changed and the old file was kept.")
                           .arg(shownPath(saved.path), saved.reason);
        for (const DocumentFileWriter::Written &file : written)
            result.changedFiles << file.path;
        return result;
    }
    result.changedFiles = writtenPaths;
    for (const DocumentFileWriter::Written &file : writer.written()) {
        for (WrittenMessages::Kept &kept : messages) {
            if (QDir::cleanPath(kept.path) == QDir::cleanPath(file.path))
                kept.stamp = file.stamp;
        }
    }
    WrittenMessages::keep(std::move(messages));
    for (const QString &file : std::as_const(writtenPaths)) {
        ContentRenameFileChange change;
        change.path = file;
        // The renamed file existed before only under its own name (or another spelling of it).
        change.existedBefore = file != newPath || path == newPath || oneFile;
        if (change.existedBefore)
            change.before = before.value(file == newPath ? path : file);
        change.after = readAll(file, &change.existsAfter);
        record.files << change;
    }

    // A rename in letter case only may name the same file on some file systems.
    if (removesOld) {
        ContentRenameFileChange gone;
        gone.path = path;
        gone.existedBefore = true;
        gone.before = before.value(path);
        if (oldKept) {
            gone.existsAfter = true;
            gone.after = gone.before;
            result.error =
                QObject::tr("The old file %1 could not be removed.").arg(shownPath(path));
        } else {
            result.changedFiles << path;
        }
        record.files.insert(1, gone);
    }
    index->removeFile(path);
    for (const QString &file : std::as_const(writtenPaths))
        index->updateFile(file);

    // Open documents take their change in memory, as an edit of their own. Names qualified
    // with another pack stay: the renamed file's pack goes with every call.
    const QString text = stepText(oldIdentifier, newIdentifier);
    const QString objectIdText = stepText(oldObjectId, newObjectId);
    for (int i = 0; i < openTakers.size(); ++i) {
        const QString &file = openPaths.at(i);
        NameHolder *holder = openTakers.at(i);
        bool taken = true;
        if (byObjectIdFiles.contains(file))
            taken =
                holder->renameObjectIds(objectIdText, entry.suffix, oldObjectId, newObjectId) >= 0;
        if (byFile.contains(file))
            taken = holder->renameNames(text, entry.suffix, oldIdentifier, newIdentifier,
                                        entry.packId, anyUnqualified(byFile.value(file)))
                    >= 0
                && taken;
        if (taken)
            result.changedInOpen
                << QObject::tr("changed in the open %1").arg(holder->holderName(file));
        else
            result.notChanged << file;
    }
    // Open documents with edits not yet saved, whose files do not name the file on disk.
    for (const auto &[file, references] : std::as_const(unsavedTakers)) {
        if (NameHolder *holder = holderFor(file)) {
            if (objectIdChanged)
                holder->renameObjectIds(objectIdText, entry.suffix, oldObjectId, newObjectId);
            holder->renameNames(text, entry.suffix, oldIdentifier, newIdentifier, entry.packId,
                                anyUnqualified(references));
        }
    }
    for (NameHolder *holder : std::as_const(holders()))
        holder->fileRenamed(path, newPath);
    result.ok = result.error.isEmpty();
    return result;
}

ContentRenameResult
ContentRename::replay(const ContentRenameRecord &record, bool back,
                      const std::function<bool(const QStringList &)> &putBackWhole,
                      const QStringList &namesOnlyIn)
{
    ContentRenameResult result;
    ContentIndex *index = ContentIndex::instance();
    const QString from = back ? record.newIdentifier : record.oldIdentifier;
    const QString to = back ? record.oldIdentifier : record.newIdentifier;
    const QString fromPath = back ? record.newPath : record.oldPath;
    const QString toPath = back ? record.oldPath : record.newPath;
    const QString fromObjectId = back ? record.newObjectId : record.oldObjectId;
    const QString toObjectId = back ? record.oldObjectId : record.newObjectId;
    result.newPath = toPath;

    // Each file as the rename (or its undo) left it goes to its other state; the others are
    // asked about.
    struct Step
    {
        const ContentRenameFileChange *change;
        bool exists;
        QByteArray now;
        FileStamp seen() const { return FileStamp::holding(now, exists); }
    };
    QList<Step> asLeft;
    QList<Step> changedSince;
    QStringList changedPaths;
    for (const ContentRenameFileChange &change : record.files) {
        Step step { &change, false, QByteArray() };
        const ChangeState state = stateOf(change, back, &step.exists, &step.now);
        if (state == ChangeState::AsLeft) {
            asLeft << step;
        } else if (state == ChangeState::ChangedSince) {
            changedSince << step;
            changedPaths << change.path;
        }
    }
    const bool whole = !changedPaths.isEmpty() && putBackWhole && putBackWhole(changedPaths);

    // The renamed file another program changed since keeps its change: it goes under the other
    // name as it is now, only its names following, and nothing of it is put back.
    const bool keepRenamed = !whole
        && std::any_of(changedSince.cbegin(), changedSince.cend(),
                       [&fromPath](const Step &step) { return step.change->path == fromPath; });

    QList<Write> writes;
    QList<Removal> removals;
    QStringList openFiles;
    result.record = record;
    result.record.keptChanges.clear();
    auto putBack = [&](const Step &step) {
        queueOtherState(*step.change, back, step.seen(), &writes, &removals);
    };
    auto failed = [&](const QString &path, const QString &reason) {
        result.failedPath = path;
        result.error = reason;
        return result;
    };
    // Only the names of a file change: what else changed in it since stays.
    auto renamedNames = [&](const QString &path, bool own, const QString &readFrom,
                            QByteArray *bytes) -> bool {
        index->updateFile(readFrom);
        const ContentIndexEntry entry = index->entryForPath(readFrom);
        if (!entry.isValid() || !entry.type)
            return false;
        const std::unique_ptr<Message> message = loadEntry(entry);
        if (!message)
            return false;
        const bool unqualified =
            own || index->resolvingPack(entry.packId, record.suffix, from) == record.packId;
        const int changed = followNames(message.get(), record, back, own, unqualified);
        if (!own && changed == 0)
            return false;
        QString reason;
        return EncodeProtobufMessage(*message, path, !path.endsWith(QLatin1String(".bytes")), bytes,
                                     &reason);
    };
    // The renamed file's own document follows in memory itself: its files are as closed ones.
    auto heldOpen = [&record](const QString &path) {
        return !record.ownerFiles.contains(path) && holderFor(path);
    };
    auto namesOnly = [&](const QString &path) {
        if (!QFileInfo(path).isFile())
            return;
        if (heldOpen(path)) {
            openFiles << path;
            return;
        }
        const FileStamp seen = FileStamp::withHash(path);
        QByteArray bytes;
        if (renamedNames(path, false, path, &bytes))
            writes.append({ path, bytes, seen });
    };

    FileStamp toSeen;
    for (const Step &step : std::as_const(asLeft)) {
        const QString &path = step.change->path;
        if (path == toPath)
            toSeen = step.seen();
        if (heldOpen(path) && path != toPath && path != fromPath)
            openFiles << path;
        else if (!(keepRenamed && path == toPath))
            putBack(step);
    }
    for (const Step &step : std::as_const(changedSince)) {
        const QString &path = step.change->path;
        if (whole) {
            putBack(step);
        } else if (path == toPath) {
            // The renamed file as it is now goes back under the other name.
            if (step.exists)
                return failed(path, QObject::tr("Another file was made under this name since."));
            if (keepRenamed)
                continue;
            QByteArray bytes;
            if (QFileInfo(fromPath).isFile() && renamedNames(toPath, true, fromPath, &bytes))
                writes.append({ toPath, bytes, step.seen() });
            else
                putBack(step);
        } else if (path == fromPath) {
            // As another program left it, under the other name. (One it deleted is done.)
            QByteArray bytes;
            if (!renamedNames(toPath, true, fromPath, &bytes))
                return failed(path,
                              QObject::tr("The file could not be read: %1").arg(LastParseError()));
            writes.append({ toPath, bytes, toSeen });
            removals.append({ path, step.seen() });
            result.record.keptChanges << fromPath << toPath;
        } else {
            namesOnly(path);
            result.record.keptChanges << path;
        }
    }
    for (const QString &path : namesOnlyIn)
        namesOnly(path);

    if (!writeAll(writes, removals, &result))
        return result;

    // Open documents take their names in memory, as an edit of their own.
    for (const QString &path : std::as_const(openFiles)) {
        NameHolder *holder = holderFor(path);
        if (!holder)
            continue;
        if (!fromObjectId.isEmpty())
            holder->renameObjectIds(stepText(fromObjectId, toObjectId), record.suffix, fromObjectId,
                                    toObjectId);
        const bool unqualified =
            index->resolvingPack(index->entryForPath(path).packId, record.suffix, to)
            == record.packId;
        if (holder->renameNames(stepText(from, to), record.suffix, from, to, record.packId,
                                unqualified)
            >= 0)
            result.changedInOpen
                << QObject::tr("changed in the open %1").arg(holder->holderName(path));
    }
    for (NameHolder *holder : std::as_const(holders()))
        holder->fileRenamed(fromPath, toPath);
    result.ok = true;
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

QString ContentRename::shownPath(const QString &path)
{
    QString relative;
    ContentIndex::packOfPath(path, &relative);
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QDir::toNativeSeparators(relative.isEmpty() ? path : relative);
}

QString ContentRename::describe(const ContentRenameResult &result)
{
    QStringList lines;
    if (!result.error.isEmpty())
        lines << result.error;
    for (const QString &file : result.changedFiles)
        lines << shownPath(file);
    lines << result.changedInOpen;
    for (const QString &file : result.notChanged)
        lines << QObject::tr("not changed: %1").arg(shownPath(file));
    return lines.join(QLatin1Char('\n'));
}

ContentRenameFileChange ContentRename::noteFile(const QString &path)
{
    ContentRenameFileChange change;
    change.path = path;
    change.before = readAll(path, &change.existedBefore);
    return change;
}

void ContentRename::noteAfter(ContentRenameFileChange *change)
{
    change->after = readAll(change->path, &change->existsAfter);
}

ContentRenameResult
ContentRename::putBack(const QList<ContentRenameFileChange> &changes, bool back,
                       const std::function<bool(const QStringList &)> &overChanged)
{
    ContentRenameResult result;
    QList<Write> writes;
    QList<Removal> removals;
    QList<QPair<const ContentRenameFileChange *, FileStamp>> changedSince;
    QStringList changedPaths;
    for (const ContentRenameFileChange &change : changes) {
        bool exists = false;
        QByteArray now;
        const ChangeState state = stateOf(change, back, &exists, &now);
        if (state == ChangeState::AsLeft) {
            queueOtherState(change, back, FileStamp::holding(now, exists), &writes, &removals);
        } else if (state == ChangeState::ChangedSince) {
            changedSince.append({ &change, FileStamp::holding(now, exists) });
            changedPaths << change.path;
        }
    }
    // Another program's change is written over only when the user says so.
    if (!changedPaths.isEmpty() && overChanged && overChanged(changedPaths)) {
        for (const auto &[change, seen] : std::as_const(changedSince))
            queueOtherState(*change, back, seen, &writes, &removals);
    } else {
        result.notChanged = changedPaths;
    }
    result.ok = writeAll(writes, removals, &result);
    return result;
}

bool ContentRename::followInFile(const ContentRenameRecord &record, bool back, const HeldFile &file,
                                 ContentRenameFileChange *change, QString *error)
{
    bool exists = false;
    const QByteArray now = readAll(file.path, &exists);
    if (!exists || !file.type)
        return false;
    ContentPackLocation form;
    form.binary = file.path.endsWith(QLatin1String(".bytes"));
    const std::unique_ptr<Message> message(LoadProtobufFile(file.path, file.type, form));
    if (!message)
        return false;
    QString reason;
    QByteArray side = now;
    if (followNames(message.get(), record, back, false, file.unqualified) > 0
        && !EncodeProtobufMessage(*message, file.path, !form.binary, &side, &reason)) {
        *error = reason;
        return false;
    }
    QByteArray other;
    if (followNames(message.get(), record, !back, false, file.unqualified) == 0)
        return false;
    // A file that stood on the other side keeps its bytes there.
    if (side != now) {
        other = now;
    } else if (!EncodeProtobufMessage(*message, file.path, !form.binary, &other, &reason)) {
        *error = reason;
        return false;
    }
    if (side != now) {
        ContentRenameResult written;
        if (!writeAll({ { file.path, side, FileStamp::holding(now) } }, {}, &written)) {
            *error = written.error;
            return false;
        }
    }
    change->path = file.path;
    change->existedBefore = true;
    change->existsAfter = true;
    change->before = back ? side : other;
    change->after = back ? other : side;
    return true;
}

ContentRename::HeldFile ContentRename::heldFile(const ContentRenameRecord &record,
                                                const QString &path)
{
    ContentIndex *index = ContentIndex::instance();
    const ContentIndexEntry entry = index->entryForPath(path);
    HeldFile file;
    file.path = path;
    if (!entry.isValid() || !entry.writable())
        return file;
    file.type = entry.type;
    // Its pack sees the renamed file under either name the same way.
    file.unqualified =
        index->resolvingPack(entry.packId, record.suffix, record.newIdentifier) == record.packId
        || index->resolvingPack(entry.packId, record.suffix, record.oldIdentifier) == record.packId;
    return file;
}

bool ContentRename::removeFile(const QString &path, ContentRenameFileChange *change,
                               QString *reason)
{
    *change = noteFile(path);
    if (change->existedBefore && !RemoveFile(path, reason))
        return false;
    ContentIndex::instance()->removeFile(path);
    noteAfter(change);
    return true;
}

SaveResult ContentRename::rewrite(const Message &message, ContentRenameFileChange *change)
{
    DocumentFileWriter writer;
    writer.add(change->path, message, !change->path.endsWith(QLatin1String(".bytes")));
    writer.expect(change->path, FileStamp::holding(change->before, change->existedBefore));
    const SaveResult saved = writer.commit();
    if (!saved)
        return saved;
    ContentIndex::instance()->updateFile(change->path);
    noteAfter(change);
    return saved;
}
