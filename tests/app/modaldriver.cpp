/*
 * Polls from a 10 ms timer, which also fires inside a dialog's nested event loop, and hands the
 * first active modal widget to the action once.
 */
#include "modaldriver.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

void whenModal(const std::function<void(QWidget *)> &action)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action] {
        QWidget *modal = QApplication::activeModalWidget();
        // With no modal widget the poll goes on for 5000 ms, then ends without calling the action.
        if (!modal && clock->elapsed() < 5000)
            return;
        timer->stop();
        // Deferred deletion keeps this running lambda and its captured action alive until the
        // callback ends.
        timer->deleteLater();
        delete clock;
        if (modal)
            action(modal);
        // Whatever the action left open ends here.
        if (QWidget *still = QApplication::activeModalWidget(); still && still == modal) {
            if (auto *dialog = qobject_cast<QDialog *>(still))
                dialog->reject();
            else
                still->close();
        }
    });
    timer->start();
}
