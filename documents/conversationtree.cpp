/*
 * Builds, searches, copies and reshapes a tree in which node items and link items alternate, each
 * parent holding its children by shared pointer and each child pointing back by raw pointer.
 * Searches go through walk, which, like copyItem, keeps its own stack, so depth costs no call
 * stack. Copying for the clipboard or a paste enters the duplicated nodes in a copy map and then
 * moves references to the copies through that map; a paste also settles the link ids. The set of
 * used ids lives for one operation, the set of reachable nodes until shapeChanged.
 */
#include "conversationtree.h"

#include "conversationlinkitem.h"
#include "conversationnodeitem.h"
#include "objectid.h"
#include "ruravor.pb.h"

#include <vector>

namespace {

// The id an item holds as its own: a reference shares the id of the node it stands for, which
// is that node's to keep, also while Cut holds it outside the tree.
const ruravor::IDRef *ownIdRefOf(const ConversationItem *item)
{
    if (const ConversationNodeItem *node = AsNodeItem(item)) {
        return node->node && node->node->has_idref() && !node->isReference() ? &node->node->idref()
                                                                             : nullptr;
    }
    if (const ConversationLinkItem *link = AsLinkItem(item))
        return link->link && link->link->has_idref() ? &link->link->idref() : nullptr;
    return nullptr;
}

// mutable_idref() creates the id field when it is absent, so the call alone can change the
// message. References are not left out here as in ownIdRefOf: a caller must check, or it would
// write into the real node's message.
ruravor::IDRef *mutableIdRefOf(ConversationItem *item)
{
    if (ConversationNodeItem *node = AsNodeItem(item))
        return node->node ? node->node->mutable_idref() : nullptr;
    if (ConversationLinkItem *link = AsLinkItem(item))
        return link->link ? link->link->mutable_idref() : nullptr;
    return nullptr;
}

bool isSet(const std::weak_ptr<ConversationNodeItem> &handle)
{
    const std::weak_ptr<ConversationNodeItem> none;
    return handle.owner_before(none) || none.owner_before(handle);
}

} // namespace

// Only the outermost scope collects the ids and drops them again; a nested one, such as copyItem's
// inside pasteCopy, uses the set it finds. Without the set, idInUse walks the tree for each id.
ConversationTree::IdScope::IdScope(ConversationTree *tree)
    : m_tree(tree)
    , m_outer(!tree->m_idScope)
{
    if (!m_outer)
        return;
    QSet<QByteArray> ids;
    walk(tree->m_root.get(), [&ids](const ConversationItem *item) {
        if (const ruravor::IDRef *ref = ownIdRefOf(item); ref && ref->has_id())
            ids.insert(QByteArray::fromStdString(ref->id()));
        return true;
    });
    tree->m_idScope = std::move(ids);
}

ConversationTree::IdScope::~IdScope()
{
    if (m_outer)
        m_tree->m_idScope.reset();
}

ConversationTree::ConversationTree()
{
    auto root = std::make_shared<ConversationLinkItem>(nullptr);
    auto rootNode = std::make_shared<ConversationNodeItem>(nullptr);
    rootNode->parentLink = root.get();
    root->target = rootNode;
    m_root = std::move(root);
}

ConversationTree::~ConversationTree() = default;

ConversationNodeItem *ConversationTree::rootNode() const
{
    return m_root ? m_root->target.get() : nullptr;
}

void ConversationTree::setRoot(std::shared_ptr<ConversationLinkItem> root)
{
    // The maps and the cut flag speak of the old tree's items, and the cached set holds their bare
    // addresses, so they are reset with it.
    m_root = std::move(root);
    copyMap.clear();
    pasteMap.clear();
    clipboardFromCut = false;
    shapeChanged();
}

void ConversationTree::walk(const ConversationItem *start,
                            const std::function<bool(const ConversationItem *)> &visit)
{
    std::vector<const ConversationItem *> stack;
    if (start)
        stack.push_back(start);
    while (!stack.empty()) {
        const ConversationItem *item = stack.back();
        stack.pop_back();
        if (!visit(item))
            return;
        if (const ConversationNodeItem *node = AsNodeItem(item)) {
            // Pushed last to first, so they are popped first to last: with links A and B, A and
            // its whole branch come before B. The stack holds bare pointers, so visit must not
            // destroy items still to come. References are not followed.
            for (int i = node->links.size() - 1; i >= 0; --i)
                stack.push_back(node->links.at(i).get());
        } else if (const ConversationLinkItem *link = AsLinkItem(item)) {
            if (link->target)
                stack.push_back(link->target.get());
        }
    }
}

