#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

class QWidget;

// Answers the modal dialogs that come up, one step per dialog in order; a dialog left open
// by its step, or one beyond the script, is rejected so that a test never hangs. Progress
// dialogs are left to come and go.
class DialogScript
{
public:
    using Step = std::function<void(QWidget *)>;
    explicit DialogScript(QList<Step> steps);
    ~DialogScript();
    int shown() const { return m_shown; }
    // Whether every step found its dialog and no dialog came beyond them.
    bool done() const { return m_shown == m_steps.size(); }
    QStringList texts() const { return m_texts; } // each dialog's title and text

    // Types into the line edit "inputBox" and accepts.
    static Step typeAndAccept(const QString &text);
    // Types into the named line edit, then presses the button of that text.
    static Step typeAndPress(const QString &lineEdit, const QString &text,
                             const QString &buttonText);
    static Step press(const QString &buttonText);

private:
    void poll();
    QList<Step> m_steps;
    int m_shown = 0;
    QStringList m_texts;
    QTimer *m_timer;
};

// A message box's title and text, as seen.
struct SeenBox
{
    QString title;
    QString text;
    QString informative;
};
// Records the box into seen and presses the button of that text; with no such button (or no
// text) the box is left open for the driver to reject.
std::function<void(QWidget *)> answerBox(SeenBox *seen, const QString &buttonText = QString());
