/*
 * Finds unknown fields by walking a message tree through reflection, depth first. One list is
 * passed down the whole recursion, so entries stand in the order first met, a message's own before
 * those of its sub-messages.
 */
#include "protobufconverters.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

void collectUnknownFields(const Message &message, QStringList &found)
{
    const Reflection *reflection = message.GetReflection();
    const QString typeName = QString::fromStdString(message.GetDescriptor()->full_name());
    const auto &unknown = reflection->GetUnknownFields(message);
    for (int i = 0; i < unknown.field_count(); ++i) {
        const QString entry = typeName + ' ' + QString::number(unknown.field(i).number());
        // The same type and number is listed once: field 12 unknown in a hundred sub-messages of
        // one type gives one entry.
        if (!found.contains(entry))
            found.append(entry);
    }

    std::vector<const FieldDescriptor *> fields;
    // Lists only fields that are set, so the walk follows the data and ends even for types that
    // contain themselves.
    reflection->ListFields(message, &fields);
    for (const FieldDescriptor *field : fields) {
        if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        if (field->is_repeated()) {
            const int count = reflection->FieldSize(message, field);
            for (int i = 0; i < count; ++i)
                collectUnknownFields(reflection->GetRepeatedMessage(message, field, i), found);
        } else {
            collectUnknownFields(reflection->GetMessage(message, field), found);
        }
    }
}

} // namespace

QStringList UnknownFieldNumbers(const Message &message)
{
    QStringList found;
    collectUnknownFields(message, found);
    return found;
}
