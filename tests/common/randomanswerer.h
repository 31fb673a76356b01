#pragma once

#include "errormessagebox.h"
#include "randompoking.h"

#include <functional>

#include <QAbstractSpinBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHash>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidgetAction>
#include <QWizard>
#include <QtTest>

// Answers every modal dialog and popup menu at random while it lives: a question gets a random
// button; an editor or other dialog gets a few random acts (which may open further dialogs,
// answered in turn) before it is ended with OK, Cancel, Escape or its close button. File
// dialogs and wizards are refused, so nothing is written outside the session's folders and no
// pack is made; progress dialogs are left to finish.
class RandomAnswerer : public QObject
{
public:
    explicit RandomAnswerer(quint32 seed)
        : m_random(seed)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(2);
    }

    // The next dialog that holds buttons of these names clicks them first, in order; a check
    // box already checked is left as it is.
    void clickFirst(const QStringList &names) { m_firstClicks = names; }
    // The next dialog of this class gets at least this many acts before it is ended.
    void actInNext(const char *className, int acts) { m_expected.insert(className, acts); }
    // The next dialog of this class is answered by answer alone.
    void answerNext(const char *className, std::function<void(QDialog *)> answer)
    {
        m_scripted.insert(className, std::move(answer));
    }
    // Dialogs that would not close however they were answered.
    QStringList stuck;

