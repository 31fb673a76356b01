#pragma once

#include "conversationitem.h"

#include <memory>

class ConversationNodeItem;

namespace ruravor {
class ConversationLink;
}

// A link of the conversation tree: a response or a plain continuation, leading to the node
// item below it or ending the dialogue. The model's invisible root is a link item without
// message whose target is the root row.
class ConversationLinkItem : public ConversationItem
{
public:
    // The message's conditions and actions, when present, are loaded into the trigger model.
    explicit ConversationLinkItem(std::unique_ptr<ruravor::ConversationLink> message);
    ~ConversationLinkItem();

    // An empty trigger model with the captions of this kind of item.
    static std::unique_ptr<TriggerModel> emptyTriggers();

    std::unique_ptr<ruravor::ConversationLink> link;
    // The node item whose link this is; null while detached and for the root.
    ConversationNodeItem *parentNode = nullptr;
    // The node this link leads to; null when the link ends the dialogue.
    std::shared_ptr<ConversationNodeItem> target;
};
