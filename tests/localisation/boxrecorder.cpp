/*
 * Answers modal boxes from inside the event loop of the call that is blocked on them. A timer
 * looks for the active modal widget every 5 ms; a message or error box is remembered and handed to
 * the answering step, which notes its texts before clicking a button, since the click may close
 * the box.
 */
#include "boxrecorder.h"

#include "errormessagebox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

BoxRecorder::BoxRecorder()
{
    connect(&m_timer, &QTimer::timeout, this, &BoxRecorder::poll);
    m_timer.start(5);
}

void BoxRecorder::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == m_answering)
        return;
    if (!qobject_cast<QMessageBox *>(modal) && !qobject_cast<ErrorMessageBox *>(modal))
        return;
    // The guarded pointer turns null once the box is destroyed, so a later box at the same address
    // still counts as new.
    m_answering = modal;
    // With the box as context, the call is dropped if the box goes first.
    QTimer::singleShot(0, modal, [this, modal] { answer(modal); });
}

void BoxRecorder::answer(QWidget *modal)
{
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        boxes.append(box->windowTitle() + QLatin1String(" | ") + box->text());
        auto *button = qobject_cast<QPushButton *>(box->defaultButton());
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
    }
}
