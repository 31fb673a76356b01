#pragma once

#include "conversationitem.h"

#include <memory>

class ConversationNodeItem;

namespace ruravor {
class ConversationLink;
}

// A link of the conversation tree: a response or a plain continuation, leading to the node
// item below it or ending the dialogue. The tree's invisible root is a link item without
// message whose target is the root row.
class ConversationLinkItem : public ConversationItem
{
public:
    explicit ConversationLinkItem(std::unique_ptr<ruravor::ConversationLink> message);
    ~ConversationLinkItem();

    // The link's message with its conditions and actions.
    std::unique_ptr<ruravor::ConversationLink> link;
    // The node item whose link this is; null while detached and for the root.
    ConversationNodeItem *parentNode = nullptr;
    // The node this link leads to; null when the link ends the dialogue.
    std::shared_ptr<ConversationNodeItem> target;
};
