#include "conversationmodel.h"

#include "conversationlinkitem.h"
#include "conversationnodeitem.h"
#include "conversationresources.h"
#include "objectid.h"
#include "ruravor.pb.h"
#include "stringconversion.h"
#include "triggermodel.h"

#include <algorithm>
#include <vector>

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStandardItem>

namespace {

ConversationNodeItem *asNode(ConversationItem *item)
{
    return item && item->isNode() ? static_cast<ConversationNodeItem *>(item) : nullptr;
}

ConversationLinkItem *asLink(ConversationItem *item)
{
    return item && item->isLink() ? static_cast<ConversationLinkItem *>(item) : nullptr;
}

const ConversationNodeItem *asNode(const ConversationItem *item)
{
    return item && item->isNode() ? static_cast<const ConversationNodeItem *>(item) : nullptr;
}

const ConversationLinkItem *asLink(const ConversationItem *item)
{
    return item && item->isLink() ? static_cast<const ConversationLinkItem *>(item) : nullptr;
}

// The id of an item's message, when the message has one.
const ruravor::IDRef *idRefOf(const ConversationItem *item)
{
    if (const ConversationNodeItem *node = asNode(item))
        return node->node && node->node->has_idref() ? &node->node->idref() : nullptr;
    if (const ConversationLinkItem *link = asLink(item))
        return link->link && link->link->has_idref() ? &link->link->idref() : nullptr;
    return nullptr;
}

// The id an item holds as its own: a reference shares the id of the node it stands for, which
// is that node's to keep, also while Cut holds it outside the tree.
const ruravor::IDRef *ownIdRefOf(const ConversationItem *item)
{
    const ConversationNodeItem *node = asNode(item);
    return node && node->isReference() ? nullptr : idRefOf(item);
}

ruravor::IDRef *mutableIdRefOf(ConversationItem *item)
{
    if (ConversationNodeItem *node = asNode(item))
        return node->node ? node->node->mutable_idref() : nullptr;
    if (ConversationLinkItem *link = asLink(item))
        return link->link ? link->link->mutable_idref() : nullptr;
    return nullptr;
}

int rowOfLink(const ConversationLinkItem *link)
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

// Visits the items below start, start first, children in order, without recursion.
template<typename Visit> void walk(const ConversationItem *start, Visit visit)
{
    std::vector<const ConversationItem *> stack;
    if (start)
        stack.push_back(start);
    while (!stack.empty()) {
        const ConversationItem *item = stack.back();
        stack.pop_back();
        if (!visit(item))
            return;
        if (const ConversationNodeItem *node = asNode(item)) {
            for (int i = node->links.size() - 1; i >= 0; --i)
                stack.push_back(node->links.at(i).get());
        } else if (const ConversationLinkItem *link = asLink(item)) {
            if (link->target)
                stack.push_back(link->target.get());
        }
    }
}

QString commentPart(const std::string &comment)
{
    return comment.empty()
        ? QString()
        : QStringLiteral("(* ") + FromStdString(comment) + QStringLiteral(" *) ");
}

bool hasRows(const QStandardItem *category)
{
    return category && category->rowCount() > 0;
}

} // namespace

ConversationModel::IdScope::IdScope(ConversationModel *model)
    : m_model(model)
    , m_outer(!model->m_idScope)
{
    if (!m_outer)
        return;
    QSet<QByteArray> ids;
    walk(model->rootItem.get(), [&ids](const ConversationItem *item) {
        if (const ruravor::IDRef *ref = ownIdRefOf(item); ref && ref->has_id())
            ids.insert(QByteArray::fromStdString(ref->id()));
        return true;
    });
    model->m_idScope = std::move(ids);
}

ConversationModel::IdScope::~IdScope()
{
    if (m_outer)
        m_model->m_idScope.reset();
}

