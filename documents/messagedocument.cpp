/*
 * Holds one protobuf message, its type given by a descriptor, and turns edits into steps of
 * encoded bytes. A load reads into a separate message and replaces the held content only once that
 * has worked. Replacements and both renames go through edit, which compares the bytes before and
 * after. Steps and recovery copies share one form, made by recoveryParts and read by restoreParts.
 * Subclasses hear of whole replacements through messageReplaced, which edit does not call itself.
 */
#include "messagedocument.h"

#include "contentfile.h"
#include "contentindex.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "contentstepcommand.h"
#include "documentfilewriter.h"
#include "messagebytes.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <QDir>
#include <QUndoStack>

using google::protobuf::Descriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;

namespace {

// The type must belong to a message compiled into the program, as the generated factory has
// prototypes for those alone. The caller owns the result.
std::unique_ptr<Message> newMessage(const Descriptor *type)
{
    return std::unique_ptr<Message>(MessageFactory::generated_factory()->GetPrototype(type)->New());
}

} // namespace

MessageDocument::MessageDocument(const QString &kind, const Descriptor *type, QObject *parent)
    : Document(kind, parent)
    , m_type(type)
    , m_message(newMessage(type))
{
}

MessageDocument::~MessageDocument() = default;

std::unique_ptr<Message> MessageDocument::read(const QString &path, QString *why) const
{
    // The pack is looked up by the document's own pack id, so the id must be set before a load;
    // ReopenRecovered calls setPack first for that.
    std::unique_ptr<Message> read(
        LoadProtobufFile(path, m_type, ContentPackRegistry()->value(packId())));
    if (!read) {
        const QString reason = LastParseError();
        *why = reason.isEmpty() ? tr("%1 could not be read").arg(QDir::toNativeSeparators(path))
                                : reason;
    }
    return read;
}

bool MessageDocument::load(const QString &path, QString *why)
{
    const QString clean = QDir::cleanPath(path);
    const std::unique_ptr<Message> content = read(clean, why);
    if (!content)
        return false;
    setOpened(*content, clean);
    return true;
}

bool MessageDocument::reload(QString *why)
{
    return load(filePath(), why);
}

bool MessageDocument::reloadUnderHistory(QString *why)
{
    // Every step puts the whole message back: those before the reload still fit.
    const QString path = filePath();
    const std::unique_ptr<Message> content = read(path, why);
    if (!content)
        return false;
    // Unlike setOpened, this leaves the undo stack alone, so the user can still step back to
    // content from before the reload.
    m_message->CopyFrom(*content);
    recordFile(path);
    setNeverSaved(false);
    messageReplaced();
    noteChanged();
    return true;
}

std::unique_ptr<Message> MessageDocument::contentForRename() const
{
    std::unique_ptr<Message> content = newMessage(m_type);
    // A separate copy that the caller owns: changing it does not touch the document or its
    // history.
    content->CopyFrom(*m_message);
    return content;
}

void MessageDocument::setOpened(const Message &content, const QString &path)
{
    m_message->CopyFrom(content);
    setFilePath(path);
    recordFile(path);
    setNeverSaved(false);
    undoStack()->clear();
    // Comes after the path, the file record and the history are set, so an override sees them
    // matching the new content.
    messageReplaced();
    noteChanged();
}

void MessageDocument::setNew(const Message &content, const QString &path)
{
    m_message->CopyFrom(content);
    setFilePath(path);
    // The content was not read from this path, so a default-made stamp is passed along with it.
    if (!path.isEmpty())
        recordFile(path, FileStamp());
    setNeverSaved(true);
    undoStack()->clear();
    messageReplaced();
    noteChanged();
}

void MessageDocument::edit(const QString &text, const std::function<void(Message &)> &change,
                           int mergeId)
{
    QList<RecoveryPart> before = recoveryParts();
    change(*m_message);
    QList<RecoveryPart> after = recoveryParts();
    // The bytes decide, not whether change ran: setting a field to the value it already has pushes
    // nothing. first() needs a part on both sides, so an override of recoveryParts used with edit
    // must not return an empty list.
    if (before.first().bytes == after.first().bytes)
        return;
    push(new ContentStepCommand(this, text, std::move(before), std::move(after), mergeId));
    noteChanged();
}

void MessageDocument::replaceWith(const QString &text, const Message &whole)
{
    // Holding whole by reference is enough, because edit runs the change before it returns.
    edit(text, [&whole](Message &message) { message.CopyFrom(whole); });
}

void MessageDocument::write(const QString &mainPath, DocumentFileWriter &writer)
{
    writer.add(mainPath, *m_message, !packIsBinary());
}

QList<RecoveryPart> MessageDocument::recoveryParts() const
{
    // The full type name is what restoreParts checks before it parses, so bytes of another type
    // are refused, not misread.
    return { RecoverySource::part(QString::fromStdString(m_type->full_name()), filePath(),
                                  MessageBytes(*m_message)) };
}

bool MessageDocument::restoreParts(const QList<RecoveryPart> &parts, QString *why)
{
    const QString type = QString::fromStdString(m_type->full_name());
    if (parts.isEmpty() || parts.first().typeName != type) {
        *why = tr("the copy holds no %1").arg(type);
        return false;
    }
    const QByteArray bytes = parts.first().lead + parts.first().bytes;
    // Parsed into a new message, so that a failure leaves m_message untouched.
    std::unique_ptr<Message> read = newMessage(m_type);
    if (!read->ParsePartialFromArray(bytes.constData(), int(bytes.size()))) {
        *why = tr("the copy's %1 does not parse").arg(type);
        return false;
    }
    // The message object itself is exchanged and the old one is freed on return: a reference taken
    // from message() earlier is no longer valid, whereas CopyFrom elsewhere keeps the object.
    m_message.swap(read);
    messageReplaced();
    return true;
}

int MessageDocument::renameNames(const QString &text, const QString &suffix,
                                 const QString &oldIdentifier, const QString &newIdentifier,
                                 const QString &packId, bool unqualified)
{
    int count = 0;
    // edit runs the lambda before it returns, so count is filled by then. A rename that leaves the
    // bytes equal pushes no step.
    edit(text, [&](Message &message) {
        count = ContentIndex::replaceReferences(&message, suffix, oldIdentifier, newIdentifier,
                                                packId, unqualified);
    });
    return count;
}

int MessageDocument::renameObjectIds(const QString &text, const QString &suffix,
                                     const QString &oldId, const QString &newId)
{
    int count = 0;
    // Takes the same path as renameNames, so the ids changed in this document are undone as one
    // step.
    edit(text, [&](Message &message) {
        count = ContentRename::replaceObjectIds(&message, suffix, oldId, newId);
    });
    return count;
}
