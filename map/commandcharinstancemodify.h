#pragma once

#include "ruravor.pb.h"

#include <optional>

#include <QUndoCommand>

class PropInstance;
class SceneDocument;

// Replaces an actor's character instance with an edited one. The actor is found by its unique
// number at each step; a missing one is left alone.
class CommandCharInstanceModify : public QUndoCommand
{
public:
    CommandCharInstanceModify(SceneDocument *scene, PropInstance *prop,
                              const ruravor::CharacterInstance &newInstance,
                              QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

protected:
    // From before to after; without before, undo leaves the actor with no character instance.
    CommandCharInstanceModify(SceneDocument *scene, PropInstance *prop,
                              std::optional<ruravor::CharacterInstance> before,
                              const ruravor::CharacterInstance &after, QUndoCommand *parent);

private:
    void apply(const ruravor::CharacterInstance *value);

    SceneDocument *m_scene = nullptr;
    int m_propId = 0;
    std::optional<ruravor::CharacterInstance> m_oldInstance;
    ruravor::CharacterInstance m_newInstance;
};