ConversationModel::ConversationModel(QObject *parent)
    : QAbstractItemModel(parent)
{
    InitConversationResources();
    const struct
    {
        const char *key;
        const char *file;
    } parts[] = {
        { "action", ":/images/resources/script-attribute.png" },
        { "condition", ":/images/resources/script-attribute-c.png" },
        { "aux", ":/images/resources/arrow-join.png" },
        { "node", ":/images/resources/navigation.png" },
        { "link", ":/images/resources/chain.png" },
    };
    for (const auto &part : parts)
        partImages.insert(QString::fromLatin1(part.key), QImage(QString::fromLatin1(part.file)));
}

ConversationModel::~ConversationModel() = default;

void ConversationModel::setRootItem(std::shared_ptr<ConversationLinkItem> root)
{
    beginResetModel();
    rootItem = std::move(root);
    shapeChanged();
    endResetModel();
}

ConversationItem *ConversationModel::itemFromIndex(const QModelIndex &index) const
{
    if (index.isValid() && index.model() == this && index.internalPointer())
        return static_cast<ConversationItem *>(index.internalPointer());
    return rootItem.get();
}

QModelIndex ConversationModel::indexFromItem(const ConversationItem *item) const
{
    if (!item || !rootItem || item == rootItem.get())
        return QModelIndex();
    // The row of every item on the way up; the way must end at the root.
    QList<int> rows;
    const ConversationItem *at = item;
    while (at != rootItem.get()) {
        if (const ConversationNodeItem *node = asNode(at)) {
            if (!node->parentLink || node->parentLink->target.get() != node)
                return QModelIndex();
            rows.prepend(0);
            at = node->parentLink;
        } else {
            const ConversationLinkItem *link = asLink(at);
            const int row = rowOfLink(link);
            if (row < 0)
                return QModelIndex();
            rows.prepend(row);
            at = link->parentNode;
        }
    }
    QModelIndex index;
    for (int row : std::as_const(rows))
        index = this->index(row, 0, index);
    return index;
}

QModelIndex ConversationModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!rootItem || row < 0 || column < 0)
        return QModelIndex();
    ConversationItem *item = itemFromIndex(parent);
    if (ConversationNodeItem *node = asNode(item)) {
        if (row < node->links.size())
            return createIndex(row, column, node->links.at(row).get());
    } else if (ConversationLinkItem *link = asLink(item)) {
        if (row == 0 && link->target)
            return createIndex(0, column, link->target.get());
    }
    return QModelIndex();
}

QModelIndex ConversationModel::parent(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return QModelIndex();
    ConversationItem *item = itemFromIndex(index);
    if (ConversationNodeItem *node = asNode(item)) {
        ConversationLinkItem *link = node->parentLink;
        if (!link || !link->parentNode)
            return QModelIndex();
        const int row = rowOfLink(link);
        return row < 0 ? QModelIndex() : createIndex(row, 0, link);
    }
    if (ConversationLinkItem *link = asLink(item)) {
        ConversationNodeItem *node = link->parentNode;
        if (!node || !node->parentLink)
            return QModelIndex();
        return createIndex(0, 0, node);
    }
    return QModelIndex();
}

int ConversationModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const ConversationItem *item = itemFromIndex(parent);
    if (const ConversationNodeItem *node = asNode(item))
        return node->links.size();
    if (const ConversationLinkItem *link = asLink(item))
        return link->target ? 1 : 0;
    return 0;
}

int ConversationModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ConversationModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.column() != 0
        || !index.internalPointer())
        return QVariant();
    const ConversationItem *item = itemFromIndex(index);
    switch (role) {
    case Qt::DisplayRole:
        return displayText(item);
    case Qt::DecorationRole:
        return itemIcon(item);
    case Qt::ForegroundRole:
        if (const ConversationNodeItem *node = asNode(item)) {
            if (node->isReference() || node->unresolved)
                return QColor(Qt::lightGray);
            return QColor(node->node ? Qt::blue : Qt::darkGray);
        }
        return QColor(Qt::red);
    default:
        return QVariant();
    }
}

