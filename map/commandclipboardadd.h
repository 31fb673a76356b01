#pragma once

#include "commandclipboardbase.h"

// Copies the selected map objects into the prop clipboard and sets its origin.
class CommandClipboardAdd : public CommandClipboardBase
{
    Q_OBJECT

public:
    explicit CommandClipboardAdd(QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;
};
