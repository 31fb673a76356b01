/*
 * Holds one bounded number per property and announces changes through signals. The three range
 * setters first put their limits in order and then share applyRange, which also pulls the value
 * inside. The record is complete before the first signal, and a guard pointer is tested between
 * value signals because a slot may delete the manager.
 */
#include "qtdoublepropertymanager.h"

#include <QPointer>

QtDoublePropertyManager::QtDoublePropertyManager(QObject *parent)
    : QtAbstractPropertyManager(parent)
{
}

QtDoublePropertyManager::~QtDoublePropertyManager()
{
    clear();
}

double QtDoublePropertyManager::value(const QtProperty *property) const
{
    return m_values.value(property).val;
}

double QtDoublePropertyManager::minimum(const QtProperty *property) const
{
    // Looked up explicitly so that an unknown property gives 0.0 rather than the record's default
    // limit.
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? 0.0 : it->minVal;
}

double QtDoublePropertyManager::maximum(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? 0.0 : it->maxVal;
}

double QtDoublePropertyManager::singleStep(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? 0.0 : it->singleStep;
}

int QtDoublePropertyManager::decimals(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? 0 : it->decimals;
}

void QtDoublePropertyManager::setValue(QtProperty *property, double val)
{
    const auto it = m_values.find(property);
    if (it == m_values.end() || val != val) // NaN has no place in a range
        return;
    // qBound needs a minimum not above the maximum, which the callers of applyRange ensure.
    val = qBound(it->minVal, val, it->maxVal);
    if (val == it->val)
        return;
    it->val = val;
    const QPointer<QtDoublePropertyManager> alive(this);
    emit propertyChanged(property);
    if (alive)
        emit valueChanged(property, val);
}

void QtDoublePropertyManager::setMinimum(QtProperty *property, double minVal)
{
    const auto it = m_values.constFind(property);
    // A minimum above the maximum takes it along: 15 set on 0 to 10 gives 15 to 15.
    if (it != m_values.cend())
        applyRange(property, minVal, qMax(minVal, it->maxVal));
}

void QtDoublePropertyManager::setMaximum(QtProperty *property, double maxVal)
{
    const auto it = m_values.constFind(property);
    // Likewise downwards: maximum -5 on 0 to 10 gives -5 to -5.
    if (it != m_values.cend())
        applyRange(property, qMin(maxVal, it->minVal), maxVal);
}

void QtDoublePropertyManager::setRange(QtProperty *property, double minVal, double maxVal)
{
    if (maxVal < minVal)
        std::swap(minVal, maxVal);
    applyRange(property, minVal, maxVal);
}

void QtDoublePropertyManager::applyRange(QtProperty *property, double minVal, double maxVal)
{
    const auto it = m_values.find(property);
    // Only NaN differs from itself; as a limit it would make ordering tests against it false.
    if (it == m_values.end() || minVal != minVal || maxVal != maxVal
        || (it->minVal == minVal && it->maxVal == maxVal))
        return;
    const double oldVal = it->val;
    it->minVal = minVal;
    it->maxVal = maxVal;
    it->val = qBound(minVal, oldVal, maxVal);
    // Copied out because a slot of the signals below may remove the record.
    const double newVal = it->val;
    const QPointer<QtDoublePropertyManager> alive(this);
    emit rangeChanged(property, minVal, maxVal);
    if (!alive || newVal == oldVal)
        return;
    // Value signals follow only if the new limits moved the value: under 5 to 20, 3 becomes 5 but
    // 8 stays.
    emit propertyChanged(property);
    if (alive)
        emit valueChanged(property, newVal);
}

void QtDoublePropertyManager::setSingleStep(QtProperty *property, double step)
{
    const auto it = m_values.find(property);
    if (it == m_values.end())
        return;
    step = qMax(0.0, step);
    if (step == it->singleStep)
        return;
    it->singleStep = step;
    emit singleStepChanged(property, step);
}

void QtDoublePropertyManager::setDecimals(QtProperty *property, int prec)
{
    const auto it = m_values.find(property);
    if (it == m_values.end())
        return;
    prec = qBound(0, prec, 13);
    if (prec == it->decimals)
        return;
    // Affects the text only: 3.14159 at 2 decimals prints "3.14" while the stored value keeps its
    // digits.
    it->decimals = prec;
    emit decimalsChanged(property, prec);
}

QString QtDoublePropertyManager::valueText(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? QString() : QString::number(it->val, 'f', it->decimals);
}

void QtDoublePropertyManager::initializeProperty(QtProperty *property)
{
    // From here until uninitializeProperty the property counts as known; setters ignore one
    // without a record.
    m_values.insert(property, Data());
}

void QtDoublePropertyManager::uninitializeProperty(QtProperty *property)
{
    m_values.remove(property);
}
