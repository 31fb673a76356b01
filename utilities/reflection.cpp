/*
 * Reads and writes message fields without knowing the message type at compile time, by switching
 * on the field's C++ type and calling the matching reflection accessor. Reads by name or index
 * find the descriptor and go through GetFieldValue, which returns one variant for a singular field
 * and a joined text for a repeated one. Writes go through SetFieldValueByIndex, which splits into
 * a singular path and a repeated path; the latter converts the whole list before it touches the
 * message. Type lookup and type names serve the callers that pick and label the fields. No state
 * is kept between calls, apart from a constant that anchors the schema.
 */
#include "reflection.h"

#include "ruravor.pb.h"
#include "schemapool.h"
#include "stringconversion.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <vector>

#include <QStringList>

using google::protobuf::Descriptor;
using google::protobuf::EnumValueDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace {

// Reflection aborts on a field of another type; callers are meant to pass matching pairs.
bool fieldBelongsTo(const FieldDescriptor *field, const Message *message)
{
    // Descriptors are compared by address, so a type of the same name built in another descriptor
    // pool does not match.
    return field->containing_type() == message->GetDescriptor();
}

// Text of one element for the joined form of a repeated field. The index must lie within the
// field's size; GetFieldValue takes it from there.
QString elementText(const Message &message, const Reflection *reflection,
                    const FieldDescriptor *field, int index)
{
    const QString pattern = QStringLiteral("%1");
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        return pattern.arg(qlonglong(reflection->GetRepeatedInt32(message, field, index)));
    case FieldDescriptor::CPPTYPE_INT64:
        return pattern.arg(qlonglong(reflection->GetRepeatedInt64(message, field, index)));
    // A bool goes through the integer form, so it reads "1" or "0" rather than a word.
    case FieldDescriptor::CPPTYPE_BOOL:
        return pattern.arg(qlonglong(reflection->GetRepeatedBool(message, field, index)));
    case FieldDescriptor::CPPTYPE_UINT32:
        return pattern.arg(qulonglong(reflection->GetRepeatedUInt32(message, field, index)));
    case FieldDescriptor::CPPTYPE_UINT64:
        return pattern.arg(qulonglong(reflection->GetRepeatedUInt64(message, field, index)));
    // Precision -1 stands for Qt's default of six significant digits: 1234567 reads "1.23457e+06".
    // A singular float or double is handed out as a number instead and loses nothing.
    case FieldDescriptor::CPPTYPE_FLOAT:
        return pattern.arg(double(reflection->GetRepeatedFloat(message, field, index)), 0, 'g', -1);
    case FieldDescriptor::CPPTYPE_DOUBLE:
        return pattern.arg(reflection->GetRepeatedDouble(message, field, index), 0, 'g', -1);
    case FieldDescriptor::CPPTYPE_ENUM:
        return FromStdString(reflection->GetRepeatedEnum(message, field, index)->name());
    case FieldDescriptor::CPPTYPE_STRING:
        return FromStdString(reflection->GetRepeatedString(message, field, index));
    // GetFieldValue answers for repeated messages with a count before it gets here, so the empty
    // text below serves only to complete the switch.
    case FieldDescriptor::CPPTYPE_MESSAGE:
        break;
    }
    return QString();
}

// One element of a repeated field: numbers must convert, bools and texts must convert to a
// variant of their type, enums must name a value.
bool toInt32(const QVariant &v, qint32 *out)
{
    // As in the other numeric converters, the output is written even when conversion fails, so it
    // counts only if the answer is true.
    bool ok = false;
    *out = v.toInt(&ok);
    return ok;
}
bool toInt64(const QVariant &v, qint64 *out)
{
    bool ok = false;
    *out = v.toLongLong(&ok);
    return ok;
}
bool toUInt32(const QVariant &v, quint32 *out)
{
    bool ok = false;
    *out = v.toUInt(&ok);
    return ok;
}
bool toUInt64(const QVariant &v, quint64 *out)
{
    bool ok = false;
    *out = v.toULongLong(&ok);
    return ok;
}
bool toFloat(const QVariant &v, float *out)
{
    bool ok = false;
    *out = v.toFloat(&ok);
    return ok;
}
bool toDouble(const QVariant &v, double *out)
{
    bool ok = false;
    *out = v.toDouble(&ok);
    return ok;
}
bool toBoolElement(const QVariant &v, bool *out)
{
    // toBool has no success flag, so the outcome is taken from convert. That changes the variant
    // in place, hence the copy.
    QVariant copy = v;
    if (!copy.convert(QMetaType::fromType<bool>()))
        return false;
    *out = copy.toBool();
    return true;
}
bool toStringElement(const QVariant &v, std::string *out)
{
    // The same copy and convert as for bools. Enum elements use this function too, to get the name
    // they look up.
    QVariant copy = v;
    if (!copy.convert(QMetaType::fromType<QString>()))
        return false;
    *out = ToStdString(copy.toString());
    return true;
}

