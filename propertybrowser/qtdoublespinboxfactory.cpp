/*
 * Opens spin boxes on double properties and keeps them and the manager in step. A manager signal
 * leads to updateEditors, which refills each open editor of that property; the end of an edit
 * leads to commit, which writes to the manager. Both use the shown value in m_editors to tell a
 * user's edit from a refill.
 */
#include "qtdoublespinboxfactory.h"

#include <QDoubleSpinBox>

QtDoubleSpinBoxFactory::QtDoubleSpinBoxFactory(QObject *parent)
    : QtAbstractEditorFactory<QtDoublePropertyManager>(parent)
{
}

QtDoubleSpinBoxFactory::~QtDoubleSpinBoxFactory() = default;

void QtDoubleSpinBoxFactory::connectPropertyManager(QtDoublePropertyManager *manager)
{
    // Takes only the property, so Qt drops the signals' further arguments and one lambda serves
    // all four.
    const auto update = [this](QtProperty *property) { updateEditors(property); };
    connect(manager, &QtDoublePropertyManager::valueChanged, this, update);
    connect(manager, &QtDoublePropertyManager::rangeChanged, this, update);
    connect(manager, &QtDoublePropertyManager::singleStepChanged, this, update);
    connect(manager, &QtDoublePropertyManager::decimalsChanged, this, update);
    connect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
            [this](QtProperty *property) { m_editors.removeProperty(property); });
}

void QtDoubleSpinBoxFactory::disconnectPropertyManager(QtDoublePropertyManager *manager)
{
    // Removes every connection from this manager to the factory, lambdas included, since they were
    // made with the factory as context.
    disconnect(manager, nullptr, this, nullptr);
}

namespace {

void fill(QDoubleSpinBox *editor, QtDoublePropertyManager *manager, QtProperty *property)
{
    // Decimals first: the spin box rounds its range and value to them.
    editor->setDecimals(manager->decimals(property));
    // The range precedes the value: a new spin box ends at 99.99 and would cut a value of 500 down
    // to that.
    editor->setRange(manager->minimum(property), manager->maximum(property));
    editor->setSingleStep(manager->singleStep(property));
    editor->setValue(manager->value(property));
}

} // namespace

QWidget *QtDoubleSpinBoxFactory::createEditor(QtDoublePropertyManager *manager,
                                              QtProperty *property, QWidget *parent)
{
    auto *editor = new QDoubleSpinBox(parent);
    editor->setKeyboardTracking(false);
    fill(editor, manager, property);
    // Records the value as the spin box rounded it, which is what commit compares with.
    m_editors.add(property, editor, editor->value());
    connect(editor, &QDoubleSpinBox::editingFinished, this, [this, editor]() { commit(editor); });
    // The spin box part is already destroyed when this signal comes, so the pointer serves only as
    // a key.
    connect(editor, &QObject::destroyed, this,
            [this, editor]() { m_editors.removeEditor(editor); });
    return editor;
}

void QtDoubleSpinBoxFactory::updateEditors(QtProperty *property)
{
    QtDoublePropertyManager *manager = propertyManager(property);
    if (!manager)
        return;
    for (QDoubleSpinBox *editor : m_editors.editors(property)) {
        const QSignalBlocker blocker(editor);
        fill(editor, manager, property);
        // Without this, a refill from 5 to 7.1234 would look like a user's edit, and leaving the
        // editor would write the rounded 7.12.
        m_editors.setShown(editor, editor->value());
    }
}

void QtDoubleSpinBoxFactory::commit(QDoubleSpinBox *editor)
{
    // Compared with what the editor showed, not with the stored value: 0.1234 shown as 0.12
    // and left alone stays 0.1234.
    QtProperty *property = m_editors.property(editor);
    QtDoublePropertyManager *manager = propertyManager(property);
    if (!manager || editor->value() == m_editors.shown(editor).toDouble())
        return;
    // Recorded before the write, so a second editingFinished, such as focus out after Return,
    // finds nothing new.
    m_editors.setShown(editor, editor->value());
    manager->setValue(property, editor->value()); // may delete the manager: nothing after this
}
