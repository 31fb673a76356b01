#include "commandpropinstancelocalpropertyremove.h"

#include "commandcontext.h"
#include "commandcustomproperties.h"
#include "propinstance.h"

#include <QDebug>

CommandPropInstanceLocalPropertyRemove::CommandPropInstanceLocalPropertyRemove(PropInstance *prop,
                                                                               const QString &name,
                                                                               QUndoCommand *parent)
    : QUndoCommand(parent)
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
    PropInstance *prop = CommandContext::findPropInstance(propId);
    if (prop && prop->instanceData) {
        CommandCustomProperties::remove(prop->instanceData, propertyName);
        CommandContext::placedObjectsChanged({ propId });
    }
}

void CommandPropInstanceLocalPropertyRemove::undo()
{
    PropInstance *prop = CommandContext::findPropInstance(propId);
    if (!prop || !prop->instanceData)
        return;
    CommandCustomProperties::append(prop->instanceData, propertyName, typeId, value);
    CommandContext::placedObjectsChanged({ propId });
    CommandContext::showPropInstanceProperties(prop);
}
