/*
 * Creates spin boxes for int properties and couples them to the manager. A change of value, range
 * or step in the manager runs updateEditors() on the property's editors; the end of an edit runs
 * commit(), which passes the number to the manager's setValue(). m_editors records the number last
 * shown in each editor, and commit() writes only when the editor differs from it.
 */
#include "qtspinboxfactory.h"

#include <QSpinBox>

QtSpinBoxFactory::QtSpinBoxFactory(QObject *parent)
    : QtAbstractEditorFactory<QtIntPropertyManager>(parent)
{
}

QtSpinBoxFactory::~QtSpinBoxFactory() = default;

void QtSpinBoxFactory::connectPropertyManager(QtIntPropertyManager *manager)
{
    const auto update = [this](QtProperty *property) { updateEditors(property); };
    connect(manager, &QtIntPropertyManager::valueChanged, this, update);
    connect(manager, &QtIntPropertyManager::rangeChanged, this, update);
    connect(manager, &QtIntPropertyManager::singleStepChanged, this, update);
    connect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
            [this](QtProperty *property) { m_editors.removeProperty(property); });
}

void QtSpinBoxFactory::disconnectPropertyManager(QtIntPropertyManager *manager)
{
    disconnect(manager, nullptr, this, nullptr);
}

QWidget *QtSpinBoxFactory::createEditor(QtIntPropertyManager *manager, QtProperty *property,
                                        QWidget *parent)
{
    auto *editor = new QSpinBox(parent);
    // With tracking on, typing 125 would report 1, 12 and 125 in turn.
    editor->setKeyboardTracking(false);
    // The range comes before the value: a new QSpinBox spans 0 to 99 and would cut a value of 500
    // down to 99.
    editor->setRange(manager->minimum(property), manager->maximum(property));
    editor->setSingleStep(manager->singleStep(property));
    editor->setValue(manager->value(property));
    m_editors.add(property, editor, editor->value());
    connect(editor, &QSpinBox::editingFinished, this, [this, editor]() { commit(editor); });
    connect(editor, &QObject::destroyed, this,
            [this, editor]() { m_editors.removeEditor(editor); });
    return editor;
}

void QtSpinBoxFactory::updateEditors(QtProperty *property)
{
    QtIntPropertyManager *manager = propertyManager(property);
    if (!manager)
        return;
    for (QSpinBox *editor : m_editors.editors(property)) {
        const QSignalBlocker blocker(editor);
        editor->setRange(manager->minimum(property), manager->maximum(property));
        editor->setSingleStep(manager->singleStep(property));
        editor->setValue(manager->value(property));
        m_editors.setShown(editor, editor->value());
    }
}

void QtSpinBoxFactory::commit(QSpinBox *editor)
{
    QtProperty *property = m_editors.property(editor);
    QtIntPropertyManager *manager = propertyManager(property);
    // editingFinished can come twice for one edit, on Return and again on focus out. With 5 shown
    // and 8 typed, the first call records and writes 8; the second finds 8 equal to 8 and stops.
    if (!manager || editor->value() == m_editors.shown(editor).toInt())
        return;
    m_editors.setShown(editor, editor->value());
    manager->setValue(property, editor->value()); // may delete the manager: nothing after this
}
