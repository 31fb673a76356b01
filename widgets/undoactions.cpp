/*
 * Connects a window's undo history to keys, tool tips and buttons. MakeUndoActions() creates the
 * two actions, adds them to the window for their shortcuts and keeps their enabled state and tips
 * in step with the signals of the QUndoStack. LeaveFieldUndoToHistory() is needed beside it where
 * the window has text fields, since a focused field would otherwise claim the same keys first.
 * Both AddUndoButtons() overloads take the finished actions and only wrap them in tool buttons.
 */
#include "undoactions.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QUndoStack>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("UndoActions", text);
}

// Turns down a field's claim on the Undo and Redo keys, so that the window's actions get them.
class FieldUndoFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Ctrl+Y is tested by itself because the platform's standard Redo keys need not
            // include it.
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
                || key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y)) {
                // An override left unaccepted lets the key go on to the shortcuts; returning true
                // keeps the field from seeing the event and accepting it.
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Only fields that exist at the time of the call get the filter, so call this once the window is
// built. The filter is a child of the window, shared by its fields and deleted with it.
void LeaveFieldUndoToHistory(QWidget *window)
{
    auto *filter = new FieldUndoFilter(window);
    for (QWidget *field : window->findChildren<QWidget *>()) {
        // A spin box hands the key to its line edit itself, past the edit's filters.
        if (qobject_cast<QLineEdit *>(field) || qobject_cast<QAbstractScrollArea *>(field)
            || qobject_cast<QAbstractSpinBox *>(field))
            field->installEventFilter(filter);
    }
}

// history must not be null, even with a run of the caller's own, because the enabled states and
// tips come from it.
UndoActions MakeUndoActions(QWidget *window, QUndoStack *history,
                            std::function<void(bool back)> run)
{
    if (!run) {
        run = [history](bool back) {
            if (back)
                history->undo();
            else
                history->redo();
        };
    }
    const auto make = [&](bool back) {
        auto *action = new QAction(QIcon(back ? QStringLiteral(":/images/resources/iconUndo.png")
                                              : QStringLiteral(":/images/resources/iconRedo.png")),
                                   back ? tr("Undo") : tr("Redo"), window);
        action->setObjectName(back ? QStringLiteral("undoAction") : QStringLiteral("redoAction"));
        action->setShortcuts(
            back ? QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::Key_Z) }
                 : QList<QKeySequence> { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                         QKeySequence(Qt::CTRL | Qt::Key_Y) });
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A view made over a document with a history (a recovered one) can take it back at once.
        action->setEnabled(back ? history->canUndo() : history->canRedo());
        QObject::connect(action, &QAction::triggered, window, [run, back] { run(back); });
        // The shortcut context goes by the widgets an action is added to; having the window as
        // parent is not enough for the keys to work.
        window->addAction(action);
        return action;
    };
    UndoActions actions { make(true), make(false) };
    // A history that has steps already (a recovered document) starts with them offered.
    actions.undo->setEnabled(history->canUndo());
    actions.redo->setEnabled(history->canRedo());
    if (history->canUndo())
        actions.undo->setToolTip(tr("Undo %1").arg(history->undoText()));
    QObject::connect(history, &QUndoStack::canUndoChanged, actions.undo, &QAction::setEnabled);
    QObject::connect(history, &QUndoStack::canRedoChanged, actions.redo, &QAction::setEnabled);
    const auto undoTip = [undo = actions.undo](const QString &text) {
        undo->setToolTip(text.isEmpty() ? tr("Undo") : tr("Undo %1").arg(text));
    };
    const auto redoTip = [redo = actions.redo](const QString &text) {
        redo->setToolTip(text.isEmpty() ? tr("Redo") : tr("Redo %1").arg(text));
    };
    QObject::connect(history, &QUndoStack::undoTextChanged, actions.undo, undoTip);
    QObject::connect(history, &QUndoStack::redoTextChanged, actions.redo, redoTip);
    // The signals report changes only, so the tips are set once from the present texts: "Typing"
    // gives "Undo Typing", an empty text plain "Undo".
    undoTip(history->undoText());
    redoTip(history->redoText());
    return actions;
}

namespace {

QToolButton *undoButton(QWidget *parent, const UndoActions &actions, QAction *action)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(action == actions.undo ? QStringLiteral("undoButton")
                                                 : QStringLiteral("redoButton"));
    button->setAutoRaise(true);
    button->setDefaultAction(action);
    return button;
}

} // namespace

void AddUndoButtons(QBoxLayout *layout, QWidget *after, const UndoActions &actions)
{
    // Behind a widget at index 2 the buttons go to 3 and 4. indexOf() is -1 for a widget that is
    // not in the layout, which puts them at 0 and 1.
    int at = layout->indexOf(after) + 1;
    for (QAction *action : { actions.undo, actions.redo })
        layout->insertWidget(at++, undoButton(after->parentWidget(), actions, action));
}

void AddUndoButtons(QDialogButtonBox *box, const UndoActions &actions)
{
    for (QAction *action : { actions.undo, actions.redo })
        box->addButton(undoButton(box, actions, action), QDialogButtonBox::ActionRole);
}