namespace {

// A row shows one line: a text longer than any screen is cut there, as laying all of it out
// would hold the window.
constexpr qsizetype RowTextLength = 1000;

QString rowText(const std::string &text)
{
    // Each character takes at most four bytes: the cut's characters are all read whole.
    const size_t read = std::min(text.size(), size_t(RowTextLength) * 4);
    QString shown = QString::fromUtf8(text.data(), qsizetype(read));
    if (shown.size() <= RowTextLength && read == text.size())
        return shown;
    qsizetype length = std::min(shown.size(), RowTextLength);
    if (shown.at(length - 1).isHighSurrogate())
        --length;
    shown.truncate(length);
    return shown + QChar(0x2026);
}

} // namespace

QString ConversationModel::displayText(const ConversationItem *item) const
{
    if (const ConversationLinkItem *link = asLink(item)) {
        QString text;
        if (link->link) {
            if (link->link->has_comment())
                text += commentPart(link->link->comment());
            text += rowText(link->link->responsetext());
        }
        if (!link->target)
            text += QStringLiteral(" [END DIALOGUE]");
        return text;
    }
    const ConversationNodeItem *node = asNode(item);
    if (!node)
        return QString();
    if (!node->node)
        return node->unresolved ? QStringLiteral("[BROKEN LINK]") : QStringLiteral("[ROOT]");
    const ruravor::ConversationNode &message = *node->node;
    if (!message.has_text())
        return QString();
    QString text = rowText(message.text());
    if (!text.isEmpty() && message.has_sourceinsceneref()) {
        const int position =
            m_actorPositions.value(QByteArray::fromStdString(message.sourceinsceneref().id()), -1);
        if (position >= 0 && position < m_speakerNames.size())
            text.prepend(QLatin1Char('[') + m_speakerNames.at(position).toUpper()
                         + QStringLiteral("] "));
    }
    if (!text.isEmpty() && message.has_sourcewithtaginscene())
        text.prepend(QStringLiteral("[TAG: ") + FromStdString(message.sourcewithtaginscene())
                     + QStringLiteral("] "));
    if (node->isReference()) {
        if (clipboardFromCut && copyMap.count(node->reference))
            text.prepend(QStringLiteral("[CLIPBOARD] "));
        const std::shared_ptr<ConversationNodeItem> real = node->referencedItem();
        if (!real || !isInTree(real.get()))
            text.prepend(QStringLiteral("[BROKEN LINK] "));
    } else if (node->links.isEmpty()) {
        return text + QStringLiteral(" [END DIALOGUE]");
    }
    if (text.isEmpty())
        text = QStringLiteral("[EMPTY LINE]");
    if (message.has_comment())
        text.prepend(commentPart(message.comment()));
    return text;
}

