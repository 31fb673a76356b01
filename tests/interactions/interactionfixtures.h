#pragma once

#include "testfiles.h"

#include <functional>

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QMenu;
class QWidget;

// A 4 x 4 picture.
QByteArray smallPng();
// The editor's settings: no first start-up, content packs searched in the given folders.
void writeEditorSettings(const QStringList &directories);

// Acts on the next modal windows as soon as they show, one action each, in order, from inside
// their event loops, while it lives. A window the action leaves open is closed, and so is any
// window beyond the actions, so a test fails instead of hanging.
class ModalSteps
{
public:
    explicit ModalSteps(QList<std::function<void(QWidget *)>> actions);
    // Whether every action found its window and no other window showed.
    bool done() const { return m_actions.isEmpty() && m_unexpected == 0; }

private:
    void poll();

    QList<std::function<void(QWidget *)>> m_actions;
    QPointer<QWidget> m_last;
    QTimer m_timer;
    int m_unexpected = 0;
};

// A message box's title and text, as seen.
struct SeenBox
{
    QString title;
    QString text;
};
// Records the box into seen and presses the button of that text (none: the box is closed).
std::function<void(QWidget *)> answerBox(SeenBox *seen, const QString &buttonText = QString());

// Runs an action on the next pop-up menu from inside its event loop (QMenu::exec).
class PopupStep
{
public:
    explicit PopupStep(std::function<void(QMenu *)> action);
    bool done() const { return m_done; }

private:
    std::function<void(QMenu *)> m_action;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_done = false;
};
