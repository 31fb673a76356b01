/*
 * Implements the steps of a conversation's undo history. The base class skips the redo that comes
 * with the push, guards against a deleted document, and has apply put a state back before
 * noteChanged is called. Shape steps swap whole tree shapes, while item and header steps hold
 * values from before and after. mergeWith extends the earlier step with the later one's result and
 * marks it obsolete when that equals the start, upon which the undo stack drops it.
 */
#include "conversationcommands.h"

#include "conversationdocument.h"
#include "conversationitem.h"
#include "conversationnodeitem.h"

#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>
#include <utility>

ConversationCommand::ConversationCommand(ConversationDocument *document, const QString &text,
                                         int mergeId)
    : QUndoCommand(text)
    , document(document)
    , mergeId(mergeId)
{
}

void ConversationCommand::redo()
{
    // The exchange returns true just once, for the redo QUndoStack runs on push, and leaves false
    // for later ones. The QPointer turns null when the document is deleted, and the step then does
    // nothing.
    if (std::exchange(done, false) || !document)
        return;
    apply(true);
    document->noteChanged();
}

void ConversationCommand::undo()
{
    if (!document)
        return;
    apply(false);
    document->noteChanged();
}

ConversationShapeCommand::ConversationShapeCommand(
    ConversationDocument *document, const QString &text, ConversationTreeShape before,
    std::shared_ptr<ConversationItem> concernedBefore,
    std::shared_ptr<ConversationItem> concernedAfter, int mergeId)
    : ConversationCommand(document, text, mergeId)
    , other(std::move(before))
    , concernedBefore(std::move(concernedBefore))
    , concernedAfter(std::move(concernedAfter))
{
}

// The moved item is passed as both concerned items, so undo and redo alike show it.
ConversationMoveCommand::ConversationMoveCommand(ConversationDocument *document,
                                                 const QString &text, ConversationTreeShape before,
                                                 std::shared_ptr<ConversationItem> moved,
                                                 std::shared_ptr<ConversationNodeItem> parent,
                                                 QList<ConversationLinkItem *> orderBefore,
                                                 int mergeId)
    : ConversationShapeCommand(document, text, std::move(before), moved, moved, mergeId)
    , parent(std::move(parent))
    , orderBefore(std::move(orderBefore))
{
}

bool ConversationMoveCommand::mergeWith(const QUndoCommand *other)
{
    // The cast relies on QUndoStack offering only commands with an equal id other than -1, so a
    // merge id must not be shared between command classes.
    const auto *next = static_cast<const ConversationMoveCommand *>(other);
    if (next->parent != parent)
        return false;
    // The shape held stays the one from before the first move, so one undo takes back the whole
    // row of moves.
    concernedAfter = next->concernedAfter;
    QList<ConversationLinkItem *> order;
    for (const std::shared_ptr<ConversationLinkItem> &link : parent->links)
        order.append(link.get());
    // The order is read from the live tree, where the move has already happened. Links A, B, C
    // turned into B, A, C and back equal orderBefore, and the step vanishes. The pointers are only
    // compared.
    setObsolete(order == orderBefore);
    return true;
}

void ConversationShapeCommand::apply(bool forward)
{
    // The swap leaves the replaced shape in other, so the same call serves both directions: after
    // an undo it holds the later shape for the next redo. Undo and redo must therefore alternate.
    document->swapShape(other, (forward ? concernedAfter : concernedBefore).get());
}

ConversationItemCommand::ConversationItemCommand(ConversationDocument *document,
                                                 const QString &text, int mergeId,
                                                 std::vector<Change> changes)
    : ConversationCommand(document, text, mergeId)
    , changes(std::move(changes))
{
}

// Defined here, where Message is a complete type; the header only declares it, and the unique
// pointers need the full type to delete it.
ConversationItemCommand::~ConversationItemCommand() = default;

bool ConversationItemCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = static_cast<const ConversationItemCommand *>(other);
    // An equal merge id is not enough: steps over several items, or over different ones, stay
    // separate.
    if (changes.size() != 1 || next->changes.size() != 1
        || next->changes.front().item != changes.front().item)
        return false;
    Change &change = changes.front();
    // The text before stays that of the first step: "a" to "ab" followed by "ab" to "abc" becomes
    // "a" to "abc".
    change.after->CopyFrom(*next->changes.front().after);
    // Typing that ends where it began leaves no step.
    setObsolete(google::protobuf::util::MessageDifferencer::Equals(*change.before, *change.after));
    return true;
}

void ConversationItemCommand::apply(bool forward)
{
    // Taken back in the order opposite to the one they were made in.
    if (forward) {
        for (const Change &change : changes)
            document->putMessage(change.item.get(), *change.after);
    } else {
        // If one item was changed twice, from 1 to 2 and then to 3, going backwards puts 2 and
        // then 1; going forwards would end at 2.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            document->putMessage(it->item.get(), *it->before);
    }
    // An edit of one item shows that item; one of many (names renamed everywhere) shows none.
    if (changes.size() == 1)
        emit document->stepTaken(changes.front().item.get());
}

ConversationHeaderCommand::ConversationHeaderCommand(
    ConversationDocument *document, const QString &text, int mergeId, const QString &nameBefore,
    const QString &idBefore, const QString &nameAfter, const QString &idAfter)
    : ConversationCommand(document, text, mergeId)
    , nameBefore(nameBefore)
    , idBefore(idBefore)
    , nameAfter(nameAfter)
    , idAfter(idAfter)
{
}

bool ConversationHeaderCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = static_cast<const ConversationHeaderCommand *>(other);
    // Only the later values are taken over, so undo still returns to the name and id from before
    // the first step.
    nameAfter = next->nameAfter;
    idAfter = next->idAfter;
    setObsolete(nameBefore == nameAfter && idBefore == idAfter);
    return true;
}

void ConversationHeaderCommand::apply(bool forward)
{
    // Name and id are put together, so a step that changes one must also carry the current value
    // of the other.
    if (forward)
        document->putHeader(nameAfter, idAfter);
    else
        document->putHeader(nameBefore, idBefore);
}
