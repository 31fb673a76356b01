/*
 * Matches the message's descriptor against three types that keep the name in differing fields,
 * then falls back on a reflection lookup of "ui_name" for other types.
 */
#include "contentdisplayname.h"

#include "ruravor.pb.h"
#include "stringconversion.h"

QString ContentDisplayName(const google::protobuf::Message &message)
{
    const google::protobuf::Descriptor *type = message.GetDescriptor();
    if (type == ruravor::Topic::descriptor())
        return FromStdString(static_cast<const ruravor::Topic &>(message).title());
    if (type == ruravor::CharacterInstance::descriptor())
        return FromStdString(static_cast<const ruravor::CharacterInstance &>(message).char_name());
    if (type == ruravor::ItemDef::descriptor())
        return FromStdString(static_cast<const ruravor::ItemDef &>(message).uirep().name());
    const google::protobuf::FieldDescriptor *field = type->FindFieldByName("ui_name");
    // Reflection's GetString aborts or throws on a repeated or non-string field, so such a field
    // counts as no name.
    if (!field || field->is_repeated()
        || field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_STRING)
        return QString();
    return FromStdString(message.GetReflection()->GetString(message, field));
}
