/*
 * Forwards value, range and step to m_numbers and handles the number of decimals itself. Both
 * stores gain and lose a property together in initializeProperty and uninitializeProperty, so
 * finding it in m_decimals is enough to know it is managed. Decimals affect the text, not the
 * stored number.
 */
#include "qtdoublepropertymanager.h"

QtDoublePropertyManager::QtDoublePropertyManager(QObject *parent)
    : QtAbstractPropertyManager(parent)
{
}

QtDoublePropertyManager::~QtDoublePropertyManager()
{
    // Must run in this destructor, while uninitializeProperty still resolves to this class and
    // both members exist.
    clear();
}

double QtDoublePropertyManager::value(const QtProperty *property) const
{
    return m_numbers.value(property);
}

double QtDoublePropertyManager::minimum(const QtProperty *property) const
{
    return m_numbers.minimum(property);
}

double QtDoublePropertyManager::maximum(const QtProperty *property) const
{
    return m_numbers.maximum(property);
}

double QtDoublePropertyManager::singleStep(const QtProperty *property) const
{
    return m_numbers.singleStep(property);
}

int QtDoublePropertyManager::decimals(const QtProperty *property) const
{
    // An unknown property gives 0, the same as one that shows whole numbers.
    return m_decimals.value(property, 0);
}

void QtDoublePropertyManager::setValue(QtProperty *property, double val)
{
    m_numbers.setValue(property, val);
}

void QtDoublePropertyManager::setMinimum(QtProperty *property, double minVal)
{
    m_numbers.setMinimum(property, minVal);
}

void QtDoublePropertyManager::setMaximum(QtProperty *property, double maxVal)
{
    m_numbers.setMaximum(property, maxVal);
}

void QtDoublePropertyManager::setRange(QtProperty *property, double minVal, double maxVal)
{
    m_numbers.setRange(property, minVal, maxVal);
}

void QtDoublePropertyManager::setSingleStep(QtProperty *property, double step)
{
    m_numbers.setSingleStep(property, step);
}

void QtDoublePropertyManager::setDecimals(QtProperty *property, int prec)
{
    const auto it = m_decimals.find(property);
    if (it == m_decimals.end())
        return;
    // Bounded before the comparison: a request for 20 becomes 13, and if 13 is already set nothing
    // is emitted.
    prec = qBound(0, prec, 13);
    if (prec == *it)
        return;
    *it = prec;
    emit decimalsChanged(property, prec);
}

QString QtDoublePropertyManager::valueText(const QtProperty *property) const
{
    // A stored 0.1234 with 2 decimals reads "0.12"; an unknown property gives an empty string.
    const auto it = m_decimals.constFind(property);
    return it == m_decimals.cend() ? QString()
                                   : QString::number(m_numbers.value(property), 'f', *it);
}

void QtDoublePropertyManager::initializeProperty(QtProperty *property)
{
    m_numbers.insert(property);
    m_decimals.insert(property, 2);
}

void QtDoublePropertyManager::uninitializeProperty(QtProperty *property)
{
    m_numbers.remove(property);
    m_decimals.remove(property);
}
