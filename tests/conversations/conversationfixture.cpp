#include "conversationfixture.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

BoxAnswers::BoxAnswers(const QStringList &buttons)
    : m_buttons(buttons)
{
    arm();
}

void BoxAnswers::arm()
{
    m_driver = std::make_unique<ModalDriver>([this](QWidget *modal) { answer(modal); });
}

void BoxAnswers::answer(QWidget *modal)
{
    // The progress of work an answer started (a slow refresh on a loaded machine) asks
    // nothing: it is not recorded, and the next box is still answered.
    if (qobject_cast<QProgressDialog *>(modal)) {
        QTimer::singleShot(0, &m_context, [this] { arm(); });
        return;
    }
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box) {
        seen.append(QStringLiteral("not a box: ") + modal->metaObject()->className());
        return;
    }
    seen.append(box->windowTitle() + QLatin1String(" | ") + box->text());
    details.append(box->informativeText());
    const QString wanted = m_buttons.isEmpty() ? QString() : m_buttons.takeFirst();
    QAbstractButton *press = box->defaultButton();
    for (QAbstractButton *candidate : box->buttons()) {
        if (!wanted.isEmpty() && candidate->text().remove(QLatin1Char('&')) == wanted)
            press = candidate;
    }
    if (!press)
        press = box->buttons().value(0);
    // The next box may follow at once; the driver that answered this one is replaced after
    // it has returned.
    QTimer::singleShot(0, &m_context, [this] { arm(); });
    QTest::mouseClick(press, Qt::LeftButton);
}
