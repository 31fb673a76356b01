#pragma once

#include <memory>
#include <vector>

#include <QList>
#include <QString>
#include <QUndoCommand>

class ConversationEditor;
class ConversationItem;
class ConversationLinkItem;
class ConversationNodeItem;
class TriggerModel;

namespace google::protobuf {
class Message;
}

namespace ruravor {
class ConversationNode;
}

// The shape of a conversation tree: the links of each node, where each link leads and what each
// reference stands for. It holds every item it names, so that an undo can put them back.
class ConversationTreeShape
{
public:
    static ConversationTreeShape capture(const std::shared_ptr<ConversationLinkItem> &root);
    // Gives the tree under root this shape. Items of the tree that the shape lacks are left
    // detached.
    void apply(const std::shared_ptr<ConversationLinkItem> &root) const;

private:
    struct Node
    {
        std::shared_ptr<ConversationNodeItem> item;
        QList<std::shared_ptr<ConversationLinkItem>> links;
        std::weak_ptr<ConversationNodeItem> reference;
        std::shared_ptr<ruravor::ConversationNode> message;
    };
    struct Link
    {
        std::shared_ptr<ConversationLinkItem> item;
        std::shared_ptr<ConversationNodeItem> target;
    };
    std::vector<Node> nodes;
    std::vector<Link> links;
};

// One step of a conversation editor's undo history. The edit is already made when the step is
// pushed, so its first redo does nothing; later ones and the undos go through the editor, which
// shows the item they changed.
class ConversationCommand : public QUndoCommand
{
public:
    ConversationCommand(ConversationEditor *editor, const QString &text, int mergeId = -1);

    void redo() final;
    void undo() final;
    int id() const final { return mergeId; }

protected:
    virtual void apply(bool forward) = 0;

    // The editor's side of a step, for the kinds below.
    void putShape(ConversationTreeShape &shape, const std::shared_ptr<ConversationItem> &select);
    void showChanged(ConversationItem *item);
    void putHeader(const QString &name, const QString &id);
    void putScripts(ConversationItem *item, const TriggerModel *scripts);

    ConversationEditor *editor;

private:
    int mergeId;
    bool done = true;
};

// A change of the tree's shape (add, remove, cut, paste, continue steps, moves): undo and redo
// swap the shape held with the tree's.
class ConversationShapeCommand : public ConversationCommand
{
public:
    ConversationShapeCommand(ConversationEditor *editor, const QString &text,
                             ConversationTreeShape before,
                             std::shared_ptr<ConversationItem> selectedBefore,
                             std::shared_ptr<ConversationItem> selectedAfter);

protected:
    void apply(bool forward) override;

private:
    ConversationTreeShape other;
    std::shared_ptr<ConversationItem> selectedBefore;
    std::shared_ptr<ConversationItem> selectedAfter;
};

// A change of one node's or link's fields: the message before and after. Typing into one field
// of one item makes one step.
class ConversationItemCommand : public ConversationCommand
{
public:
    ConversationItemCommand(ConversationEditor *editor, const QString &text, int mergeId,
                            std::shared_ptr<ConversationItem> item,
                            std::unique_ptr<google::protobuf::Message> before,
                            std::unique_ptr<google::protobuf::Message> after);
    ~ConversationItemCommand() override;

    bool mergeWith(const QUndoCommand *other) override;

    static google::protobuf::Message *messageOf(ConversationItem *item);

protected:
    void apply(bool forward) override;

private:
    std::shared_ptr<ConversationItem> item;
    std::unique_ptr<google::protobuf::Message> before;
    std::unique_ptr<google::protobuf::Message> after;
};

// A change of the conversation's name or id.
class ConversationHeaderCommand : public ConversationCommand
{
public:
    ConversationHeaderCommand(ConversationEditor *editor, const QString &text, int mergeId,
                              const QString &nameBefore, const QString &idBefore,
                              const QString &nameAfter, const QString &idAfter);

    bool mergeWith(const QUndoCommand *other) override;

protected:
    void apply(bool forward) override;

private:
    QString nameBefore;
    QString idBefore;
    QString nameAfter;
    QString idAfter;
};

// A change of one item's scripts: copies of its trigger model before and after.
class ConversationScriptCommand : public ConversationCommand
{
public:
    ConversationScriptCommand(ConversationEditor *editor, std::shared_ptr<ConversationItem> item,
                              std::unique_ptr<TriggerModel> before,
                              std::unique_ptr<TriggerModel> after);
    ~ConversationScriptCommand() override;

protected:
    void apply(bool forward) override;

private:
    std::shared_ptr<ConversationItem> item;
    std::unique_ptr<TriggerModel> before;
    std::unique_ptr<TriggerModel> after;
};
