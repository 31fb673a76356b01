#pragma once

#include "commandviewstate.h"
#include "heldmapobjects.h"
#include "propertybrowser/qvector3.h"

#include <QObject>

// What the two clipboard commands share: copies of map objects (with their numbers) owned from
// construction to destruction, the clipboard origin to give back, and the definition refreshes
// they follow. The clipboard only ever receives copies of the copies, so it and every command
// own disjoint objects.
class CommandClipboardBase : public QObject, public CommandViewState
{
    Q_OBJECT

public:
    ~CommandClipboardBase() override;

    HeldMapObjects copies;
    QVector3 previousOrigin;

protected:
    explicit CommandClipboardBase(QUndoCommand *parent);
    // Takes the definitions again at each refresh.
    void followRefreshes();
    // Appends a copy of every held copy to the clipboard; false without a window.
    bool fillClipboard() const;
    // Empties the clipboard; false without a window.
    static bool emptyClipboard();

private slots:
    void handlePropDefRefresh();
};
