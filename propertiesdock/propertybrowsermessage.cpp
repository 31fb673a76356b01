// The property browser's page of a stored message, field by field.
#include "propertybrowser.h"
#include "qtpropertybrowser.h"
#include "reflection.h"
#include "stringconversion.h"
#include "ui_propertybrowser.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

using google::protobuf::Descriptor;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace {

// The row type of a singular field; 0 for the types the manager has no row for.
int fieldRowType(const FieldDescriptor *field)
{
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        return QMetaType::Int;
    case FieldDescriptor::CPPTYPE_DOUBLE:
    case FieldDescriptor::CPPTYPE_FLOAT:
        return QMetaType::Double;
    case FieldDescriptor::CPPTYPE_BOOL:
        return QMetaType::Bool;
    case FieldDescriptor::CPPTYPE_ENUM:
        return QtVariantPropertyManager::enumTypeId();
    case FieldDescriptor::CPPTYPE_STRING:
        return QMetaType::QString;
    default:
        return 0;
    }
}

QStringList enumNames(const EnumDescriptor *type)
{
    QStringList names;
    for (int i = 0; i < type->value_count(); ++i)
        names.append(FromStdString(type->value(i)->name()));
    return names;
}

// The row of one message with a row per singular field below it, set sub-messages included.
// Nothing is added to the sheet, and the message is only read.
QtVariantProperty *addMessageProperties(QtVariantPropertyManager *manager, const Message *message,
                                        const QString &name, bool nested)
{
    const Descriptor *descriptor = message->GetDescriptor();
    const Reflection *reflection = message->GetReflection();
    QtVariantProperty *messageRow = nested
        ? manager->addProperty(QMetaType::QString, name)
        : manager->addProperty(QtVariantPropertyManager::groupTypeId(),
                               name + QStringLiteral(" (") + FromStdString(descriptor->name())
                                   + QLatin1Char(')'));

    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor *field = descriptor->field(i);
        if (field->is_repeated())
            continue;
        const QString fieldName = FromStdString(field->name());
        if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            if (reflection->HasField(*message, field))
                messageRow->addSubProperty(addMessageProperties(
                    manager, &reflection->GetMessage(*message, field), fieldName, true));
            continue;
        }
        const int type = fieldRowType(field);
        QtVariantProperty *row = type ? manager->addProperty(type, fieldName) : nullptr;
        if (!row)
            continue;
        const QVariant value = GetFieldValue(message, field);
        if (type == QtVariantPropertyManager::enumTypeId()) {
            const QStringList names = enumNames(field->enum_type());
            row->setAttribute(QStringLiteral("enumNames"), names);
            row->setValue(int(names.indexOf(value.toString())));
        } else {
            row->setValue(value);
        }
        messageRow->addSubProperty(row);
    }
    return messageRow;
}

} // namespace

void PropertyBrowser::showProtobufMessage(google::protobuf::Message *message)
{
    resetBrowser();
    if (!message)
        return;
    beginPage(LightingPage, QString());
    ui->propertyBrowser->addProperty(
        addMessageProperties(variantManager(), message, QString(), false));
    finishPage(&PropertyBrowser::selectedProtobufChanged);
    setButtonsEnabled(false, false, false, false);
}

// Edits on this page are shown but not written back: the page is a viewer of any message.
void PropertyBrowser::selectedProtobufChanged(QtProperty *property, const QVariant &value)
{
    Q_UNUSED(property)
    Q_UNUSED(value)
}
