#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QTimer>

class QMenu;

// Runs an action on the next pop-up menu as soon as it shows, from inside its event loop; a
// menu still open afterwards, or after a few seconds, is closed so that a test never hangs.
class PopupDriver
{
public:
    explicit PopupDriver(std::function<void(QMenu *)> action);

private:
    void poll();

    std::function<void(QMenu *)> m_action;
    QTimer m_timer;
    QElapsedTimer m_clock;
};
