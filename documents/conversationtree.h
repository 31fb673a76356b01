#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QByteArray>
#include <QSet>

class ConversationItem;
class ConversationLinkItem;
class ConversationNodeItem;

// Node item of the tree -> its copy. Keys and values are weak: an entry never keeps an item
// alive, and a key still matches the references to its item after that item is gone.
using ConversationCopyMap =
    std::map<std::weak_ptr<ConversationNodeItem>, std::weak_ptr<ConversationNodeItem>,
             std::owner_less<std::weak_ptr<ConversationNodeItem>>>;

// The items of one conversation: an invisible root link whose target is the root row, and
// below it the root links with their nodes. It offers what changes of the shape need (new
// items, attaching and detaching them, moves, deep copies for the clipboard, pastes, unique
// ids) and tells nobody: the document that owns it tells its views.
class ConversationTree
{
public:
    ConversationTree();
    ~ConversationTree();
    ConversationTree(const ConversationTree &) = delete;
    ConversationTree &operator=(const ConversationTree &) = delete;

    const std::shared_ptr<ConversationLinkItem> &root() const { return m_root; }
    ConversationNodeItem *rootNode() const;
    // Replaces (and lets go of) the whole tree; the copy maps are emptied.
    void setRoot(std::shared_ptr<ConversationLinkItem> root);

    // Visits the items below start, start first, children in order, without recursion, until
    // visit gives false.
    static void walk(const ConversationItem *start,
                     const std::function<bool(const ConversationItem *)> &visit);
    // The row of a link among its node's links; -1 when detached.
    static int rowOf(const ConversationLinkItem *link);

    ConversationItem *findItemById(const std::string &id) const;
    // Keeps the item's id unless it is missing or already used in the tree; else a fresh one.
    void ensureUniqueId(ConversationItem *item);
    // Whether the node item is part of the tree now. Worked out once per change of the shape.
    bool isInTree(const ConversationNodeItem *item) const;
    bool containsItem(const ConversationItem *target, const ConversationItem *start) const;
    // Every change of the shape calls it.
    void shapeChanged() { m_reachableValid = false; }

    // An empty link that ends the dialogue, and an empty simple node with an id of its own.
    static std::shared_ptr<ConversationLinkItem> newLink();
    std::shared_ptr<ConversationNodeItem> newNode();
    // Puts a detached link at the end of a node's links, or a detached node on a link that
    // leads nowhere.
    static void attach(ConversationItem *parent, const std::shared_ptr<ConversationItem> &item);
    // Takes the item with its branch out of the tree; it lives on while anything holds it.
    static std::shared_ptr<ConversationItem> detach(ConversationItem *item);

    // Deep copies of an item and its branch; a null parent gives a detached copy. The copies
    // of nodes are entered in the chosen map.
    std::shared_ptr<ConversationItem> copyItem(const ConversationItem *source,
                                               ConversationItem *parent, bool usePasteMap);
    // As copyItem, with the chosen map emptied first and the references inside the copy
    // redirected to the copies of their nodes: what Copy and Cut put into the clipboard.
    std::shared_ptr<ConversationItem> copyBranch(const ConversationItem *source, bool usePasteMap);
    void remapReferences(ConversationItem *start, bool usePasteMap);
    void clearCopyMap(bool usePasteMap) { map(usePasteMap).clear(); }

    // Whether a paste of the clipboard's item onto the item would add something there: a link
    // onto a node, or a node onto a link that leads nowhere.
    bool canPaste(const ConversationItem *parent, const ConversationItem *clipboardItem) const;
    // The copy a paste attaches, with its references following the copies (and, after a cut,
    // the tree's references following the cut nodes' copies) and link ids of its own.
    std::shared_ptr<ConversationItem> pasteCopy(const ConversationItem *clipboardItem);
    // Whether the clipboard's node can be pasted onto the link as a reference to its node.
    bool canPasteAsLink(const ConversationItem *parent,
                        const ConversationItem *clipboardItem) const;
    // The tree node a clipboard node stands for, when it is still in the tree; null for a node
    // that Cut took out.
    std::shared_ptr<ConversationNodeItem>
    standsFor(const ConversationNodeItem *clipboardItem) const;

    // Node items of the tree and the copies Copy or Cut made of them, and the copies of those
    // a paste made: references follow a cut node to where it is pasted.
    ConversationCopyMap copyMap;
    ConversationCopyMap pasteMap;
    // Whether the clipboard's item was cut from this tree.
    bool clipboardFromCut = false;

private:
    ConversationCopyMap &map(bool usePasteMap) { return usePasteMap ? pasteMap : copyMap; }
    std::shared_ptr<ConversationNodeItem>
    copyOneNode(const ConversationNodeItem *source, ConversationLinkItem *parent, bool usePasteMap);
    static std::shared_ptr<ConversationLinkItem> copyOneLink(const ConversationLinkItem *source,
                                                             ConversationNodeItem *parent);
    // Gives the links of a branch about to join the tree ids no other item uses.
    void ensureUniqueLinkIds(ConversationItem *start);
    bool idInUse(const QByteArray &id) const;

    // While one operation copies many items, the ids of the tree are collected once.
    class IdScope
    {
    public:
        explicit IdScope(ConversationTree *tree);
        ~IdScope();

    private:
        ConversationTree *m_tree;
        bool m_outer;
    };
    std::optional<QSet<QByteArray>> m_idScope;

    std::shared_ptr<ConversationLinkItem> m_root;
    mutable QSet<const ConversationNodeItem *> m_reachable;
    mutable bool m_reachableValid = false;
};
