/*
 * Records which links every node of a conversation tree holds and where each link leads, then puts
 * that record back onto the same item objects. Both directions walk the tree with an explicit
 * stack, so depth costs no recursion. The shared pointers in the record keep removed items alive
 * until apply wires them in again.
 */
#include "conversationtreeshape.h"

#include "conversationlinkitem.h"
#include "conversationnodeitem.h"

ConversationTreeShape
ConversationTreeShape::capture(const std::shared_ptr<ConversationLinkItem> &root)
{
    ConversationTreeShape shape;
    std::vector<ConversationLinkItem *> pending;
    if (root)
        pending.push_back(root.get());
    while (!pending.empty()) {
        ConversationLinkItem *link = pending.back();
        pending.pop_back();
        // shared_from_this needs the link to be owned by a shared_ptr already. The root link is
        // recorded too, so apply can also restore what the root leads to.
        shape.links.push_back(
            { std::static_pointer_cast<ConversationLinkItem>(link->shared_from_this()),
              link->target });
        ConversationNodeItem *node = link->target.get();
        if (!node)
            continue;
        shape.nodes.push_back({ link->target, node->links, node->reference, node->node });
        for (const std::shared_ptr<ConversationLinkItem> &next : node->links)
            pending.push_back(next.get());
    }
    return shape;
}

void ConversationTreeShape::apply(const std::shared_ptr<ConversationLinkItem> &root) const
{
    // What the tree holds now lets go of its parents first: an item the shape lacks is left
    // detached, never claiming a row it no longer has.
    std::vector<ConversationLinkItem *> pending;
    if (root)
        pending.push_back(root.get());
    while (!pending.empty()) {
        ConversationLinkItem *link = pending.back();
        pending.pop_back();
        if (link != root.get())
            link->parentNode = nullptr;
        ConversationNodeItem *node = link->target.get();
        if (!node)
            continue;
        node->parentLink = nullptr;
        for (const std::shared_ptr<ConversationLinkItem> &next : node->links)
            pending.push_back(next.get());
    }
    // Parent pointers are rebuilt from the recorded links, not stored: nodes give each link its
    // parentNode, and the loop after this gives each target its parentLink.
    for (const Node &node : nodes) {
        node.item->links = node.links;
        for (const std::shared_ptr<ConversationLinkItem> &link : node.links)
            link->parentNode = node.item.get();
        node.item->reference = node.reference;
        node.item->node = node.message;
    }
    for (const Link &link : links) {
        link.item->target = link.target;
        if (link.target)
            link.target->parentLink = link.item.get();
    }
}