QIcon ConversationModel::itemIcon(const ConversationItem *item) const
{
    int node = 0;
    int condition = 0;
    int action = 0;
    int aux = 0;
    int link = 0;
    const TriggerModel *triggers = item ? item->triggers.get() : nullptr;
    if (const ConversationNodeItem *nodeItem = asNode(item)) {
        const bool reference = nodeItem->isReference() || nodeItem->unresolved;
        node = reference ? 0 : 1;
        aux = reference ? 1 : 0;
        action = (triggers && hasRows(triggers->actionsItem))
            || (nodeItem->node && nodeItem->node->has_actions());
    } else if (const ConversationLinkItem *linkItem = asLink(item)) {
        link = 1;
        condition = (triggers && hasRows(triggers->conditionsItem))
            || (linkItem->link && linkItem->link->has_conditions());
        action = (triggers && hasRows(triggers->actionsItem))
            || (linkItem->link && linkItem->link->has_actions());
    }
    const QString key = QStringLiteral("ConvoIcon?node=%1,condition=%2,action=%3,aux=%4,link=%5")
                            .arg(node)
                            .arg(condition)
                            .arg(action)
                            .arg(aux)
                            .arg(link);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return QIcon(pixmap);
    const int parts = node + condition + action + aux + link;
    QImage image(16 * parts, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(image.rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    int x = 0;
    const std::pair<int, const char *> order[] = {
        { node, "node" },           { aux, "aux" },       { link, "link" },
        { condition, "condition" }, { action, "action" },
    };
    for (const auto &[set, name] : order) {
        if (!set)
            continue;
        const QImage part = partImages.value(QString::fromLatin1(name));
        painter.drawImage(x, 0, part);
        x += part.width();
    }
    painter.end();
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pixmap);
    return QIcon(pixmap);
}

bool ConversationModel::isInTree(const ConversationNodeItem *item) const
{
    if (!m_reachableValid) {
        m_reachable.clear();
        walk(rootItem.get(), [this](const ConversationItem *at) {
            if (const ConversationNodeItem *node = asNode(at))
                m_reachable.insert(node);
            return true;
        });
        m_reachableValid = true;
    }
    return item && m_reachable.contains(item);
}

void ConversationModel::reshape(const std::function<void()> &change)
{
    beginResetModel();
    change();
    shapeChanged();
    endResetModel();
}

void ConversationModel::setSceneActors(const QList<QByteArray> &actorIds)
{
    m_actorPositions.clear();
    for (int position = 0; position < actorIds.size(); ++position) {
        if (!m_actorPositions.contains(actorIds.at(position)))
            m_actorPositions.insert(actorIds.at(position), position);
    }
}

ConversationItem *ConversationModel::findItemById(const std::string &id) const
{
    ConversationItem *found = nullptr;
    walk(rootItem.get(), [&](const ConversationItem *item) {
        const ruravor::IDRef *ref = ownIdRefOf(item);
        if (ref && ref->has_id() && ref->id() == id) {
            found = const_cast<ConversationItem *>(item);
            return false;
        }
        return true;
    });
    return found;
}

bool ConversationModel::idInUse(const QByteArray &id) const
{
    if (m_idScope)
        return m_idScope->contains(id);
    return findItemById(id.toStdString()) != nullptr;
}

void ConversationModel::ensureUniqueId(ConversationItem *item)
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
    if (m_idScope)
        m_idScope->insert(kept);
}

void ConversationModel::ensureUniqueLinkIds(ConversationItem *start)
{
    std::vector<ConversationItem *> links;
    walk(start, [&links](const ConversationItem *item) {
        const ConversationLinkItem *link = asLink(item);
        if (link && link->link && link->link->has_idref())
            links.push_back(const_cast<ConversationItem *>(item));
        return true;
    });
    for (ConversationItem *link : links)
        ensureUniqueId(link);
}

bool ConversationModel::addItem(const QModelIndex &parent)
{
    ConversationItem *item = itemFromIndex(parent);
    if (!item || item == rootItem.get())
        return false;
    if (ConversationNodeItem *node = asNode(item)) {
        // References stand for a node shown elsewhere: links belong there.
        if (node->isReference() || node->unresolved)
            return false;
        auto message = std::make_unique<ruravor::ConversationLink>();
        message->set_responsetext(std::string());
        message->set_nextnodeindex(-1);
        auto link = std::make_shared<ConversationLinkItem>(std::move(message));
        const int row = node->links.size();
        beginInsertRows(parent, row, row);
        link->parentNode = node;
        node->links.append(link);
        shapeChanged();
        endInsertRows();
        return false;
    }
    ConversationLinkItem *link = asLink(item);
    if (!link || link->target)
        return false;
    auto message = std::make_shared<ruravor::ConversationNode>();
    message->mutable_idref()->set_id(ToStdString(ObjectIdGenerator::instance()->newHexId()));
    message->set_index(-1);
    message->set_text(std::string());
    message->set_nodetype(ruravor::ConversationNodeType_Simple);
    auto node = std::make_shared<ConversationNodeItem>(std::move(message));
    beginInsertRows(parent, 0, 0);
    node->parentLink = link;
    link->target = node;
    shapeChanged();
    endInsertRows();
    return true;
}

