/*
 * Gives a link item its message and descriptor, and on destruction hands its target, if there is
 * one, to releaseChildren, which takes no null entries.
 */
#include "conversationlinkitem.h"

#include "conversationnodeitem.h"
#include "ruravor.pb.h"

ConversationLinkItem::ConversationLinkItem(std::unique_ptr<ruravor::ConversationLink> message)
    : ConversationItem(ruravor::ConversationLink::descriptor())
    , link(std::move(message))
{
}

ConversationLinkItem::~ConversationLinkItem()
{
    std::vector<std::shared_ptr<ConversationItem>> children;
    if (target)
        children.push_back(std::move(target));
    releaseChildren(std::move(children));
}
