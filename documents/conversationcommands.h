#pragma once

#include "conversationtreeshape.h"

#include <memory>
#include <vector>

#include <QList>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

class ConversationDocument;
class ConversationItem;
class ConversationLinkItem;
class ConversationNodeItem;

namespace google::protobuf {
class Message;
}

// One step of a conversation's undo history. The change is made when the step is pushed, so
// its first redo does nothing; later ones and the undos put the document's states back.
class ConversationCommand : public QUndoCommand
{
public:
    ConversationCommand(ConversationDocument *document, const QString &text, int mergeId = -1);

    void redo() final;
    void undo() final;
    int id() const final { return mergeId; }

protected:
    virtual void apply(bool forward) = 0;

    QPointer<ConversationDocument> document;

private:
    int mergeId;
    bool done = true;
};

// A change of the tree's shape (add, remove, cut, paste, continue steps, moves): undo and redo
// swap the shape held with the tree's. The items concerned before and after are those the
// views show once the step is taken back or done again.
class ConversationShapeCommand : public ConversationCommand
{
public:
    ConversationShapeCommand(ConversationDocument *document, const QString &text,
                             ConversationTreeShape before,
                             std::shared_ptr<ConversationItem> concernedBefore,
                             std::shared_ptr<ConversationItem> concernedAfter, int mergeId = -1);

protected:
    void apply(bool forward) override;

    ConversationTreeShape other;
    std::shared_ptr<ConversationItem> concernedBefore;
    std::shared_ptr<ConversationItem> concernedAfter;
};

// Links of one node moved among each other: moves in a row are one step, and none once the
// links are back in their first order.
class ConversationMoveCommand : public ConversationShapeCommand
{
public:
    ConversationMoveCommand(ConversationDocument *document, const QString &text,
                            ConversationTreeShape before, std::shared_ptr<ConversationItem> moved,
                            std::shared_ptr<ConversationNodeItem> parent,
                            QList<ConversationLinkItem *> orderBefore, int mergeId);

    bool mergeWith(const QUndoCommand *other) override;

private:
    std::shared_ptr<ConversationNodeItem> parent;
    QList<ConversationLinkItem *> orderBefore;
};

// A change of the messages of items (a node's or a link's fields and scripts): each message
// before and after. Typing into one field of one item makes one step.
class ConversationItemCommand : public ConversationCommand
{
public:
    struct Change
    {
        std::shared_ptr<ConversationItem> item;
        std::unique_ptr<google::protobuf::Message> before;
        std::unique_ptr<google::protobuf::Message> after;
    };
    ConversationItemCommand(ConversationDocument *document, const QString &text, int mergeId,
                            std::vector<Change> changes);
    ~ConversationItemCommand() override;

    bool mergeWith(const QUndoCommand *other) override;

protected:
    void apply(bool forward) override;

private:
    std::vector<Change> changes;
};

// A change of the conversation's name or id.
class ConversationHeaderCommand : public ConversationCommand
{
public:
    ConversationHeaderCommand(ConversationDocument *document, const QString &text, int mergeId,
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
