#pragma once

#include <memory>
#include <vector>

class TriggerModel;

namespace google::protobuf {
class Descriptor;
}

// The common part of a node item and a link item of the conversation tree. Items are shared:
// the tree, the editors' clipboard, a command's temporary copies and the editor's shown item
// may each hold one, so an item lives as long as anything holds it. Links between items that do
// not own each other (a reference, the item a copy came from, the copy maps) are weak and
// checked on use. The two kinds are told apart by type; there are no virtual operations, and
// an item is only ever destroyed through the shared pointer made for its own class.
class ConversationItem : public std::enable_shared_from_this<ConversationItem>
{
public:
    ConversationItem(const ConversationItem &) = delete;
    ConversationItem &operator=(const ConversationItem &) = delete;

    bool isNode() const;
    bool isLink() const;

    // The item's message type: a ConversationNode's or a ConversationLink's descriptor.
    const google::protobuf::Descriptor *type = nullptr;
    // The item's script blocks while they are edited; owned. Made only for an item whose message
    // has blocks, or once the item is shown or given calls (see triggerModel): null reads as
    // empty blocks, and most items of a large conversation have none.
    std::unique_ptr<TriggerModel> triggers;
    // The item's trigger model, made empty with the captions of its kind when it has none yet.
    TriggerModel *triggerModel();
    // Whether the view shows the item's row expanded.
    bool expanded = true;

protected:
    explicit ConversationItem(const google::protobuf::Descriptor *type);
    ~ConversationItem();

    // Lets go of the children of an item that is being destroyed without descending into
    // them: a child only this item holds gives up its own children first, so freeing a branch
    // of any depth never recurses. A child that something else still holds is left detached.
    static void releaseChildren(std::vector<std::shared_ptr<ConversationItem>> pending);
};
