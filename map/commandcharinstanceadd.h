#pragma once

#include "commandcharinstancemodify.h"

// Gives an actor a character instance it did not have; undone, it has none again.
class CommandCharInstanceAdd : public CommandCharInstanceModify
{
public:
    CommandCharInstanceAdd(SceneDocument *scene, PropInstance *prop,
                           const ruravor::CharacterInstance &characterInstance,
                           QUndoCommand *parent = nullptr);
};
