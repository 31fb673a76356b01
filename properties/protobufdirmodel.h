#pragma once

#include "contentpacklocation.h"
#include "saveresult.h"

#include <functional>

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

struct ProtobufDirEntry;

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
} // namespace google::protobuf

// The content files of one message type in one folder as a table: a row per file, a column
// per top-level field, edited cell by cell. Edited and new rows stay in memory, marked
// modified, until saved in the pack's form (text or binary) to their own files.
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
    // Saves the modified rows, making the folder when needed; the rows that could not be
    // saved, each with the system's reason, stay modified. The files another program changed,
    // made or deleted since they were read are listed to overChanged first: true saves over
    // them, false (or no question) leaves them and their rows as they are.
    QList<SaveResult>
    saveModified(const std::function<bool(const QStringList &changedFiles)> &overChanged = {});
    int modifiedCount() const;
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

    QString m_directory;
    QString m_suffix;
    QList<ProtobufDirEntry *> m_entries;
    const google::protobuf::Descriptor *m_type = nullptr;
    ContentPackLocation m_location;
};
