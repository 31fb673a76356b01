#pragma once

#include "propertybrowser/qvector3.h"

#include <QList>
#include <QObject>
#include <QUndoCommand>

class QGraphicsItem;

// Copies the selected map objects into the prop clipboard and sets its origin.
class CommandClipboardAdd : public QObject, public QUndoCommand
{
    Q_OBJECT

public:
    explicit CommandClipboardAdd(QUndoCommand *parent = nullptr);
    ~CommandClipboardAdd() override;

    void undo() override;
    void redo() override;

    QList<QGraphicsItem *> copies;
    QVector3 previousOrigin;

private slots:
    void handlePropDefRefresh();
    void handleMapViewClosed();

private:
    bool m_hadMapView = false;
};
