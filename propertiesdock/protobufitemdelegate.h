#pragma once

#include <QItemDelegate>

namespace google::protobuf {
class EnumDescriptor;
}

// Edits the enum cells of the raw data table with a combo box of the enum's value names;
// every other cell gets the default editor. The view's model is a proxy over a
// ProtobufDirModel, or the table model itself.
class ProtobufItemDelegate : public QItemDelegate
{
public:
    explicit ProtobufItemDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    // The enum of a singular enum field's cell, else null.
    static const google::protobuf::EnumDescriptor *enumOf(const QModelIndex &index);
};