int ConversationTree::rowOf(const ConversationLinkItem *link)
{
    if (!link || !link->parentNode)
        return -1;
    const QList<std::shared_ptr<ConversationLinkItem>> &siblings = link->parentNode->links;
    for (int row = 0; row < siblings.size(); ++row) {
        if (siblings.at(row).get() == link)
            return row;
    }
    return -1;
}

bool ConversationTree::isInTree(const ConversationNodeItem *item) const
{
    // The set is filled on the first question after a change. attach and detach are static and
    // cannot reset the flag, so whoever calls them has to call shapeChanged, or the answer is that
    // of the old shape.
    if (!m_reachableValid) {
        m_reachable.clear();
        walk(m_root.get(), [this](const ConversationItem *at) {
            if (const ConversationNodeItem *node = AsNodeItem(at))
                m_reachable.insert(node);
            return true;
        });
        m_reachableValid = true;
    }
    return item && m_reachable.contains(item);
}

bool ConversationTree::containsItem(const ConversationItem *target,
                                    const ConversationItem *start) const
{
    bool found = false;
    walk(start, [&](const ConversationItem *item) {
        found = item == target;
        return !found;
    });
    return found;
}

ConversationItem *ConversationTree::findItemById(const std::string &id) const
{
    ConversationItem *found = nullptr;
    walk(m_root.get(), [&](const ConversationItem *item) {
        // Going through ownIdRefOf keeps a reference from being returned in place of the node
        // whose id it shares.
        const ruravor::IDRef *ref = ownIdRefOf(item);
        if (ref && ref->has_id() && ref->id() == id) {
            found = const_cast<ConversationItem *>(item);
            return false;
        }
        return true;
    });
    return found;
}

bool ConversationTree::idInUse(const QByteArray &id) const
{
    if (m_idScope)
        return m_idScope->contains(id);
    return findItemById(id.toStdString()) != nullptr;
}

// The search for the id does not spare the item itself, so the item must not be in the tree yet:
// there it would meet its own id and get a new one. copyOneNode accordingly calls this before it
// sets the parent's target.
void ConversationTree::ensureUniqueId(ConversationItem *item)
{
    ruravor::IDRef *ref = mutableIdRefOf(item);
    if (!ref)
        return;
    const QByteArray id = QByteArray::fromStdString(ref->id());
    QByteArray kept = id;
    if (!ref->has_id() || idInUse(id)) {
        kept = ObjectIdGenerator::instance()->newHexId().toLatin1();
        ref->set_id(kept.toStdString());
    }
    // Kept ids are entered too, so a second item with the same id in this operation gets a fresh
    // one although neither is in the tree yet.
    if (m_idScope)
        m_idScope->insert(kept);
}

void ConversationTree::ensureUniqueLinkIds(ConversationItem *start)
{
    std::vector<ConversationItem *> links;
    walk(start, [&links](const ConversationItem *item) {
        const ConversationLinkItem *link = AsLinkItem(item);
        if (link && link->link && link->link->has_idref())
            links.push_back(const_cast<ConversationItem *>(item));
        return true;
    });
    for (ConversationItem *link : links)
        ensureUniqueId(link);
}

std::shared_ptr<ConversationLinkItem> ConversationTree::newLink()
{
    auto message = std::make_unique<ruravor::ConversationLink>();
    message->set_responsetext(std::string());
    // An index left unset would read as 0 and name the first node; -1 ends the dialogue.
    message->set_nextnodeindex(-1);
    return std::make_shared<ConversationLinkItem>(std::move(message));
}

std::shared_ptr<ConversationNodeItem> ConversationTree::newNode()
{
    auto message = std::make_shared<ruravor::ConversationNode>();
    message->mutable_idref()->set_id(ObjectIdGenerator::instance()->newHexId().toStdString());
    message->set_index(-1);
    message->set_text(std::string());
    message->set_nodetype(ruravor::ConversationNodeType_Simple);
    return std::make_shared<ConversationNodeItem>(std::move(message));
}

