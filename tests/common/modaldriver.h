#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QTimer>

class QWidget;

// Runs an action on the next modal dialog as soon as it shows, from inside its event loop, so
// that a test can drive a dialog that blocks in exec(). A dialog the action leaves open, or
// still open after a few seconds, is rejected, so a test fails instead of hanging. Stops when
// it goes out of scope, so it never reaches a later test's dialog.
class ModalDriver
{
public:
    explicit ModalDriver(std::function<void(QWidget *)> action);

private:
    void poll();

    std::function<void(QWidget *)> m_action;
    QTimer m_timer;
    QElapsedTimer m_clock;
};
