#pragma once

#include "conversationtree.h"
#include "conversationtreebuilder.h"
#include "document.h"
#include "nameholder.h"

#include <functional>
#include <memory>
#include <vector>

#include <QString>

class ConversationItem;
class ConversationLinkItem;
class ConversationNodeItem;
class ConversationTreeShape;

namespace google::protobuf {
class Message;
}

namespace ruravor {
class Conversation;
}

// One conversation: its own fields (name, id and the rest), the tree of its nodes and links
// with their scripts, and its undo history. Every change is a command on the stack; the views
// follow the signals, which name items the way a tree model names rows: a node's rows are its
// links, a link's one row is the node it leads to, the root row is the invisible root's.
class ConversationDocument : public Document, public DocumentNameHolder
{
    Q_OBJECT

public:
    // Edits of one field in a row that merge into one step (typing a word).
    enum MergeId {
        TextMerge = 1,
        CommentMerge,
        InputLengthMerge,
        TypeMerge,
        SpeakerMerge,
        HideMerge,
        OnlyOnceMerge,
        BypassMerge,
        NameMerge,
        IdMerge,
        MoveMerge,
    };

    explicit ConversationDocument(QObject *parent = nullptr);
    ~ConversationDocument() override;

    // The name of a conversation file before its type's ending: "act2.draft" for
    // "act2.draft.convo.txt".
    static QString fileBase(const QString &path);

    // The id the conversation was opened as (the file's name before its type's ending), empty
    // for one never saved; a save with another id writes the file of that id instead.
    QString openedId() const { return m_openedId; }
    // The conversation's id as its file holds it: another id in the document is a rename.
    QString fileId() const { return m_fileId; }
    // The object id others name the conversation by (its idRef). It names the file as well,
    // unless the file was opened under a name of its own: then id() is that name, and a new
    // id renames the file only, the object id staying as it is.
    QString objectId() const;

    // Reads the file of the document's pack; false with the parser's reason when it cannot.
    bool load(const QString &path, QString *why);
    // A conversation read elsewhere (the content pack's item of path, empty for one in an
    // archive), as the file holds it; its tree is built and it is left as it was.
    void setOpened(ruravor::Conversation &content, const QString &path, const QString &openedId);
    // A conversation that has no file yet; path is where it would go, empty when the first
    // save decides.
    void setNew(ruravor::Conversation &content, const QString &path = QString());
    // What the last open mended in a damaged conversation.
    ConversationDamage damage() const { return m_damage; }

    // The conversation's own fields; its nodes and roots are the tree.
    const ruravor::Conversation &header() const { return *m_header; }
    QString name() const;
    QString id() const;
    QString displayName() const override;
    const ConversationTree &tree() const { return m_tree; }
    void followOwnRename(const ContentRenameRecord &record, bool back) override;
    ConversationNodeItem *rootNode() const { return m_tree.rootNode(); }
    // The whole conversation as a save writes it.
    ruravor::Conversation conversation() const;
    // The file a save of the conversation writes into the pack at packRoot, in its form
    // (binary or text): the one it lives in while its id is unchanged and it lies in that
    // pack, else the id's file in the folder it lies in, or in the pack's conversation folder.
    QString saveTarget(const QString &packRoot, bool binary) const;
    // saveTarget with what it replaces; a new id for the conversation's own file of the pack is
    // a rename of that file, which every reference follows.
    SavePlan planSave(const SavePlan::Pack &pack, const QString &asked = QString()) const override;
    bool reload(QString *why) override;
    std::unique_ptr<google::protobuf::Message> contentForRename() const override;
    // The message the last save wrote, handed over once (to the content pack's item of its
    // file): the save wrote it already, so nothing has to build it again.
    std::unique_ptr<ruravor::Conversation> takeSaved();

