#pragma once

#include <functional>

#include <QObject>
#include <QString>

class QEvent;
class QWidget;

// Whether the event ends an edit a user makes inside window (a key, a click, a drop, a wheel
// turn in it, its lists' pop-ups and menus included), or brings window back from a box or
// dialog that an edit opened. Editors read what changed once such an event has been handled.
bool EndsAnEdit(const QObject *watched, const QEvent *event, const QWidget *window);

// The title every editor window shows: "<editor> - <document name>[*]", with Qt's modified
// mark kept in step with what the editor says is unsaved. Both are read again after each key,
// click, drop or wheel turn inside the window (once the window has handled it), when the
// window comes back to the front, and when the editor calls refresh() after a change that
// ends behind a box of its own (a save, a load).
class EditorWindowTitle : public QObject
{
    Q_OBJECT

public:
    // Owned by window. Sets the title now, and the mark once control returns to the event loop,
    // when the editor is built. modified may be empty: an editor that tracks no modification
    // shows no mark.
    EditorWindowTitle(QWidget *window, const QString &editor, std::function<QString()> documentName,
                      std::function<bool()> modified = {});

    // "<editor> - <name>[*]".
    static QString titleFor(const QString &editor, const QString &name);

    // Sets the title and the mark now.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QString m_editor;
    std::function<QString()> m_documentName;
    std::function<bool()> m_modified;
    bool m_pending = false;
};
