/*
 * Declares the undoable emptying of the clipboard; its constructor captures what undo restores.
 */
#pragma once

#include "commandclipboardbase.h"

// Empties the prop clipboard.
class CommandClipboardClear : public CommandClipboardBase
{
    Q_OBJECT

public:
    explicit CommandClipboardClear(QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;
};
