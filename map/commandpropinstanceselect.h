#pragma once

#include "commandviewstate.h"

#include <QList>

// Selects the map items under a click, or inside the area selection, of the map view.
class CommandPropInstanceSelect : public CommandViewState
{
public:
    explicit CommandPropInstanceSelect(bool toggle, QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

    bool toggle = false;
    int startX = 0;
    int endX = 0;
    int startZ = 0;
    int endZ = 0;
    QList<int> recordedIds;

private:
    int m_viewSerial = 0;
    bool m_recorded = false;
};
