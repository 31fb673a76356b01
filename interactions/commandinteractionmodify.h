#pragma once

#include "ruravor.pb.h"

#include <QUndoCommand>

class PropInstance;

// Replaces the interaction of a placed prop or actor, found by its unique number whenever the
// step is done or undone; an interaction of type none is stored as no interaction at all.
class CommandInteractionModify : public QUndoCommand
{
public:
    // edited: the interaction to store, or null for none.
    CommandInteractionModify(PropInstance *prop, const ruravor::InteractionBehaviorRoot *edited,
                             QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

    // Whether the step changes what the prop stores.
    bool changesSomething() const;

private:
    struct State
    {
        bool present = false;
        ruravor::InteractionBehaviorRoot root;
    };
    void apply(const State &state);

    int m_propId = -1;
    State m_before;
    State m_after;
};