    // --- Commands: each is one step of the stack, pushed only when it changes something.
    // The name and id typed into their fields; typing into one of them is one step.
    void setHeader(const QString &name, const QString &id, bool typingName);
    // Changes the item's message (a node's or a link's, its scripts included).
    void editItem(ConversationItem *item, const QString &text,
                  const std::function<void(google::protobuf::Message *)> &change, int mergeId = -1);
    // Applies edit to every script and speaker of the tree as one step named text; the
    // places changed.
    int editEverywhere(const QString &text,
                       const std::function<int(google::protobuf::Message *)> &edit);
    // A renamed file named by the nodes and links (a call of another conversation, an item, a
    // variable file): one step, in memory.
    int renameNames(const QString &text, const QString &suffix, const QString &oldIdentifier,
                    const QString &newIdentifier, const QString &packId, bool unqualified) override;
    int renameObjectIds(const QString &text, const QString &suffix, const QString &oldId,
                        const QString &newId) override;
    // A link on a node, or a node on a link that leads nowhere; true when it added something.
    bool addItem(ConversationItem *parent, const QString &text);
    // Takes the item with its branch out of the tree.
    bool removeItem(ConversationItem *item, const QString &text);
    // Takes the item out and gives its copy for the clipboard (null when nothing was cut).
    std::shared_ptr<ConversationItem> cut(ConversationItem *item);
    // Copy: a copy of the item and its branch for the clipboard; no step.
    std::shared_ptr<ConversationItem> copy(ConversationItem *item);
    bool paste(ConversationItem *parent, const ConversationItem *clipboardItem);
    bool pasteAsLink(ConversationItem *parent, const ConversationNodeItem *clipboardItem);
    // Puts a link at the place of a sibling link.
    bool moveLink(ConversationLinkItem *link, int toRow);
    // A node gets a new link and node between it and its links.
    bool insertContinue(ConversationNodeItem *node);
    // The node and the link to it go; its links move up to the node before it.
    bool removeContinue(ConversationNodeItem *node);

    // --- The commands' side: they put these states back.
    void putHeader(const QString &name, const QString &id);
    void putMessage(ConversationItem *item, const google::protobuf::Message &message);
    // Gives the tree the shape and keeps the one it had in shape.
    void swapShape(ConversationTreeShape &shape, ConversationItem *concerned);

signals:
    // The rows of parent from first to last (a node's links, a link's node).
    void rowsAboutToBeInserted(ConversationItem *parent, int first, int last);
    void rowsInserted(ConversationItem *parent, int first, int last);
    void rowsAboutToBeRemoved(ConversationItem *parent, int first, int last);
    void rowsRemoved(ConversationItem *parent, int first, int last);
    void linkAboutToBeMoved(ConversationNodeItem *parent, int from, int to);
    void linkMoved(ConversationNodeItem *parent, int from, int to);
    // The tree changed more than rows tell (a step taken back or done again, a continue step,
    // a load, a recovery).
    void treeAboutToBeReset();
    void treeReset();
    // A step was taken back or done again: concerned is the item it was about (null when it
    // took that item away), for the views to show.
    void stepTaken(ConversationItem *concerned);
    // An item's message changed.
    void itemChanged(ConversationItem *item);
    // The name or id changed.
    void headerChanged();

protected:
    void write(const QString &mainPath, DocumentFileWriter &writer) override;
    QList<RecoveryPart> recoveryParts() const override;
    bool restoreParts(const QList<RecoveryPart> &parts, QString *why) override;

private:
    friend class ConversationShapeStep;
    void open(ruravor::Conversation &content);
    // The id as the user types it: the file's own name, or the object id that names the file.
    void putId(const QString &id);
    void insert(ConversationItem *parent, const std::shared_ptr<ConversationItem> &item);
    std::shared_ptr<ConversationItem> take(ConversationItem *item);
    void reset(const std::function<void()> &change);
    void afterSave();

    std::unique_ptr<ruravor::Conversation> m_header;
    ConversationTree m_tree;
    ConversationDamage m_damage;
    QString m_openedId;
    QString m_fileId;
    // The name of the file where it is not the object id; empty where the object id names it.
    QString m_separateId;
    // Links the last write wrote as ending the dialogue though the tree shows a row below
    // them, and the message it wrote.
    std::vector<std::shared_ptr<ConversationLinkItem>> m_ended;
    std::unique_ptr<ruravor::Conversation> m_written;
    // The tree a whole-state step (a recovery) put aside, with its encoding: taken back when
    // that state comes again, so that the steps after it still find their items.
    std::shared_ptr<ConversationLinkItem> m_asideRoot;
    std::unique_ptr<ruravor::Conversation> m_asideHeader;
    QByteArray m_asideBytes;
};
