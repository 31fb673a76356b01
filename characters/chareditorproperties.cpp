// The character editor's custom properties: the instance's own values by name and type.
#include "addproperty.h"
#include "chareditor.h"
#include "qtpropertybrowser.h"
#include "stringconversion.h"
#include "ui_chareditor.h"

#include <QApplication>

// --- Custom properties ---

QtVariantProperty *CharEditor::dynamicPropertiesGroup(bool create)
{
    // Without a manager there is no group to find or make, even when create is set.
    if (!variantManager)
        return nullptr;
    const QString name = tr("Dynamic Properties");
    // The type is compared as well as the name, so a value row that happens to be called the same
    // is not taken for the group.
    for (QtProperty *property : variantManager->properties())
        if (property->propertyName() == name
            && variantManager->propertyType(property) == QtVariantPropertyManager::groupTypeId())
            return variantManager->variantProperty(property);
    // Callers that only look pass false, so that a selection change or a removal does not bring up
    // an empty group.
    if (!create)
        return nullptr;
    QtVariantProperty *group =
        variantManager->addProperty(QtVariantPropertyManager::groupTypeId(), name);
    QtBrowserItem *item = ui->propertyBrowser->addProperty(group);
    ui->propertyBrowser->setAlternatingRowColors(true);
    ui->propertyBrowser->setBackgroundColor(item, QColor(199, 255, 255));
    return group;
}

// Adds a row under a name no property of the manager has yet. The name is passed back through the
// reference: with "speed" and "speed_1" taken, it returns as "speed_2".
QtVariantProperty *CharEditor::addUniqueProperty(QtVariantPropertyManager *manager,
                                                 QtProperty *group, int type, QString &name)
{
    const QString base = name;
    const auto taken = [manager](const QString &candidate) {
        for (QtProperty *property : manager->properties())
            if (property->propertyName() == candidate)
                return true;
        return false;
    };
    // Each try starts from the base name, so suffixes do not pile up as in "speed_1_2".
    for (int n = 1; taken(name); ++n)
        name = base + QStringLiteral("_%1").arg(n);
    QtVariantProperty *row = manager->addProperty(type, name);
    // The manager gives null for a type it does not support; callers must check for it.
    if (row)
        group->addSubProperty(row);
    return row;
}

// From here on an edit of the row is written to the message: variantManager_valueChanged ignores
// rows that are not bound. The message stays the instance's, and the row only points to it.
void CharEditor::bindPropertyRow(QtVariantProperty *row, ruravor::CustomProperty *message,
                                 PropertyKind kind)
{
    propertyMessages.insert(row, message);
    propertyKinds.insert(row, kind);
}

// Both maps are keyed by the row's address, so this must go with each deletion of a bound row.
void CharEditor::forgetPropertyRow(QtProperty *row)
{
    propertyMessages.remove(row);
    propertyKinds.remove(row);
}

