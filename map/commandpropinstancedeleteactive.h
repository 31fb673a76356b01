#pragma once

#include <QList>
#include <QObject>
#include <QUndoCommand>

class QGraphicsItem;

// Deletes the selected map objects; undo puts them back as they were, under their old
// unique numbers and object id references.
class CommandPropInstanceDeleteActive : public QObject, public QUndoCommand
{
    Q_OBJECT

public:
    explicit CommandPropInstanceDeleteActive(QUndoCommand *parent = nullptr);
    ~CommandPropInstanceDeleteActive() override;

    void undo() override;
    void redo() override;

    // The deleted objects, owned: map props themselves, the others as detached copies; empty
    // while undone.
    QList<QGraphicsItem *> heldCopies;
    // For each copy, the row its actor had in the scene's Actors group when it went (the
    // saved order of the characters); -1 for other objects.
    QList<int> actorRows;

private slots:
    void handlePropDefRefresh();
    void handleMapViewClosed();

private:
    // The unique numbers of the objects the first redo deleted.
    QList<int> m_ids;
    bool m_recorded = false;
    int m_viewSerial = 0;
};