private:
    static bool busy(QWidget *widget) { return widget->property("sessionBusy").toBool(); }

    // Brings the tab that holds the widget to the front, as a click on that tab does.
    static void showTabOf(QWidget *widget)
    {
        for (QWidget *child = widget; child && child->parentWidget();
             child = child->parentWidget()) {
            auto *stack = qobject_cast<QStackedWidget *>(child->parentWidget());
            auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
            if (tabs && tabs->indexOf(child) >= 0) {
                QTabBar *bar = tabs->tabBar();
                const QRect rect = bar->tabRect(tabs->indexOf(child));
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, rect.center());
            }
        }
    }

    void poll()
    {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            if (!busy(popup))
                schedule(popup, [this](QWidget *widget) { answerPopup(widget); });
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || busy(modal) || qobject_cast<QProgressDialog *>(modal))
            return;
        schedule(modal, [this](QWidget *widget) { answerModal(widget); });
    }

    // Acts from a fresh event, so that a dialog the act opens is polled while it runs.
    void schedule(QWidget *widget, std::function<void(QWidget *)> act)
    {
        widget->setProperty("sessionBusy", true);
        QPointer<QWidget> target(widget);
        QTimer::singleShot(0, widget, [target, act] {
            if (target)
                act(target);
            if (target)
                target->setProperty("sessionBusy", false);
        });
    }

    void answerPopup(QWidget *popup)
    {
        auto *menu = qobject_cast<QMenu *>(popup);
        const int seen = popup->property("sessionSeen").toInt() + 1;
        popup->setProperty("sessionSeen", seen);
        if (!menu || seen > 4 || chance(m_random, 20)) {
            trace(QStringLiteral("  answer: close popup %1").arg(describe(popup)));
            popup->close();
            return;
        }
        QList<QAction *> choices;
        const QList<QAction *> actions = menu->actions();
        for (QAction *action : actions) {
            if (!action->isSeparator() && action->isVisible() && action->isEnabled())
                choices.append(action);
        }
        if (choices.isEmpty()) {
            menu->close();
            return;
        }
        QAction *action = pickFrom(m_random, choices);
        trace(QStringLiteral("  answer: menu entry '%1'").arg(action->text()));
        if (qobject_cast<QWidgetAction *>(action)) {
            // An entry holding its own field: a value typed and Return pressed in it.
            const QList<QAbstractSpinBox *> spins = menu->findChildren<QAbstractSpinBox *>();
            for (QAbstractSpinBox *spin : spins) {
                if (spin->isVisible()) {
                    spin->selectAll();
                    QTest::keyClicks(spin, QStringLiteral("2"));
                    QTest::keyClick(spin, Qt::Key_Return);
                    return;
                }
            }
        }
        menu->setActiveAction(action);
        if (action->menu()) {
            if (!action->menu()->isVisible())
                QTest::keyClick(menu, Qt::Key_Right);
            return;
        }
        QTest::keyClick(menu, Qt::Key_Return);
    }

    void answerModal(QWidget *modal)
    {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (dialog && m_scripted.contains(modal->metaObject()->className())) {
            trace(QStringLiteral("  answer: as scripted %1").arg(describe(modal)));
            m_scripted.take(modal->metaObject()->className())(dialog);
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            const QList<QAbstractButton *> buttons = box->buttons();
            if (buttons.isEmpty()) {
                trace(QStringLiteral("  answer: box '%1'").arg(box->text().left(60)));
                box->close();
                return;
            }
            // A box asked while a dialog is refused lets the dialog go, as a user who
            // means to leave it answers; any other box gets any of its buttons.
            QAbstractButton *button = nullptr;
            if (m_refusing) {
                for (const QMessageBox::ButtonRole role :
                     { QMessageBox::DestructiveRole, QMessageBox::YesRole }) {
                    for (QAbstractButton *candidate : buttons) {
                        if (!button && box->buttonRole(candidate) == role)
                            button = candidate;
                    }
                }
            }
            if (!button)
                button = pickFrom(m_random, buttons);
            trace(
                QStringLiteral("  answer: box '%1': %2").arg(box->text().left(60), button->text()));
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        if (qobject_cast<ErrorMessageBox *>(modal)) {
            trace(QStringLiteral("  answer: error box"));
            dialog->accept();
            return;
        }
        if (!dialog || qobject_cast<QFileDialog *>(modal) || qobject_cast<QWizard *>(modal)
            || qobject_cast<QColorDialog *>(modal) || qobject_cast<QFontDialog *>(modal)) {
            trace(QStringLiteral("  answer: refuse %1").arg(describe(modal)));
            if (dialog)
                dialog->reject();
            else
                modal->close();
            return;
        }
        QVariant budget = modal->property("sessionBudget");
        if (!budget.isValid()) {
            budget = chance(m_random, 25) ? 0 : int(m_random.bounded(1, 14));
            // A name to type, as the text-input dialog asks for one.
            if (auto *input = modal->findChild<QLineEdit *>(QStringLiteral("inputBox"));
                input && chance(m_random, 80)) {
                static const QStringList names = { "harbour", "pier", "Docks..v2", "dockside",
                                                   "new_one" };
                input->selectAll();
                QTest::keyClicks(input, pickFrom(m_random, names));
            }
            const QByteArray className = modal->metaObject()->className();
            if (m_expected.contains(className))
                budget = qMax(budget.toInt(), m_expected.take(className));
            modal->setProperty("sessionBudget", budget);
            const QStringList clicks = std::exchange(m_firstClicks, {});
            for (const QString &name : clicks) {
                QPointer<QAbstractButton> button = modal->findChild<QAbstractButton *>(name);
                showTabOf(button);
                if (!button || !button->isVisible() || !button->isEnabled()
                    || (button->isCheckable() && button->isChecked()))
                    continue;
                trace(QStringLiteral("  answer: first click %1").arg(name));
                QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
                // The click may have ended the dialog.
                if (!button)
                    return;
            }
            if (!clicks.isEmpty())
                return;
        }
        if (budget.toInt() > 0) {
            modal->setProperty("sessionBudget", budget.toInt() - 1);
            pokeInside(modal, m_random);
            return;
        }
        modal->setProperty("sessionBudget", 0);
        endDialog(dialog);
    }

    // Ends a dialog as a user does; one that stays open is tried again, and at last refused.
    void endDialog(QDialog *dialog)
    {
        const int attempt = dialog->property("sessionEndings").toInt() + 1;
        dialog->setProperty("sessionEndings", attempt);
        const QString title =
            describe(dialog) + QLatin1String(" '") + dialog->windowTitle() + QLatin1Char('\'');
        if (attempt > 12) {
            trace(QStringLiteral("  answer: %1 stays open, hidden").arg(title));
            stuck.append(title);
            dialog->hide();
            return;
        }
        if (attempt > 8) {
            m_refusing = true;
            dialog->reject();
            m_refusing = false;
            return;
        }
        const int how = int(m_random.bounded(100));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        if (buttons && buttons->window() != dialog)
            buttons = nullptr;
        if (how < 55) {
            QList<QAbstractButton *> accepting;
            if (buttons) {
                for (QAbstractButton *button : buttons->buttons()) {
                    const QDialogButtonBox::ButtonRole role = buttons->buttonRole(button);
                    if (button->isEnabled()
                        && (role == QDialogButtonBox::AcceptRole
                            || role == QDialogButtonBox::YesRole))
                        accepting.append(button);
                }
            }
            trace(QStringLiteral("  answer: accept %1").arg(title));
            if (!accepting.isEmpty())
                QTest::mouseClick(pickFrom(m_random, accepting), Qt::LeftButton);
            else
                QTest::keyClick(dialog, Qt::Key_Return);
            return;
        }
        if (how < 85) {
            QAbstractButton *cancel = nullptr;
            if (buttons) {
                for (QAbstractButton *button : buttons->buttons()) {
                    const QDialogButtonBox::ButtonRole role = buttons->buttonRole(button);
                    if (button->isEnabled()
                        && (role == QDialogButtonBox::RejectRole
                            || role == QDialogButtonBox::NoRole))
                        cancel = button;
                }
            }
            trace(QStringLiteral("  answer: cancel %1").arg(title));
            if (cancel)
                QTest::mouseClick(cancel, Qt::LeftButton);
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        trace(QStringLiteral("  answer: close %1").arg(title));
        dialog->close();
    }

    QRandomGenerator m_random;
    QTimer m_timer;
    QStringList m_firstClicks;
    QHash<QByteArray, int> m_expected;
    QHash<QByteArray, std::function<void(QDialog *)>> m_scripted;
    bool m_refusing = false;
};
