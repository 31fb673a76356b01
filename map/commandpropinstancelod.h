#pragma once

#include <QList>
#include <QUndoCommand>

class QGraphicsItem;

// Gives every selected prop, actor and light one level of detail, or only the given items.
class CommandPropInstanceLOD : public QUndoCommand
{
public:
    explicit CommandPropInstanceLOD(int levelOfDetail, QUndoCommand *parent = nullptr);
    CommandPropInstanceLOD(int levelOfDetail, const QList<QGraphicsItem *> &items,
                           QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

    int levelOfDetail = 0;
    QList<int> recordedLevels;

private:
    void record(const QList<QGraphicsItem *> &items);
    void apply(bool useRecorded);
    // With given items the command acts on them, found by unique number, not on the selection.
    bool m_limited = false;
    QList<int> m_itemIds;
    int m_viewSerial = 0;
};
