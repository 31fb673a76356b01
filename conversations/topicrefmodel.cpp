/*
 * Presents the references of one conversation node as a flat table, a row for each reference.
 * Nothing is cached: counts and cells are read from the node's message on demand, and setData
 * writes straight into it through itemFromIndex. Names come from a lookup in topics by id. The
 * node is borrowed, so whoever changes or drops it has to call refresh, setNode or clearNode to
 * keep the views in step.
 */
#include "topicrefmodel.h"

#include "ruravor.pb.h"
#include "stringconversion.h"

#include <QCoreApplication>

namespace {

// The order gives the column numbers, and ColumnCount, being last, comes to 4. The delegate has
// its own copies of the numbers 2 and 3.
enum Column { IdColumn, NameColumn, ImageIndexColumn, ShowColumn, ColumnCount };

} // namespace

TopicRefModel::TopicRefModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

TopicRefModel::~TopicRefModel()
{
    // Drops the pointer only; the node's message is not deleted here.
    clearNode();
}

void TopicRefModel::setNode(ruravor::ConversationNode *value)
{
    beginResetModel();
    // Exchanged between the two reset calls, so views discard the indexes and row counts they took
    // from the former node.
    node = value;
    endResetModel();
}

void TopicRefModel::refresh()
{
    // An empty reset is enough, because rowCount and data read the node afresh when the views ask
    // again.
    beginResetModel();
    endResetModel();
}

void TopicRefModel::clearNode()
{
    // From here rowCount gives 0 and itemFromIndex null, so indexes still held by a view read as
    // empty cells. Views learn of the change only at the next reset.
    node = nullptr;
}

ruravor::ConversationTopicRef *TopicRefModel::itemFromIndex(const QModelIndex &index) const
{
    // By row, not by the stored pointer: a node forgotten or changed since leaves none behind.
    if (!index.isValid() || index.model() != this || !node || index.row() < 0
        || index.row() >= node->subjecttopicrefs_size())
        return nullptr;
    // Points into the node's own message, so writing through it changes the conversation. The
    // pointer must not be kept beyond a change of the list.
    return node->mutable_subjecttopicrefs(index.row());
}

const ruravor::Topic *TopicRefModel::findTopic(const std::string &id) const
{
    // The delegate uses this lookup too, so the name shown and the image choices offered come from
    // the same topic even if two share an id.
    for (const ruravor::Topic *topic : topics) {
        if (topic && topic->idref().id() == id)
            return topic;
    }
    return nullptr;
}

QModelIndex TopicRefModel::index(int row, int column, const QModelIndex &parent) const
{
    // Refusing a valid parent keeps the table flat. With three references, rows 0 to 2 and columns
    // 0 to 3 get an index.
    if (parent.isValid() || !node || column < 0 || column >= ColumnCount || row < 0
        || row >= node->subjecttopicrefs_size())
        return QModelIndex();
    return createIndex(row, column, node->mutable_subjecttopicrefs(row));
}

QModelIndex TopicRefModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int TopicRefModel::rowCount(const QModelIndex &) const
{
    return node ? node->subjecttopicrefs_size() : 0;
}

int TopicRefModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant TopicRefModel::data(const QModelIndex &index, int role) const
{
    const ruravor::ConversationTopicRef *ref = itemFromIndex(index);
    if (role != Qt::DisplayRole || !ref)
        return QVariant();
    switch (index.column()) {
    case IdColumn:
        return ref->has_topicidref() ? FromStdString(ref->topicidref().id()) : QString();
    case NameColumn: {
        // An unset id reads as the default message, so the lookup runs with an empty string
        // instead of failing. When no topic matches, the cell stays blank.
        const ruravor::Topic *topic = findTopic(ref->topicidref().id());
        return topic ? FromStdString(topic->title()) : QString();
    }
    case ImageIndexColumn:
        // The delegate reads these texts back: this one with toInt, and the flag below by
        // comparing it with "True".
        return QString::number(ref->imageindex());
    case ShowColumn:
        return ref->showinconversation() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return QVariant();
    }
}

bool TopicRefModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    ruravor::ConversationTopicRef *ref = itemFromIndex(index);
    if (!ref)
        return false;
    if (role != Qt::EditRole)
        return true;
    if (index.column() == ImageIndexColumn) {
        const int image = value.toInt();
        // A negative value unsets the field, whereas 0 is stored as the choice of the first image.
        if (image < 0)
            ref->clear_imageindex();
        else
            ref->set_imageindex(image);
    } else if (index.column() == ShowColumn) {
        ref->set_showinconversation(value.toBool());
    } else {
        return true;
    }
    // Sent after the message was changed, as views answer it by calling data again.
    emit dataChanged(index, index);
    return true;
}

QVariant TopicRefModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case IdColumn:
        return QCoreApplication::translate("TopicRefModel", "ID");
    case NameColumn:
        return QCoreApplication::translate("TopicRefModel", "Name");
    case ImageIndexColumn:
        return QCoreApplication::translate("TopicRefModel", "Image Index");
    case ShowColumn:
        return QCoreApplication::translate("TopicRefModel", "Show In Convo");
    default:
        return QVariant();
    }
}

Qt::ItemFlags TopicRefModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The editable flag is what lets a view open the delegate's combo boxes; the ID and name stay
    // read-only.
    if (index.column() == ImageIndexColumn || index.column() == ShowColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
