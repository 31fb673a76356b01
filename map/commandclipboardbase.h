#pragma once

#include "commandviewstate.h"
#include "propertybrowser/qvector3.h"

#include <QList>
#include <QObject>

class QGraphicsItem;

// What the two clipboard commands share: detached copies owned from construction to
// destruction, the clipboard origin to give back, and the window's signals they follow while
// the map view lives. The clipboard only ever receives copies of the copies, so it and every
// command own disjoint objects and each frees its own.
class CommandClipboardBase : public QObject, public CommandViewState
{
    Q_OBJECT

public:
    ~CommandClipboardBase() override;

    QList<QGraphicsItem *> copies;
    QVector3 previousOrigin;

protected:
    explicit CommandClipboardBase(QUndoCommand *parent);
    // Keeps a detached copy of each item, in order.
    void holdCopiesOf(const QList<QGraphicsItem *> &items);
    // Follows definition refreshes until the map view closes.
    void followWindow();
    // Appends a copy of every held copy to the clipboard; false without a window.
    bool fillClipboard() const;
    // Frees every clipboard entry and empties it; false without a window.
    static bool emptyClipboard();

private slots:
    void handlePropDefRefresh();
    void handleMapViewClosed();
};
