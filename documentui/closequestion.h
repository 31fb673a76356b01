#pragma once

#include <QPointer>

class QWidget;
class CloseHold;

// An editor's close asks in event loops of its own. Into them may come a second close (the
// second click of a double click, Escape, the window closing its editors) and what was posted
// before, a deferred delete of the editor among them. Held for the length of a close, it keeps
// the editor from being deleted under its question: a delete asked for meanwhile comes once
// the last hold goes. mayAsk() is false for a close that should do nothing: another close of
// the editor is asking, or (for a window of its own, onShowOnly) the editor is off the screen,
// a close that finished already. A dock behind another dock's tab is off the screen and still
// open.
class CloseQuestion
{
public:
    explicit CloseQuestion(QWidget *editor, bool onShowOnly = true);
    ~CloseQuestion();
    CloseQuestion(const CloseQuestion &) = delete;
    CloseQuestion &operator=(const CloseQuestion &) = delete;

    bool mayAsk() const { return m_mayAsk; }

private:
    QPointer<CloseHold> m_hold;
    bool m_mayAsk = false;
};