// Builds the browser anew from the instance's properties, with a new manager and factory. It needs
// a characterInstance, which it uses unchecked.
void CharEditor::rebuildPropertyBrowser()
{
    ui->propertyBrowser->clear();
    propertyMessages.clear();
    propertyKinds.clear();
    if (variantManager)
        ui->propertyBrowser->unsetFactoryForManager(variantManager);
    // The manager's rows go with it. That is why the browser and both maps, which refer to those
    // rows, are emptied first.
    delete variantManager;
    variantManager = new QtVariantPropertyManager;
    connect(variantManager, &QtVariantPropertyManager::valueChanged, this,
            &CharEditor::variantManager_valueChanged);

    // Iterated by reference over the mutable list, since each row is bound to the address of the
    // element itself; a copy would lose the edits.
    for (ruravor::CustomProperty &property : *characterInstance->mutable_properties()) {
        // The first value field set decides the row's type.
        PropertyKind kind;
        int type;
        QVariant value;
        if (property.has_int_value()) {
            kind = PropertyKind::Int;
            type = QMetaType::Int;
            value = property.int_value();
        } else if (property.has_float_value()) {
            kind = PropertyKind::Float;
            type = QMetaType::Double;
            // The row edits a double while the message holds a float; variantManager_valueChanged
            // narrows it again.
            value = double(property.float_value());
        } else if (property.has_string_value()) {
            kind = PropertyKind::String;
            type = QMetaType::QString;
            value = FromStdString(property.string_value());
        } else if (property.has_enum_value()) {
            kind = PropertyKind::Enum;
            type = QtVariantPropertyManager::enumTypeId();
            value = property.enum_value();
        } else if (property.has_vector_value()) {
            kind = PropertyKind::Vector3;
            type = QtVariantPropertyManager::vector3TypeId();
            const ruravor::Vector &v = property.vector_value();
            value = QVariant::fromValue(QVector3(v.x(), v.y(), v.z()));
        } else if (property.has_dimension_value()) {
            kind = PropertyKind::Dimension;
            type = QtVariantPropertyManager::dimensionTypeId();
            const ruravor::Dimension &d = property.dimension_value();
            value = QVariant::fromValue(QDimension(d.width(), d.depth(), d.height()));
        } else if (property.has_bool_value()) {
            kind = PropertyKind::Bool;
            type = QMetaType::Bool;
            value = property.bool_value();
        } else {
            // A property without a value gets no row but stays in the instance, and the group is
            // shown even if it has no other.
            dynamicPropertiesGroup(true);
            continue;
        }
        QtVariantProperty *group = dynamicPropertiesGroup(true);
        // A suffix added here is for display only: two stored properties called "speed" show as
        // "speed" and "speed_1", and both keep their property_id.
        QString name = FromStdString(property.property_id());
        QtVariantProperty *row = addUniqueProperty(variantManager, group, type, name);
        if (!row)
            continue;
        if (kind == PropertyKind::Float || kind == PropertyKind::Vector3
            || kind == PropertyKind::Dimension)
            row->setAttribute(QStringLiteral("singleStep"), 0.01);
        // The signal is already connected, so this call reaches variantManager_valueChanged, which
        // finds no message for the row and returns.
        row->setValue(value);
        // Bound once shown, so that showing the value writes nothing back.
        bindPropertyRow(row, &property, kind);
    }

    delete variantFactory;
    variantFactory = new QtVariantEditorFactory;
    // The factory supplies the editors, and the one before was detached from the old manager
    // above. Without this call the rows could be read but not edited.
    ui->propertyBrowser->setFactoryForManager(variantManager, variantFactory);
    ui->propertyBrowser->setPropertiesWithoutValueMarked(true);
    ui->propertyBrowser->setRootIsDecorated(false);
    ui->propertyBrowser->setResizeMode(QtTreePropertyBrowser::Interactive);
    ui->propertyBrowser->setSplitterPosition(100);
}

void CharEditor::variantManager_valueChanged(QtProperty *property, const QVariant &value)
{
    // The row's own editor, when the edit is typed there: typing in it is one step.
    const QWidget *focused = QApplication::focusWidget();
    const FieldEdit edit(this,
                         focused && ui->propertyBrowser->isAncestorOf(focused)
                             ? static_cast<const QObject *>(focused)
                             : ui->propertyBrowser);
    // No message means a row that is not bound, such as one still being filled.
    ruravor::CustomProperty *message = propertyMessages.value(property);
    if (!message)
        return;
    switch (propertyKinds.value(property)) {
    case PropertyKind::Int:
        message->set_int_value(value.toInt());
        break;
    case PropertyKind::Float:
        message->set_float_value(float(value.toDouble()));
        break;
    case PropertyKind::String:
        message->set_string_value(ToStdString(value.toString()));
        break;
    case PropertyKind::Bool:
        message->set_bool_value(value.toBool());
        break;
    case PropertyKind::Vector3: {
        // A value that is no QVector3 falls back to a default-constructed one, so the three parts
        // are written in either case.
        const QVector3 v = value.canConvert<QVector3>() ? value.value<QVector3>() : QVector3();
        ruravor::Vector *stored = message->mutable_vector_value();
        stored->set_x(float(v.x));
        stored->set_y(float(v.y));
        stored->set_z(float(v.z));
        break;
    }
    case PropertyKind::Dimension: {
        const QDimension d =
            value.canConvert<QDimension>() ? value.value<QDimension>() : QDimension();
        ruravor::Dimension *stored = message->mutable_dimension_value();
        stored->set_width(float(d.width));
        stored->set_depth(float(d.depth));
        stored->set_height(float(d.height));
        break;
    }
    case PropertyKind::Enum:
        // The schema keeps no names for an instance's enumeration values.
        break;
    }
}

