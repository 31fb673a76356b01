/*
 * Polls every 10 ms for the active modal widget, hands the first one found to the action once,
 * then ends it if it is still active.
 */
#include "modaldriver.h"

#include <QApplication>
#include <QDialog>

ModalDriver::ModalDriver(std::function<void(QWidget *)> action)
    : m_action(std::move(action))
{
    m_clock.start();
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

void ModalDriver::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal && m_clock.elapsed() < 5000)
        return;
    // Stopped first, as the action may run events and so re-enter poll.
    m_timer.stop();
    if (!modal)
        return;
    if (m_clock.elapsed() < 5000)
        m_action(modal);
    if (QApplication::activeModalWidget() == modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
}
