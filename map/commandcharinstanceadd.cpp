/*
 * Passes nullopt as the earlier value to the modify command, so that undo clears the field instead
 * of writing a message.
 */
#include "commandcharinstanceadd.h"

CommandCharInstanceAdd::CommandCharInstanceAdd(SceneDocument *scene, PropInstance *prop,
                                               const ruravor::CharacterInstance &instance,
                                               QUndoCommand *parent)
    : CommandCharInstanceModify(scene, prop, std::nullopt, instance, parent)
{
    setText(QObject::tr("Add Character Instance"));
}