void ConversationTree::attach(ConversationItem *parent,
                              const std::shared_ptr<ConversationItem> &item)
{
    // The casts are unchecked: a node takes only a link and a link only a node, as canPaste tests.
    // The old parent is not touched, so the item has to be detached before.
    if (ConversationNodeItem *node = AsNodeItem(parent)) {
        auto link = std::static_pointer_cast<ConversationLinkItem>(item);
        link->parentNode = node;
        node->links.append(std::move(link));
    } else if (ConversationLinkItem *link = AsLinkItem(parent)) {
        auto node = std::static_pointer_cast<ConversationNodeItem>(item);
        node->parentLink = link;
        link->target = std::move(node);
    }
}

std::shared_ptr<ConversationItem> ConversationTree::detach(ConversationItem *item)
{
    if (!item)
        return nullptr;
    // Taken before the parent lets go, since the parent may hold the last pointer and the item
    // would be destroyed. For an item without a parent that really holds it the result is null and
    // nothing changes.
    std::shared_ptr<ConversationItem> detached = item->shared_from_this();
    if (ConversationNodeItem *node = AsNodeItem(item)) {
        ConversationLinkItem *link = node->parentLink;
        if (!link || link->target.get() != node)
            return nullptr;
        link->target.reset();
        node->parentLink = nullptr;
        return detached;
    }
    auto *link = static_cast<ConversationLinkItem *>(item);
    const int row = rowOf(link);
    if (row < 0)
        return nullptr;
    link->parentNode->links.removeAt(row);
    link->parentNode = nullptr;
    return detached;
}

std::shared_ptr<ConversationNodeItem>
ConversationTree::copyOneNode(const ConversationNodeItem *source, ConversationLinkItem *parent,
                              bool usePasteMap)
{
    // A reference shares the message of the node it stands for; a node gets a copy of its own,
    // with an id no other node of the tree has.
    std::shared_ptr<ruravor::ConversationNode> message = source->node;
    if (message && !source->isReference())
        message = std::make_shared<ruravor::ConversationNode>(*source->node);
    auto copy = std::make_shared<ConversationNodeItem>(std::move(message));
    if (!source->isReference())
        ensureUniqueId(copy.get());
    copy->expanded = source->expanded;
    copy->reference = source->reference;
    copy->unresolved = source->unresolved;
    if (parent) {
        parent->target = copy;
        copy->parentLink = parent;
    }
    const std::weak_ptr<ConversationNodeItem> key = std::static_pointer_cast<ConversationNodeItem>(
        const_cast<ConversationNodeItem *>(source)->shared_from_this());
    map(usePasteMap)[key] = copy;
    return copy;
}

std::shared_ptr<ConversationLinkItem>
ConversationTree::copyOneLink(const ConversationLinkItem *source, ConversationNodeItem *parent)
{
    std::unique_ptr<ruravor::ConversationLink> message;
    // The link's id is copied along, so source and copy share it until ensureUniqueLinkIds runs.
    if (source->link)
        message = std::make_unique<ruravor::ConversationLink>(*source->link);
    auto copy = std::make_shared<ConversationLinkItem>(std::move(message));
    copy->expanded = source->expanded;
    if (parent) {
        parent->links.append(copy);
        copy->parentNode = parent;
    }
    return copy;
}

std::shared_ptr<ConversationItem> ConversationTree::copyItem(const ConversationItem *source,
                                                             ConversationItem *parent,
                                                             bool usePasteMap)
{
    if (!source)
        return nullptr;
    IdScope scope(this);
    struct Work
    {
        const ConversationItem *source;
        ConversationItem *parent;
    };
    std::shared_ptr<ConversationItem> top;
    std::vector<Work> stack { { source, parent } };
    // Each copy is hung on its parent as it is made, so top keeps the whole branch alive and the
    // bare parent pointers on the stack stay valid. For a null parent the casts give null and the
    // first copy stays detached.
    while (!stack.empty()) {
        const Work work = stack.back();
        stack.pop_back();
        std::shared_ptr<ConversationItem> copy;
        if (const ConversationNodeItem *node = AsNodeItem(work.source)) {
            copy = copyOneNode(node, AsLinkItem(work.parent), usePasteMap);
            for (int i = node->links.size() - 1; i >= 0; --i)
                stack.push_back({ node->links.at(i).get(), copy.get() });
        } else if (const ConversationLinkItem *link = AsLinkItem(work.source)) {
            copy = copyOneLink(link, AsNodeItem(work.parent));
            if (link->target)
                stack.push_back({ link->target.get(), copy.get() });
        }
        if (!top)
            top = copy;
    }
    return top;
}

