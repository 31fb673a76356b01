#pragma once

#include <QString>
#include <QStringList>
#include <QUndoCommand>

class SceneDocument;

// Puts the scene's triggers in another order (Move Trigger): the triggers named by identifier
// go where the order after has them, in the scene's model, and back on undo. The Scene Data
// rows follow the model.
class CommandTriggerMove : public QUndoCommand
{
public:
    // before and after: every trigger's identifier, in the order before and after the move.
    CommandTriggerMove(SceneDocument *document, QStringList before, QStringList after);

    void undo() override;
    void redo() override;

    // The order with the moved triggers taken out and put back, in their order, at place of
    // what is left (clamped): the order a drop of them there asks for.
    static QStringList movedOrder(const QStringList &order, const QStringList &moved, int place);

private:
    void apply(const QStringList &order);

    SceneDocument *m_document;
    QStringList m_before;
    QStringList m_after;
};
