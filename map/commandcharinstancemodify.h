#pragma once

#include "ruravor.pb.h"

#include <QUndoCommand>

class PropInstance;
class SceneDocument;

// Replaces an actor's character instance with an edited one.
class CommandCharInstanceModify : public QUndoCommand
{
public:
    CommandCharInstanceModify(SceneDocument *scene, PropInstance *prop,
                              const ruravor::CharacterInstance &newInstance,
                              QUndoCommand *parent = nullptr);

    void undo() override;
    void redo() override;

    int propId = 0;
    ruravor::CharacterInstance oldInstance;
    ruravor::CharacterInstance newInstance;

private:
    void apply(const ruravor::CharacterInstance &value);
    SceneDocument *m_scene = nullptr;
};
