// The property browser's page of one variable.
#include "propertybrowser.h"
#include "qtpropertybrowser.h"
#include "ruravor.pb.h"
#include "stringconversion.h"

namespace {

// These ids travel with the rows: addRow stores one and singleItemValueChanged reads it back
// through rowTarget.
enum VariableField {
    VariableValue,
    VariableName,
    VariableScope,
};

// The scopes the "Scope" row offers, in its order.
const ruravor::TsVariableScope Scopes[] = { ruravor::TsVariableScope_Scene,
                                            ruravor::TsVariableScope_Story };

} // namespace

// Keeps the caller's pointer, and later edits write straight into that message, so it must outlive
// the page.
void PropertyBrowser::showSingleItem(ruravor::TsVariant *variable, bool hideNameAndScope)
{
    resetBrowser();
    if (!variable)
        return;
    m_selectedVariable = variable;

    QtVariantProperty *group = beginPage(NoPage, QStringLiteral("Variable"));
    QtVariantProperty *row = nullptr;
    // The first present field, in the order int, bool, float, string, decides the value row. With
    // none present there is no value row, though Name and Scope can still follow.
    if (variable->has_int_value()) {
        row = addRow(group, QMetaType::Int, QStringLiteral("Int Value"), VariableValue);
        row->setValue(variable->int_value());
    } else if (variable->has_bool_value()) {
        row = addRow(group, QMetaType::Bool, QStringLiteral("Bool Value"), VariableValue);
        row->setValue(variable->bool_value());
    } else if (variable->has_float_value()) {
        row = addRow(group, QMetaType::Double, QStringLiteral("Float Value"), VariableValue);
        row->setAttribute(QStringLiteral("singleStep"), 0.01);
        row->setAttribute(QStringLiteral("minimum"), -2147483648.0);
        row->setValue(double(variable->float_value()));
    } else if (variable->has_string_value()) {
        row = addRow(group, QMetaType::QString, QStringLiteral("String Value"), VariableValue);
        row->setValue(FromStdString(variable->string_value()));
    }

    if (!hideNameAndScope) {
        // Reading does not create a missing reference: protobuf then returns a default one, so the
        // Name row is empty and the message stays as it was.
        const ruravor::TsVariableRef &ref = variable->variableref_value();
        addRow(group, QMetaType::QString, QStringLiteral("Name"), VariableName)
            ->setValue(FromStdString(ref.name()));
        QtVariantProperty *scope = addRow(group, QtVariantPropertyManager::enumTypeId(),
                                          QStringLiteral("Scope"), VariableScope);
        // The order must match Scopes, because the handler uses the row's number as an index: 0 is
        // Scene, 1 is Story.
        scope->setAttribute(QStringLiteral("enumNames"),
                            QStringList { QStringLiteral("Scene"), QStringLiteral("Story") });
        scope->setValue(ref.scope() == ruravor::TsVariableScope_Story ? 1 : 0);
    }

    finishPage(&PropertyBrowser::singleItemValueChanged);
    setButtonsEnabled(false, false, false, false);
}

// Writes into the selected message directly, with no undo step; selectedItemChanged then reports
// the edit.
void PropertyBrowser::singleItemValueChanged(QtProperty *property, const QVariant &value)
{
    const RowTarget *target = rowTarget(property);
    ruravor::TsVariant *variable = m_selectedVariable;
    if (!target || !variable)
        return;

    switch (VariableField(target->field)) {
    case VariableValue:
        // Presence is tested again in the same order as in showSingleItem, so the field written is
        // the one the row was made for. A different order would write another field when two are
        // present.
        if (variable->has_int_value())
            variable->set_int_value(value.toInt());
        else if (variable->has_bool_value())
            variable->set_bool_value(value.toBool());
        else if (variable->has_float_value())
            variable->set_float_value(value.toFloat());
        else if (variable->has_string_value())
            variable->set_string_value(ToStdString(value.toString()));
        break;
    case VariableName:
        // The mutable accessor creates the reference when the variable had none.
        variable->mutable_variableref_value()->set_name(ToStdString(value.toString()));
        break;
    case VariableScope: {
        const int index = value.toInt();
        // An index outside Scopes, such as -1 or 2, leaves the scope alone.
        if (index >= 0 && index < int(std::size(Scopes)))
            variable->mutable_variableref_value()->set_scope(Scopes[index]);
        break;
    }
    }

    emit selectedItemChanged();
}
