#include "typingsteps.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUndoStack>

namespace {

// Every run of every editor takes its id from here: two runs on one history, whichever
// editors made them, never share an id and so never merge.
int nextRunId()
{
    static int last = 0;
    return ++last;
}

} // namespace

TypingSteps::~TypingSteps()
{
    QObject::disconnect(m_watch);
}

bool TypingSteps::takesTyping(const QObject *field)
{
    return qobject_cast<const QLineEdit *>(field) || qobject_cast<const QAbstractSpinBox *>(field)
        || qobject_cast<const QTextEdit *>(field) || qobject_cast<const QPlainTextEdit *>(field);
}

void TypingSteps::watch(const QUndoStack *history)
{
    if (history == m_history)
        return;
    QObject::disconnect(m_watch);
    m_history = history;
    m_field = nullptr;
    // Any move of the history but the run's own steps (an undo, a redo, a step made
    // elsewhere) ends the run.
    m_watch = QObject::connect(history, &QUndoStack::indexChanged, history, [this] {
        if (!m_making)
            m_field = nullptr;
    });
}

int TypingSteps::mergeId(const QObject *field, const QUndoStack *history)
{
    if (history)
        watch(history);
    m_making = true;
    // A saved state ends the run too: the file's state stays one the history can go back to.
    m_continues = field && m_id >= 0 && field == m_field && history && history->index() == m_index
        && history->cleanIndex() != history->index();
    if (m_continues)
        return m_id;
    if (!field || !takesTyping(field)) {
        m_field = nullptr;
        m_id = -1;
        return -1;
    }
    m_field = field;
    m_id = nextRunId();
    return m_id;
}

void TypingSteps::taken(const QUndoStack *history)
{
    m_making = false;
    m_index = history ? history->index() : -1;
}