// Converts the whole list first and changes the message afterwards, so a bad element leaves the
// field as it was. For an int32 field, the list "1", "x", "3" stops at "x" and the old elements
// remain. T is the type held in between; Convert reports success, and Add appends one value by
// reflection.
template<typename T, typename Convert, typename Add>
bool replaceElements(Message *message, const FieldDescriptor *field, const QVariantList &list,
                     Convert convert, Add add)
{
    std::vector<T> values;
    values.reserve(list.size());
    for (const QVariant &element : list) {
        T converted {};
        if (!convert(element, &converted))
            return false;
        values.push_back(std::move(converted));
    }
    const Reflection *reflection = message->GetReflection();
    // From here on nothing can be refused. An empty list gets this far too: it clears the field
    // and counts as success.
    reflection->ClearField(message, field);
    // For bool the vector is packed and yields proxies; the constant reference then binds to a
    // temporary bool, which is why the loop works for each T used here.
    for (const T &v : values)
        add(reflection, v);
    return true;
}

bool setRepeated(Message *message, const FieldDescriptor *field, const QVariant &value)
{
    // Qt 6 converts a single text to a list as well; only real lists are taken.
    const int typeId = value.typeId();
    // The joined text that GetFieldValue returns for a repeated field, such as "1, 2", is refused
    // here too, so a value that was read cannot be written back as it is.
    if (typeId != QMetaType::QVariantList && typeId != QMetaType::QStringList)
        return false;
    const QVariantList list = value.toList();

    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        return replaceElements<qint32>(
            message, field, list, toInt32,
            [&](const Reflection *r, qint32 v) { r->AddInt32(message, field, v); });
    case FieldDescriptor::CPPTYPE_INT64:
        return replaceElements<qint64>(
            message, field, list, toInt64,
            [&](const Reflection *r, qint64 v) { r->AddInt64(message, field, v); });
    case FieldDescriptor::CPPTYPE_UINT32:
        return replaceElements<quint32>(
            message, field, list, toUInt32,
            [&](const Reflection *r, quint32 v) { r->AddUInt32(message, field, v); });
    case FieldDescriptor::CPPTYPE_UINT64:
        return replaceElements<quint64>(
            message, field, list, toUInt64,
            [&](const Reflection *r, quint64 v) { r->AddUInt64(message, field, v); });
    case FieldDescriptor::CPPTYPE_FLOAT:
        return replaceElements<float>(
            message, field, list, toFloat,
            [&](const Reflection *r, float v) { r->AddFloat(message, field, v); });
    case FieldDescriptor::CPPTYPE_DOUBLE:
        return replaceElements<double>(
            message, field, list, toDouble,
            [&](const Reflection *r, double v) { r->AddDouble(message, field, v); });
    case FieldDescriptor::CPPTYPE_BOOL:
        return replaceElements<bool>(
            message, field, list, toBoolElement,
            [&](const Reflection *r, bool v) { r->AddBool(message, field, v); });
    case FieldDescriptor::CPPTYPE_STRING:
        return replaceElements<std::string>(
            message, field, list, toStringElement,
            [&](const Reflection *r, const std::string &v) { r->AddString(message, field, v); });
    case FieldDescriptor::CPPTYPE_ENUM: {
        // Only value names are taken here, not numbers.
        const auto toEnumValue = [field](const QVariant &v, const EnumValueDescriptor **out) {
            // The lookup is by the exact, case-sensitive value name. A number given as text finds
            // nothing, because an enum value's name cannot start with a digit.
            std::string name;
            if (!toStringElement(v, &name))
                return false;
            *out = field->enum_type()->FindValueByName(name);
            return *out != nullptr;
        };
        // The pointers held in between belong to the enum's descriptor, so they need no cleanup
        // when a later element is refused.
        return replaceElements<const EnumValueDescriptor *>(
            message, field, list, toEnumValue,
            [&](const Reflection *r, const EnumValueDescriptor *v) {
                r->AddEnum(message, field, v);
            });
    }
    // Repeated messages cannot be built from a variant; the call answers false and the elements
    // stay.
    case FieldDescriptor::CPPTYPE_MESSAGE:
        break;
    }
    return false;
}

