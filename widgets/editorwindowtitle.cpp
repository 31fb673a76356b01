#include "editorwindowtitle.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

EditorWindowTitle::EditorWindowTitle(QWidget *window, const QString &editor,
                                     std::function<QString()> documentName,
                                     std::function<bool()> modified)
    : QObject(window)
    , m_window(window)
    , m_editor(editor)
    , m_documentName(std::move(documentName))
    , m_modified(std::move(modified))
{
    // User input reaches the window's children, never the window itself: the application
    // sees it all.
    qApp->installEventFilter(this);
    // The mark once the editor is built: it may take its state as opened after this.
    m_window->setWindowTitle(titleFor(m_editor, m_documentName ? m_documentName() : QString()));
    m_pending = true;
    QTimer::singleShot(0, this, &EditorWindowTitle::refresh);
}

QString EditorWindowTitle::titleFor(const QString &editor, const QString &name)
{
    return editor + QStringLiteral(" - ") + name + QStringLiteral("[*]");
}

void EditorWindowTitle::refresh()
{
    m_pending = false;
    m_window->setWindowTitle(titleFor(m_editor, m_documentName ? m_documentName() : QString()));
    m_window->setWindowModified(m_modified && m_modified());
}

bool EditorWindowTitle::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::Drop:
    case QEvent::Wheel:
        break;
    case QEvent::WindowActivate:
        // Back from a box or dialog that an edit opened.
        if (watched != m_window)
            return false;
        break;
    default:
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    if (m_pending || !widget || (widget != m_window && !m_window->isAncestorOf(widget)))
        return false;
    // Once the event has done its work: the editor has taken the edit by then.
    m_pending = true;
    QTimer::singleShot(0, this, &EditorWindowTitle::refresh);
    return false;
}
