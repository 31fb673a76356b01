/*
 * Presents a folder of protobuf files as a table, with a row per file and a column per field of
 * the message type. setDirectory sets the folder, suffix and type, then reload reads the files
 * into entries that the model owns. Edits through setData and rows from insertRows change only
 * memory and set the modified flag; saveModified writes the flagged rows and clears the flag. Each
 * entry's stamp records the file state that its next save is compared with.
 */
#include "protobufdirmodel.h"

#include "contentfile.h"
#include "documentfilewriter.h"
#include "objectid.h"
#include "protobufdirentry.h"
#include "reflection.h"
#include "stringconversion.h"

#include <algorithm>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <QColor>
#include <QDebug>
#include <QDir>

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;

ProtobufDirModel::ProtobufDirModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

ProtobufDirModel::~ProtobufDirModel()
{
    clearRows();
}

void ProtobufDirModel::setDirectory(const QString &directory, const QString &suffix,
                                    const Descriptor *type, const ContentPackLocation &location)
{
    m_directory = directory;
    m_suffix = suffix;
    m_type = type;
    m_location = location;
    reload();
}

void ProtobufDirModel::reload()
{
    // The reset encloses both the clearing and the filling, so views hold no index to an entry
    // that is being deleted. Without a type or folder the table ends up empty.
    beginResetModel();
    clearRows();
    if (m_type && !m_directory.isEmpty()) {
        const QDir dir(m_directory);
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        for (const QString &name : names) {
            // The whole ending counts, case included: for ".item.txt", "sword.item.txt" is listed
            // and "sword.Item.txt" is not. An empty suffix lets every file through.
            if (!m_suffix.isEmpty() && !name.endsWith(m_suffix, Qt::CaseSensitive))
                continue;
            const QString path = dir.absoluteFilePath(name);
            // The row takes over the loaded message. A file that does not load is logged and
            // skipped, so the others still get their rows.
            Message *message = LoadProtobufFile(path, m_type, m_location);
            if (!message) {
                qWarning() << "Not listed:" << path << "does not load as"
                           << FromStdString(m_type->full_name());
                continue;
            }
            m_entries.append(
                new ProtobufDirEntry { path, message, false, FileStamp::withHash(path) });
        }
    }
    endResetModel();
}

// Deletes each message before the entry that points to it. It sends no model signals, so a caller
// with views attached must wrap it in a reset, as reload does.
void ProtobufDirModel::clearRows()
{
    for (ProtobufDirEntry *entry : std::as_const(m_entries)) {
        delete entry->message;
        delete entry;
    }
    m_entries.clear();
}

// Works in two passes. The first collects the modified rows and those whose file no longer matches
// its stamp, so that one question covers them all; the second writes row by row, so one failure
// does not stop the rest.
QList<SaveResult>
ProtobufDirModel::saveModified(const std::function<bool(const QStringList &)> &overChanged)
{
    QList<ProtobufDirEntry *> modified;
    QStringList changed;
    for (ProtobufDirEntry *entry : std::as_const(m_entries)) {
        if (!entry->modified)
            continue;
        modified << entry;
        if (!entry->stamp.stillMatches(entry->path))
            changed << entry->path;
    }
    // Without a callback the answer counts as no. If rows A and B are modified and B's file has
    // changed on disk, a no still saves A, while B stays modified and is absent from the returned
    // list.
    const bool overwrite = !changed.isEmpty() && overChanged && overChanged(changed);
    QList<SaveResult> failed;
    for (ProtobufDirEntry *entry : std::as_const(modified)) {
        const bool changedSince = changed.contains(entry->path);
        if (changedSince && !overwrite)
            continue;
        // Each row on its own, through the documents' writer, over the file as it was read.
        DocumentFileWriter writer;
        writer.add(entry->path, *entry->message, !m_location.binary);
        // Once overwriting is agreed, the expected state is the file as it is now, because the old
        // stamp no longer matches it. Other rows expect the file as it was last read or saved.
        writer.expect(entry->path, changedSince ? FileStamp::withHash(entry->path) : entry->stamp);
        const SaveResult result = writer.commit();
        if (!result) {
            // The row keeps its modified flag, so the next save tries it again.
            failed.append(result);
            continue;
        }
        entry->modified = false;
        // The file just written becomes the new basis; with the old stamp, the next save would
        // take this write for another program's change.
        entry->stamp = writer.written().first().stamp;
    }
    // Makes the views read everything again, so that saved rows lose their green background.
    beginResetModel();
    endResetModel();
    return failed;
}

