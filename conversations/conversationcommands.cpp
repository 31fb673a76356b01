/*
 * Makes conversation edits undoable, either by exchanging the tree's structure or by putting back
 * saved content. The base command turns undo and redo into one apply call with a direction, and
 * each subclass hands the matching state to the editor through the base class's helpers. Structure
 * is held as a ConversationTreeShape, which shares ownership of its items, so those cut from the
 * tree stay alive while a command may bring them back. Item and header edits can merge, so that a
 * run of small changes becomes one step.
 */
#include "conversationcommands.h"

#include "conversationeditor.h"
#include "conversationlinkitem.h"
#include "conversationnodeitem.h"
#include "ruravor.pb.h"
#include "triggermodel.h"

#include <google/protobuf/util/message_differencer.h>
#include <utility>

#include <QCoreApplication>

// Walks from the root with an explicit stack and records every link and node it reaches. The links
// must form a tree, since a cycle would keep the walk going forever. The message pointer is
// copied, not the message, so a shape remembers which message a node holds but not its text.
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
        shape.links.push_back(
            { std::static_pointer_cast<ConversationLinkItem>(link->shared_from_this()),
              link->target });
        // A link that leads nowhere is still recorded above, with its null target, so apply can
        // restore that too.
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
        // The root keeps its parentNode, because whatever lies above it is not part of the shape.
        if (link != root.get())
            link->parentNode = nullptr;
        ConversationNodeItem *node = link->target.get();
        if (!node)
            continue;
        node->parentLink = nullptr;
        for (const std::shared_ptr<ConversationLinkItem> &next : node->links)
            pending.push_back(next.get());
    }
    // This may start only after the walk above, which follows the links that are overwritten here.
    // Items found in both trees lost their parents there and get them back in these two loops.
    for (const Node &node : nodes) {
        node.item->links = node.links;
        for (const std::shared_ptr<ConversationLinkItem> &link : node.links)
            link->parentNode = node.item.get();
        node.item->reference = node.reference;
        node.item->node = node.message;
    }
    // The parent pointers are raw and do not own, so each has to be set again along with the
    // owning pointer that leads down to its item.
    for (const Link &link : links) {
        link.item->target = link.target;
        if (link.target)
            link.target->parentLink = link.item.get();
    }
}

ConversationCommand::ConversationCommand(ConversationEditor *editor, const QString &text,
                                         int mergeId)
    : QUndoCommand(text)
    , editor(editor)
    , mergeId(mergeId)
{
}

void ConversationCommand::redo()
{
    // QUndoStack::push calls redo at once. While done is set, the edit is already in place and
    // that first call is swallowed; clearing the flag lets later redos apply.
    if (std::exchange(done, false))
        return;
    apply(true);
}

void ConversationCommand::undo()
{
    apply(false);
}

void ConversationCommand::putShape(ConversationTreeShape &shape,
                                   const std::shared_ptr<ConversationItem> &select)
{
    editor->swapShape(shape, select.get());
}

void ConversationCommand::showChanged(ConversationItem *item)
{
    editor->showChangedItem(item);
}

void ConversationCommand::putHeader(const QString &name, const QString &id)
{
    editor->putHeader(name, id);
}

void ConversationCommand::putScripts(ConversationItem *item, const TriggerModel *scripts)
{
    editor->putScripts(item, scripts);
}

ConversationShapeCommand::ConversationShapeCommand(ConversationEditor *editor, const QString &text,
                                                   ConversationTreeShape before,
                                                   std::shared_ptr<ConversationItem> selectedBefore,
                                                   std::shared_ptr<ConversationItem> selectedAfter)
    : ConversationCommand(editor, text)
    , other(std::move(before))
    , selectedBefore(std::move(selectedBefore))
    , selectedAfter(std::move(selectedAfter))
{
}

