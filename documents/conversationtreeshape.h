#pragma once

#include <memory>
#include <vector>

#include <QList>

class ConversationLinkItem;
class ConversationNodeItem;

namespace ruravor {
class ConversationNode;
}

// The shape of a conversation tree: the links of each node, where each link leads and what each
// reference stands for. It holds every item it names, so that an undo can put them back.
class ConversationTreeShape
{
public:
    static ConversationTreeShape capture(const std::shared_ptr<ConversationLinkItem> &root);
    // Gives the tree under root this shape. Items of the tree that the shape lacks are left
    // detached.
    void apply(const std::shared_ptr<ConversationLinkItem> &root) const;

private:
    struct Node
    {
        std::shared_ptr<ConversationNodeItem> item;
        QList<std::shared_ptr<ConversationLinkItem>> links;
        std::weak_ptr<ConversationNodeItem> reference;
        std::shared_ptr<ruravor::ConversationNode> message;
    };
    struct Link
    {
        std::shared_ptr<ConversationLinkItem> item;
        std::shared_ptr<ConversationNodeItem> target;
    };
    std::vector<Node> nodes;
    std::vector<Link> links;
};
