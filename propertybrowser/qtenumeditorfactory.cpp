/*
 * Opens combo boxes on enum properties. Changes of names or value refill the open boxes through
 * updateEditors, while a user's choice goes through commit to the manager. The index recorded in
 * m_editors separates a real choice from picking the current item again.
 */
#include "qtenumeditorfactory.h"

#include <QComboBox>

QtEnumEditorFactory::QtEnumEditorFactory(QObject *parent)
    : QtAbstractEditorFactory<QtEnumPropertyManager>(parent)
{
}

QtEnumEditorFactory::~QtEnumEditorFactory() = default;

void QtEnumEditorFactory::connectPropertyManager(QtEnumPropertyManager *manager)
{
    const auto update = [this](QtProperty *property) { updateEditors(property); };
    connect(manager, &QtEnumPropertyManager::valueChanged, this, update);
    connect(manager, &QtEnumPropertyManager::enumNamesChanged, this, update);
    connect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
            [this](QtProperty *property) { m_editors.removeProperty(property); });
}

void QtEnumEditorFactory::disconnectPropertyManager(QtEnumPropertyManager *manager)
{
    disconnect(manager, nullptr, this, nullptr);
}

namespace {

void fill(QComboBox *editor, QtEnumPropertyManager *manager, QtProperty *property)
{
    editor->clear();
    // Adding items to an empty box selects the first one, so the index has to be set last. With no
    // names the value is -1, which leaves nothing selected.
    editor->addItems(manager->enumNames(property));
    editor->setCurrentIndex(manager->value(property));
}

} // namespace

QWidget *QtEnumEditorFactory::createEditor(QtEnumPropertyManager *manager, QtProperty *property,
                                           QWidget *parent)
{
    auto *editor = new QComboBox(parent);
    fill(editor, manager, property);
    m_editors.add(property, editor, editor->currentIndex());
    // Emitted for a user's choice only, not when fill sets the index, but also when the same item
    // is chosen again.
    connect(editor, &QComboBox::activated, this, [this, editor]() { commit(editor); });
    connect(editor, &QObject::destroyed, this,
            [this, editor]() { m_editors.removeEditor(editor); });
    return editor;
}

void QtEnumEditorFactory::updateEditors(QtProperty *property)
{
    QtEnumPropertyManager *manager = propertyManager(property);
    if (!manager)
        return;
    for (QComboBox *editor : m_editors.editors(property)) {
        // Clearing and refilling would otherwise report passing index changes to anyone connected
        // to the box.
        const QSignalBlocker blocker(editor);
        fill(editor, manager, property);
        // Keeps the record level with the refill: after new names reset the value from 2 to 0,
        // choosing item 2 must count as a change.
        m_editors.setShown(editor, editor->currentIndex());
    }
}

void QtEnumEditorFactory::commit(QComboBox *editor)
{
    QtProperty *property = m_editors.property(editor);
    QtEnumPropertyManager *manager = propertyManager(property);
    if (!manager || editor->currentIndex() == m_editors.shown(editor).toInt())
        return;
    m_editors.setShown(editor, editor->currentIndex());
    // Comes last because its signals refill the editors and may run handlers that delete the
    // manager.
    manager->setValue(property, editor->currentIndex());
}
