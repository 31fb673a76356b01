#include "commandpropinstancelocalpropertyremove.h"

#include "commandcontext.h"
#include "commandcustomproperties.h"
#include "propinstance.h"

#include <QDebug>

CommandPropInstanceLocalPropertyRemove::CommandPropInstanceLocalPropertyRemove(SceneDocument *scene,
                                                                               PropInstance *prop,
                                                                               const QString &name,
                                                                               QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_scene(scene)
    , propId(prop ? prop->uniqueId : -1)
    , propertyName(name)
{
    setText(QObject::tr("Remove Property"));
    if (prop && prop->instanceData) {
        if (const ruravor::CustomProperty *property =
                CommandCustomProperties::find(*prop->instanceData, name)) {
            typeId = CommandCustomProperties::kindOf(*property);
            value = CommandCustomProperties::valueOf(*property);
        }
    }
}

void CommandPropInstanceLocalPropertyRemove::redo()
{
    qDebug() << "redo local property remove";
    PropInstance *prop = CommandContext::placedProp(m_scene, propId);
    if (prop && prop->instanceData) {
        CommandCustomProperties::remove(prop->instanceData, propertyName);
        CommandContext::placedObjectsChanged(m_scene, { propId });
    }
}

void CommandPropInstanceLocalPropertyRemove::undo()
{
    PropInstance *prop = CommandContext::placedProp(m_scene, propId);
    if (!prop || !prop->instanceData)
        return;
    CommandCustomProperties::append(prop->instanceData, propertyName, typeId, value);
    CommandContext::placedObjectsChanged(m_scene, { propId });
}
