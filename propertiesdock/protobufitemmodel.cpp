/*
 * Shows a borrowed message as rows of name, value and type, one row per field in the descriptor's
 * order. setMessage swaps the pointer inside a model reset, and data then reads the message afresh
 * on each call, so the message must outlive its use here. Without a message there are no rows or
 * columns.
 */
#include "protobufitemmodel.h"

#include "reflection.h"
#include "stringconversion.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

namespace {

// A repeated field shows its elements as one text, as the file services read it; a repeated
// message field shows its count.
QVariant repeatedValue(const Message *message, const FieldDescriptor *field)
{
    // Three elements show as "[ 3 ]", whatever they contain.
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
        return QStringLiteral("[ %1 ]").arg(message->GetReflection()->FieldSize(*message, field));
    return GetFieldValue(message, field);
}

} // namespace

ProtobufItemModel::ProtobufItemModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

void ProtobufItemModel::setMessage(Message *message)
{
    // Passing the same pointer again is useful: the reset makes views reread a message that was
    // changed. Null empties the model.
    beginResetModel();
    m_message = message;
    endResetModel();
}

QModelIndex ProtobufItemModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || !m_message || row < 0 || row >= rowCount() || column < 0 || column > 2)
        return QModelIndex();
    // Row and column are enough to find a cell again. The row is the field's position in the
    // descriptor, not its field number.
    return createIndex(row, column);
}

QModelIndex ProtobufItemModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int ProtobufItemModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_message)
        return 0;
    return m_message->GetDescriptor()->field_count();
}

int ProtobufItemModel::columnCount(const QModelIndex &parent) const
{
    return !parent.isValid() && m_message ? 3 : 0;
}

QVariant ProtobufItemModel::data(const QModelIndex &index, int role) const
{
    // The row is checked again, since an index kept from an earlier message may lie past the last
    // field of this one.
    if (role != Qt::DisplayRole || !index.isValid() || !m_message || index.row() >= rowCount())
        return QVariant();
    const FieldDescriptor *field = m_message->GetDescriptor()->field(index.row());
    switch (index.column()) {
    case 0:
        return FromStdString(field->name());
    case 1:
        // Must come before the message test: a repeated message field also has the message type
        // and would show "[...]" instead of its count.
        if (field->is_repeated())
            return repeatedValue(m_message, field);
        if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
            return QStringLiteral("[...]");
        return GetFieldValue(m_message, field);
    case 2:
        return FieldTypeName(field, m_message);
    default:
        return QVariant();
    }
}

QVariant ProtobufItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !m_message)
        return QVariant();
    switch (section) {
    case 0:
        return tr("Name");
    case 1:
        return tr("Value");
    case 2:
        return tr("Type");
    default:
        return QVariant();
    }
}

Qt::ItemFlags ProtobufItemModel::flags(const QModelIndex &index) const
{
    // An invalid index has column -1 and so ends up without flags.
    switch (index.column()) {
    case 0:
    case 2:
        return Qt::ItemIsSelectable;
    case 1:
        return Qt::ItemIsSelectable | Qt::ItemIsEditable;
    default:
        return Qt::NoItemFlags;
    }
}

bool ProtobufItemModel::setData(const QModelIndex &, const QVariant &, int)
{
    // False tells the view that nothing was stored.
    return false;
}

bool ProtobufItemModel::setHeaderData(int, Qt::Orientation, const QVariant &, int)
{
    return false;
}
