#pragma once

#include <QAbstractItemModel>

namespace google::protobuf {
class Message;
}

// The fields of one message as a flat, read-only list: name, value and type per field.
// The model does not own the message; its owner calls setMessage again after changing the
// message elsewhere and before deleting it.
class ProtobufItemModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit ProtobufItemModel(QObject *parent = nullptr);

    void setMessage(google::protobuf::Message *message);

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

private:
    google::protobuf::Message *m_message = nullptr;
};
