/*
 * Tells the two kinds of item apart by comparing the stored descriptor pointer, which works
 * because protobuf keeps one descriptor per generated message type. The AsNodeItem and AsLinkItem
 * casts and message() rest on that test, so an item's type must match its real class.
 * releaseChildren serves the destructors of both kinds and takes a branch apart in a loop.
 */
#include "conversationitem.h"

#include "conversationlinkitem.h"
#include "conversationnodeitem.h"
#include "ruravor.pb.h"

ConversationItem::ConversationItem(const google::protobuf::Descriptor *type)
    : type(type)
{
}

ConversationItem::~ConversationItem() = default;

bool ConversationItem::isNode() const
{
    return type == ruravor::ConversationNode::descriptor();
}

bool ConversationItem::isLink() const
{
    return type == ruravor::ConversationLink::descriptor();
}

google::protobuf::Message *ConversationItem::message() const
{
    if (isNode())
        return static_cast<const ConversationNodeItem *>(this)->node.get();
    return static_cast<const ConversationLinkItem *>(this)->link.get();
}

void ConversationItem::releaseChildren(std::vector<std::shared_ptr<ConversationItem>> pending)
{
    while (!pending.empty()) {
        std::shared_ptr<ConversationItem> item = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means the local pointer is the last one, so the item dies at the end of
        // this pass and its children must move to pending first. With a higher count it keeps its
        // children and only loses its parent.
        const bool lastHolder = item.use_count() == 1;
        if (item->isNode()) {
            auto *node = static_cast<ConversationNodeItem *>(item.get());
            node->parentLink = nullptr;
            if (lastHolder) {
                for (std::shared_ptr<ConversationLinkItem> &link : node->links)
                    pending.push_back(std::move(link));
                node->links.clear();
            }
        } else {
            auto *link = static_cast<ConversationLinkItem *>(item.get());
            link->parentNode = nullptr;
            if (lastHolder && link->target)
                pending.push_back(std::move(link->target));
        }
        // item goes here, without children left to descend into.
    }
}

ConversationNodeItem *AsNodeItem(ConversationItem *item)
{
    return item && item->isNode() ? static_cast<ConversationNodeItem *>(item) : nullptr;
}

ConversationLinkItem *AsLinkItem(ConversationItem *item)
{
    return item && item->isLink() ? static_cast<ConversationLinkItem *>(item) : nullptr;
}

const ConversationNodeItem *AsNodeItem(const ConversationItem *item)
{
    return item && item->isNode() ? static_cast<const ConversationNodeItem *>(item) : nullptr;
}

const ConversationLinkItem *AsLinkItem(const ConversationItem *item)
{
    return item && item->isLink() ? static_cast<const ConversationLinkItem *>(item) : nullptr;
}
