#pragma once

#include "ruravor.pb.h"

#include <QUndoCommand>

class SceneDocument;

// Replaces the interaction of a placed prop or actor of one scene, found there by its unique
// number whenever the step is done or undone; an interaction of type none is stored as no
// interaction at all. It changes the scene's model only: the views follow its signals.
class CommandInteractionModify : public QUndoCommand
{
public:
    // edited: the interaction to store, or null for none.
    CommandInteractionModify(SceneDocument *scene, int propId,
                             const ruravor::InteractionBehaviorRoot *edited,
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

    SceneDocument *m_scene = nullptr;
    int m_propId = -1;
    State m_before;
    State m_after;
};
