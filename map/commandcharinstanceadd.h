#pragma once

#include "ruravor.pb.h"

#include <QUndoCommand>

class PropInstance;
class SceneDocument;

// Gives an actor a character instance it did not have.
class CommandCharInstanceAdd : public QUndoCommand
{
public:
    CommandCharInstanceAdd(SceneDocument *scene, PropInstance *prop,
                           const ruravor::CharacterInstance &characterInstance,
                           QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

    // The actor is found by its unique number at each step; a missing one is left alone.
    int propId = 0;
    ruravor::CharacterInstance characterInstance;

private:
    SceneDocument *m_scene = nullptr;
};