void ConversationShapeCommand::apply(bool forward)
{
    // One stored shape serves both directions, so putShape has to leave in it the shape it
    // replaces. Starting with the shape before the edit, undo puts that in place and keeps the
    // edited one, which redo then puts back.
    putShape(other, forward ? selectedAfter : selectedBefore);
}

ConversationItemCommand::ConversationItemCommand(ConversationEditor *editor, const QString &text,
                                                 int mergeId,
                                                 std::shared_ptr<ConversationItem> item,
                                                 std::unique_ptr<google::protobuf::Message> before,
                                                 std::unique_ptr<google::protobuf::Message> after)
    : ConversationCommand(editor, text, mergeId)
    , item(std::move(item))
    , before(std::move(before))
    , after(std::move(after))
{
}

ConversationItemCommand::~ConversationItemCommand() = default;

// Returns the message that an item edits, still owned by the item, or null if there is no item or
// it has no message. isNode() decides which cast is valid.
google::protobuf::Message *ConversationItemCommand::messageOf(ConversationItem *item)
{
    if (!item)
        return nullptr;
    if (item->isNode())
        return static_cast<ConversationNodeItem *>(item)->node.get();
    return static_cast<ConversationLinkItem *>(item)->link.get();
}

bool ConversationItemCommand::mergeWith(const QUndoCommand *other)
{
    // QUndoStack offers only commands with the same id for merging, so this cast relies on no
    // other command class using this one's id.
    const auto *next = static_cast<const ConversationItemCommand *>(other);
    if (next->item != item)
        return false;
    // Only the end state moves on: a step from "a" to "ab" merged with one from "ab" to "abc"
    // becomes "a" to "abc".
    after->CopyFrom(*next->after);
    // Typing that ends where it began leaves no step.
    setObsolete(google::protobuf::util::MessageDifferencer::Equals(*before, *after));
    return true;
}

void ConversationItemCommand::apply(bool forward)
{
    // Copying into the existing message keeps its address, so the node and any saved shape that
    // share it both see the restored content.
    if (google::protobuf::Message *message = messageOf(item.get()))
        message->CopyFrom(forward ? *after : *before);
    showChanged(item.get());
}

ConversationHeaderCommand::ConversationHeaderCommand(
    ConversationEditor *editor, const QString &text, int mergeId, const QString &nameBefore,
    const QString &idBefore, const QString &nameAfter, const QString &idAfter)
    : ConversationCommand(editor, text, mergeId)
    , nameBefore(nameBefore)
    , idBefore(idBefore)
    , nameAfter(nameAfter)
    , idAfter(idAfter)
{
}

bool ConversationHeaderCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = static_cast<const ConversationHeaderCommand *>(other);
    nameAfter = next->nameAfter;
    idAfter = next->idAfter;
    // Name and id must both be back at their starting values before the step is dropped, as either
    // one alone is still a change.
    setObsolete(nameBefore == nameAfter && idBefore == idAfter);
    return true;
}

void ConversationHeaderCommand::apply(bool forward)
{
    if (forward)
        putHeader(nameAfter, idAfter);
    else
        putHeader(nameBefore, idBefore);
}

ConversationScriptCommand::ConversationScriptCommand(ConversationEditor *editor,
                                                     std::shared_ptr<ConversationItem> item,
                                                     std::unique_ptr<TriggerModel> before,
                                                     std::unique_ptr<TriggerModel> after)
    : ConversationCommand(editor, QCoreApplication::translate("ConversationEditor", "Edit Scripts"))
    , item(std::move(item))
    , before(std::move(before))
    , after(std::move(after))
{
}

// Defined where TriggerModel is a complete type, which unique_ptr needs to delete it.
ConversationScriptCommand::~ConversationScriptCommand() = default;

void ConversationScriptCommand::apply(bool forward)
{
    // The editor is only lent the model: the command keeps both, so the step can be undone and
    // redone repeatedly.
    putScripts(item.get(), forward ? after.get() : before.get());
}
