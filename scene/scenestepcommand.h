#pragma once

#include <QString>
#include <QUndoCommand>

// One undo step of a part of the scene kept as it was and as it became. Its first redo is the
// edit that was made already; later ones, and every undo, put that part back.
class CommandSceneStep : public QUndoCommand
{
public:
    void undo() override;
    void redo() override;

protected:
    explicit CommandSceneStep(const QString &text) { setText(text); }
    // Puts the part back as it became (after) or as it was.
    virtual void restore(bool after) = 0;

private:
    bool m_done = true;
};
