#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUndoCommand>

class QGraphicsItem;

// Puts copies of the clipboard's objects on the map around the centre of the view.
class CommandPropInstancePaste : public QObject, public QUndoCommand
{
    Q_OBJECT

public:
    explicit CommandPropInstancePaste(QUndoCommand *parent = nullptr);
    ~CommandPropInstancePaste() override;

    void undo() override;
    void redo() override;

    // Unique numbers of the pasted objects, fixed at the first redo.
    QList<int> pastedIds;
    const QList<QGraphicsItem *> &heldCopies() const { return m_heldCopies; }

private slots:
    void handlePropDefRefresh();
    void handleMapViewClosed();

private:
    // The pasted objects while undone, so a redo restores them exactly: map props themselves,
    // the others as detached copies.
    QList<QGraphicsItem *> m_heldCopies;
    // Object ids of the routes a paste made for path nodes whose route is gone; an undo
    // takes them away again when they are empty.
    QStringList m_madeRoutes;
    int m_viewSerial = 0;
};
