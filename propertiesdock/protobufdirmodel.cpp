/*
 * Turns the matching files of one folder into table rows, each backed by a document, with the
 * message's top-level fields as cells. A reload reads the files, wraps each loaded message in a
 * document and connects its signals, so that a change made through the document's history repaints
 * the row as well. Cell edits go into that history, and saving goes through the document
 * controller. The list of row pointers is the shared state: the model owns those documents, and
 * signal handlers look a row up by pointer. Call setDirectory first, since without a type there
 * are no columns and no row can be added.
 */
#include "protobufdirmodel.h"

#include "contentfile.h"
#include "documentcontroller.h"
#include "documentregistry.h"
#include "objectid.h"
#include "rawdatadocument.h"
#include "reflection.h"
#include "stringconversion.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <memory>
#include <utility>

#include <QColor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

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
    // The list holds plain pointers, so the model has to delete the documents itself.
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
    // The reset spans both deletion and loading, so views let go of their indexes before the
    // documents behind them vanish.
    beginResetModel();
    clearRows();
    // An empty path must not reach QDir, which would take it as the current directory.
    if (m_type && !m_directory.isEmpty()) {
        const QDir dir(m_directory);
        // Sorted by name here, while rows added later stand last until the next reload sorts them
        // in.
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        for (const QString &name : names) {
            // An empty suffix lets every file through. With ".item.txt", "a.item.txt" is listed
            // and "a.Item.txt" is not.
            if (!m_suffix.isEmpty() && !name.endsWith(m_suffix, Qt::CaseSensitive))
                continue;
            const QString path = dir.absoluteFilePath(name);
            const std::unique_ptr<Message> message(LoadProtobufFile(path, m_type, m_location));
            if (!message) {
                // A file that fails to load gets no row, so a row number is not the file's place
                // in the folder listing.
                qWarning() << "Not listed:" << path << "does not load as"
                           << FromStdString(m_type->full_name());
                continue;
            }
            auto *document = new RawDataDocument(m_type);
            document->setPack(m_location.id, m_location.rootPath);
            document->setOpened(*message, path);
            // Connected after the document is filled, so what it reports while being set up does
            // not reach the model.
            follow(document);
            m_rows.append(document);
        }
    }
    endResetModel();
}

void ProtobufDirModel::clearRows()
{
    // Each row's document goes with its copy: what it held was asked about, or given up.
    const QList<RawDataDocument *> rows = std::exchange(m_rows, {});
    // The member list is already empty here, so a signal sent during deletion finds no row instead
    // of a dying document.
    qDeleteAll(rows);
}

void ProtobufDirModel::follow(RawDataDocument *document)
{
    // The captured pointer stays valid because the connection ends with the document, and with the
    // model too, which is the context object.
    connect(document, &Document::changed, this, [this, document] { rowChanged(document); });
    connect(document, &Document::modifiedChanged, this, [this, document] { rowChanged(document); });
    // The file path is shown only in the vertical header, so the cells need no repaint.
    connect(document, &Document::fileNameChanged, this, [this, document] {
        const int row = rowOf(document);
        if (row >= 0)
            emit headerDataChanged(Qt::Vertical, row, row);
    });
}

void ProtobufDirModel::rowChanged(const RawDataDocument *document)
{
    // The row is looked up at the time of the signal. For row 2 of a type with 5 fields the range
    // runs from (2, 0) to (2, 4).
    const int row = rowOf(document);
    // The whole row: its colour says whether it is saved.
    if (row >= 0 && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool ProtobufDirModel::saveModified(QWidget *parent)
{
    const QList<RawDataDocument *> modified = modifiedDocuments();
    // A row that is not saved does not stop the others; the count at the end gives the result.
    for (RawDataDocument *document : modified)
        saveRow(document, parent);
    // An empty reset makes the views read every row again, at the price of their selection and
    // current cell.
    beginResetModel();
    endResetModel();
    return modifiedCount() == 0;
}

bool ProtobufDirModel::saveRow(RawDataDocument *document, QWidget *parent)
{
    return DocumentController::instance()->save(
        document, parent, tr("The row of \"%1\" was not saved.").arg(document->displayName()));
}

int ProtobufDirModel::modifiedCount() const
{
    return int(modifiedDocuments().size());
}

RawDataDocument *ProtobufDirModel::document(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

int ProtobufDirModel::rowOf(const Document *document) const
{
    // Compares addresses only and never looks into the document.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row) == document)
            return row;
    }
    return -1;
}

QList<RawDataDocument *> ProtobufDirModel::modifiedDocuments() const
{
    QList<RawDataDocument *> modified;
    for (RawDataDocument *document : m_rows) {
        if (document->isModified())
            modified << document;
    }
    return modified;
}

bool ProtobufDirModel::adopt(RawDataDocument *document)
{
    const QString path = document->filePath();
    // Cleaning both paths evens out the closing slash: "/pack/items/" and "/pack/items" compare
    // equal. An empty suffix fits any name.
    if (!m_type || document->type() != m_type || path.isEmpty()
        || QDir::cleanPath(QFileInfo(path).absolutePath()) != QDir::cleanPath(m_directory)
        || !path.endsWith(m_suffix)) {
        delete document;
        return false;
    }
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row)->filePath() != path)
            continue;
        // The recovered document stands in for the one read from the file.
        delete std::exchange(m_rows[row], document);
        // The replaced document took its connections with it, so the new one needs its own. The
        // row count is unchanged, so a data change is enough.
        follow(document);
        rowChanged(document);
        return true;
    }
    const int row = int(m_rows.size());
    // The new row's number is the old count: with 3 rows it becomes row 3.
    beginInsertRows(QModelIndex(), row, row);
    follow(document);
    m_rows.append(document);
    endInsertRows();
    return true;
}

