#include "commandpropinstancelocalpropertyadd.h"

#include "commandcontext.h"
#include "commandcustomproperties.h"
#include "propinstance.h"

#include <QDebug>

CommandPropInstanceLocalPropertyAdd::CommandPropInstanceLocalPropertyAdd(
    SceneDocument *scene, PropInstance *prop, const QString &name, int valueTypeId,
    const QVariant &initial, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_scene(scene)
    , propId(prop ? prop->uniqueId : -1)
    , propertyName(name)
    , typeId(valueTypeId)
    , initialValue(initial)
{
    setText(QObject::tr("Add Property"));
}

void CommandPropInstanceLocalPropertyAdd::redo()
{
    qDebug() << "redo local property add:" << propertyName;
    PropInstance *prop = CommandContext::placedProp(m_scene, propId);
    if (prop && prop->instanceData) {
        CommandCustomProperties::append(prop->instanceData, propertyName, typeId, QVariant());
        CommandContext::placedObjectsChanged(m_scene, { propId });
    }
}

void CommandPropInstanceLocalPropertyAdd::undo()
{
    PropInstance *prop = CommandContext::placedProp(m_scene, propId);
    if (!prop || !prop->instanceData)
        return;
    CommandCustomProperties::remove(prop->instanceData, propertyName);
    CommandContext::placedObjectsChanged(m_scene, { propId });
}
