/*
 * Polls every 5 ms for a visible modal dialog and queues an answer to it, which then runs inside
 * that dialog's own event loop. Message and error boxes are recorded before the click that closes
 * them, so the lists keep the order of arrival; a file dialog goes to the caller's function.
 */
#include "modalwatcher.h"

#include "errormessagebox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

ModalWatcher::ModalWatcher()
{
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
    m_timer.start(5);
}

void ModalWatcher::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // m_answering keeps a dialog from being queued again on later ticks while it stays open; being
    // a QPointer, it turns null when the dialog is deleted.
    if (!modal || !modal->isVisible() || modal == m_answering)
        return;
    m_answering = modal;
    // Answered from a fresh event, so that a dialog the answer opens in turn is polled too.
    QTimer::singleShot(0, modal, [this, modal] { answer(modal); });
}

void ModalWatcher::answer(QWidget *modal)
{
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        boxes.append(box->windowTitle() + QLatin1String(" | ") + box->text());
        icons.append(int(box->icon()));
        informative.append(box->informativeText());
        // A box without a default button is answered with its first one.
        QPushButton *button = qobject_cast<QPushButton *>(box->defaultButton());
        if (!button && !box->buttons().isEmpty())
            button = qobject_cast<QPushButton *>(box->buttons().constFirst());
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (auto *error = qobject_cast<ErrorMessageBox *>(modal)) {
        const auto *heading = error->findChild<QLabel *>(QStringLiteral("errorTitle"));
        const auto *detail = error->findChild<QPlainTextEdit *>(QStringLiteral("errorDetailBox"));
        boxes.append(error->windowTitle() + QLatin1String(" | ") + heading->text()
                     + QLatin1String(" | ") + detail->toPlainText());
        auto *buttons = error->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    } else if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        if (fileAnswer)
            fileAnswer(dialog);
        else
            dialog->reject();
    }
}
