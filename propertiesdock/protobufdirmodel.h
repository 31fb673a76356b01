#pragma once

#include "contentpacklocation.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

class Document;
class RawDataDocument;
class QWidget;

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
} // namespace google::protobuf

// The content files of one message type in one folder as a table: a row per file, a column
// per top-level field, edited cell by cell. Each row is a document of its file (edits are steps
// of its history, with a recovery copy and a watch on the file), modified until saved in the
// form its file has, through the document controller.
class ProtobufDirModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ProtobufDirModel(QObject *parent = nullptr);
    ~ProtobufDirModel() override;

    // directory ends in "/"; suffix is the whole file-name ending (".item.txt"); location
    // gives the pack's form and the reader its files load through. Reloads.
    void setDirectory(const QString &directory, const QString &suffix,
                      const google::protobuf::Descriptor *type,
                      const ContentPackLocation &location = ContentPackLocation());
    // Drops every row, unsaved ones too, and loads one row per file of the type's ending.
    void reload();
    // Deletes the rows without telling the views; callers reset the model.
    void clearRows();
    // Saves each modified row through the document controller, which asks about a file another
    // program changed or deleted and tells a failed write in its box; the rows not saved stay
    // modified. True when none is left modified.
    bool saveModified(QWidget *parent = nullptr);
    // Saves one row's document through the controller; true once written.
    static bool saveRow(RawDataDocument *document, QWidget *parent = nullptr);
    int modifiedCount() const;
    // The document of a row, and the row of a document (-1 when it is none of the table's).
    RawDataDocument *document(int row) const;
    int rowOf(const Document *document) const;
    QList<RawDataDocument *> modifiedDocuments() const;
    // Takes a document of a file of the table's folder and type (a recovered one): it replaces
    // the row of its file, or comes last. False, the document deleted, when it does not fit.
    bool adopt(RawDataDocument *document);
    // The field of the index's column, or null.
    const google::protobuf::FieldDescriptor *fieldForIndex(const QModelIndex &index) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Appends count new rows at the end, whatever row asks for; false without a type, a
    // folder or a prototype of the type.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // Rows are never removed here.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

private:
    bool inRange(const QModelIndex &index) const;
    // The row follows its document's content, mark and file name.
    void follow(RawDataDocument *document);
    void rowChanged(const RawDataDocument *document);

    QString m_directory;
    QString m_suffix;
    QList<RawDataDocument *> m_rows;
    const google::protobuf::Descriptor *m_type = nullptr;
    ContentPackLocation m_location;
};
