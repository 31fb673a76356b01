#include "undoactions.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QIcon>
#include <QToolButton>
#include <QUndoStack>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("UndoActions", text);
}

} // namespace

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
        // A history may have steps already (a recovered document): the actions start as it is.
        action->setEnabled(back ? history->canUndo() : history->canRedo());
        QObject::connect(action, &QAction::triggered, window, [run, back] { run(back); });
        window->addAction(action);
        return action;
    };
    UndoActions actions { make(true), make(false) };
    QObject::connect(history, &QUndoStack::canUndoChanged, actions.undo, &QAction::setEnabled);
    QObject::connect(history, &QUndoStack::canRedoChanged, actions.redo, &QAction::setEnabled);
    const auto undoTip = [undo = actions.undo](const QString &text) {
        undo->setToolTip(text.isEmpty() ? tr("Undo") : tr("Undo %1").arg(text));
    };
    const auto redoTip = [redo = actions.redo](const QString &text) {
        redo->setToolTip(text.isEmpty() ? tr("Redo") : tr("Redo %1").arg(text));
    };
    undoTip(history->undoText());
    redoTip(history->redoText());
    QObject::connect(history, &QUndoStack::undoTextChanged, actions.undo, undoTip);
    QObject::connect(history, &QUndoStack::redoTextChanged, actions.redo, redoTip);
    return actions;
}

void AddUndoButtons(QBoxLayout *layout, QWidget *after, const UndoActions &actions)
{
    int at = layout->indexOf(after) + 1;
    for (QAction *action : { actions.undo, actions.redo }) {
        auto *button = new QToolButton(after->parentWidget());
        button->setObjectName(action == actions.undo ? QStringLiteral("undoButton")
                                                     : QStringLiteral("redoButton"));
        button->setAutoRaise(true);
        button->setDefaultAction(action);
        layout->insertWidget(at++, button);
    }
}