std::shared_ptr<ConversationItem> ConversationTree::copyBranch(const ConversationItem *source,
                                                               bool usePasteMap)
{
    // The map is cleared first so that it holds this copy only, and references are moved last
    // because a reference can come before its node in the walk.
    clearCopyMap(usePasteMap);
    std::shared_ptr<ConversationItem> copy = copyItem(source, nullptr, usePasteMap);
    remapReferences(copy.get(), usePasteMap);
    return copy;
}

void ConversationTree::remapReferences(ConversationItem *start, bool usePasteMap)
{
    const ConversationCopyMap &chosen = map(usePasteMap);
    if (chosen.empty())
        return;
    walk(start, [&chosen](const ConversationItem *item) {
        auto *node = const_cast<ConversationNodeItem *>(AsNodeItem(item));
        if (!node || !node->isReference())
            return true;
        // A branch with node A and a reference to it is first copied as A2 and a reference still
        // set to A; the map leads from A to A2, and the reference takes A2's message too. A
        // reference to a node outside the branch finds no entry and stays as it was.
        const auto found = chosen.find(node->reference);
        if (found == chosen.end())
            return true;
        if (std::shared_ptr<ConversationNodeItem> copy = found->second.lock()) {
            node->reference = copy;
            node->node = copy->node;
        }
        return true;
    });
    shapeChanged();
}

bool ConversationTree::canPaste(const ConversationItem *parent,
                                const ConversationItem *clipboardItem) const
{
    if (!clipboardItem || !parent || parent == m_root.get())
        return false;
    if (const ConversationNodeItem *node = AsNodeItem(parent))
        return clipboardItem->isLink() && !node->isReference() && !node->unresolved;
    const ConversationLinkItem *link = AsLinkItem(parent);
    return link && !link->target && clipboardItem->isNode();
}

std::shared_ptr<ConversationItem> ConversationTree::pasteCopy(const ConversationItem *clipboardItem)
{
    clearCopyMap(true);
    IdScope scope(this);
    std::shared_ptr<ConversationItem> copy = copyItem(clipboardItem, nullptr, true);
    remapReferences(copy.get(), true);
    // After a cut, a reference in the tree still names the removed node N. copyMap leads from N to
    // the clipboard's copy N1, and pasteMap, filled by this paste, from N1 to the pasted N2. The
    // order counts: with pasteMap first, N would find no entry, and the reference would end on the
    // clipboard's N1.
    if (clipboardFromCut) {
        remapReferences(m_root.get(), false);
        remapReferences(m_root.get(), true);
    }
    // Runs while scope is open, so link ids are also compared with those just given to the copied
    // nodes, which are not in the tree yet.
    ensureUniqueLinkIds(copy.get());
    return copy;
}

// Locking shows only that the node still lives; whether it is in the tree is for isInTree to say.
// A node whose copiedFrom was never set gives null as well.
std::shared_ptr<ConversationNodeItem>
ConversationTree::standsFor(const ConversationNodeItem *clipboardItem) const
{
    // A copied reference stands for its node; a copied node for the node it was copied from.
    return clipboardItem->isReference() ? clipboardItem->referencedItem()
                                        : clipboardItem->copiedFrom.lock();
}

bool ConversationTree::canPasteAsLink(const ConversationItem *parent,
                                      const ConversationItem *clipboardItem) const
{
    if (!clipboardItem || !clipboardItem->isNode() || !parent)
        return false;
    const auto *clipboardNode = static_cast<const ConversationNodeItem *>(clipboardItem);
    const ConversationLinkItem *link = AsLinkItem(parent);
    if (!clipboardNode->node || !link || link == m_root.get() || link->target)
        return false;
    // A reference must lead to a node of this very tree; one to a node that is gone, or that
    // lives in another conversation, would only end the dialogue. A node that Cut took out
    // stands for nothing: it comes back as itself.
    const std::weak_ptr<ConversationNodeItem> stands =
        clipboardNode->isReference() ? clipboardNode->reference : clipboardNode->copiedFrom;
    // isSet separates two cases that both lock to null: a handle never set, as after a cut, is
    // accepted, while one whose node has died is refused below.
    if (!isSet(stands))
        return true;
    const std::shared_ptr<ConversationNodeItem> real = stands.lock();
    return real && isInTree(real.get());
}