std::shared_ptr<ConversationItem> ConversationModel::removeItem(const QModelIndex &index)
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    ConversationItem *item = itemFromIndex(index);
    if (!item || item == rootItem.get())
        return nullptr;
    std::shared_ptr<ConversationItem> detached = item->shared_from_this();
    const QModelIndex parentIndex = parent(index);
    if (ConversationNodeItem *node = asNode(item)) {
        ConversationLinkItem *link = node->parentLink;
        if (!link || link->target.get() != node)
            return nullptr;
        beginRemoveRows(parentIndex, 0, 0);
        link->target.reset();
        node->parentLink = nullptr;
    } else {
        auto *link = static_cast<ConversationLinkItem *>(item);
        const int row = rowOfLink(link);
        if (row < 0)
            return nullptr;
        beginRemoveRows(parentIndex, row, row);
        link->parentNode->links.removeAt(row);
        link->parentNode = nullptr;
    }
    shapeChanged();
    endRemoveRows();
    return detached;
}

void ConversationModel::deleteItem(const QModelIndex &index)
{
    removeItem(index);
}

bool ConversationModel::moveLink(const QModelIndex &from, const QModelIndex &to)
{
    if (!from.isValid() || !to.isValid() || from.model() != this || to.model() != this)
        return false;
    ConversationLinkItem *moved = asLink(itemFromIndex(from));
    ConversationLinkItem *other = asLink(itemFromIndex(to));
    if (!moved || !other || moved == other || !moved->parentNode
        || moved->parentNode != other->parentNode)
        return false;
    const int fromRow = rowOfLink(moved);
    const int toRow = rowOfLink(other);
    if (fromRow < 0 || toRow < 0)
        return false;
    const QModelIndex parentIndex = parent(from);
    // Qt counts the destination before the move: one further down when moving down.
    if (!beginMoveRows(parentIndex, fromRow, fromRow, parentIndex,
                       toRow > fromRow ? toRow + 1 : toRow))
        return false;
    moved->parentNode->links.move(fromRow, toRow);
    endMoveRows();
    return true;
}

