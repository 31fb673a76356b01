#pragma once

#include "commandviewstate.h"

#include <QList>

class QGraphicsItem;

// Adds one given map item to the selection. The item is remembered by its unique number,
// so a later deletion of it cannot leave this command holding a dead pointer.
class CommandPropInstanceSelectSingle : public CommandViewState
{
public:
    explicit CommandPropInstanceSelectSingle(QGraphicsItem *item, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

    int itemId = 0;
    // The item is a region's kind icon, not its anchor.
    bool regionCorner = false;
    QList<int> recordedIds;

private:
    int m_viewSerial = 0;
};
