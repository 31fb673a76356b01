/*
 * Keeps an open document's undo history, modified state, file stamps and recovery copy in step
 * with one another. Edits arrive as commands on the undo stack, whose signals recompute the
 * modified state and tell the recovery source whether a copy is needed. A stamp for each recorded
 * file is compared with the disk to notice another program's change, and saves, renames and
 * recovery renew these stamps. Content travels as a list of RecoveryPart: undo steps, recovery and
 * renames read it through recoveryParts and put it back through restoreParts.
 */
#include "document.h"

#include "contentindex.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "contentstepcommand.h"
#include "documentfilewriter.h"
#include "documentregistry.h"
#include "schemapool.h"

#include <algorithm>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUndoStack>

// Compares content only: type name, bytes and lead, in list order. Paths and original stamps are
// left out, so a part that merely moved to another file counts as the same.
bool Document::sameParts(const QList<RecoveryPart> &a, const QList<RecoveryPart> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).typeName != b.at(i).typeName || a.at(i).bytes != b.at(i).bytes
            || a.at(i).lead != b.at(i).lead)
            return false;
    }
    return true;
}

Document::Document(const QString &kind, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_stack(new QUndoStack(this))
{
    // The source gets a callback, not the content, so a copy shows the document as it is when the
    // source asks for it.
    m_recovery = new RecoverySource(
        kind, [this] { return snapshot(); }, this);
    connect(m_stack, &QUndoStack::indexChanged, this, [this] {
        updateModified();
        // A copy follows every step; a document back at its saved state needs none.
        if (m_modified)
            m_recovery->noteEdit();
        else
            m_recovery->noteClean();
    });
    // Marking the stack clean can change the clean state without moving its index, so indexChanged
    // alone would miss it.
    connect(m_stack, &QUndoStack::cleanChanged, this, [this] {
        updateModified();
        // No step left at the saved state (Keep Mine) is unsaved work too.
        if (m_modified)
            m_recovery->noteEdit();
        else
            m_recovery->noteClean();
    });
    // Registered last, so that the registry meets a document whose stack and recovery source
    // already exist.
    DocumentRegistry::instance()->add(this);
}

Document::~Document()
{
    DocumentRegistry::instance()->remove(this);
    // The copy goes with the document: closing it was asked about.
    m_recovery->noteClean();
}

void Document::setPack(const QString &packId, const QString &packPath)
{
    m_packId = packId;
    // An empty path falls back to the root the registry knows for this pack.
    m_packPath = packPath.isEmpty() ? ContentPackRegistry()->value(packId).rootPath : packPath;
}

bool Document::packIsBinary() const
{
    return ContentPackRegistry()->value(m_packId).binary;
}

QString Document::displayName() const
{
    if (m_filePath.isEmpty())
        return tr("Untitled");
    QString name = QFileInfo(m_filePath).fileName();
    // At most one suffix is cut: "quest.txt" shows as "quest", while "quest.bytes.txt" shows as
    // "quest.bytes" because the loop stops at the first match.
    for (const QLatin1String suffix : { QLatin1String(".txt"), QLatin1String(".bytes") }) {
        if (name.endsWith(suffix)) {
            name.chop(suffix.size());
            break;
        }
    }
    return name;
}

void Document::push(QUndoCommand *command)
{
    m_stack->push(command);
}

bool Document::isModified() const
{
    // The stack cannot tell the whole story: an untouched new document and one whose file has
    // vanished both have a clean stack, yet hold unsaved work.
    return m_neverSaved || m_notOnDisk || !m_stack->isClean();
}

void Document::updateModified()
{
    const bool modified = isModified();
    // m_modified is the state last announced. Comparing against it lets callers run this as often
    // as they like while listeners hear of real changes only.
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void Document::setNeverSaved(bool neverSaved)
{
    m_neverSaved = neverSaved;
    // Read from its file (or new): whatever was gone from disk is not any longer.
    m_notOnDisk = false;
    // This only updates the flag and emits the signal. The recovery source is told separately
    // below, since no stack signal fires here.
    updateModified();
    // New and untouched is unsaved work too: it gets a copy as an edit does.
    if (m_modified)
        m_recovery->noteEdit();
    else
        m_recovery->noteClean();
}

void Document::setFilePath(const QString &path)
{
    const QString clean = path.isEmpty() ? QString() : QDir::cleanPath(path);
    if (clean == m_filePath)
        return;
    const QString old = m_filePath;
    m_filePath = clean;
    emit fileNameChanged(clean, old);
}

FileStamp Document::stamp(const QString &path) const
{
    // Recorded paths are compared in cleaned form. A path that is not recorded gives a default
    // stamp, not an error.
    const QString clean = QDir::cleanPath(path);
    for (const File &file : m_files) {
        if (file.path == clean)
            return file.stamp;
    }
    return FileStamp();
}

void Document::recordFile(const QString &path)
{
    recordFile(path, FileStamp::withHash(path));
}

void Document::recordFile(const QString &path, const FileStamp &stamp)
{
    if (path.isEmpty())
        return;
    const QString clean = QDir::cleanPath(path);
    bool found = false;
    for (File &file : m_files) {
        if (file.path == clean) {
            file.stamp = stamp;
            found = true;
        }
    }
    if (!found)
        m_files.append({ clean, stamp });
    DocumentRegistry::instance()->watch(this);
}

void Document::forgetFile(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    m_files.erase(std::remove_if(m_files.begin(), m_files.end(),
                                 [&clean](const File &file) { return file.path == clean; }),
                  m_files.end());
}

// Moves the record of one file to its new path. It does nothing when the document neither has that
// path as its main file nor records it.
void Document::followRename(const QString &from, const QString &to, bool heldAsRecorded)
{
    const QString clean = QDir::cleanPath(from);
    const bool held = std::any_of(m_files.cbegin(), m_files.cend(),
                                  [&clean](const File &file) { return file.path == clean; });
    if (m_filePath != clean && !held)
        return;
    // Must be read before forgetFile drops the entry; afterwards the old stamp could no longer be
    // carried to the new path.
    const FileStamp before = stamp(from);
    forgetFile(from);
    // Another program's change carried over by the rename is still asked about.
    if (heldAsRecorded)
        recordFile(to);
    else
        recordFile(to, before);
    if (m_filePath == clean)
        setFilePath(to);
}

void Document::followRename(const ContentRenameRecord &record, bool back)
{
    const QString from = back ? record.newPath : record.oldPath;
    followRename(from, back ? record.oldPath : record.newPath, heldAsRecorded(from, record, back));
}

// Tells whether the recorded stamp agrees with the file as it was on the side the rename starts
// from. With back false, a change with existedBefore set needs a stamp that exists and whose hash
// equals that of change.before; with back true, existsAfter and change.after count instead. An
// empty recorded hash is no match for an existing file. A path the record does not list, and does
// not name in keptChanges, counts as held.
bool Document::heldAsRecorded(const QString &path, const ContentRenameRecord &record,
                              bool back) const
{
    const QString clean = QDir::cleanPath(path);
    // Another program's change the replay kept is not what the document holds.
    if (record.keptChanges.contains(clean))
        return false;
    const FileStamp recorded = stamp(clean);
    for (const ContentRenameFileChange &change : record.files) {
        if (QDir::cleanPath(change.path) != clean)
            continue;
        const bool existed = back ? change.existsAfter : change.existedBefore;
        if (recorded.exists != existed)
            return false;
        return !existed
            || (!recorded.hash.isEmpty()
                && recorded.hash == FileStamp::hashOf(back ? change.after : change.before));
    }
    return true;
}

// Carries a rename into serialised parts without touching the document, and returns whether a path
// or a name changed. Parts of an unknown type, or whose bytes do not parse, keep their content as
// it is.
bool Document::followInParts(QList<RecoveryPart> *parts, const ContentRenameRecord &record,
                             bool back) const
{
    const QString fromPath = QDir::cleanPath(back ? record.newPath : record.oldPath);
    const QString toPath = QDir::cleanPath(back ? record.oldPath : record.newPath);
    // Whether the name the rename leads to, looked up from this document's pack, resolves to the
    // pack of the record. It widens what followNames is asked to do for parts outside the renamed
    // file; that file's own part has it switched on regardless.
    const bool unqualified =
        ContentIndex::instance()->resolvingPack(m_packId, record.suffix,
                                                back ? record.oldIdentifier : record.newIdentifier)
        == record.packId;
    bool changed = false;
    for (RecoveryPart &part : *parts) {
        const bool own =
            !part.originalPath.isEmpty() && QDir::cleanPath(part.originalPath) == fromPath;
        // The path is moved before any parsing, so a part that cannot be parsed still follows its
        // file.
        if (own) {
            part.originalPath = toPath;
            changed = true;
        }
        // Through the schema's pool: the generated one knows the types only once registered.
        const google::protobuf::Descriptor *type =
            SchemaPool()->FindMessageTypeByName(part.typeName.toStdString());
        if (!type)
            continue;
        std::unique_ptr<google::protobuf::Message> message(
            google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
        // Lead and bytes together form one message. Once names have changed, the whole message is
        // written into bytes, so the lead has to be emptied or its fields would be read twice.
        const QByteArray bytes = part.lead + part.bytes;
        // The partial calls accept a message whose required fields are not all set, so
        // half-finished content can follow a rename too.
        if (!message->ParsePartialFromArray(bytes.constData(), int(bytes.size())))
            continue;
        if (ContentRename::followNames(message.get(), record, back, own, own || unqualified) == 0)
            continue;
        part.lead.clear();
        part.bytes = QByteArray::fromStdString(message->SerializePartialAsString());
        changed = true;
    }
    return changed;
}

// Applies the rename to the live content without an undo step. Content is restored only if
// something in it changed, and the files are followed even when that restore fails.
void Document::followOwnRename(const ContentRenameRecord &record, bool back)
{
    QList<RecoveryPart> parts = recoveryParts();
    QString why;
    if (followInParts(&parts, record, back) && !restoreParts(parts, &why))
        qWarning().noquote() << "The document could not follow the rename:" << why;
    followRenamedFiles(record, back);
}

// Renews the stamps of recorded files the rename rewrote, leaving out its two end paths. A file
// that did not match its stamp beforehand keeps the old one, so the other program's change stays
// noticeable.
void Document::restampRewritten(const ContentRenameRecord &record, bool back)
{
    const QString from = QDir::cleanPath(back ? record.newPath : record.oldPath);
    const QString to = QDir::cleanPath(back ? record.oldPath : record.newPath);
    for (const ContentRenameFileChange &change : record.files) {
        const QString clean = QDir::cleanPath(change.path);
        if (clean == from || clean == to)
            continue;
        const bool recorded =
            std::any_of(m_files.cbegin(), m_files.cend(),
                        [&clean](const File &file) { return file.path == clean; });
        if (recorded && heldAsRecorded(clean, record, back))
            recordFile(clean);
    }
}

void Document::followRenamedFiles(const ContentRenameRecord &record, bool back)
{
    // Which of the document's files held what it recorded, before the rename moved the paths.
    const QString from = QDir::cleanPath(back ? record.newPath : record.oldPath);
    const QString to = QDir::cleanPath(back ? record.oldPath : record.newPath);
    QStringList held;
    bool recordedFrom = false;
    for (const File &file : std::as_const(m_files)) {
        recordedFrom = recordedFrom || file.path == from;
        if (heldAsRecorded(file.path, record, back))
            held << file.path;
    }
    // When the old path had no stamp there is nothing to carry over, so the new path gets a fresh
    // one, just as when the file was held as recorded.
    followRename(from, to, !recordedFrom || held.contains(from));
    if (held.contains(from))
        held << to;
    // What the rename wrote of the document's files is what the document holds now, where it
    // held what the document recorded before; another program's change is asked about at the
    // next save.
    for (const ContentRenameFileChange &change : record.files) {
        const QString clean = QDir::cleanPath(change.path);
        if (clean == to || !held.contains(clean))
            continue;
        // The old path may still be in held although its entry has just been forgotten. Looking it
        // up first keeps recordFile from adding it again.
        for (const File &file : std::as_const(m_files)) {
            if (file.path == clean) {
                recordFile(clean);
                break;
            }
        }
    }
    noteChanged();
    // A crash now finds the copy under the new name, not the old one.
    if (isModified())
        m_recovery->writeNow();
}

QStringList Document::filesChangedOnDisk() const
{
    QStringList changed;
    for (const File &file : m_files) {
        if (!file.stamp.stillMatches(file.path))
            changed.append(file.path);
    }
    return changed;
}

// The path is compared as given, so it must be spelled as it was recorded, which for recordFile
// means cleaned.
void Document::checkFile(const QString &path)
{
    for (const File &file : std::as_const(m_files)) {
        if (file.path == path && !file.stamp.stillMatches(path)) {
            emit fileChangedOnDisk(path);
            return;
        }
    }
}

// Writes to the given path or, when that is empty, to the document's own file. State changes only
// after the commit has succeeded, so a failed save leaves stamps, path and modified state as they
// were.
SaveResult Document::save(const QString &path)
{
    const QString target = QDir::cleanPath(path.isEmpty() ? m_filePath : path);
    if (target.isEmpty() || target == QLatin1String("."))
        return SaveResult::failure(QString(), tr("the document has no file to save to"));
    DocumentFileWriter writer;
    write(target, writer);
    const SaveResult result = writer.commit();
    if (!result)
        return result;
    // The files written are the ones the document stands for now.
    m_files.clear();
    for (const DocumentFileWriter::Written &written : writer.written())
        m_files.append({ written.path, written.stamp });
    // Both flags are cleared before setClean, because its signal recomputes the modified state and
    // would still find the document unsaved.
    m_neverSaved = false;
    m_notOnDisk = false;
    setFilePath(target);
    m_stack->setClean();
    // A stack that was already clean sends no signal, as on the first save of an untouched new
    // document, so the state is recomputed here as well.
    updateModified();
    m_recovery->noteClean();
    DocumentRegistry::instance()->watch(this);
    emit saved(target);
    return SaveResult::success(target);
}

SavePlan Document::planSave(const SavePlan::Pack &pack, const QString &asked) const
{
    SavePlan plan;
    plan.target = QDir::cleanPath(asked.isEmpty() ? m_filePath : asked);
    plan.packId = pack.id;
    plan.what = QCoreApplication::translate("Document", "the %1 \"%2\"").arg(m_kind, displayName());
    return plan;
}

std::unique_ptr<google::protobuf::Message> Document::contentForRename() const
{
    return nullptr;
}

// The reason is written without a null check, so the caller has to pass a string.
bool Document::reload(QString *why)
{
    *why = QCoreApplication::translate("Document", "this kind of document cannot be read again");
    return false;
}

namespace {

// Reload from Disk: the content before comes back with what the document's ties carried into
// other files as it let go of it, and goes again with them.
class ReloadStep : public ContentStepCommand
{
public:
    ReloadStep(Document *document, QList<RecoveryPart> before, QList<RecoveryPart> after,
               QList<std::shared_ptr<DocumentTie>> ties)
        : ContentStepCommand(document, QCoreApplication::translate("Document", "Reload from Disk"),
                             std::move(before), std::move(after))
        , m_document(document)
        , m_ties(std::move(ties))
    {
    }

    // The content returns first, then the ties are taken back in the reverse of the order in which
    // they were let go.
    void undo() override
    {
        ContentStepCommand::undo();
        if (!m_document)
            return;
        for (auto tie = m_ties.crbegin(); tie != m_ties.crend(); ++tie)
            (*tie)->takenBack(m_document);
    }

    void redo() override
    {
        // Pushing the step runs redo at once, when reloadAsStep has already let the ties go. Only
        // a later redo, after an undo, has to let go again, and it does so before the content
        // changes.
        const bool first = std::exchange(m_first, false);
        if (!first && m_document)
            DocumentRegistry::instance()->letGo(m_document);
        ContentStepCommand::redo();
    }

private:
    // Becomes null when the document is destroyed, which undo and redo check before using it.
    QPointer<Document> m_document;
    QList<std::shared_ptr<DocumentTie>> m_ties;
    bool m_first = true;
};

} // namespace

// Reads the file again as an undoable step. The content before is taken first, while the ties are
// still in place, and the content after once the file has been read; a step is pushed only if the
// two differ.
bool Document::reloadAsStep(QString *why)
{
    const QList<RecoveryPart> before = recoveryParts();
    // Read again as a closed document is: the steps tied to it reach its files first.
    QList<std::shared_ptr<DocumentTie>> ties = DocumentRegistry::instance()->letGo(this);
    if (!reloadUnderHistory(why)) {
        // Still open with the content it had: the steps are its own again.
        for (auto tie = ties.crbegin(); tie != ties.crend(); ++tie)
            (*tie)->takenBack(this);
        return false;
    }
    markOnDisk();
    const QList<RecoveryPart> after = recoveryParts();
    if (!sameParts(before, after))
        push(new ReloadStep(this, before, after, std::move(ties)));
    // The file's content is the saved state (read back as it was held: no step, no mark);
    // Undo goes back to the edits.
    m_stack->setClean();
    updateModified();
    return true;
}

void Document::markOnDisk()
{
    if (!m_notOnDisk)
        return;
    m_notOnDisk = false;
    updateModified();
    // Steps on the stack may still be unsaved, and then the recovery copy has to stay.
    if (!m_modified)
        m_recovery->noteClean();
}

void Document::markNotOnDisk()
{
    // Only files that are really missing lose their stamp; those still on disk keep theirs, so
    // changes to them can be told as before.
    for (File &file : m_files) {
        if (!QFileInfo::exists(file.path))
            file.stamp = FileStamp();
    }
    m_notOnDisk = true;
    updateModified();
    // Unsaved, so never without a copy.
    m_recovery->noteEdit();
}

void Document::noteChanged()
{
    emit changed();
}

// Title, pack and extra data are refreshed along with the parts, so a copy never pairs new content
// with an old name.
QList<RecoveryPart> Document::snapshot()
{
    prepareCopy();
    QList<RecoveryPart> parts = recoveryParts();
    describeOriginals(&parts);
    return parts;
}

void Document::prepareCopy()
{
    m_recovery->setTitle(displayName());
    m_recovery->setPack(m_packId, m_packPath);
    m_recovery->setExtra(recoveryExtra());
}

void Document::describeOriginals(QList<RecoveryPart> *parts) const
{
    for (RecoveryPart &part : *parts) {
        const QString clean =
            part.originalPath.isEmpty() ? QString() : QDir::cleanPath(part.originalPath);
        for (const File &file : std::as_const(m_files)) {
            if (file.path == clean) {
                // A size of -1 stands for a file recorded as missing, since 0 is a valid size for
                // an empty file. recordOriginals turns it back: -1 gives exists false, 0 gives
                // exists true.
                part.originalSize = file.stamp.exists ? file.stamp.size : -1;
                part.originalModified = file.stamp.exists
                    ? QDateTime::fromMSecsSinceEpoch(file.stamp.modified)
                    : QDateTime();
                part.originalHash = file.stamp.hash;
                break;
            }
        }
        part.originalKnown = true;
    }
}

// Takes the stamps from the copy and not from the disk, so a file changed since the copy was made
// still shows up as changed.
void Document::recordOriginals(const QList<RecoveryPart> &parts)
{
    for (const RecoveryPart &part : parts) {
        if (part.originalPath.isEmpty())
            continue;
        FileStamp recorded;
        recorded.exists = part.originalSize >= 0;
        recorded.size = part.originalSize;
        recorded.modified =
            part.originalModified.isValid() ? part.originalModified.toMSecsSinceEpoch() : 0;
        recorded.hash = part.originalHash;
        recordFile(part.originalPath, recorded);
    }
}

// Puts a recovery copy's content in as an undoable step, so Undo returns to what the document held
// before. Without a difference in content no step is pushed, but the copy's file stamps are taken
// over all the same.
bool Document::recover(const RecoveryCopy &copy, QString *why)
{
    const QList<RecoveryPart> before = recoveryParts();
    if (!restoreParts(copy.parts, why)) {
        QString ignored;
        // Puts the earlier content back after a failed restore. The second reason goes into its
        // own string so that the caller still sees the first.
        restoreParts(before, &ignored);
        return false;
    }
    recordOriginals(copy.parts);
    const QList<RecoveryPart> after = recoveryParts();
    if (!sameParts(before, after)) {
        push(new ContentStepCommand(
            this, QCoreApplication::translate("Document", "Recover Unsaved Work"), before, after));
    }
    noteChanged();
    m_recovery->writeNow();
    return true;
}

// The search starts with the object itself, so a document finds itself. Null, or an object with no
// document above it, gives null.
Document *Document::of(const QObject *object)
{
    for (const QObject *at = object; at; at = at->parent()) {
        if (auto *document = qobject_cast<Document *>(const_cast<QObject *>(at)))
            return document;
    }
    return nullptr;
}

// --- ContentStepCommand -----------------------------------------------------------------

ContentStepCommand::ContentStepCommand(Document *document, const QString &text,
                                       QList<RecoveryPart> before, QList<RecoveryPart> after,
                                       int mergeId)
    : QUndoCommand(text)
    , m_document(document)
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_mergeId(mergeId)
{
}

void ContentStepCommand::put(const QList<RecoveryPart> &parts)
{
    if (!m_document)
        return;
    QString why;
    m_document->restoreParts(parts, &why);
    m_document->noteChanged();
}

void ContentStepCommand::undo()
{
    put(m_before);
}

void ContentStepCommand::redo()
{
    // The change is in place when the command is pushed.
    if (m_done) {
        // Only the redo that comes with the push is skipped; cleared here, the flag lets each
        // later redo put the content in.
        m_done = false;
        return;
    }
    put(m_after);
}

// Joins a following step into this one by keeping m_before and taking over the other's m_after:
// "a" to "ab" and "ab" to "abc" become "a" to "abc". If the next step leads back to "a", both ends
// are equal and the stack drops the obsolete step. A negative merge id keeps a step separate.
bool ContentStepCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = dynamic_cast<const ContentStepCommand *>(other);
    if (!next || next->m_document != m_document || m_mergeId < 0)
        return false;
    m_after = next->m_after;
    // Typed back to where it started: no step at all.
    setObsolete(Document::sameParts(m_before, m_after));
    return true;
}
