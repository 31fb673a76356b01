#pragma once

#include <QList>
#include <QUndoCommand>

// Gives every selected prop and actor one orientation; undo and redo act on the objects
// selected when it was made.
class CommandPropInstanceRotate : public QUndoCommand
{
public:
    explicit CommandPropInstanceRotate(int orientation, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

    int orientation = 2;
    QList<int> recordedOrientations;

private:
    void apply(bool useRecorded);
    QList<int> m_ids;
    int m_viewSerial = 0;
};
