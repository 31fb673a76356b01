/*
 * Turns the flat conversation message, whose links name nodes by index, into the item tree and
 * back. build works off a stack of links, and addLink decides for each whether it ends the
 * dialogue, builds a node or becomes a reference; references met before their node wait in
 * pendingByIndex. WriteConversationTree goes the other way, numbers nodes in the order it meets
 * them and patches waiting references once their node has a number. Neither recurses. While a node
 * is copied its branches are swapped out, so the conversation must be writable although they are
 * put back.
 */
#include "conversationtreebuilder.h"

#include "conversationlinkitem.h"
#include "conversationnodeitem.h"
#include "ruravor.pb.h"

#include <algorithm>

namespace {

// A copy of the node without its branches, which become link items of their own: copying
// them only to drop them was much of a large tree's building.
std::shared_ptr<ruravor::ConversationNode> withoutBranches(ruravor::ConversationNode *node)
{
    // The branches are lent out while the rest is copied, and put back whatever happens.
    struct Lent
    {
        explicit Lent(ruravor::ConversationNode *from)
            : from(from)
        {
            branches.Swap(from->mutable_branches());
        }
        ~Lent() { branches.Swap(from->mutable_branches()); }
        ruravor::ConversationNode *from;
        google::protobuf::RepeatedPtrField<ruravor::ConversationLink> branches;
    } lent(node);
    // The copy is complete before lent's destructor swaps the branches back, so it has none and
    // the source has them again.
    return std::make_shared<ruravor::ConversationNode>(*node);
}

std::shared_ptr<ConversationNodeItem> referenceTo(ConversationLinkItem *link,
                                                  const std::shared_ptr<ConversationNodeItem> &real)
{
    auto item = std::make_shared<ConversationNodeItem>(real ? real->node : nullptr);
    item->reference = real;
    item->parentLink = link;
    link->target = item;
    return item;
}

} // namespace

// With 500 stored nodes the budget is 10000, with 5000 it is 20000.
ConversationTreeBuilder::ConversationTreeBuilder(ruravor::Conversation &conversation)
    : conversation(conversation)
    // Links that name one node twice build it twice; past this many built nodes a repeat
    // becomes a reference, so a small file cannot make an unbounded tree.
    , budget(std::max(10000, 4 * conversation.nodes_size()))
{
}

ConversationTreeBuilder::~ConversationTreeBuilder() = default;

std::shared_ptr<ConversationLinkItem> ConversationTreeBuilder::build()
{
    auto rootLink = std::make_shared<ConversationLinkItem>(nullptr);
    auto root = std::make_shared<ConversationNodeItem>(nullptr);
    root->parentLink = rootLink.get();
    rootLink->target = root;
    if (conversation.roots_size() == 0) {
        auto link =
            std::make_shared<ConversationLinkItem>(std::make_unique<ruravor::ConversationLink>());
        link->parentNode = root.get();
        root->links.append(link);
        return rootLink;
    }
    for (int i = conversation.roots_size() - 1; i >= 0; --i)
        stack.push_back({ root.get(), &conversation.roots(i), -1 });
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        // A step without link marks that the node at leavePosition and its whole branch are done.
        // Without it, a later sibling leading to the same node would be taken for a cycle.
        if (!step.link)
            onPath.remove(step.leavePosition);
        else
            addLink(step.parent, *step.link);
    }
    // No node with the awaited index was built, so these items stay without message and reference.
    for (const Pending &pending : std::as_const(pendingByIndex)) {
        pending.item->unresolved = true;
        pending.link->clear_auxiliarylink();
        ++damage.unresolved;
    }
    pendingByIndex.clear();
    return rootLink;
}

void ConversationTreeBuilder::addLink(ConversationNodeItem *parent,
                                      const ruravor::ConversationLink &stored)
{
    auto linkItem =
        std::make_shared<ConversationLinkItem>(std::make_unique<ruravor::ConversationLink>(stored));
    linkItem->parentNode = parent;
    parent->links.append(linkItem);
    ruravor::ConversationLink *message = linkItem->link.get();
    // An absent index reads as 0.
    const int next = message->nextnodeindex();
    if (next < 0)
        return;
    if (next >= conversation.nodes_size()) {
        ++damage.outOfRange;
        message->clear_auxiliarylink();
        return;
    }
    // An auxiliary link is looked up by the node's stored index, an ordinary one below by position
    // in nodes. In a list of ten, a node at position 3 with index 7 is built by an ordinary link 3
    // and referred to by an auxiliary link 7.
    if (message->auxiliarylink()) {
        if (const std::shared_ptr<ConversationNodeItem> found = byIndex.value(next)) {
            referenceTo(linkItem.get(), found);
            message->clear_auxiliarylink();
        } else {
            auto item = std::make_shared<ConversationNodeItem>(nullptr);
            item->parentLink = linkItem.get();
            linkItem->target = item;
            pendingByIndex.insert(next, { item.get(), message });
        }
        return;
    }
    // If node 0 leads to 1 and 1 back to 0, the second 0 finds the first on the path and becomes a
    // reference to it; building it again would never end.
    if (const std::shared_ptr<ConversationNodeItem> ancestor = onPath.value(next)) {
        ++damage.cycles;
        referenceTo(linkItem.get(), ancestor);
        return;
    }
    // A node not built before is still built past the budget, so only repeats are cut short.
    if (builtCount >= budget && builtAt.contains(next)) {
        ++damage.repeated;
        referenceTo(linkItem.get(), builtAt.value(next));
        return;
    }
    const ruravor::ConversationNode &storedNode = conversation.nodes(next);
    auto node =
        std::make_shared<ConversationNodeItem>(withoutBranches(conversation.mutable_nodes(next)));
    node->parentLink = linkItem.get();
    linkItem->target = node;
    ++builtCount;
    // The first item built for a position, and below for an index, stays the registered one when
    // the node is built again.
    if (!builtAt.contains(next))
        builtAt.insert(next, node);
    const int index = storedNode.index();
    if (!byIndex.contains(index))
        byIndex.insert(index, node);
    const QList<Pending> waiting = pendingByIndex.values(index);
    pendingByIndex.remove(index);
    // Auxiliary links met before this node share its message from here on and count as references.
    for (const Pending &pending : waiting) {
        pending.item->node = node->node;
        pending.item->reference = node;
        pending.link->clear_auxiliarylink();
    }
    onPath.insert(next, node);
    // Pushed before the branches and so popped after all of them: the node stays on the path
    // exactly while its branch is built.
    stack.push_back({ nullptr, nullptr, next });
    for (int i = storedNode.branches_size() - 1; i >= 0; --i)
        stack.push_back({ node.get(), &storedNode.branches(i), -1 });
}

