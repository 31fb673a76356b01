#pragma once

#include "propertybrowser/qvector3.h"

#include <QList>
#include <QUndoCommand>

// Moves every selected object by an offset, or puts it at a position. The objects are those
// selected at the first redo, kept by their unique numbers: selecting is no undo step.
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
    QList<int> m_ids;
    bool m_recorded = false;
    int m_viewSerial = 0;
};
