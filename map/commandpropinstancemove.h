#pragma once

#include "propertybrowser/qvector3.h"

#include <QList>
#include <QUndoCommand>

// Moves every selected object by an offset, or puts it at a position.
class CommandPropInstanceMove : public QUndoCommand
{
public:
    // A vector whose x is this value stands for the offset of the current drag step.
    static constexpr double DragOffsetMarker = -2147483648.0;

    CommandPropInstanceMove(const QVector3 &vector, bool absolute, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

    bool absolute = false;
    QVector3 vector;
    QList<QVector3> recordedPositions;

private:
    int m_viewSerial = 0;
};
