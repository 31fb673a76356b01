#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QFileDialog;

// Answers the modal dialogs a command opens, as a user would, while the command blocks in
// exec: message boxes and error boxes are read and closed with their default button, and a
// file dialog is handed to fileAnswer (which accepts or rejects it; none: rejected). Other
// dialogs are left to the test.
class ModalWatcher : public QObject
{
    Q_OBJECT

public:
    ModalWatcher();

    // One line per box in the order they came: "title | text"; an error box adds
    // " | detail" with its detail text.
    QStringList boxes;
    // The icon of each message box, in the same order (QMessageBox::Icon).
    QList<int> icons;
    // The informative text of each box, in the same order (empty for an error box).
    QStringList informative;
    std::function<void(QFileDialog *)> fileAnswer;

private:
    void poll();
    void answer(QWidget *modal);
    QTimer m_timer;
    QPointer<QWidget> m_answering;
};
