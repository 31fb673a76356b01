/*
 * Polls every 10 ms until a menu is active or five seconds have passed, runs the action only
 * within that time, then closes up to five pop-ups, nested ones included.
 */
#include "popupdriver.h"

#include <QApplication>
#include <QMenu>

PopupDriver::PopupDriver(std::function<void(QMenu *)> action)
    : m_action(std::move(action))
{
    m_clock.start();
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

void PopupDriver::poll()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu && m_clock.elapsed() < 5000)
        return;
    // Stopped before the action, whose own event loop could otherwise enter poll again.
    m_timer.stop();
    if (!menu)
        return;
    if (m_clock.elapsed() < 5000)
        m_action(menu);
    for (int i = 0; i < 5; ++i) {
        if (QWidget *open = QApplication::activePopupWidget())
            open->close();
    }
}
