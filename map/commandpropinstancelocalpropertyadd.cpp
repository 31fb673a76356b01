/*
 * Appends a named custom property to one placed prop's instance data and removes it by that name
 * on undo. The prop is kept by unique id and looked up again in each step, so the command holds no
 * prop pointer between steps. Both steps report the change only when the prop and its instance
 * data were found.
 */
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
    , m_propId(prop ? prop->uniqueId() : -1)
    , m_propertyName(name)
    , m_typeId(valueTypeId)
    , m_initialValue(initial)
{
    setText(QObject::tr("Add Property"));
}

void CommandPropInstanceLocalPropertyAdd::redo()
{
    qDebug() << "redo local property add:" << m_propertyName;
    PropInstance *prop = CommandContext::placedProp(m_scene, m_propId);
    if (prop && prop->instanceData()) {
        CommandCustomProperties::append(prop->instanceData(), m_propertyName, m_typeId, QVariant());
        CommandContext::placedObjectsChanged(m_scene, { m_propId });
    }
}

void CommandPropInstanceLocalPropertyAdd::undo()
{
    PropInstance *prop = CommandContext::placedProp(m_scene, m_propId);
    if (!prop || !prop->instanceData())
        return;
    CommandCustomProperties::remove(prop->instanceData(), m_propertyName);
    CommandContext::placedObjectsChanged(m_scene, { m_propId });
}
