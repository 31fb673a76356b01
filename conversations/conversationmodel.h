#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QAbstractItemModel>
#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

class ConversationItem;
class ConversationLinkItem;
class ConversationNodeItem;

// Node item of the tree -> its copy. Keys and values are weak: an entry never keeps an item
// alive, and a key still matches the references to its item after that item is gone.
using ConversationCopyMap =
    std::map<std::weak_ptr<ConversationNodeItem>, std::weak_ptr<ConversationNodeItem>,
             std::owner_less<std::weak_ptr<ConversationNodeItem>>>;

// The conversation editor's tree of node and link items, shown read-only in one column. It
// offers every change of the tree's shape: adding, detaching and moving items, deep copies for
// the clipboard, pasting, and pasting a node as a reference.
class ConversationModel : public QAbstractItemModel
{
public:
    explicit ConversationModel(QObject *parent = nullptr);
    ~ConversationModel() override;

    // The invisible root: a link item without message whose target is the root row. Replaces
    // (and lets go of) the previous tree and resets the model.
    void setRootItem(std::shared_ptr<ConversationLinkItem> root);

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The item of a valid index of this model; the root item (or null) for any other index.
    ConversationItem *itemFromIndex(const QModelIndex &index) const;
    // The index of an item of the tree; invalid for the root item and items outside the tree.
    QModelIndex indexFromItem(const ConversationItem *item) const;

    ConversationItem *findItemById(const std::string &id) const;
    // Keeps the item's id unless it is missing or already used in the tree; else a fresh one.
    void ensureUniqueId(ConversationItem *item);
    // A link on a node, or a node on a link that leads nowhere; true when a node was added.
    bool addItem(const QModelIndex &parent);
    // Detaches the item with its branch; it lives on while anything else holds it.
    std::shared_ptr<ConversationItem> removeItem(const QModelIndex &index);
    // Detaches the item and lets go of it.
    void deleteItem(const QModelIndex &index);
    // Puts a link at the place of a sibling link; true when it moved.
    bool moveLink(const QModelIndex &from, const QModelIndex &to);

    // Deep copies of an item and its branch; a null parent gives a detached copy.
    std::shared_ptr<ConversationNodeItem> copyNodeItem(ConversationLinkItem *parent,
                                                       const ConversationNodeItem *source,
                                                       bool usePasteMap);
    std::shared_ptr<ConversationLinkItem> copyLinkItem(ConversationNodeItem *parent,
                                                       const ConversationLinkItem *source,
                                                       bool usePasteMap);
    // As the copies, with the chosen map emptied first and the references inside the copy
    // redirected to the copies of their nodes.
    std::shared_ptr<ConversationNodeItem> copyNodeBranch(ConversationLinkItem *parent,
                                                         const ConversationNodeItem *source,
                                                         bool usePasteMap);
    std::shared_ptr<ConversationLinkItem> copyLinkBranch(ConversationNodeItem *parent,
                                                         const ConversationLinkItem *source,
                                                         bool usePasteMap);
    void remapReferences(ConversationItem *start, bool usePasteMap);
    void clearCopyMap(bool usePasteMap);
    // A link onto a node, or a node onto a link that leads nowhere; true when it was pasted.
    bool paste(const QModelIndex &parent, const ConversationItem *clipboardItem,
               bool clearPasteMapFirst);
    // Gives a link that leads nowhere a reference to the clipboard node's tree node; a node that
    // Cut took out comes back as Paste brings it. True when it was pasted.
    bool pasteAsLink(const QModelIndex &parent, const ConversationNodeItem *clipboardItem);
    // Whether the paste or the paste as link would add anything there.
    bool canPaste(const QModelIndex &parent, const ConversationItem *clipboardItem) const;
    bool canPasteAsLink(const QModelIndex &parent, const ConversationItem *clipboardItem) const;
    bool containsItem(const ConversationItem *target, const ConversationItem *start) const;
    QIcon itemIcon(const ConversationItem *item) const;

    // Whether the node item is part of the tree now. Worked out once per change of the shape.
    bool isInTree(const ConversationNodeItem *item) const;
    // Runs a change of the tree's items that no row signal describes (an undo putting back an
    // earlier shape), as a reset of the model.
    void reshape(const std::function<void()> &change);

    // The scene's actors by id and their speaker names, for the speaker part of the texts.
    void setSceneActors(const QList<QByteArray> &actorIds);
    void setSpeakerNames(const QStringList &names) { m_speakerNames = names; }
    QStringList speakerNames() const { return m_speakerNames; }

    std::shared_ptr<ConversationLinkItem> rootItem;
    QMap<QString, QImage> partImages;
    ConversationCopyMap copyMap;
    ConversationCopyMap pasteMap;
    bool clipboardFromCut = false;

private:
    QString displayText(const ConversationItem *item) const;
    ConversationCopyMap &map(bool usePasteMap) { return usePasteMap ? pasteMap : copyMap; }
    // One deep copy; the source's branch is walked without recursion.
    std::shared_ptr<ConversationItem> copyBranch(const ConversationItem *source,
                                                 ConversationItem *parent, bool usePasteMap);
    std::shared_ptr<ConversationNodeItem>
    copyOneNode(const ConversationNodeItem *source, ConversationLinkItem *parent, bool usePasteMap);
    std::shared_ptr<ConversationLinkItem> copyOneLink(const ConversationLinkItem *source,
                                                      ConversationNodeItem *parent);
    // Gives the links of a branch about to join the tree ids no other item uses.
    void ensureUniqueLinkIds(ConversationItem *start);
    bool idInUse(const QByteArray &id) const;
    void shapeChanged() { m_reachableValid = false; }

    // While one operation copies many items, the ids of the tree are collected once.
    class IdScope
    {
    public:
        explicit IdScope(ConversationModel *model);
        ~IdScope();

    private:
        ConversationModel *m_model;
        bool m_outer;
    };
    std::optional<QSet<QByteArray>> m_idScope;

    QStringList m_speakerNames;
    QHash<QByteArray, int> m_actorPositions; // first actor of each scene id
    mutable QSet<const ConversationNodeItem *> m_reachable;
    mutable bool m_reachableValid = false;
};