// A singular field is written only when the value converts, so a mistyped entry never
// replaces what was stored.
bool setSingular(Message *message, const FieldDescriptor *field, const QVariant &value)
{
    // Each numeric case converts into a local value and calls the setter only when ok is set. The
    // flag is shared by the cases, but one call runs only one of them.
    const Reflection *reflection = message->GetReflection();
    bool ok = false;
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: {
        const qint32 v = value.toInt(&ok);
        if (ok)
            reflection->SetInt32(message, field, v);
        return ok;
    }
    case FieldDescriptor::CPPTYPE_INT64: {
        const qint64 v = value.toLongLong(&ok);
        if (ok)
            reflection->SetInt64(message, field, v);
        return ok;
    }
    case FieldDescriptor::CPPTYPE_UINT32: {
        const quint32 v = value.toUInt(&ok);
        if (ok)
            reflection->SetUInt32(message, field, v);
        return ok;
    }
    case FieldDescriptor::CPPTYPE_UINT64: {
        const quint64 v = value.toULongLong(&ok);
        if (ok)
            reflection->SetUInt64(message, field, v);
        return ok;
    }
    case FieldDescriptor::CPPTYPE_FLOAT: {
        const float v = value.toFloat(&ok);
        if (ok)
            reflection->SetFloat(message, field, v);
        return ok;
    }
    case FieldDescriptor::CPPTYPE_DOUBLE: {
        const double v = value.toDouble(&ok);
        if (ok)
            reflection->SetDouble(message, field, v);
        return ok;
    }
    // A text reads as false when it is empty, "0" or "false" in any letter case, and as true
    // otherwise.
    case FieldDescriptor::CPPTYPE_BOOL:
        reflection->SetBool(message, field, value.toBool());
        return true;
    case FieldDescriptor::CPPTYPE_STRING:
        reflection->SetString(message, field, ToStdString(value.toString()));
        return true;
    case FieldDescriptor::CPPTYPE_ENUM: {
        // The name is tried first, then the number. An integer variant 2 turns into the text "2",
        // which names no value, so it falls through to the lookup by number.
        const auto *enumType = field->enum_type();
        if (const EnumValueDescriptor *byName =
                enumType->FindValueByName(ToStdString(value.toString()))) {
            reflection->SetEnum(message, field, byName);
            return true;
        }
        const int number = value.toInt(&ok);
        if (!ok)
            return false;
        // An unknown number is refused, so the caller shows the stored value again.
        const EnumValueDescriptor *byNumber = enumType->FindValueByNumber(number);
        if (!byNumber)
            return false;
        reflection->SetEnum(message, field, byNumber);
        return true;
    }
    // A nested message is not replaced as a whole; the caller gets false.
    case FieldDescriptor::CPPTYPE_MESSAGE:
        break;
    }
    return false;
}

} // namespace

const Descriptor *FindMessageType(const QString &fullName)
{
    // Naming a schema type keeps its registration linked into every program that looks up types.
    static const Descriptor *const schemaAnchor = ruravor::ProjectDef::descriptor();
    Q_UNUSED(schemaAnchor);
    // The name needs its package: "PropDef" alone does not find "ruravor.PropDef". It must also be
    // written without a leading dot.
    return SchemaPool()->FindMessageTypeByName(fullName.toUtf8().toStdString());
}

