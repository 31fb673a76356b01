#pragma once

#include <QString>
#include <QVariant>

namespace ruravor {
class CustomProperty;
class PropInstance;
} // namespace ruravor

// The custom properties of a placed prop's message, by the property-browser value kind of
// each: integer, boolean, float, text, enumeration, vector and dimension.
class CommandCustomProperties
{
public:
    // The first property with exactly that identifier; null when there is none.
    static const ruravor::CustomProperty *find(const ruravor::PropInstance &message,
                                               const QString &name);
    // The value type id of the first value field set; 0 for none of the seven.
    static int kindOf(const ruravor::CustomProperty &property);
    static QVariant valueOf(const ruravor::CustomProperty &property);
    // Appends a property of that kind; an invalid value writes the kind's zero value.
    static void append(ruravor::PropInstance *message, const QString &name, int typeId,
                       const QVariant &value);
    // Swaps the property with the last one and drops it.
    static void remove(ruravor::PropInstance *message, const QString &name);
    // Writes the value into the field of the property's own kind.
    static void write(ruravor::CustomProperty *property, int typeId, const QVariant &value);
};
