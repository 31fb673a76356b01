#pragma once

#include "commandviewstate.h"

#include <QList>

// Empties the selection of the map view.
class CommandPropInstanceDeselect : public CommandViewState
{
public:
    explicit CommandPropInstanceDeselect(QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

    QList<int> recordedIds;

private:
    int m_viewSerial = 0;
};
