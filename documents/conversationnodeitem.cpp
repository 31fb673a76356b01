/*
 * Gives a node item its shared message, frees its links through releaseChildren, and tells a
 * reference from a real node by its handle.
 */
#include "conversationnodeitem.h"

#include "conversationlinkitem.h"
#include "ruravor.pb.h"

ConversationNodeItem::ConversationNodeItem(std::shared_ptr<ruravor::ConversationNode> message)
    : ConversationItem(ruravor::ConversationNode::descriptor())
    , node(std::move(message))
{
}

ConversationNodeItem::~ConversationNodeItem()
{
    std::vector<std::shared_ptr<ConversationItem>> children;
    children.reserve(size_t(links.size()));
    for (std::shared_ptr<ConversationLinkItem> &link : links)
        children.push_back(std::move(link));
    links.clear();
    releaseChildren(std::move(children));
}

bool ConversationNodeItem::isReference() const
{
    // An expired handle still has its owner; only a handle never set has none.
    const std::weak_ptr<ConversationNodeItem> none;
    // If owner_before is false both ways, the two handles have the same owner, here none.
    return reference.owner_before(none) || none.owner_before(reference);
}
