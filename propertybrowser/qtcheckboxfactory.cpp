/*
 * Makes check boxes for bool properties and keeps them and the manager in step. A click goes
 * through commit to the manager's setValue, whose valueChanged comes back to updateEditors and
 * refreshes the open boxes of that property. The tracker ties each box to its property and to the
 * state last shown, so both directions can tell what is new.
 */
#include "qtcheckboxfactory.h"

#include <QCheckBox>

QtCheckBoxFactory::QtCheckBoxFactory(QObject *parent)
    : QtAbstractEditorFactory<QtBoolPropertyManager>(parent)
{
}

QtCheckBoxFactory::~QtCheckBoxFactory() = default;

void QtCheckBoxFactory::connectPropertyManager(QtBoolPropertyManager *manager)
{
    connect(manager, &QtBoolPropertyManager::valueChanged, this,
            [this](QtProperty *property) { updateEditors(property); });
    connect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
            [this](QtProperty *property) { m_editors.removeProperty(property); });
}

void QtCheckBoxFactory::disconnectPropertyManager(QtBoolPropertyManager *manager)
{
    // Drops all connections from the manager to this factory at once; the lambdas connected above
    // could not be named one by one.
    disconnect(manager, nullptr, this, nullptr);
}

QWidget *QtCheckBoxFactory::createEditor(QtBoolPropertyManager *manager, QtProperty *property,
                                         QWidget *parent)
{
    auto *editor = new QCheckBox(parent);
    editor->setChecked(manager->value(property));
    editor->setText(property->valueText());
    editor->setAutoFillBackground(true);
    m_editors.add(property, editor, editor->isChecked());
    // clicked comes from a click, not from setChecked, so refreshing a box never leads to commit.
    connect(editor, &QCheckBox::clicked, this, [this, editor]() { commit(editor); });
    connect(editor, &QObject::destroyed, this,
            [this, editor]() { m_editors.removeEditor(editor); });
    return editor;
}

void QtCheckBoxFactory::updateEditors(QtProperty *property)
{
    QtBoolPropertyManager *manager = propertyManager(property);
    if (!manager)
        return;
    for (QCheckBox *editor : m_editors.editors(property)) {
        const QSignalBlocker blocker(editor);
        editor->setChecked(manager->value(property));
        editor->setText(property->valueText());
        m_editors.setShown(editor, editor->isChecked());
    }
}

void QtCheckBoxFactory::commit(QCheckBox *editor)
{
    QtProperty *property = m_editors.property(editor);
    QtBoolPropertyManager *manager = propertyManager(property);
    if (!manager || editor->isChecked() == m_editors.shown(editor).toBool())
        return;
    // Recorded before the write, because slots run by setValue may delete the editor. For example,
    // a box shown as false and clicked is now checked: shown becomes true, then true is written.
    m_editors.setShown(editor, editor->isChecked());
    manager->setValue(property, editor->isChecked());
}