QVariant GetFieldValue(const Message *message, const FieldDescriptor *field)
{
    // The type check comes before any reflection call, so a field of another type gives an invalid
    // variant instead of ending the program.
    if (!message || !field || !fieldBelongsTo(field, message))
        return QVariant();
    const Reflection *reflection = message->GetReflection();

    if (!field->is_repeated()) {
        // A singular field that was not set reads as its schema default, so the value alone does
        // not tell whether it was set.
        switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            return QVariant(int(reflection->GetInt32(*message, field)));
        case FieldDescriptor::CPPTYPE_INT64:
            return QVariant(qlonglong(reflection->GetInt64(*message, field)));
        case FieldDescriptor::CPPTYPE_UINT32:
            return QVariant(uint(reflection->GetUInt32(*message, field)));
        case FieldDescriptor::CPPTYPE_UINT64:
            return QVariant(qulonglong(reflection->GetUInt64(*message, field)));
        case FieldDescriptor::CPPTYPE_DOUBLE:
            return QVariant(reflection->GetDouble(*message, field));
        case FieldDescriptor::CPPTYPE_FLOAT:
            // Kept as a float variant rather than widened to double, so its text form does not
            // gain digits that the float never had.
            return QVariant::fromValue(reflection->GetFloat(*message, field));
        case FieldDescriptor::CPPTYPE_BOOL:
            return QVariant(reflection->GetBool(*message, field));
        case FieldDescriptor::CPPTYPE_ENUM:
            return QVariant(FromStdString(reflection->GetEnum(*message, field)->name()));
        case FieldDescriptor::CPPTYPE_STRING:
            return QVariant(FromStdString(reflection->GetString(*message, field)));
        case FieldDescriptor::CPPTYPE_MESSAGE:
            // A fixed placeholder for display: it is the same for set and unset messages and says
            // nothing of their content.
            return QVariant(QStringLiteral("{...}"));
        }
        return QVariant();
    }

    const int count = reflection->FieldSize(*message, field);
    // Repeated messages are shown by count alone, so three elements read "{ 3 }".
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
        return QVariant(QStringLiteral("{ %1 }").arg(count));
    QStringList texts;
    texts.reserve(count);
    // An empty field gives a valid variant with an empty text, which differs from the invalid
    // variant returned for bad arguments. Elements that contain a comma themselves cannot be told
    // apart in the joined text.
    for (int i = 0; i < count; ++i)
        texts.append(elementText(*message, reflection, field, i));
    return QVariant(texts.join(QStringLiteral(", ")));
}

QVariant GetFieldValueByName(const Message *message, const QString &fieldName)
{
    if (!message)
        return QVariant();
    // An unknown name gives a null field here, which GetFieldValue then turns into an invalid
    // variant.
    const FieldDescriptor *field =
        message->GetDescriptor()->FindFieldByName(fieldName.toUtf8().toStdString());
    return GetFieldValue(message, field);
}

// The index is the position in the declaration, not the field number: if the first declared field
// has number 5, its index is still 0.
QVariant GetFieldValueByIndex(const Message *message, int index)
{
    // The descriptor's field() requires an index in range, so this has to be tested before the
    // call.
    if (!message || index < 0 || index >= message->GetDescriptor()->field_count())
        return QVariant();
    return GetFieldValue(message, message->GetDescriptor()->field(index));
}

bool SetFieldValueByIndex(Message *message, int index, const QVariant &value)
{
    if (!message || index < 0 || index >= message->GetDescriptor()->field_count())
        return false;
    // The field comes from the message's own descriptor, so the setters below can use reflection
    // without checking that the two belong together.
    const FieldDescriptor *field = message->GetDescriptor()->field(index);
    return field->is_repeated() ? setRepeated(message, field, value)
                                : setSingular(message, field, value);
}

// The message is needed only for the element count; a singular field gives the same name with or
// without one.
QString FieldTypeName(const FieldDescriptor *field, const Message *message)
{
    if (!field)
        return QString();

    QString name;
    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32:
        name = QStringLiteral("int32");
        break;
    case FieldDescriptor::CPPTYPE_INT64:
        name = QStringLiteral("int64");
        break;
    case FieldDescriptor::CPPTYPE_UINT32:
        name = QStringLiteral("uint32");
        break;
    case FieldDescriptor::CPPTYPE_UINT64:
        name = QStringLiteral("uint64");
        break;
    case FieldDescriptor::CPPTYPE_DOUBLE:
        name = QStringLiteral("double");
        break;
    case FieldDescriptor::CPPTYPE_FLOAT:
        name = QStringLiteral("float");
        break;
    case FieldDescriptor::CPPTYPE_BOOL:
        name = QStringLiteral("bool");
        break;
    case FieldDescriptor::CPPTYPE_ENUM:
        // The short name is used here and for messages, so a nested type such as
        // "ruravor.TotemList.Entry" is shown as "Entry".
        name = QStringLiteral("enum ") + FromStdString(field->enum_type()->name());
        break;
    case FieldDescriptor::CPPTYPE_STRING:
        name = QStringLiteral("string");
        break;
    case FieldDescriptor::CPPTYPE_MESSAGE:
        name = FromStdString(field->message_type()->name());
        break;
    default:
        return QString();
    }

    if (field->is_repeated()) {
        // The count is read only when the field belongs to the message. Three int32 elements give
        // "int32[3]"; without a message, or with one of another type, the name is "int32[]".
        if (message && fieldBelongsTo(field, message))
            name +=
                QStringLiteral("[%1]").arg(message->GetReflection()->FieldSize(*message, field));
        else
            name += QStringLiteral("[]");
    }
    return name;
}
