/*
 * Reads and edits the custom properties held in a PropInstance message, translating between
 * protobuf value fields and QVariants. kindOf turns whichever value field is present into a type
 * id, and valueOf uses that id to choose the field to read. write goes the other way with an id
 * supplied by the caller, and append relies on it to fill the entry it adds. Nothing is kept
 * between calls: all state lives in the message passed in.
 */
#include "commandcustomproperties.h"

#include "qdimension.h"
#include "qtvariantpropertymanager.h"
#include "qvector3.h"
#include "ruravor.pb.h"

// The result points into the message, so it must not be used after the message is gone or the
// property is removed.
const ruravor::CustomProperty *CommandCustomProperties::find(const ruravor::PropInstance &message,
                                                             const QString &name)
{
    const std::string id = name.toStdString();
    for (const ruravor::CustomProperty &property : message.properties()) {
        if (property.property_id() == id)
            return &property;
    }
    return nullptr;
}

int CommandCustomProperties::kindOf(const ruravor::CustomProperty &property)
{
    if (property.has_int_value())
        return QMetaType::Int;
    if (property.has_bool_value())
        return QMetaType::Bool;
    if (property.has_float_value())
        return QMetaType::Double;
    if (property.has_string_value())
        return QMetaType::QString;
    // The ids of this and the next two kinds come from function calls, not constants, which rules
    // out a switch here and in valueOf and write.
    if (property.has_enum_value())
        return QtVariantPropertyManager::enumTypeId();
    if (property.has_vector_value())
        return QtVariantPropertyManager::vector3TypeId();
    if (property.has_dimension_value())
        return QtVariantPropertyManager::dimensionTypeId();
    return 0;
}

QVariant CommandCustomProperties::valueOf(const ruravor::CustomProperty &property)
{
    const int kind = kindOf(property);
    if (kind == QMetaType::Int)
        return property.int_value();
    if (kind == QMetaType::Bool)
        return property.bool_value();
    if (kind == QMetaType::Double)
        return property.float_value();
    if (kind == QMetaType::QString)
        return QString::fromStdString(property.string_value());
    if (kind == QtVariantPropertyManager::enumTypeId())
        return property.enum_value();
    if (kind == QtVariantPropertyManager::vector3TypeId()) {
        const ruravor::Vector &v = property.vector_value();
        return QVariant::fromValue(QVector3(v.x(), v.y(), v.z()));
    }
    if (kind == QtVariantPropertyManager::dimensionTypeId()) {
        const ruravor::Dimension &d = property.dimension_value();
        return QVariant::fromValue(QDimension(d.width(), d.depth(), d.height()));
    }
    return QVariant();
}

void CommandCustomProperties::append(ruravor::PropInstance *message, const QString &name,
                                     int typeId, const QVariant &value)
{
    ruravor::CustomProperty *property = message->add_properties();
    property->set_property_id(name.toStdString());
    write(property, typeId, value);
}

void CommandCustomProperties::remove(ruravor::PropInstance *message, const QString &name)
{
    const std::string id = name.toStdString();
    auto *properties = message->mutable_properties();
    for (int i = 0; i < properties->size(); ++i) {
        if (properties->Get(i).property_id() == id) {
            // The swap saves shifting the entries but changes their order: removing A from A, B, C
            // leaves C, B. Returning at once leaves a later duplicate in place.
            properties->SwapElements(i, properties->size() - 1);
            properties->RemoveLast();
            return;
        }
    }
}

// An id outside the seven kinds writes nothing, so append then leaves a property with a name but
// no value, for which kindOf gives 0.
void CommandCustomProperties::write(ruravor::CustomProperty *property, int typeId,
                                    const QVariant &value)
{
    if (typeId == QMetaType::Int) {
        property->set_int_value(value.toInt());
    } else if (typeId == QMetaType::Bool) {
        property->set_bool_value(value.toBool());
    } else if (typeId == QMetaType::Double) {
        // Narrows to single precision, so 0.1 is stored as about 0.100000001.
        property->set_float_value(value.toFloat());
    } else if (typeId == QMetaType::QString) {
        property->set_string_value(value.toString().toStdString());
    } else if (typeId == QtVariantPropertyManager::enumTypeId()) {
        property->set_enum_value(value.toInt());
    } else if (typeId == QtVariantPropertyManager::vector3TypeId()) {
        // A variant of another type is not converted but replaced by a default vector. The mutable
        // calls mark the field as present even for zeros, so kindOf still reports a vector.
        const QVector3 v = value.metaType().id() == typeId ? value.value<QVector3>() : QVector3();
        property->mutable_vector_value()->set_x(float(v.x));
        property->mutable_vector_value()->set_y(float(v.y));
        property->mutable_vector_value()->set_z(float(v.z));
    } else if (typeId == QtVariantPropertyManager::dimensionTypeId()) {
        const QDimension d =
            value.metaType().id() == typeId ? value.value<QDimension>() : QDimension();
        property->mutable_dimension_value()->set_width(float(d.width));
        property->mutable_dimension_value()->set_depth(float(d.depth));
        property->mutable_dimension_value()->set_height(float(d.height));
    }
}
