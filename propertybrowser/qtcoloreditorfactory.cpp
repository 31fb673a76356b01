/*
 * Edits colour properties with a small composite widget: a swatch, the value as text and a button
 * that opens a colour dialog. The button leads to commit, which writes an accepted colour to the
 * manager; the manager's valueChanged then leads to updateEditors, which refills the open editors
 * of that property. The tracker holds the property and the last shown colour of each editor, and
 * its entries go when either the editor or the property is destroyed.
 */
#include "qtcoloreditorfactory.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace {

// Object names by which fill finds the two labels again, since the editor is a plain QWidget
// without members for them.
const char *const kSwatch = "colorSwatch";
const char *const kText = "colorText";

// Needs an editor whose two labels already exist and carry their names: the results of findChild
// are used without a null test.
void fill(QWidget *editor, QtColorPropertyManager *manager, QtProperty *property)
{
    const QSize size(16, 16);
    editor->findChild<QLabel *>(QLatin1String(kSwatch))
        ->setPixmap(property->valueIcon().pixmap(size));
    editor->findChild<QLabel *>(QLatin1String(kText))->setText(property->valueText());
    Q_UNUSED(manager);
}

} // namespace

QtColorEditorFactory::QtColorEditorFactory(QObject *parent)
    : QtAbstractEditorFactory<QtColorPropertyManager>(parent)
{
}

QtColorEditorFactory::~QtColorEditorFactory() = default;

void QtColorEditorFactory::connectPropertyManager(QtColorPropertyManager *manager)
{
    connect(manager, &QtColorPropertyManager::valueChanged, this,
            [this](QtProperty *property) { updateEditors(property); });
    connect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
            [this](QtProperty *property) { m_editors.removeProperty(property); });
}

void QtColorEditorFactory::disconnectPropertyManager(QtColorPropertyManager *manager)
{
    // Covers both lambda connections made in connectPropertyManager, which have no name to
    // disconnect by.
    disconnect(manager, nullptr, this, nullptr);
}

QWidget *QtColorEditorFactory::createEditor(QtColorPropertyManager *manager, QtProperty *property,
                                            QWidget *parent)
{
    auto *editor = new QWidget(parent);
    editor->setAutoFillBackground(true);
    editor->setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QHBoxLayout(editor);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(4);
    auto *swatch = new QLabel(editor);
    swatch->setObjectName(QLatin1String(kSwatch));
    auto *text = new QLabel(editor);
    text->setObjectName(QLatin1String(kText));
    auto *button = new QToolButton(editor);
    button->setObjectName(QStringLiteral("colorButton"));
    button->setText(QStringLiteral("..."));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(swatch);
    layout->addWidget(text, 1);
    layout->addWidget(button);
    // Focus given to the editor goes on to the button, so the keyboard can open the dialog
    // straight away.
    editor->setFocusProxy(button);
    fill(editor, manager, property);
    m_editors.add(property, editor, manager->value(property));
    connect(button, &QToolButton::clicked, this, [this, editor]() { commit(editor); });
    connect(editor, &QObject::destroyed, this,
            [this, editor]() { m_editors.removeEditor(editor); });
    return editor;
}

// Runs after a change from any source, including this factory's own commit, and resets the shown
// colour so that the next dialog starts from the current value.
void QtColorEditorFactory::updateEditors(QtProperty *property)
{
    QtColorPropertyManager *manager = propertyManager(property);
    if (!manager)
        return;
    for (QWidget *editor : m_editors.editors(property)) {
        fill(editor, manager, property);
        m_editors.setShown(editor, manager->value(property));
    }
}

void QtColorEditorFactory::commit(QWidget *editor)
{
    QtProperty *property = m_editors.property(editor);
    // Without a manager there is nowhere to write, so the dialog is not opened at all.
    if (!propertyManager(property))
        return;
    const QColor old = m_editors.shown(editor).value<QColor>();
    // Turns null if the editor is deleted while the dialog is open; the raw pointer must not be
    // used before this is tested. A cancelled dialog returns an invalid colour.
    const QPointer<QWidget> alive(editor);
    const QColor chosen =
        QColorDialog::getColor(old, editor, tr("Select Color"),
                               QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog);
    // The dialog ran an event loop: the editor, the property or its manager may be gone.
    if (!alive || !chosen.isValid() || chosen == old)
        return;
    // Looked up afresh because the values from before the dialog may be stale.
    property = m_editors.property(editor);
    QtColorPropertyManager *manager = propertyManager(property);
    if (!manager)
        return;
    // Done before setValue, whose slots may delete the editor.
    m_editors.setShown(editor, chosen);
    manager->setValue(property, chosen);
}
