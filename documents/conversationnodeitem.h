#pragma once

#include "conversationitem.h"

#include <memory>

#include <QList>

class ConversationLinkItem;

namespace ruravor {
class ConversationNode;
}

// A node of the conversation tree: what a speaker says, with the links that follow it. The
// root row is a node item without message. A reference item stands for a real node item shown
// elsewhere: it shares that item's message and has no links of its own.
class ConversationNodeItem : public ConversationItem
{
public:
    // A null message gives the root row (or a reference whose node is not known yet).
    explicit ConversationNodeItem(std::shared_ptr<ruravor::ConversationNode> message);
    ~ConversationNodeItem();

    // Whether a reference was ever set, also when the node it stood for is gone since.
    bool isReference() const;
    // The real node item a reference stands for, while it lives.
    std::shared_ptr<ConversationNodeItem> referencedItem() const { return reference.lock(); }

    // The node's message with its scripts; shared with the reference items that stand for
    // this node. Its branches stay empty: the links are the link items.
    std::shared_ptr<ruravor::ConversationNode> node;
    // The link item that leads here; null while detached. Never dangles: a parent that goes
    // clears it.
    ConversationLinkItem *parentLink = nullptr;
    QList<std::shared_ptr<ConversationLinkItem>> links;
    std::weak_ptr<ConversationNodeItem> reference;
    // Only on a node copy that Copy put into the clipboard: the tree item it was copied from.
    std::weak_ptr<ConversationNodeItem> copiedFrom;
    // A reference whose node loading never found (it has neither message nor reference).
    bool unresolved = false;
};
