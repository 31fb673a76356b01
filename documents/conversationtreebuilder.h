#pragma once

#include <memory>
#include <vector>

#include <QHash>
#include <QMultiHash>

class ConversationLinkItem;
class ConversationNodeItem;

namespace ruravor {
class Conversation;
class ConversationLink;
} // namespace ruravor

// What a load mended in a damaged conversation, counted by kind.
struct ConversationDamage
{
    int cycles = 0; // links back into their own branch, shown as references
    int outOfRange = 0; // links to nodes that do not exist, ending the dialogue
    int unresolved = 0; // references to nodes never shown, marked broken
    int repeated = 0; // links that repeated a node too often, shown as references

    bool any() const { return cycles || outOfRange || unresolved || repeated; }
};

// Builds the item tree of a conversation message, depth first in the order of the roots and
// branches, without recursion. A damaged message (a link back into its own branch, an index
// past the nodes, a reference whose node is never built) is mended on the way and counted.
class ConversationTreeBuilder
{
public:
    // The conversation's nodes are lent out while each is copied; it is left as it was.
    explicit ConversationTreeBuilder(ruravor::Conversation &conversation);
    ~ConversationTreeBuilder();

    // The invisible root with the root row and, below it, the conversation's root links (one
    // empty link when it has none).
    std::shared_ptr<ConversationLinkItem> build();
    ConversationDamage damage;

private:
    struct Step
    {
        ConversationNodeItem *parent;
        const ruravor::ConversationLink *link; // null: leave the node at leavePosition
        int leavePosition;
    };
    struct Pending
    {
        ConversationNodeItem *item;
        ruravor::ConversationLink *link;
    };

    void addLink(ConversationNodeItem *parent, const ruravor::ConversationLink &stored);

    ruravor::Conversation &conversation;
    const int budget;
    int builtCount = 0;
    std::vector<Step> stack;
    QHash<int, std::shared_ptr<ConversationNodeItem>> onPath; // by position in nodes
    QHash<int, std::shared_ptr<ConversationNodeItem>> builtAt; // first build, by position
    QHash<int, std::shared_ptr<ConversationNodeItem>> byIndex; // first build, by index field
    QMultiHash<int, Pending> pendingByIndex;
};

// Writes the tree below the root row into the message's nodes and roots: nodes in depth-first
// pre-order, each numbered by its position; links lead to those numbers; a link through a
// reference item is auxiliary. The tree itself is left as it is. Links written as ending the
// dialogue though the tree shows a row below them (a reference to a node the tree lacks) go
// into ended.
void WriteConversationTree(const ConversationNodeItem *rootNode, ruravor::Conversation *out,
                           std::vector<std::shared_ptr<ConversationLinkItem>> *ended = nullptr);

// A copy of the message without its nodes and roots: copying thousands of nodes only to drop
// them was most of a save's copying.
ruravor::Conversation ConversationWithoutTree(ruravor::Conversation *conversation);
