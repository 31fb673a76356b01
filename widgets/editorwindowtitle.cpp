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
    // "[*]" is where the modified mark goes; one in the name itself is shown as it is.
    QString shown = name;
    shown.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    return editor + QStringLiteral(" - ") + shown + QStringLiteral("[*]");
}

void EditorWindowTitle::refresh()
{
    m_pending = false;
    m_window->setWindowTitle(titleFor(m_editor, m_documentName ? m_documentName() : QString()));
    m_window->setWindowModified(m_modified && m_modified());
}

bool EndsAnEdit(const QObject *watched, const QEvent *event, const QWidget *window)
{
    switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::Drop:
    case QEvent::Wheel:
        break;
    case QEvent::WindowActivate:
        // Back from a box or dialog that an edit opened.
        return watched == window;
    default:
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    // Up the parents, across the pop-ups' own windows.
    const QObject *at = watched;
    while (at && at != window)
        at = at->parent();
    return at != nullptr;
}

bool EditorWindowTitle::eventFilter(QObject *watched, QEvent *event)
{
    if (m_pending || !EndsAnEdit(watched, event, m_window))
        return false;
    // Once the event has done its work: the editor has taken the edit by then.
    m_pending = true;
    QTimer::singleShot(0, this, &EditorWindowTitle::refresh);
    return false;
}