int ProtobufDirModel::modifiedCount() const
{
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [](const ProtobufDirEntry *entry) { return entry->modified; }));
}

// Columns follow the order in which the fields are declared, not their field numbers: column 0 is
// the first declared field even if its number is 5.
const FieldDescriptor *ProtobufDirModel::fieldForIndex(const QModelIndex &index) const
{
    if (!m_type || !index.isValid() || index.column() < 0
        || index.column() >= m_type->field_count())
        return nullptr;
    return m_type->field(index.column());
}

int ProtobufDirModel::rowCount(const QModelIndex &parent) const
{
    // Rows exist only at the top level; a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int ProtobufDirModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_type ? 0 : m_type->field_count();
}

QVariant ProtobufDirModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_type || section < 0)
        return QVariant();
    if (orientation == Qt::Horizontal && section < m_type->field_count())
        return FromStdString(m_type->field(section)->name());
    if (orientation == Qt::Vertical && section < m_entries.size())
        return m_entries.at(section)->path;
    return QVariant();
}

QVariant ProtobufDirModel::data(const QModelIndex &index, int role) const
{
    if (!inRange(index))
        return QVariant();
    const ProtobufDirEntry *entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Display and editing share one value, so an editor opens with what the cell shows.
        return GetFieldValueByIndex(entry->message, index.column());
    case Qt::BackgroundRole:
        return entry->modified ? QVariant(QColor(0, 255, 0)) : QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags ProtobufDirModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool ProtobufDirModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    if (!inRange(index))
        return false;
    ProtobufDirEntry *entry = m_entries.at(index.row());
    // A value the field does not accept leaves the row's modified flag and color as they were.
    if (!SetFieldValueByIndex(entry->message, index.column(), value))
        return false;
    entry->modified = true;
    // The whole row turns green.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

// Ignores the requested position and appends, which the dialog relies on when it looks for a new
// row at the end. No file is created here; the rows start out modified so that the next save
// writes them.
bool ProtobufDirModel::insertRows(int, int count, const QModelIndex &parent)
{
    if (!m_type || m_directory.isEmpty() || parent.isValid() || count < 1)
        return false;
    // The factory's prototype is shared and must not be changed or deleted; New() makes the row's
    // own empty message from it.
    const Message *prototype = MessageFactory::generated_factory()->GetPrototype(m_type);
    if (!prototype)
        return false;
    // SetString works only on a single string field, so an "id" of another kind is treated as
    // absent.
    const FieldDescriptor *idField = m_type->FindFieldByName("id");
    if (idField
        && (idField->is_repeated() || idField->cpp_type() != FieldDescriptor::CPPTYPE_STRING))
        idField = nullptr;

    const QDir dir(m_directory);
    const int first = int(m_entries.size());
    // The last row is inclusive: with 4 rows and a count of 2, rows 4 to 5 are announced. The
    // entries must be appended between this call and endInsertRows.
    beginInsertRows(QModelIndex(), first, first + count - 1);
    for (int i = 0; i < count; ++i) {
        // One id serves as both file name and "id" field, so the two agree in a new file.
        const QString id = ObjectIdGenerator::instance()->newHexId();
        auto *entry = new ProtobufDirEntry { dir.absoluteFilePath(id + m_suffix), prototype->New(),
                                             true, FileStamp() };
        if (idField)
            entry->message->GetReflection()->SetString(entry->message, idField, ToStdString(id));
        m_entries.append(entry);
    }
    endInsertRows();
    return true;
}

bool ProtobufDirModel::removeRows(int, int, const QModelIndex &)
{
    return false;
}

// The model check rejects the proxy's indexes: their row numbers follow the filtered view and
// would pick the wrong entry here.
bool ProtobufDirModel::inRange(const QModelIndex &index) const
{
    return m_type && index.isValid() && index.model() == this && index.row() < m_entries.size()
        && index.column() < m_type->field_count();
}