const FieldDescriptor *ProtobufDirModel::fieldForIndex(const QModelIndex &index) const
{
    if (!m_type || !index.isValid() || index.column() < 0
        || index.column() >= m_type->field_count())
        return nullptr;
    return m_type->field(index.column());
}

int ProtobufDirModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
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
    if (orientation == Qt::Vertical && section < m_rows.size())
        return m_rows.at(section)->filePath();
    return QVariant();
}

QVariant ProtobufDirModel::data(const QModelIndex &index, int role) const
{
    if (!inRange(index))
        return QVariant();
    const RawDataDocument *document = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Both roles give the same value, so an editor starts from what the cell shows.
        return GetFieldValueByIndex(&document->message(), index.column());
    case Qt::BackgroundRole:
        return document->isModified() ? QVariant(QColor(0, 255, 0)) : QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags ProtobufDirModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    // Every valid cell is offered for editing; setData decides whether the value is taken.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool ProtobufDirModel::setData(const QModelIndex &index, const QVariant &value, int)
{
    if (!inRange(index))
        return false;
    RawDataDocument *document = m_rows.at(index.row());
    // Set from inside the function passed to edit, which therefore has to run before edit returns.
    bool accepted = false;
    // One step of the row's history; the row follows the document's signals.
    document->edit(tr("Edit %1").arg(FromStdString(m_type->field(index.column())->name())),
                   [&](Message &message) {
                       accepted = SetFieldValueByIndex(&message, index.column(), value);
                   });
    if (!accepted)
        return false;
    // Edit > Undo and the Undo History reach the row from the window too.
    DocumentRegistry::instance()->handUndoTo(document);
    return true;
}

bool ProtobufDirModel::insertRows(int, int count, const QModelIndex &parent)
{
    // A count below 1 would announce a range that ends before it starts.
    if (!m_type || m_directory.isEmpty() || parent.isValid() || count < 1)
        return false;
    // The generated factory knows only message types compiled into the program and gives null for
    // others.
    const Message *prototype = MessageFactory::generated_factory()->GetPrototype(m_type);
    if (!prototype)
        return false;
    // Only a singular string field can be filled with the id; reflection's SetString aborts on any
    // other kind.
    const FieldDescriptor *idField = m_type->FindFieldByName("id");
    if (idField
        && (idField->is_repeated() || idField->cpp_type() != FieldDescriptor::CPPTYPE_STRING))
        idField = nullptr;

    const QDir dir(m_directory);
    const int first = int(m_rows.size());
    // With 3 rows and a count of 2, rows 3 to 4 are announced, and the loop must append exactly
    // that many.
    beginInsertRows(QModelIndex(), first, first + count - 1);
    for (int i = 0; i < count; ++i) {
        // One id serves as both field value and file name: "ab12" with suffix ".item.txt" gives
        // "ab12.item.txt".
        const QString id = ObjectIdGenerator::instance()->newHexId();
        const std::unique_ptr<Message> message(prototype->New());
        if (idField)
            message->GetReflection()->SetString(message.get(), idField, ToStdString(id));
        auto *document = new RawDataDocument(m_type);
        document->setPack(m_location.id, m_location.rootPath);
        document->setNew(*message, dir.absoluteFilePath(id + m_suffix));
        follow(document);
        m_rows.append(document);
    }
    endInsertRows();
    return true;
}

bool ProtobufDirModel::removeRows(int, int, const QModelIndex &)
{
    return false;
}

bool ProtobufDirModel::inRange(const QModelIndex &index) const
{
    // An index of a proxy is turned away, as its row and column may mean another cell here.
    // isValid already rules out negative numbers.
    return m_type && index.isValid() && index.model() == this && index.row() < m_rows.size()
        && index.column() < m_type->field_count();
}
