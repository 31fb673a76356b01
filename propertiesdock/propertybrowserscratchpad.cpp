// The property browser's page of the scratchpad's values.
#include "propertybrowser.h"
#include "qtpropertybrowser.h"
#include "qtvariantpropertymanager.h"
#include "ruravor.pb.h"
#include "scratchpaddocument.h"
#include "stringconversion.h"

#include <limits>

#include <QApplication>
#include <QUndoStack>

namespace {

enum ScratchpadField {
    SceneVariable,
    StoryVariable,
};

// The row type of a variable's value by its first present field; 0 when it has none.
int valueRowType(const ruravor::TsVariant &value)
{
    if (value.has_bool_value())
        return QMetaType::Bool;
    if (value.has_int_value())
        return QMetaType::Int;
    if (value.has_float_value())
        return QMetaType::Double;
    if (value.has_string_value())
        return QMetaType::QString;
    return 0;
}

void setRowValue(QtVariantProperty *row, const ruravor::TsVariant &value)
{
    switch (row->propertyType()) {
    case QMetaType::Bool:
        row->setValue(value.bool_value());
        break;
    case QMetaType::Int:
        row->setAttribute(QStringLiteral("minimum"), std::numeric_limits<int>::min());
        row->setValue(value.int_value());
        break;
    case QMetaType::Double:
        row->setAttribute(QStringLiteral("singleStep"), 0.01);
        row->setAttribute(QStringLiteral("minimum"), -2147483648.0);
        row->setValue(double(value.float_value()));
        break;
    default:
        row->setValue(FromStdString(value.string_value()));
        break;
    }
}

// Writes the row's value into the variant by the row's type; the other fields stay.
void writeRowValue(int rowType, const QVariant &value, ruravor::TsVariant *variant)
{
    switch (rowType) {
    case QMetaType::Int:
        variant->set_int_value(value.toInt());
        break;
    case QMetaType::Bool:
        variant->set_bool_value(value.toBool());
        break;
    case QMetaType::Double:
        variant->set_float_value(value.toFloat());
        break;
    case QMetaType::QString:
        variant->set_string_value(ToStdString(value.toString()));
        break;
    default:
        break;
    }
}

} // namespace

void PropertyBrowser::showScratchpad(ScratchpadDocument *values)
{
    if (!values) {
        resetBrowser();
        return;
    }
    clearSelectedItem();
    m_selectedScratchpad = values;
    const ruravor::ScratchpadDef &scratchpad = values->content();

    beginPage(ScratchpadPage, QString());
    QtVariantProperty *sceneGroup = addGroup(tr("Scene Variables"), DynamicGroupColor);
    QtVariantProperty *storyGroup = addGroup(tr("Story Variables"), MainGroupColor);

    // Rows are tied to their variable's position, so a story variable shown as x_1 beside a
    // scene variable x still edits its own value.
    for (int i = 0; i < scratchpad.scene_variables_size(); ++i) {
        const ruravor::TsVariant &variable = scratchpad.scene_variables(i);
        const int type = valueRowType(variable);
        if (!variable.has_variableref_value() || !variable.variableref_value().has_name() || !type)
            continue;
        setRowValue(addRow(sceneGroup, type, FromStdString(variable.variableref_value().name()),
                           SceneVariable, i),
                    variable);
    }
    for (int i = 0; i < scratchpad.story_variables_size(); ++i) {
        const ruravor::TsParam &variable = scratchpad.story_variables(i);
        const int type = valueRowType(variable.defaultvalue());
        if (!variable.has_name() || !type)
            continue;
        setRowValue(addRow(storyGroup, type, FromStdString(variable.name()), StoryVariable, i),
                    variable.defaultvalue());
    }

    finishPage(&PropertyBrowser::selectedScratchpadValueChanged);
    setButtonsEnabled(false, false, false, false);

    // The page follows the document (an undo, a file loaded); its own edits it already shows.
    // Tied to this page's manager, so a later page hears nothing of it.
    QtVariantPropertyManager *manager = variantManager();
    connect(values, &Document::changed, manager, [this, values, manager] {
        if (!m_editingScratchpad && m_selectedScratchpad == values && variantManager() == manager)
            showScratchpad(values);
    });
    connect(values, &QObject::destroyed, manager, [this, values, manager] {
        if (m_selectedScratchpad == values && variantManager() == manager)
            resetBrowser();
    });
}

void PropertyBrowser::selectedScratchpadValueChanged(QtProperty *property, const QVariant &value)
{
    const RowTarget *target = rowTarget(property);
    ScratchpadDocument *values = m_selectedScratchpad;
    if (!target || !values || pageKind() != ScratchpadPage || m_editingScratchpad)
        return;
    const int rowType = variantManager()->propertyType(property);
    const int field = target->field;
    const int i = target->index;
    // Typing in one row is one step; each click of a check box is its own.
    QUndoStack *history = values->undoStack();
    const int mergeId = m_scratchpadTyping.mergeId(QApplication::focusWidget(), history);
    m_editingScratchpad = true;
    values->edit(
        tr("Change Variable"),
        [&](ruravor::ScratchpadDef &scratchpad) {
            if (field == SceneVariable && i >= 0 && i < scratchpad.scene_variables_size())
                writeRowValue(rowType, value, scratchpad.mutable_scene_variables(i));
            else if (field == StoryVariable && i >= 0 && i < scratchpad.story_variables_size())
                writeRowValue(rowType, value,
                              scratchpad.mutable_story_variables(i)->mutable_defaultvalue());
        },
        mergeId);
    m_editingScratchpad = false;
    m_scratchpadTyping.taken(history);
}
