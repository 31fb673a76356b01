#pragma once

#include "dialogscript.h"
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
