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
    // The objects it acts on, by unique number: the given items, or those selected when it was
    // made (a later selection is no undo step).
    QList<int> m_itemIds;
    int m_viewSerial = 0;
};
