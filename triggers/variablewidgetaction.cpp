/*
 * Puts a value editor into a menu and turns the end of an edit into one triggered signal.
 * createEditor places the editor in a container widget and connects its finishing signal to
 * lineEditReturnPressed, which emits triggered and closes the menu. That slot and the event filter
 * share the armed flag: the slot clears it, and the container's next show event sets it again.
 */
#include "variablewidgetaction.h"

#include <limits>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>

VariableWidgetAction::VariableWidgetAction(QObject *parent)
    : QWidgetAction(parent)
{
}

// Runs before QWidgetAction deletes the container; an editor deleted here leaves its parent first,
// so it is not deleted twice.
VariableWidgetAction::~VariableWidgetAction()
{
    delete checkBox;
    delete spinBox;
    delete doubleSpinBox;
    delete lineEdit;
}

void VariableWidgetAction::createEditor(int type)
{
    valueType = type;
    container = new QWidget;
    auto *layout = new QHBoxLayout;
    QWidget *editor = nullptr;
    switch (type) {
    case 0:
        checkBox = new QCheckBox;
        // clicked comes from the user only, so setting the box from code does not choose the
        // entry.
        connect(checkBox, &QCheckBox::clicked, this, &VariableWidgetAction::lineEditReturnPressed);
        editor = checkBox;
        break;
    case 1:
        spinBox = new QSpinBox;
        // A spin box starts with the range 0 to 99, which would turn a stored 250 into 99.
        spinBox->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        spinBox->setKeyboardTracking(false);
        connect(spinBox, &QSpinBox::editingFinished, this,
                &VariableWidgetAction::lineEditReturnPressed);
        editor = spinBox;
        break;
    case 2:
        doubleSpinBox = new QDoubleSpinBox;
        doubleSpinBox->setRange(-2147483648.0, 2147483647.0);
        // Two decimals would round a stored 0.125 as soon as the menu shows it.
        doubleSpinBox->setDecimals(6);
        doubleSpinBox->setKeyboardTracking(false);
        connect(doubleSpinBox, &QDoubleSpinBox::editingFinished, this,
                &VariableWidgetAction::lineEditReturnPressed);
        editor = doubleSpinBox;
        break;
    case 3:
        lineEdit = new QLineEdit;
        connect(lineEdit, &QLineEdit::editingFinished, this,
                &VariableWidgetAction::lineEditReturnPressed);
        editor = lineEdit;
        break;
    default:
        break;
    }
    if (editor) {
        editor->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(editor);
    }
    container->setLayout(layout);
    container->setFocusPolicy(Qt::StrongFocus);
    // Return is the editor's: passed on, the menu would choose the entry a second time.
    container->installEventFilter(this);
    setDefaultWidget(container);
}

// Call after createEditor, as only an existing editor gets the property. A name the editor's class
// declares, such as value on a spin box, changes what it shows.
void VariableWidgetAction::setEditorProperty(const char *name, const QVariant &value)
{
    setProperty(name, value);
    for (QObject *editor :
         std::initializer_list<QObject *> { checkBox, spinBox, doubleSpinBox, lineEdit }) {
        if (editor)
            editor->setProperty(name, value);
    }
}

void VariableWidgetAction::lineEditReturnPressed()
{
    // After triggered is emitted only this local copy is used: a connected slot may delete the
    // menu, which makes the pointer null.
    QPointer<QMenu> menu = ownerMenu;
    // A menu closed by Escape or a click elsewhere takes the focus away: that chooses nothing.
    if (!armed || (menu && !menu->isVisible()))
        return;
    // Cleared before the signal and the close, either of which can end the edit again through a
    // loss of focus.
    armed = false;
    if (menu)
        menu->setActiveAction(this);
    emit triggered(false);
    if (menu)
        menu->close();
}

bool VariableWidgetAction::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == container) {
        if (event->type() == QEvent::Show) {
            armed = true;
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                event->accept();
                return true;
            }
        }
    }
    return QWidgetAction::eventFilter(watched, event);
}