// Asks for a name and type, then adds the row and the instance's property together. Cancelling the
// dialog changes nothing.
void CharEditor::on_propertyAdd_clicked()
{
    const FieldEdit edit(this, ui->propertyAdd);
    if (!characterInstance || !variantManager)
        return;
    // The pattern takes "speed" or "_a1" but not "1speed"; a suffix such as "_1" added later still
    // fits it.
    AddProperty dialog(this, QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString name = dialog.getPropertyName();
    const int type = dialog.getPropertyType();
    QtVariantProperty *group = dynamicPropertiesGroup(true);
    QtVariantProperty *row = addUniqueProperty(variantManager, group, type, name);
    // Checked before the message is added, so a failed row leaves no property behind in the
    // instance.
    if (!row)
        return;
    ruravor::CustomProperty *property = characterInstance->add_properties();
    // The name after addUniqueProperty, so the stored identifier is the one shown, suffix
    // included.
    property->set_property_id(ToStdString(name));
    PropertyKind kind = PropertyKind::Int;
    // The zero or empty value is set explicitly because rebuildPropertyBrowser tells the type by
    // which field is present. A type not named here is stored as a bool.
    switch (type) {
    case QMetaType::Int:
        property->set_int_value(0);
        break;
    case QMetaType::Double:
        property->set_float_value(0);
        row->setAttribute(QStringLiteral("singleStep"), 0.01);
        kind = PropertyKind::Float;
        break;
    case QMetaType::QString:
        property->set_string_value(std::string());
        kind = PropertyKind::String;
        break;
    default:
        property->set_bool_value(false);
        kind = PropertyKind::Bool;
        break;
    }
    bindPropertyRow(row, property, kind);
}

void CharEditor::on_propertyRemove_clicked()
{
    const FieldEdit edit(this, ui->propertyRemove);
    QtBrowserItem *current = ui->propertyBrowser->currentItem();
    QtVariantProperty *group = dynamicPropertiesGroup(false);
    // Only a direct child of the group is removed: the x of a vector row is a part of its
    // property, not one itself.
    if (!current || !group || !group->subProperties().contains(current->property()))
        return;
    QtProperty *row = current->property();
    ruravor::CustomProperty *message = propertyMessages.value(row);
    group->removeSubProperty(row);
    // An emptied group goes too; dynamicPropertiesGroup(true) makes a new one when the next
    // property is added.
    if (group->subProperties().isEmpty()) {
        ui->propertyBrowser->removeProperty(group);
        delete group;
    }
    // Exactly the row's own property goes; the last one takes its place.
    auto *properties = characterInstance->mutable_properties();
    for (int i = 0; message && i < properties->size(); ++i) {
        if (properties->Mutable(i) == message) {
            // Of A, B, C, D, removing B leaves A, D, C. The swap exchanges pointers, so the
            // messages bound to the other rows stay where they are.
            properties->SwapElements(i, properties->size() - 1);
            properties->RemoveLast();
            break;
        }
    }
    forgetPropertyRow(row);
    delete row;
    ui->propertyRemove->setEnabled(false);
}

// Enabled by the same rule as the removal: the item must sit directly below the group.
void CharEditor::on_propertyBrowser_currentItemChanged(QtBrowserItem *current)
{
    QtVariantProperty *group = dynamicPropertiesGroup(false);
    ui->propertyRemove->setEnabled(current && current->parent() && group
                                   && current->parent()->property() == group);
}

// Hides rows whose name does not start with the text, in any letter case: "sp" keeps "Speed" but
// not "maxSpeed". Only the rows directly below a top-level one are tested.
void CharEditor::on_propertyFilter_textChanged(const QString &text)
{
    QtTreePropertyBrowser *browser = ui->propertyBrowser;
    const auto show = [browser](QtProperty *property, bool visible) {
        for (QtBrowserItem *item : browser->items(property))
            browser->setItemVisible(item, visible);
    };
    for (QtProperty *top : browser->properties()) {
        bool matched = false;
        for (QtProperty *sub : top->subProperties()) {
            const bool match =
                text.isEmpty() || sub->propertyName().startsWith(text, Qt::CaseInsensitive);
            show(sub, match);
            matched = matched || (match && !browser->items(sub).isEmpty());
        }
        // A top-level row stays while one of its rows matches; an empty text shows it even without
        // rows.
        show(top, text.isEmpty() || matched);
    }
}
