/*
 * Counts the closes under way on one editor in a child object of it, the CloseHold, which the
 * first CloseQuestion makes and nested ones share.
 */
#include "closequestion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

// Lives on the editor while its closes are held: eats the editor's deferred delete and posts
// it again once the last hold goes.
class CloseHold : public QObject
{
public:
    explicit CloseHold(QWidget *editor)
        : QObject(editor)
        , m_editor(editor)
    {
        editor->installEventFilter(this);
    }

    int depth = 0;

    void release()
    {
        if (--depth > 0)
            return;
        m_editor->removeEventFilter(this);
        if (m_deletePending)
            QCoreApplication::postEvent(m_editor, new QDeferredDeleteEvent);
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_editor && event->type() == QEvent::DeferredDelete && depth > 0) {
            m_deletePending = true;
            return true;
        }
        return false;
    }

private:
    QWidget *m_editor;
    bool m_deletePending = false;
};

namespace {

CloseHold *holdOf(QWidget *editor)
{
    for (QObject *child : editor->children()) {
        // A released hold stays a child until its own deferred delete runs, so one at depth 0 is
        // passed over.
        if (auto *hold = dynamic_cast<CloseHold *>(child); hold && hold->depth > 0)
            return hold;
    }
    return nullptr;
}

} // namespace

CloseQuestion::CloseQuestion(QWidget *editor, bool onShowOnly)
{
    if (!editor)
        return;
    CloseHold *hold = holdOf(editor);
    // Decided before the depth goes up, since a hold found here means another close is under way.
    // A close that may not ask still counts as a hold.
    m_mayAsk = !hold && (!onShowOnly || editor->isVisible());
    if (!hold)
        hold = new CloseHold(editor);
    ++hold->depth;
    m_hold = hold;
}

CloseQuestion::~CloseQuestion()
{
    // Null when the editor was destroyed directly, which takes its child hold along.
    if (m_hold)
        m_hold->release();
}
