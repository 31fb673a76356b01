#pragma once

#include "document.h"
#include "nameholder.h"

#include <functional>
#include <memory>

namespace google::protobuf {
class Descriptor;
class Message;
} // namespace google::protobuf

// A document of one content file holding one message (a topic, a quest item, a character).
// Each edit is one step that swaps the encoded message, so it suits messages small enough to
// encode at every edit; edits of one merge id in a row are one step (typing a word).
class MessageDocument : public Document, public DocumentNameHolder
{
    Q_OBJECT

public:
    MessageDocument(const QString &kind, const google::protobuf::Descriptor *type,
                    QObject *parent = nullptr);
    ~MessageDocument() override;

    const google::protobuf::Message &message() const { return *m_message; }
    const google::protobuf::Descriptor *type() const { return m_type; }

    // Reads the file of the pack (text or binary as the pack stores it); false with the
    // parser's reason when it cannot. The stack starts clean at what was read.
    bool load(const QString &path, QString *why);
    bool reload(QString *why) override;
    std::unique_ptr<google::protobuf::Message> contentForRename() const override;
    // A document that has no file yet: its content, and the path it will be saved to (empty
    // when the first save decides).
    void setNew(const google::protobuf::Message &content, const QString &path = QString());
    // A document over content read elsewhere (a copy the caller already loaded from path).
    void setOpened(const google::protobuf::Message &content, const QString &path);

    // One step named text: change is applied to the message and the result pushed. Nothing
    // is pushed when the change leaves the message as it was.
    void edit(const QString &text, const std::function<void(google::protobuf::Message &)> &change,
              int mergeId = -1);
    // One step named text that makes the message what whole holds; nothing when it does.
    void replaceWith(const QString &text, const google::protobuf::Message &whole);

    int renameNames(const QString &text, const QString &suffix, const QString &oldIdentifier,
                    const QString &newIdentifier, const QString &packId, bool unqualified) override;
    int renameObjectIds(const QString &text, const QString &suffix, const QString &oldId,
                        const QString &newId) override;

protected:
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
    QList<RecoveryPart> recoveryParts() const override;
    bool restoreParts(const QList<RecoveryPart> &parts, QString *why) override;
    bool reloadUnderHistory(QString *why) override;

    // Called after the message was replaced as a whole (load, undo, redo, recovery).
    virtual void messageReplaced() { }

private:
    // The file's message, or null with why.
    std::unique_ptr<google::protobuf::Message> read(const QString &path, QString *why) const;

    const google::protobuf::Descriptor *m_type;
    std::unique_ptr<google::protobuf::Message> m_message;
};

// The same with the message's own type.
template<typename Message> class TypedMessageDocument : public MessageDocument
{
public:
    explicit TypedMessageDocument(const QString &kind, QObject *parent = nullptr)
        : MessageDocument(kind, Message::descriptor(), parent)
    {
    }

    const Message &content() const { return static_cast<const Message &>(message()); }

    void edit(const QString &text, const std::function<void(Message &)> &change, int mergeId = -1)
    {
        MessageDocument::edit(
            text,
            [&change](google::protobuf::Message &message) {
                change(static_cast<Message &>(message));
            },
            mergeId);
    }
};
