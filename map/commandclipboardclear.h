#pragma once

#include "propertybrowser/qvector3.h"

#include <QList>
#include <QObject>
#include <QUndoCommand>

class QGraphicsItem;

// Empties the prop clipboard.
class CommandClipboardClear : public QObject, public QUndoCommand
{
    Q_OBJECT

public:
    explicit CommandClipboardClear(QUndoCommand *parent = nullptr);
    ~CommandClipboardClear() override;

    void undo() override;
    void redo() override;

    QList<QGraphicsItem *> copies;
    QVector3 previousOrigin;

private slots:
    void handlePropDefRefresh();
    void handleMapViewClosed();
};
