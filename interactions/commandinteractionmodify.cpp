/*
 * Stores an edited interaction on a placed prop as one undoable step. The constructor copies both
 * the prop's present interaction and the edited one, so redo and undo only choose which copy goes
 * to apply(). That finds the prop anew by its number, writes or clears the interaction, and then
 * refreshes the actor's look and the scene model.
 */
#include "commandinteractionmodify.h"

#include "commandcontext.h"
#include "propinstance.h"
#include "scenedocument.h"
#include "scenemodel.h"

CommandInteractionModify::CommandInteractionModify(SceneDocument *scene, int propId,
                                                   const ruravor::InteractionBehaviorRoot *edited,
                                                   QUndoCommand *parent)
    : QUndoCommand(QObject::tr("Edit Interaction"), parent)
    , m_scene(scene)
    , m_propId(propId)
{
    const PropInstance *prop = CommandContext::placedProp(m_scene, propId);
    if (prop && prop->instanceData() && prop->instanceData()->has_interactionroot()) {
        m_before.present = true;
        m_before.root = prop->instanceData()->interactionroot();
    }
    if (edited) {
        m_after.present = true;
        m_after.root = *edited;
    }
}

bool CommandInteractionModify::changesSomething() const
{
    // A prop the scene does not hold cannot take the edit.
    if (!CommandContext::placedProp(m_scene, m_propId))
        return false;
    // Presence is compared on its own because an empty interaction and no interaction both
    // serialize to zero bytes. The partial form also serializes a message whose required fields
    // are unset.
    return m_before.present != m_after.present
        || m_before.root.SerializePartialAsString() != m_after.root.SerializePartialAsString();
}

void CommandInteractionModify::apply(const State &state)
{
    SceneDocument *scene = m_scene;
    PropInstance *prop = CommandContext::placedProp(m_scene, m_propId);
    if (!scene || !prop || !prop->instanceData())
        return;
    // The state is copied, not moved, since the same one is needed again at the next undo or redo.
    if (state.present)
        *prop->instanceData()->mutable_interactionroot() = state.root;
    else
        prop->instanceData()->clear_interactionroot();
    scene->actors().updateActorAppearance(prop);
    // The model counts the names the interaction holds again, and the docks showing the prop
    // show it as it now is.
    if (SceneModel *model = prop->sceneModel())
        model->placedObjectChanged(prop->uniqueId());
}

void CommandInteractionModify::redo()
{
    apply(m_after);
}

void CommandInteractionModify::undo()
{
    apply(m_before);
}
