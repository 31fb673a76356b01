#pragma once

#include <QString>
#include <QVariant>

namespace google::protobuf {
class Descriptor;
class FieldDescriptor;
class Message;
} // namespace google::protobuf

// Generic field access for editors that handle messages of any type. Values cross as Qt
// variants: numbers keep their width, enums travel by value name, strings as UTF-8 texts,
// repeated fields read as one joined text and are written from a list.

// The type of that full name ("ruravor.PropDef", "ruravor.TotemList.Entry"), or null.
const google::protobuf::Descriptor *FindMessageType(const QString &fullName);

// One field's value; an invalid variant for null arguments.
QVariant GetFieldValue(const google::protobuf::Message *message,
                       const google::protobuf::FieldDescriptor *field);
// By the schema's field name (case-sensitive); an invalid variant when there is no such field.
QVariant GetFieldValueByName(const google::protobuf::Message *message, const QString &fieldName);
// By declaration index; an invalid variant for an index outside the type's fields.
QVariant GetFieldValueByIndex(const google::protobuf::Message *message, int index);

// Writes the field at that declaration index; false, with the message unchanged, when the value
// does not convert to the field's type. A repeated field takes a variant list or a text list and
// is replaced only when every element converts.
bool SetFieldValueByIndex(google::protobuf::Message *message, int index, const QVariant &value);

// A short display name of the field's type ("int32", "enum MapLayer", "PropView"), followed for
// a repeated field by "[n]" with the message's element count, or "[]" without a message.
QString FieldTypeName(const google::protobuf::FieldDescriptor *field,
                      const google::protobuf::Message *message);
