/*
 * Removes a named custom property from one placed prop and appends it again on undo. The
 * constructor has to run while the property still exists, because its kind and value are copied
 * there and are all that undo has to rebuild it from. Between steps the prop is known only by
 * unique id; a step that finds no prop or no instance data changes nothing and reports nothing.
 */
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
    , m_propId(prop ? prop->uniqueId() : -1)
    , m_propertyName(name)
{
    setText(QObject::tr("Remove Property"));
    if (prop && prop->instanceData()) {
        if (const ruravor::CustomProperty *property =
                CommandCustomProperties::find(*prop->instanceData(), name)) {
            // The kind is kept beside the value because append takes both.
            m_typeId = CommandCustomProperties::kindOf(*property);
            m_value = CommandCustomProperties::valueOf(*property);
        }
    }
}

void CommandPropInstanceLocalPropertyRemove::redo()
{
    qDebug() << "redo local property remove";
    PropInstance *prop = CommandContext::placedProp(m_scene, m_propId);
    if (prop && prop->instanceData()) {
        CommandCustomProperties::remove(prop->instanceData(), m_propertyName);
        CommandContext::placedObjectsChanged(m_scene, { m_propId });
    }
}

void CommandPropInstanceLocalPropertyRemove::undo()
{
    PropInstance *prop = CommandContext::placedProp(m_scene, m_propId);
    if (!prop || !prop->instanceData())
        return;
    CommandCustomProperties::append(prop->instanceData(), m_propertyName, m_typeId, m_value);
    CommandContext::placedObjectsChanged(m_scene, { m_propId });
}
