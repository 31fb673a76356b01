/*
 * Manages bounded integers by forwarding every getter and setter to m_numbers, which holds value,
 * range and step together. A property is known from initializeProperty until uninitializeProperty.
 * The class itself adds only the text form.
 */
#include "qtintpropertymanager.h"

QtIntPropertyManager::QtIntPropertyManager(QObject *parent)
    : QtAbstractPropertyManager(parent)
{
}

QtIntPropertyManager::~QtIntPropertyManager()
{
    // Called here so that uninitializeProperty still resolves to this class and m_numbers still
    // exists.
    clear();
}

int QtIntPropertyManager::value(const QtProperty *property) const
{
    return m_numbers.value(property);
}

int QtIntPropertyManager::minimum(const QtProperty *property) const
{
    return m_numbers.minimum(property);
}

int QtIntPropertyManager::maximum(const QtProperty *property) const
{
    return m_numbers.maximum(property);
}

int QtIntPropertyManager::singleStep(const QtProperty *property) const
{
    return m_numbers.singleStep(property);
}

void QtIntPropertyManager::setValue(QtProperty *property, int val)
{
    m_numbers.setValue(property, val);
}

void QtIntPropertyManager::setMinimum(QtProperty *property, int minVal)
{
    m_numbers.setMinimum(property, minVal);
}

void QtIntPropertyManager::setMaximum(QtProperty *property, int maxVal)
{
    m_numbers.setMaximum(property, maxVal);
}

void QtIntPropertyManager::setRange(QtProperty *property, int minVal, int maxVal)
{
    m_numbers.setRange(property, minVal, maxVal);
}

void QtIntPropertyManager::setSingleStep(QtProperty *property, int step)
{
    m_numbers.setSingleStep(property, step);
}

QString QtIntPropertyManager::valueText(const QtProperty *property) const
{
    // The membership test keeps an unknown property apart from one whose value is 0: the first
    // gives an empty string, the second "0".
    return m_numbers.contains(property) ? QString::number(m_numbers.value(property)) : QString();
}

void QtIntPropertyManager::initializeProperty(QtProperty *property)
{
    m_numbers.insert(property);
}

void QtIntPropertyManager::uninitializeProperty(QtProperty *property)
{
    // Value, range and step go in one call, as there is no second store to keep in step.
    m_numbers.remove(property);
}
