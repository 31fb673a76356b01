/*
 * Links properties to each other with lists on both sides, m_subProperties and m_parents, and
 * reports changes through the manager's signals, since a property has none of its own. Questions
 * about the value go to the manager as well. Adding or removing a link updates both lists before
 * the signal is sent, so slots see a consistent structure.
 */
#include "qtproperty.h"

#include "qtabstractpropertymanager.h"

QtProperty::QtProperty(QtAbstractPropertyManager *manager)
    : m_manager(manager)
{
}

QtProperty::~QtProperty()
{
    // removeSubProperty() takes entries out of m_parents, so the loop runs over a copy.
    const QList<QtProperty *> parents = m_parents;
    for (QtProperty *parent : parents)
        parent->removeSubProperty(this);
    // Sub-properties outlive their parent: they only lose the link, and no propertyRemoved is
    // emitted for them.
    for (QtProperty *sub : std::as_const(m_subProperties))
        sub->m_parents.removeAll(this);
    m_subProperties.clear();
    m_manager->propertyGone(this);
}

void QtProperty::setPropertyName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    propertyChanged();
}

void QtProperty::setEnabled(bool enable)
{
    if (enable == m_enabled)
        return;
    m_enabled = enable;
    propertyChanged();
}

bool QtProperty::hasValue() const
{
    return m_manager->hasValue(this);
}

QIcon QtProperty::valueIcon() const
{
    return m_manager->valueIcon(this);
}

QString QtProperty::valueText() const
{
    return m_manager->valueText(this);
}

QString QtProperty::displayText() const
{
    return m_manager->displayText(this);
}

void QtProperty::addSubProperty(QtProperty *property)
{
    insertSubProperty(property, m_subProperties.isEmpty() ? nullptr : m_subProperties.last());
}

void QtProperty::insertSubProperty(QtProperty *property, QtProperty *afterProperty)
{
    if (!property || m_subProperties.contains(property) || property->isOrContains(this))
        return;
    // With sub-properties A, B, C and B as afterProperty, the index is 1 and the new one goes in
    // at 2. A stranger gives -1, so the insertion is at 0 and the signal names no predecessor.
    const qsizetype afterIndex = afterProperty ? m_subProperties.indexOf(afterProperty) : -1;
    if (afterIndex < 0)
        afterProperty = nullptr;
    m_subProperties.insert(afterIndex + 1, property);
    property->m_parents.append(this);
    emit m_manager->propertyInserted(property, this, afterProperty);
}

void QtProperty::removeSubProperty(QtProperty *property)
{
    if (!m_subProperties.removeOne(property))
        return;
    property->m_parents.removeOne(this);
    emit m_manager->propertyRemoved(property, this);
}

void QtProperty::propertyChanged()
{
    emit m_manager->propertyChanged(this);
}

bool QtProperty::isOrContains(const QtProperty *property) const
{
    // Guards against cycles: a property may not go below itself.
    if (property == this)
        return true;
    // The recursion ends because insertSubProperty() refuses a link that would close a cycle.
    for (const QtProperty *sub : m_subProperties) {
        if (sub->isOrContains(property))
            return true;
    }
    return false;
}