std::shared_ptr<ConversationNodeItem>
ConversationModel::copyOneNode(const ConversationNodeItem *source, ConversationLinkItem *parent,
                               bool usePasteMap)
{
    std::shared_ptr<ruravor::ConversationNode> message;
    if (source->node)
        message = std::make_shared<ruravor::ConversationNode>(*source->node);
    auto copy = std::make_shared<ConversationNodeItem>(std::move(message));
    ensureUniqueId(copy.get());
    copy->expanded = source->expanded;
    copy->reference = source->reference;
    copy->unresolved = source->unresolved;
    copy->triggers.reset(source->triggers ? TriggerModel::duplicate(source->triggers.get())
                                          : nullptr);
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
ConversationModel::copyOneLink(const ConversationLinkItem *source, ConversationNodeItem *parent)
{
    std::unique_ptr<ruravor::ConversationLink> message;
    if (source->link)
        message = std::make_unique<ruravor::ConversationLink>(*source->link);
    auto copy = std::make_shared<ConversationLinkItem>(std::move(message));
    copy->triggers.reset(source->triggers ? TriggerModel::duplicate(source->triggers.get())
                                          : nullptr);
    copy->expanded = source->expanded;
    if (parent) {
        parent->links.append(copy);
        copy->parentNode = parent;
    }
    return copy;
}

std::shared_ptr<ConversationItem> ConversationModel::copyBranch(const ConversationItem *source,
                                                                ConversationItem *parent,
                                                                bool usePasteMap)
{
    IdScope scope(this);
    struct Work
    {
        const ConversationItem *source;
        ConversationItem *parent;
    };
    std::shared_ptr<ConversationItem> top;
    std::vector<Work> stack { { source, parent } };
    while (!stack.empty()) {
        const Work work = stack.back();
        stack.pop_back();
        std::shared_ptr<ConversationItem> copy;
        if (const ConversationNodeItem *node = asNode(work.source)) {
            copy = copyOneNode(node, asLink(work.parent), usePasteMap);
            for (int i = node->links.size() - 1; i >= 0; --i)
                stack.push_back({ node->links.at(i).get(), copy.get() });
        } else if (const ConversationLinkItem *link = asLink(work.source)) {
            copy = copyOneLink(link, asNode(work.parent));
            if (link->target)
                stack.push_back({ link->target.get(), copy.get() });
        }
        if (!top)
            top = copy;
    }
    return top;
}

std::shared_ptr<ConversationNodeItem>
ConversationModel::copyNodeItem(ConversationLinkItem *parent, const ConversationNodeItem *source,
                                bool usePasteMap)
{
    if (!source)
        return nullptr;
    return std::static_pointer_cast<ConversationNodeItem>(copyBranch(source, parent, usePasteMap));
}

std::shared_ptr<ConversationLinkItem>
ConversationModel::copyLinkItem(ConversationNodeItem *parent, const ConversationLinkItem *source,
                                bool usePasteMap)
{
    if (!source)
        return nullptr;
    return std::static_pointer_cast<ConversationLinkItem>(copyBranch(source, parent, usePasteMap));
}

std::shared_ptr<ConversationNodeItem>
ConversationModel::copyNodeBranch(ConversationLinkItem *parent, const ConversationNodeItem *source,
                                  bool usePasteMap)
{
    clearCopyMap(usePasteMap);
    std::shared_ptr<ConversationNodeItem> copy = copyNodeItem(parent, source, usePasteMap);
    remapReferences(copy.get(), usePasteMap);
    return copy;
}

std::shared_ptr<ConversationLinkItem>
ConversationModel::copyLinkBranch(ConversationNodeItem *parent, const ConversationLinkItem *source,
                                  bool usePasteMap)
{
    clearCopyMap(usePasteMap);
    std::shared_ptr<ConversationLinkItem> copy = copyLinkItem(parent, source, usePasteMap);
    remapReferences(copy.get(), usePasteMap);
    return copy;
}

void ConversationModel::remapReferences(ConversationItem *start, bool usePasteMap)
{
    const ConversationCopyMap &chosen = map(usePasteMap);
    if (chosen.empty())
        return;
    walk(start, [&chosen](const ConversationItem *item) {
        auto *node = const_cast<ConversationNodeItem *>(asNode(item));
        if (!node || !node->isReference())
            return true;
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

void ConversationModel::clearCopyMap(bool usePasteMap)
{
    map(usePasteMap).clear();
}

bool ConversationModel::canPaste(const QModelIndex &parent,
                                 const ConversationItem *clipboardItem) const
{
    if (!clipboardItem || !parent.isValid() || parent.model() != this)
        return false;
    const ConversationItem *item = itemFromIndex(parent);
    if (const ConversationNodeItem *node = asNode(item))
        return clipboardItem->isLink() && !node->isReference() && !node->unresolved;
    const ConversationLinkItem *link = asLink(item);
    return link && link != rootItem.get() && !link->target && clipboardItem->isNode();
}

bool ConversationModel::paste(const QModelIndex &parent, const ConversationItem *clipboardItem,
                              bool clearPasteMapFirst)
{
    if (!canPaste(parent, clipboardItem))
        return false;
    ConversationItem *item = itemFromIndex(parent);
    if (clearPasteMapFirst)
        clearCopyMap(true);
    IdScope scope(this);
    if (ConversationNodeItem *node = asNode(item)) {
        std::shared_ptr<ConversationLinkItem> copy =
            copyLinkItem(nullptr, static_cast<const ConversationLinkItem *>(clipboardItem), true);
        remapReferences(copy.get(), true);
        if (clipboardFromCut) {
            remapReferences(rootItem.get(), false);
            remapReferences(rootItem.get(), true);
        }
        ensureUniqueLinkIds(copy.get());
        const int row = node->links.size();
        beginInsertRows(parent, row, row);
        copy->parentNode = node;
        node->links.append(copy);
        shapeChanged();
        endInsertRows();
        return true;
    }
    auto *link = static_cast<ConversationLinkItem *>(item);
    std::shared_ptr<ConversationNodeItem> copy =
        copyNodeItem(nullptr, static_cast<const ConversationNodeItem *>(clipboardItem), true);
    remapReferences(copy.get(), true);
    if (clipboardFromCut) {
        remapReferences(rootItem.get(), false);
        remapReferences(rootItem.get(), true);
    }
    ensureUniqueLinkIds(copy.get());
    beginInsertRows(parent, 0, 0);
    copy->parentLink = link;
    link->target = copy;
    shapeChanged();
    endInsertRows();
    return true;
}

namespace {

// The tree node a clipboard node stands for: the node a copied reference stood for, or the
// node that was copied; unset for a node that Cut took out of its tree.
std::weak_ptr<ConversationNodeItem> standsFor(const ConversationNodeItem *clipboardItem)
{
    return clipboardItem->isReference() ? clipboardItem->reference : clipboardItem->copiedFrom;
}

bool isSet(const std::weak_ptr<ConversationNodeItem> &handle)
{
    const std::weak_ptr<ConversationNodeItem> none;
    return handle.owner_before(none) || none.owner_before(handle);
}

} // namespace

bool ConversationModel::canPasteAsLink(const QModelIndex &parent,
                                       const ConversationItem *clipboardItem) const
{
    if (!clipboardItem || !clipboardItem->isNode() || !parent.isValid() || parent.model() != this)
        return false;
    const auto *clipboardNode = static_cast<const ConversationNodeItem *>(clipboardItem);
    const ConversationLinkItem *link = asLink(itemFromIndex(parent));
    if (!clipboardNode->node || !link || link == rootItem.get() || link->target)
        return false;
    // A reference must lead to a node of this very tree; one to a node that is gone, or that
    // lives in another conversation, would only end the dialogue.
    const std::weak_ptr<ConversationNodeItem> stands = standsFor(clipboardNode);
    if (!isSet(stands))
        return true;
    const std::shared_ptr<ConversationNodeItem> real = stands.lock();
    return real && isInTree(real.get());
}

bool ConversationModel::pasteAsLink(const QModelIndex &parent,
                                    const ConversationNodeItem *clipboardItem)
{
    if (!canPasteAsLink(parent, clipboardItem))
        return false;
    auto *link = static_cast<ConversationLinkItem *>(itemFromIndex(parent));
    const std::weak_ptr<ConversationNodeItem> stands = standsFor(clipboardItem);
    const std::shared_ptr<ConversationNodeItem> real = stands.lock();
    // A node that Cut took out stands for no node of the tree: it comes back whole, with its
    // id, its links and its scripts as edited, and the references to it follow it.
    if (!real)
        return paste(parent, clipboardItem, true);
    // A reference shares its node's message, so it shows the node as it is now.
    auto item = std::make_shared<ConversationNodeItem>(real->node);
    item->reference = real;
    beginInsertRows(parent, 0, 0);
    item->parentLink = link;
    link->target = item;
    shapeChanged();
    endInsertRows();
    return true;
}

bool ConversationModel::containsItem(const ConversationItem *target,
                                     const ConversationItem *start) const
{
    bool found = false;
    walk(start, [&](const ConversationItem *item) {
        found = item == target;
        return !found;
    });
    return found;
}
