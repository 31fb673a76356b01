#pragma once

#include <QUndoCommand>

// A command that changes only what the map view shows or holds for the user (the selection,
// the prop clipboard), never the scene. The window runs it at once and keeps no undo step of
// it: Undo after a click or a Copy reverts the last edit, not the click.
class CommandViewState : public QUndoCommand
{
public:
    using QUndoCommand::QUndoCommand;
};
