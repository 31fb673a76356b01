#pragma once

#include <QMetaObject>
#include <QPointer>

class QObject;
class QUndoStack;

// Typing in one field in a row is one step. Edits of a field that takes typing (a line, a text
// box, a spin box) follow each other under one merge id, until an edit elsewhere, an undo, a
// redo or a save ends the run; a field that takes no typing makes a step of each edit.
class TypingSteps
{
public:
    TypingSteps() = default;
    ~TypingSteps();
    TypingSteps(const TypingSteps &) = delete;
    TypingSteps &operator=(const TypingSteps &) = delete;

    // The merge id of the step of history about to be made in field (null: no field): the
    // run's while it goes on, a new one for a field that takes typing (unique in the process,
    // whichever TypingSteps gives it), else -1.
    int mergeId(const QObject *field, const QUndoStack *history);
    // Whether the last mergeId() went on with the run before it.
    bool continuesRun() const { return m_continues; }
    // After the step was pushed, or nothing was: the run goes on from here.
    void taken(const QUndoStack *history);

    static bool takesTyping(const QObject *field);

private:
    void watch(const QUndoStack *history);

    QPointer<const QUndoStack> m_history;
    QMetaObject::Connection m_watch;
    QPointer<const QObject> m_field;
    int m_id = -1;
    int m_index = -1;
    bool m_making = false;
    bool m_continues = false;
};
