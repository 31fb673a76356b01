/*
 * Offers the value names of an enum field in a combo box and leaves other cells to the default
 * delegate. Opening, filling and writing back each ask enumOf again, so they agree as long as the
 * index still leads to the same field. The value passes between model and editor as its name, not
 * its number.
 */
#include "protobufitemdelegate.h"

#include "protobufdirmodel.h"
#include "stringconversion.h"

#include <google/protobuf/descriptor.h>

#include <QAbstractProxyModel>
#include <QComboBox>

using google::protobuf::EnumDescriptor;
using google::protobuf::EnumValueDescriptor;
using google::protobuf::FieldDescriptor;

ProtobufItemDelegate::ProtobufItemDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

const EnumDescriptor *ProtobufItemDelegate::enumOf(const QModelIndex &index)
{
    const QAbstractItemModel *model = index.model();
    QModelIndex source = index;
    // Index and model are swapped together, because a proxy may order columns differently from its
    // source. Only one proxy is unwrapped; a second one beneath it leads to null and the default
    // editor.
    if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model)) {
        source = proxy->mapToSource(index);
        model = proxy->sourceModel();
    }
    const auto *table = qobject_cast<const ProtobufDirModel *>(model);
    const FieldDescriptor *field = table ? table->fieldForIndex(source) : nullptr;
    if (!field || field->is_repeated() || field->cpp_type() != FieldDescriptor::CPPTYPE_ENUM)
        return nullptr;
    return field->enum_type();
}

QWidget *ProtobufItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    const EnumDescriptor *type = enumOf(index);
    if (!type)
        return QItemDelegate::createEditor(parent, option, index);
    auto *box = new QComboBox(parent);
    // Box row i is the enum's value i in declaration order, which setEditorData relies on.
    for (int i = 0; i < type->value_count(); ++i)
        box->addItem(FromStdString(type->value(i)->name()));
    return box;
}

void ProtobufItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const EnumDescriptor *type = enumOf(index);
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!type || !box) {
        QItemDelegate::setEditorData(editor, index);
        return;
    }
    // Declaration order, not the value's number: enums may start above 0 or have gaps.
    const EnumValueDescriptor *value =
        type->FindValueByName(ToStdString(index.data(Qt::EditRole).toString()));
    // With values numbered 5, 7 and 20 in that order, the one numbered 7 has index 1 and selects
    // row 1. An unknown name leaves the box without a choice.
    box->setCurrentIndex(value ? value->index() : -1);
}

void ProtobufItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    auto *box = qobject_cast<QComboBox *>(editor);
    if (!enumOf(index) || !box) {
        QItemDelegate::setModelData(editor, model, index);
        return;
    }
    model->setData(index, box->currentText(), Qt::EditRole);
}

void ProtobufItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
