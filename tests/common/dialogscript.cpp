/*
 * Runs a test's scripted answers against modal dialogs while the code under test is blocked in
 * them. A timer polls for the active modal widget, notes its text, gives it the next number and
 * queues the step of that number. The script must exist before the first dialog opens and stay
 * alive until the last step has run, since the queued calls use its members.
 */
#include "dialogscript.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QtTest>

DialogScript::DialogScript(QList<Step> steps)
    : m_steps(std::move(steps))
    , m_timer(new QTimer)
{
    m_timer->setInterval(5);
    QObject::connect(m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer->start();
}

DialogScript::~DialogScript()
{
    // Deleting the timer also ends the connection whose lambda holds this.
    delete m_timer;
}

void DialogScript::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // Progress dialogs come and go by themselves.
    if (!modal || modal->property("scriptSeen").toBool() || qobject_cast<QProgressDialog *>(modal))
        return;
    // Marks the dialog as taken, so the ticks that follow while it is still open do not use up
    // further steps.
    modal->setProperty("scriptSeen", true);
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        m_texts.append(box->windowTitle() + QLatin1String(": ") + box->text());
    else
        m_texts.append(modal->windowTitle());
    // Counts dialogs beyond the script too: with two steps and three dialogs, shown() is 3 and
    // done() is false.
    const int index = m_shown++;
    QWidget *target = modal;
    // Queued so that the tick ends before the step runs; a step that opens a nested dialog then
    // leaves the timer free to find it. With modal as context, the call is dropped if the dialog
    // is destroyed first.
    QTimer::singleShot(0, modal, [this, index, target] {
        if (index < m_steps.size())
            m_steps.at(index)(target);
        // Compares pointers before touching target, which the step may already have closed.
        if (QApplication::activeModalWidget() == target) {
            if (auto *dialog = qobject_cast<QDialog *>(target))
                dialog->reject();
            else
                target->close();
        }
    });
}

DialogScript::Step DialogScript::typeAndAccept(const QString &text)
{
    return [text](QWidget *dialog) {
        auto *input = dialog->findChild<QLineEdit *>(QStringLiteral("inputBox"));
        // A failed check returns from this lambda alone, leaving the dialog open for poll() to
        // reject.
        QVERIFY(input);
        input->selectAll();
        QTest::keyClicks(input, text);
        if (auto *d = qobject_cast<QDialog *>(dialog))
            d->accept();
    };
}

DialogScript::Step DialogScript::press(const QString &buttonText)
{
    return [buttonText](QWidget *dialog) {
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            // text() returns a copy, so the button keeps its mnemonic: "&Save" is compared as
            // "Save".
            if (button->text().remove(QLatin1Char('&')) == buttonText) {
                button->click();
                return;
            }
        }
        QFAIL(qPrintable(QLatin1String("no button ") + buttonText));
    };
}

DialogScript::Step DialogScript::typeAndPress(const QString &lineEdit, const QString &text,
                                              const QString &buttonText)
{
    return [lineEdit, text, buttonText](QWidget *dialog) {
        auto *input = dialog->findChild<QLineEdit *>(lineEdit);
        QVERIFY(input);
        input->selectAll();
        QTest::keyClicks(input, text);
        press(buttonText)(dialog);
    };
}

std::function<void(QWidget *)> answerBox(SeenBox *seen, const QString &buttonText)
{
    return [seen, buttonText](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->informative = box->informativeText();
        for (QAbstractButton *button : box->buttons()) {
            // The empty text is ruled out first, or it would match a button that has no label.
            if (!buttonText.isEmpty() && button->text().remove(QLatin1Char('&')) == buttonText) {
                button->click();
                return;
            }
        }
    };
}
