/*
 * Presents the document's conversation tree to Qt's views as a one-column item model and makes
 * each row's text, colour and icon. It holds no rows of its own: an index points at an item of the
 * document, and the document's signals before and after a change become Qt's begin and end calls,
 * so they have to arrive in pairs around it. Nodes and links alternate by level: a node's rows are
 * its links, and a link's single row is its target. The root itself is the invalid index.
 * Reordering is handed to the document rather than done here.
 */
#include "conversationmodel.h"

#include "conversationdocument.h"
#include "conversationlinkitem.h"
#include "conversationnodeitem.h"
#include "conversationresources.h"
#include "ruravor.pb.h"
#include "stringconversion.h"

#include <algorithm>

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace {

// The trailing space parts the comment from the text after it; an empty comment adds nothing, not
// an empty pair of marks.
QString commentPart(const std::string &comment)
{
    return comment.empty()
        ? QString()
        : QStringLiteral("(* ") + FromStdString(comment) + QStringLiteral(" *) ");
}

} // namespace

ConversationModel::ConversationModel(ConversationDocument *document, QObject *parent)
    : QAbstractItemModel(parent)
    , m_document(document)
{
    // The images are read from Qt's resources just below, so this call comes first.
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
        m_partImages.insert(QString::fromLatin1(part.key), QImage(QString::fromLatin1(part.file)));
    // The document's rows as the model's.
    connect(document, &ConversationDocument::rowsAboutToBeInserted, this,
            [this](ConversationItem *parent, int first, int last) {
                beginInsertRows(parentIndexOf(parent), first, last);
            });
    connect(document, &ConversationDocument::rowsInserted, this, [this] { endInsertRows(); });
    connect(document, &ConversationDocument::rowsAboutToBeRemoved, this,
            [this](ConversationItem *parent, int first, int last) {
                beginRemoveRows(parentIndexOf(parent), first, last);
            });
    connect(document, &ConversationDocument::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(document, &ConversationDocument::linkAboutToBeMoved, this,
            [this](ConversationNodeItem *parent, int from, int to) {
                // Moving row 1 to row 3 passes 4 as the destination, while moving row 3 to row 1
                // passes 1.
                const QModelIndex index = parentIndexOf(parent);
                // Qt counts the destination before the move: one further down when moving down.
                beginMoveRows(index, from, from, index, to > from ? to + 1 : to);
            });
    connect(document, &ConversationDocument::linkMoved, this, [this] { endMoveRows(); });
    connect(document, &ConversationDocument::treeAboutToBeReset, this,
            [this] { beginResetModel(); });
    connect(document, &ConversationDocument::treeReset, this, [this] { endResetModel(); });
    connect(document, &ConversationDocument::itemChanged, this, [this](ConversationItem *item) {
        // The root and an item outside the tree have no valid index, so a change to them is not
        // announced.
        const QModelIndex index = indexFromItem(item);
        if (index.isValid())
            emit dataChanged(index, index);
    });
}

ConversationModel::~ConversationModel() = default;

ConversationItem *ConversationModel::rootItem() const
{
    return m_document ? m_document->tree().root().get() : nullptr;
}

QModelIndex ConversationModel::parentIndexOf(ConversationItem *parent) const
{
    return parent == rootItem() ? QModelIndex() : indexFromItem(parent);
}

ConversationItem *ConversationModel::itemFromIndex(const QModelIndex &index) const
{
    // An invalid index means the root, so index() and rowCount() handle the top level like any
    // other. An index of another model ends there too, which is why parent(), data() and
    // moveLink() check the model first. The pointer was stored from a node or link item, so the
    // base part must stay at the start of both.
    if (index.isValid() && index.model() == this && index.internalPointer())
        return static_cast<ConversationItem *>(index.internalPointer());
    return rootItem();
}

// Collects row numbers from the item up to the root, then goes back down through index(). The
// target of the top node's third link gives the rows 0, 2, 0. Where the way up breaks off, the
// result is invalid, so a detached item that something still holds is not mistaken for a row.
QModelIndex ConversationModel::indexFromItem(const ConversationItem *item) const
{
    ConversationItem *root = rootItem();
    if (!item || !root || item == root)
        return QModelIndex();
    // The row of every item on the way up; the way must end at the root.
    QList<int> rows;
    const ConversationItem *at = item;
    while (at != root) {
        if (const ConversationNodeItem *node = AsNodeItem(at)) {
            // The parent link must lead back to this very node; if its target is another one, this
            // node is not a row of the tree.
            if (!node->parentLink || node->parentLink->target.get() != node)
                return QModelIndex();
            rows.prepend(0);
            at = node->parentLink;
        } else {
            const ConversationLinkItem *link = AsLinkItem(at);
            const int row = ConversationTree::rowOf(link);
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
    if (!rootItem() || row < 0 || column < 0)
        return QModelIndex();
    ConversationItem *item = itemFromIndex(parent);
    if (ConversationNodeItem *node = AsNodeItem(item)) {
        if (row < node->links.size())
            return createIndex(row, column, node->links.at(row).get());
    } else if (ConversationLinkItem *link = AsLinkItem(item)) {
        // A link has row 0 or none: without a target it ends the dialogue and has nothing below
        // it.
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
    if (ConversationNodeItem *node = AsNodeItem(item)) {
        ConversationLinkItem *link = node->parentLink;
        // The top row's link is the root, known by its missing parentNode. The root is not shown,
        // so that row's parent is the invalid index.
        if (!link || !link->parentNode)
            return QModelIndex();
        const int row = ConversationTree::rowOf(link);
        return row < 0 ? QModelIndex() : createIndex(row, 0, link);
    }
    if (ConversationLinkItem *link = AsLinkItem(item)) {
        ConversationNodeItem *node = link->parentNode;
        if (!node || !node->parentLink)
            return QModelIndex();
        // A node is the only row below its link, so its row is 0 without a search.
        return createIndex(0, 0, node);
    }
    return QModelIndex();
}

int ConversationModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only the first column has children.
    if (parent.column() > 0)
        return 0;
    const ConversationItem *item = itemFromIndex(parent);
    if (const ConversationNodeItem *node = AsNodeItem(item))
        return node->links.size();
    if (const ConversationLinkItem *link = AsLinkItem(item))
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
        // Light grey marks a reference or unresolved node, blue a node with a message of its own
        // and dark grey one without, such as the [ROOT] row. Links are red.
        if (const ConversationNodeItem *node = AsNodeItem(item)) {
            if (node->isReference() || node->unresolved)
                return QColor(Qt::lightGray);
            return QColor(node->node ? Qt::blue : Qt::darkGray);
        }
        return QColor(Qt::red);
    default:
        return QVariant();
    }
}

// Only two different links of the same node are accepted. The document is asked to move the first
// to the row the second has now, and its move signals bring the change to the views.
bool ConversationModel::moveLink(const QModelIndex &from, const QModelIndex &to)
{
    if (!m_document || !from.isValid() || !to.isValid() || from.model() != this
        || to.model() != this)
        return false;
    ConversationLinkItem *moved = AsLinkItem(itemFromIndex(from));
    ConversationLinkItem *other = AsLinkItem(itemFromIndex(to));
    if (!moved || !other || moved == other || !moved->parentNode
        || moved->parentNode != other->parentNode)
        return false;
    return m_document->moveLink(moved, ConversationTree::rowOf(other));
}

void ConversationModel::setSceneActors(const QList<QByteArray> &actorIds)
{
    // A repeated id keeps its first position: the ids a, b, a give a the position 0 and b the
    // position 1. displayText() uses these positions in m_speakerNames, so both lists must have
    // the same order.
    m_actorPositions.clear();
    for (int position = 0; position < actorIds.size(); ++position) {
        if (!m_actorPositions.contains(actorIds.at(position)))
            m_actorPositions.insert(actorIds.at(position), position);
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
    // The read may stop inside a character, but the damaged end lies beyond the cut: of three-byte
    // characters, 4000 bytes hold 1333 whole ones and a piece of the next, and only 1000 are kept.
    QString shown = QString::fromUtf8(text.data(), qsizetype(read));
    if (shown.size() <= RowTextLength && read == text.size())
        return shown;
    qsizetype length = std::min(shown.size(), RowTextLength);
    // The length counts UTF-16 units, so the cut can split a surrogate pair; its lone first half
    // is dropped, leaving 999. Empty text has already returned above, so there is a last character
    // to look at.
    if (shown.at(length - 1).isHighSurrogate())
        --length;
    shown.truncate(length);
    return shown + QChar(0x2026);
}

} // namespace

QString ConversationModel::displayText(const ConversationItem *item) const
{
    if (const ConversationLinkItem *link = AsLinkItem(item)) {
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
    const ConversationNodeItem *node = AsNodeItem(item);
    if (!node)
        return QString();
    // Both kinds of node without a message end here, so the code below can rely on having one.
    if (!node->node)
        return node->unresolved ? QStringLiteral("[BROKEN LINK]") : QStringLiteral("[ROOT]");
    const ruravor::ConversationNode &message = *node->node;
    // An absent text field leaves the row blank, while one that is present but empty goes on and
    // can become [EMPTY LINE].
    if (!message.has_text())
        return QString();
    // Prefixes are put in front one after another, so the one added last stands first: a broken
    // reference with the text Hi, spoken by Bob, reads [BROKEN LINK] [BOB] Hi. Empty text gets no
    // speaker or tag, so the test for [EMPTY LINE] still finds it empty.
    QString text = rowText(message.text());
    if (!text.isEmpty() && message.has_sourceinsceneref()) {
        const int position =
            m_actorPositions.value(QByteArray::fromStdString(message.sourceinsceneref().id()), -1);
        // An id the scene does not have gives -1 and no name; the upper bound covers a name list
        // shorter than the actor list.
        if (position >= 0 && position < m_speakerNames.size())
            text.prepend(QLatin1Char('[') + m_speakerNames.at(position).toUpper()
                         + QStringLiteral("] "));
    }
    if (!text.isEmpty() && message.has_sourcewithtaginscene())
        text.prepend(QStringLiteral("[TAG: ") + FromStdString(message.sourcewithtaginscene())
                     + QStringLiteral("] "));
    if (node->isReference()) {
        const ConversationTree &tree = m_document->tree();
        if (tree.clipboardFromCut && tree.copyMap.count(node->reference))
            text.prepend(QStringLiteral("[CLIPBOARD] "));
        // A reference does not keep its node alive, so the node may be gone, or still held
        // somewhere but out of the tree. Both count as broken.
        const std::shared_ptr<ConversationNodeItem> real = node->referencedItem();
        if (!real || !tree.isInTree(real.get()))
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

// Joins up to three small images into one icon and keeps it in Qt's application-wide pixmap cache,
// so rows with the same parts share it. The key has to name every flag that changes the drawing,
// or two different icons would share an entry.
QIcon ConversationModel::itemIcon(const ConversationItem *item) const
{
    int node = 0;
    int condition = 0;
    int action = 0;
    int aux = 0;
    int link = 0;
    if (const ConversationNodeItem *nodeItem = AsNodeItem(item)) {
        const bool reference = nodeItem->isReference() || nodeItem->unresolved;
        node = reference ? 0 : 1;
        aux = reference ? 1 : 0;
        action = nodeItem->node && nodeItem->node->has_actions();
    } else if (const ConversationLinkItem *linkItem = AsLinkItem(item)) {
        link = 1;
        condition = linkItem->link && linkItem->link->has_conditions();
        action = linkItem->link && linkItem->link->has_actions();
    }
    const QString key = QStringLiteral("ConvoIcon?node=%1,condition=%2,action=%3,aux=%4,link=%5")
                            .arg(node)
                            .arg(condition)
                            .arg(action)
                            .arg(aux)
                            .arg(link);
    QPixmap pixmap;
    // The cache may drop entries when it is full; the icon is then simply drawn again.
    if (QPixmapCache::find(key, &pixmap))
        return QIcon(pixmap);
    // A node or link sets exactly one of node, aux and link, so the width is not zero. A link with
    // conditions and actions has 3 parts and gets an image of 48 by 16.
    const int parts = node + condition + action + aux + link;
    QImage image(16 * parts, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // A new QImage has undefined pixels. Source mode overwrites them with transparency, which the
    // blending mode set afterwards would leave as they are.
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
        const QImage part = m_partImages.value(QString::fromLatin1(name));
        painter.drawImage(x, 0, part);
        // The step is the image's real width, while the canvas allows 16 for each part, so the
        // images must be 16 wide to fit. One that failed to load has width 0 and leaves its space
        // empty at the right end.
        x += part.width();
    }
    // Painting must be finished before the image is converted.
    painter.end();
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pixmap);
    return QIcon(pixmap);
}
