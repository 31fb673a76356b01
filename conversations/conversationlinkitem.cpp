/*
 * Builds and frees a link item: the message's script blocks are copied into a trigger model only
 * when there are some, and the target is given up through releaseChildren, so a long chain of
 * items is freed without recursion.
 */
#include "conversationlinkitem.h"

#include "conversationnodeitem.h"
#include "ruravor.pb.h"
#include "triggermodel.h"

ConversationLinkItem::ConversationLinkItem(std::unique_ptr<ruravor::ConversationLink> message)
    : ConversationItem(ruravor::ConversationLink::descriptor())
    , link(std::move(message))
{
    // The root's null message passes here too and leaves triggers null.
    if (link && (link->has_conditions() || link->has_actions())) {
        triggers = emptyTriggers();
        if (link->has_conditions())
            triggers->loadBlock(triggers->conditionsItem, &link->conditions());
        if (link->has_actions())
            triggers->loadBlock(triggers->actionsItem, &link->actions());
    }
}

std::unique_ptr<TriggerModel> ConversationLinkItem::emptyTriggers()
{
    return std::make_unique<TriggerModel>(
        nullptr, QString(), QStringLiteral("Prerequisites for selecting this Link:"),
        QStringLiteral("Actions when this Link is chosen:"), QString());
}

ConversationLinkItem::~ConversationLinkItem()
{
    std::vector<std::shared_ptr<ConversationItem>> children;
    // Moving the target out empties the member, so its own destruction has nothing left to free.
    if (target)
        children.push_back(std::move(target));
    releaseChildren(std::move(children));
}
