/*
 * Keeps a bounded whole number per property, created in initializeProperty and dropped in
 * uninitializeProperty; getters answer 0 for a property without a record and setters ignore it.
 * New limits pass through applyRange, which moves the value inside them and reports the range
 * before the value.
 */
#include "qtintpropertymanager.h"

#include <QPointer>

QtIntPropertyManager::QtIntPropertyManager(QObject *parent)
    : QtAbstractPropertyManager(parent)
{
}

QtIntPropertyManager::~QtIntPropertyManager()
{
    // Cleared here, since from the base destructor virtual calls no longer reach this class's
    // uninitializeProperty.
    clear();
}

int QtIntPropertyManager::value(const QtProperty *property) const
{
    return m_values.value(property).val;
}

int QtIntPropertyManager::minimum(const QtProperty *property) const
{
    // Calling value() on the map would yield a default Data and so -2147483647 for an unknown
    // property.
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? 0 : it->minVal;
}

int QtIntPropertyManager::maximum(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? 0 : it->maxVal;
}

int QtIntPropertyManager::singleStep(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? 0 : it->singleStep;
}

void QtIntPropertyManager::setValue(QtProperty *property, int val)
{
    const auto it = m_values.find(property);
    if (it == m_values.end())
        return;
    // With limits 0 to 10, 14 is stored as 10; asking again for 14 then changes nothing and emits
    // nothing.
    val = qBound(it->minVal, val, it->maxVal);
    if (val == it->val)
        return;
    it->val = val;
    // A slot may delete the manager during propertyChanged, so valueChanged is sent only if it
    // still exists.
    const QPointer<QtIntPropertyManager> alive(this);
    emit propertyChanged(property);
    if (alive)
        emit valueChanged(property, val);
}

void QtIntPropertyManager::setMinimum(QtProperty *property, int minVal)
{
    const auto it = m_values.constFind(property);
    // The maximum is raised when needed: 20 set on 0 to 10 gives 20 to 20, not a crossed range.
    if (it != m_values.cend())
        applyRange(property, minVal, qMax(minVal, it->maxVal));
}

void QtIntPropertyManager::setMaximum(QtProperty *property, int maxVal)
{
    const auto it = m_values.constFind(property);
    if (it != m_values.cend())
        applyRange(property, qMin(maxVal, it->minVal), maxVal);
}

void QtIntPropertyManager::setRange(QtProperty *property, int minVal, int maxVal)
{
    if (maxVal < minVal)
        std::swap(minVal, maxVal);
    applyRange(property, minVal, maxVal);
}

void QtIntPropertyManager::applyRange(QtProperty *property, int minVal, int maxVal)
{
    const auto it = m_values.find(property);
    if (it == m_values.end() || (it->minVal == minVal && it->maxVal == maxVal))
        return;
    const int oldVal = it->val;
    it->minVal = minVal;
    it->maxVal = maxVal;
    it->val = qBound(minVal, oldVal, maxVal);
    // Held as a local because slots may change or remove the record before it is reported.
    const int newVal = it->val;
    const QPointer<QtIntPropertyManager> alive(this);
    emit rangeChanged(property, minVal, maxVal);
    if (!alive || newVal == oldVal)
        return;
    emit propertyChanged(property);
    if (alive)
        emit valueChanged(property, newVal);
}

void QtIntPropertyManager::setSingleStep(QtProperty *property, int step)
{
    const auto it = m_values.find(property);
    if (it == m_values.end())
        return;
    step = qMax(0, step);
    if (step == it->singleStep)
        return;
    it->singleStep = step;
    emit singleStepChanged(property, step);
}

QString QtIntPropertyManager::valueText(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? QString() : QString::number(it->val);
}

void QtIntPropertyManager::initializeProperty(QtProperty *property)
{
    m_values.insert(property, Data());
}

void QtIntPropertyManager::uninitializeProperty(QtProperty *property)
{
    m_values.remove(property);
}
