#pragma once

#include <memory>
#include <vector>

namespace google::protobuf {
class Descriptor;
class Message;
} // namespace google::protobuf

// The common part of a node item and a link item of a conversation's tree. Items are shared:
// the tree, the editors' clipboard, an undo step and an editor's shown item may each hold one,
// so an item lives as long as anything holds it. Links between items that do not own each
// other (a reference, the item a copy came from, the copy maps) are weak and checked on use.
// The two kinds are told apart by type; there are no virtual operations, and an item is only
// ever destroyed through the shared pointer made for its own class.
class ConversationItem : public std::enable_shared_from_this<ConversationItem>
{
public:
    ConversationItem(const ConversationItem &) = delete;
    ConversationItem &operator=(const ConversationItem &) = delete;

    bool isNode() const;
    bool isLink() const;
    // The node's or the link's message, scripts included; null for the root row and the
    // invisible root.
    google::protobuf::Message *message() const;

    // The item's message type: a ConversationNode's or a ConversationLink's descriptor.
    const google::protobuf::Descriptor *type = nullptr;
    // Whether the views show the item's row expanded: kept with the item, so that a step taken
    // back shows the rows as they were.
    bool expanded = true;

protected:
    explicit ConversationItem(const google::protobuf::Descriptor *type);
    ~ConversationItem();

    // Lets go of the children of an item that is being destroyed without descending into
    // them: a child only this item holds gives up its own children first, so freeing a branch
    // of any depth never recurses. A child that something else still holds is left detached.
    static void releaseChildren(std::vector<std::shared_ptr<ConversationItem>> pending);
};

class ConversationLinkItem;
class ConversationNodeItem;

// The item as a node or a link; null for the other kind and for null.
ConversationNodeItem *AsNodeItem(ConversationItem *item);
ConversationLinkItem *AsLinkItem(ConversationItem *item);
const ConversationNodeItem *AsNodeItem(const ConversationItem *item);
const ConversationLinkItem *AsLinkItem(const ConversationItem *item);
