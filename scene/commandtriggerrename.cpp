/*
 * Renames one trigger, looked up again by its identifier on each undo and redo, so the step holds
 * no pointer to the trigger's data.
 */
#include "commandtriggerrename.h"

#include "scenedocument.h"
#include "scenemodel.h"
#include "triggerdata.h"

CommandTriggerRename::CommandTriggerRename(SceneDocument *document, const QString &objectId,
                                           const QString &name)
    : m_document(document)
    , m_objectId(objectId)
    , m_newName(name)
{
    // Read here, before redo changes it; with no such trigger the old name stays empty.
    if (const TriggerData *data = document->sceneModel()->findTrigger(objectId))
        m_oldName = data->name();
    setText(QObject::tr("Rename Trigger"));
}

void CommandTriggerRename::apply(const QString &name)
{
    SceneModel *model = m_document->sceneModel();
    if (const TriggerData *data = model->findTrigger(m_objectId))
        model->renameTrigger(data->uniqueId(), name);
    m_document->dataUndo().keepTriggersRecorded({ m_objectId });
}

void CommandTriggerRename::redo()
{
    apply(m_newName);
}

void CommandTriggerRename::undo()
{
    apply(m_oldName);
}
