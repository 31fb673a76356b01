#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QWidget;

// Reads and closes the message and error boxes a command shows while it blocks in exec, as a
// user pressing OK would. Stops when it goes out of scope.
class BoxRecorder : public QObject
{
    Q_OBJECT

public:
    BoxRecorder();

    // One line per box in the order they came: "title | text", an error box with
    // " | detail" added.
    QStringList boxes;

private:
    void poll();
    void answer(QWidget *modal);

    QTimer m_timer;
    QPointer<QWidget> m_answering;
};
