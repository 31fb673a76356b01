/*
 * Builds line edits for string properties and keeps them in step with the manager in both
 * directions. Manager signals lead to updateEditors(), which refreshes the property's editors with
 * their signals blocked; the end of an edit leads to commit(), which writes changed text back.
 * Both sides share m_editors, which links editors to properties and holds the text last shown, so
 * that an unchanged field writes nothing.
 */
#include "qtlineeditfactory.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

void applyRegExp(QLineEdit *editor, const QRegularExpression &regExp)
{
    // The editor does not own its validator, so the old one is fetched first and deleted once the
    // editor no longer points to it.
    const QValidator *old = editor->validator();
    editor->setValidator(
        regExp.pattern().isEmpty() ? nullptr : new QRegularExpressionValidator(regExp, editor));
    delete old;
}

} // namespace

QtLineEditFactory::QtLineEditFactory(QObject *parent)
    : QtAbstractEditorFactory<QtStringPropertyManager>(parent)
{
}

QtLineEditFactory::~QtLineEditFactory() = default;

void QtLineEditFactory::connectPropertyManager(QtStringPropertyManager *manager)
{
    const auto update = [this](QtProperty *property) { updateEditors(property); };
    connect(manager, &QtStringPropertyManager::valueChanged, this, update);
    connect(manager, &QtStringPropertyManager::regExpChanged, this, update);
    connect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
            [this](QtProperty *property) { m_editors.removeProperty(property); });
}

void QtLineEditFactory::disconnectPropertyManager(QtStringPropertyManager *manager)
{
    // The lambdas were connected with this as their context, so this one call cuts them too.
    disconnect(manager, nullptr, this, nullptr);
}

QWidget *QtLineEditFactory::createEditor(QtStringPropertyManager *manager, QtProperty *property,
                                         QWidget *parent)
{
    auto *editor = new QLineEdit(parent);
    applyRegExp(editor, manager->regExp(property));
    editor->setText(manager->value(property));
    m_editors.add(property, editor, editor->text());
    connect(editor, &QLineEdit::editingFinished, this, [this, editor]() { commit(editor); });
    connect(editor, &QObject::destroyed, this,
            [this, editor]() { m_editors.removeEditor(editor); });
    return editor;
}

void QtLineEditFactory::updateEditors(QtProperty *property)
{
    QtStringPropertyManager *manager = propertyManager(property);
    if (!manager)
        return;
    for (QLineEdit *editor : m_editors.editors(property)) {
        const QSignalBlocker blocker(editor);
        applyRegExp(editor, manager->regExp(property));
        // setText() moves the cursor and clears the undo history, so equal text is left alone.
        if (editor->text() != manager->value(property))
            editor->setText(manager->value(property));
        m_editors.setShown(editor, editor->text());
    }
}

void QtLineEditFactory::commit(QLineEdit *editor)
{
    QtProperty *property = m_editors.property(editor);
    QtStringPropertyManager *manager = propertyManager(property);
    if (!manager || editor->text() == m_editors.shown(editor).toString())
        return;
    // Recorded before the write, because setValue() emits signals that run updateEditors() and may
    // delete the manager.
    m_editors.setShown(editor, editor->text());
    manager->setValue(property, editor->text());
}
