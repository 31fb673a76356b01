#include "commandpropdefrename.h"

#include "commandcontext.h"
#include "propinstance.h"
#include "scenedocument.h"
#include "scenemap.h"

CommandPropDefRename::CommandPropDefRename(const QString &oldId, const QString &newId,
                                           PropDefPtr definition, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_oldId(oldId)
    , m_newId(newId)
    , m_definition(std::move(definition))
    , m_mapSerial(CommandContext::mapSerial())
{
    setText(QObject::tr("Rename Prop Definition"));
}

QList<int> CommandPropDefRename::instancesOf(const QString &identifier)
{
    QList<int> ids;
    if (SceneDocument *scene = CommandContext::stepScene()) {
        for (PropInstance *prop : std::as_const(scene->sceneMap()->propInstances))
            if (prop && prop->instanceData
                && prop->propDefId.compare(identifier, Qt::CaseInsensitive) == 0)
                ids.append(prop->uniqueId);
        for (int row = 0; PropInstance *actor = scene->getActorAt(row); ++row)
            if (actor->instanceData
                && actor->propDefId.compare(identifier, Qt::CaseInsensitive) == 0)
                ids.append(actor->uniqueId);
    }
    return ids;
}

void CommandPropDefRename::redo()
{
    if (!CommandContext::stepSceneFor(m_mapSerial))
        return;
    if (!m_recorded) {
        m_ids = instancesOf(m_oldId);
        m_recorded = true;
    }
    for (int id : std::as_const(m_ids)) {
        PropInstance *prop = CommandContext::findPropInstance(id);
        if (!prop || prop->propDefId != m_oldId)
            continue;
        m_oldDefinitions.insert(id, prop->propDef);
        prop->setPropDefId(m_newId);
        if (m_definition)
            prop->setPropDef(m_definition);
    }
    CommandContext::placedObjectsChanged(m_ids);
}

void CommandPropDefRename::undo()
{
    if (!CommandContext::stepSceneFor(m_mapSerial))
        return;
    for (int id : std::as_const(m_ids)) {
        PropInstance *prop = CommandContext::findPropInstance(id);
        if (!prop || prop->propDefId != m_newId)
            continue;
        prop->setPropDefId(m_oldId);
        if (const PropDefPtr old = m_oldDefinitions.value(id))
            prop->setPropDef(old);
    }
    CommandContext::placedObjectsChanged(m_ids);
}
