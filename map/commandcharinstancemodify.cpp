/*
 * Swaps whole character instance messages in an actor's instance data. Construction copies both
 * states; redo and undo each hand one of them to apply, which looks the actor up again, writes or
 * clears the field and then announces the change.
 */
#include "commandcharinstancemodify.h"

#include "commandcontext.h"
#include "propinstance.h"
#include "scenedocument.h"

namespace {

// What the actor holds before the edit; a message without a character instance gets an empty
// one here, which the undo brings back.
ruravor::CharacterInstance heldInstance(PropInstance *prop)
{
    if (!prop || !prop->instanceData())
        return {};
    return *prop->instanceData()->mutable_character_instance();
}

} // namespace

CommandCharInstanceModify::CommandCharInstanceModify(SceneDocument *scene, PropInstance *prop,
                                                     const ruravor::CharacterInstance &edited,
                                                     QUndoCommand *parent)
    : CommandCharInstanceModify(scene, prop, heldInstance(prop), edited, parent)
{
    setText(QObject::tr("Edit Character Instance"));
}

// Keeps the actor's number instead of its pointer, with -1 for a null prop, so each step works on
// whatever object carries that number at the time.
CommandCharInstanceModify::CommandCharInstanceModify(
    SceneDocument *scene, PropInstance *prop, std::optional<ruravor::CharacterInstance> before,
    const ruravor::CharacterInstance &after, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_scene(scene)
    , m_propId(prop ? prop->uniqueId() : -1)
    , m_oldInstance(std::move(before))
    , m_newInstance(after)
{
}

void CommandCharInstanceModify::apply(const ruravor::CharacterInstance *value)
{
    PropInstance *prop = CommandContext::placedProp(m_scene, m_propId);
    if (!prop || !prop->instanceData())
        return;
    // Null clears the field, so the message reports no character instance at all, which differs
    // from holding an empty one.
    if (value)
        *prop->instanceData()->mutable_character_instance() = *value;
    else
        prop->instanceData()->clear_character_instance();
    // The map's hover text and the analysis read the character.
    CommandContext::placedObjectsChanged(m_scene, { m_propId });
    // Must follow the write above, so that the recount sees the new value.
    if (SceneDocument *scene = m_scene)
        scene->names().recountReferences(false);
}

void CommandCharInstanceModify::redo()
{
    apply(&m_newInstance);
}

void CommandCharInstanceModify::undo()
{
    apply(m_oldInstance ? &*m_oldInstance : nullptr);
}
