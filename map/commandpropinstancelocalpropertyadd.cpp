#include "commandpropinstancelocalpropertyadd.h"

#include "commandcontext.h"
#include "commandcustomproperties.h"
#include "propinstance.h"

#include <QDebug>

CommandPropInstanceLocalPropertyAdd::CommandPropInstanceLocalPropertyAdd(PropInstance *prop,
                                                                         const QString &name,
                                                                         int valueTypeId,
                                                                         const QVariant &initial,
                                                                         QUndoCommand *parent)
    : QUndoCommand(parent)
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
    PropInstance *prop = CommandContext::findPropInstance(propId);
    if (prop && prop->instanceData) {
        CommandCustomProperties::append(prop->instanceData, propertyName, typeId, QVariant());
        CommandContext::placedObjectsChanged({ propId });
    }
}

void CommandPropInstanceLocalPropertyAdd::undo()
{
    PropInstance *prop = CommandContext::findPropInstance(propId);
    if (!prop || !prop->instanceData)
        return;
    CommandCustomProperties::remove(prop->instanceData, propertyName);
    CommandContext::placedObjectsChanged({ propId });
    CommandContext::showPropInstanceProperties(prop);
}