void WriteConversationTree(const ConversationNodeItem *rootNode, ruravor::Conversation *out,
                           std::vector<std::shared_ptr<ConversationLinkItem>> *ended)
{
    out->clear_nodes();
    out->clear_roots();
    QHash<const ConversationNodeItem *, int> written;
    QHash<const ConversationNodeItem *, QList<ruravor::ConversationLink *>> waiting;
    QHash<const ConversationNodeItem *, QList<const ConversationLinkItem *>> waitingItems;
    const auto endsHere = [ended](const ConversationLinkItem *item) {
        if (ended)
            ended->push_back(std::static_pointer_cast<ConversationLinkItem>(
                const_cast<ConversationLinkItem *>(item)->shared_from_this()));
    };
    struct Step
    {
        const ConversationLinkItem *item;
        ruravor::ConversationNode *parent;
    };
    std::vector<Step> stack;
    for (int i = rootNode->links.size() - 1; i >= 0; --i)
        stack.push_back({ rootNode->links.at(i).get(), nullptr });
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        // Pointers to messages inside out stay valid while it grows, since a repeated message
        // field does not move its elements; step.parent and the waiting lists depend on that.
        ruravor::ConversationLink *link =
            step.parent ? step.parent->add_branches() : out->add_roots();
        if (step.item->link)
            *link = *step.item->link;
        // Ends the dialogue unless it leads to a node written below.
        link->set_nextnodeindex(-1);
        if (link->auxiliarylink())
            link->clear_auxiliarylink();
        const ConversationNodeItem *target = step.item->target.get();
        if (!target)
            continue;
        if (target->unresolved) {
            endsHere(step.item);
            continue;
        }
        if (target->isReference()) {
            const std::shared_ptr<ConversationNodeItem> real = target->referencedItem();
            if (!real) {
                endsHere(step.item);
                continue;
            }
            const auto found = written.constFind(real.get());
            if (found != written.constEnd()) {
                link->set_nextnodeindex(*found);
                link->set_auxiliarylink(true);
            } else {
                // The reference comes before its node: the link keeps -1 until the node is
                // written, when it is patched. The item is kept as well, in case that never
                // happens.
                waiting[real.get()].append(link);
                if (ended)
                    waitingItems[real.get()].append(step.item);
            }
            continue;
        }
        if (!target->node) {
            endsHere(step.item);
            continue;
        }
        ruravor::ConversationNode *node = out->add_nodes();
        *node = *target->node;
        node->clear_branches();
        // The index is the position in out, so a later build finds the node by either.
        const int index = out->nodes_size() - 1;
        node->set_index(index);
        link->set_nextnodeindex(index);
        written.insert(target, index);
        for (ruravor::ConversationLink *pending : waiting.take(target)) {
            pending->set_nextnodeindex(index);
            pending->set_auxiliarylink(true);
        }
        waitingItems.remove(target);
        for (int i = target->links.size() - 1; i >= 0; --i)
            stack.push_back({ target->links.at(i).get(), node });
    }
    // What still waits refers to a node outside the tree written here; those links keep -1. The
    // hash gives no order, so these entries of ended need not follow the tree's.
    for (const QList<const ConversationLinkItem *> &items : std::as_const(waitingItems)) {
        for (const ConversationLinkItem *item : items)
            endsHere(item);
    }
}

ruravor::Conversation ConversationWithoutTree(ruravor::Conversation *conversation)
{
    // The tree is lent out while the rest is copied, and put back whatever happens.
    struct Lent
    {
        explicit Lent(ruravor::Conversation *from)
            : from(from)
        {
            nodes.Swap(from->mutable_nodes());
            roots.Swap(from->mutable_roots());
        }
        ~Lent()
        {
            nodes.Swap(from->mutable_nodes());
            roots.Swap(from->mutable_roots());
        }
        ruravor::Conversation *from;
        google::protobuf::RepeatedPtrField<ruravor::ConversationNode> nodes;
        google::protobuf::RepeatedPtrField<ruravor::ConversationLink> roots;
    } lent(conversation);
    // Made before lent swaps the tree back, so the copy has neither nodes nor roots while the
    // caller's conversation ends up with both.
    return ruravor::Conversation(*conversation);
}
