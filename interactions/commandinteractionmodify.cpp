#include "commandinteractionmodify.h"

#include "commandcontext.h"
#include "editorwindow.h"
#include "propinstance.h"
#include "scenedocument.h"
#include "scenemodel.h"

CommandInteractionModify::CommandInteractionModify(PropInstance *prop,
                                                   const ruravor::InteractionBehaviorRoot *edited,
                                                   QUndoCommand *parent)
    : QUndoCommand(QObject::tr("Edit Interaction"), parent)
    , m_propId(prop ? prop->uniqueId : -1)
{
    if (prop && prop->instanceData && prop->instanceData->has_interactionroot()) {
        m_before.present = true;
        m_before.root = prop->instanceData->interactionroot();
    }
    if (edited) {
        m_after.present = true;
        m_after.root = *edited;
    }
}

bool CommandInteractionModify::changesSomething() const
{
    return m_before.present != m_after.present
        || m_before.root.SerializePartialAsString() != m_after.root.SerializePartialAsString();
}

void CommandInteractionModify::apply(const State &state)
{
    PropInstance *prop = CommandContext::findPropInstance(m_propId);
    if (!prop || !prop->instanceData)
        return;
    if (state.present)
        *prop->instanceData->mutable_interactionroot() = state.root;
    else
        prop->instanceData->clear_interactionroot();
    if (SceneDocument *scene = CommandContext::scene())
        scene->actors().updateActorAppearance(prop);
    // The model counts the names the interaction holds again.
    if (SceneModel *model = prop->sceneModel())
        model->placedObjectChanged(prop->uniqueId);
    // The dock shows the prop's interaction as it now is.
    EditorWindow *window = CommandContext::window();
    if (window && window->isShowingObject(prop))
        CommandContext::showPropInstanceProperties(prop);
}

void CommandInteractionModify::redo()
{
    apply(m_after);
}

void CommandInteractionModify::undo()
{
    apply(m_before);
}
