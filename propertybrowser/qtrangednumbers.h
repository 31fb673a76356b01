/*
 * Stores the value, range and step of each number property in a hash and emits the owning
 * manager's signals when they change. The range setters meet in applyRange(), which clamps the
 * stored value to the new range; setValue() clamps against the range in force. Data is written
 * before signals go out, and where more work follows a signal, a QPointer tells whether a slot has
 * deleted the manager, and with it this object when it is a member. Setters ignore a property that
 * was not inserted.
 */
#pragma once

#include <cmath>
#include <type_traits>

#include <QHash>
#include <QPointer>
#include <QtGlobal>

class QtProperty;

// Value, range (default +-2147483647) and step (default 1) per property of a number manager
// whose value type is T; keeps each value in its range and reports through the manager's
// signals, so the int and double managers share one copy of that logic.
template<class Manager, class T> class QtRangedNumbers
{
public:
    explicit QtRangedNumbers(Manager *manager)
        : m_manager(manager)
    {
    }

    void insert(const QtProperty *property) { m_values.insert(property, Data()); }
    void remove(const QtProperty *property) { m_values.remove(property); }

    bool contains(const QtProperty *property) const { return m_values.contains(property); }
    // An unknown property yields a default Data, whose val is 0, so field() is not needed here.
    T value(const QtProperty *property) const { return m_values.value(property).val; }
    T minimum(const QtProperty *property) const { return field(property, &Data::minVal); }
    T maximum(const QtProperty *property) const { return field(property, &Data::maxVal); }
    T singleStep(const QtProperty *property) const { return field(property, &Data::singleStep); }

    void setValue(QtProperty *property, T val)
    {
        const auto it = m_values.find(property);
        if (it == m_values.end() || isNan(val)) // NaN has no place in a range
            return;
        // In a range of 0 to 10, a val of 15 becomes 10; if 10 is already stored, no signal
        // follows.
        val = qBound(it->minVal, val, it->maxVal);
        if (val == it->val)
            return;
        it->val = val;
        const QPointer<Manager> alive(m_manager);
        emit m_manager->propertyChanged(property);
        if (alive)
            emit m_manager->valueChanged(property, val);
    }

    void setMinimum(QtProperty *property, T minVal)
    {
        const auto it = m_values.constFind(property);
        // A minimum above the maximum pulls the maximum up: 0 to 10 with minVal 20 becomes 20 to
        // 20, and the value becomes 20.
        if (it != m_values.cend())
            applyRange(property, minVal, qMax(minVal, it->maxVal));
    }

    void setMaximum(QtProperty *property, T maxVal)
    {
        const auto it = m_values.constFind(property);
        if (it != m_values.cend())
            applyRange(property, qMin(maxVal, it->minVal), maxVal);
    }

    void setRange(QtProperty *property, T minVal, T maxVal)
    {
        if (maxVal < minVal)
            std::swap(minVal, maxVal);
        applyRange(property, minVal, maxVal);
    }

    void setSingleStep(QtProperty *property, T step)
    {
        const auto it = m_values.find(property);
        if (it == m_values.end())
            return;
        // A negative step is stored as 0.
        step = qMax(T(0), step);
        if (step == it->singleStep)
            return;
        it->singleStep = step;
        emit m_manager->singleStepChanged(property, step);
    }

private:
    struct Data
    {
        T val = 0;
        T minVal = -2147483647;
        T maxVal = 2147483647;
        T singleStep = 1;
    };

    static bool isNan(T v)
    {
        // std::isnan is compiled only for floating-point types; an integer type gets a constant
        // false.
        if constexpr (std::is_floating_point_v<T>)
            return std::isnan(v);
        else
            return false;
    }

    // Zero, not the defaults, for a property the manager does not have.
    T field(const QtProperty *property, T Data::*member) const
    {
        const auto it = m_values.constFind(property);
        return it == m_values.cend() ? T(0) : (*it).*member;
    }

    // Expects minVal not above maxVal, which the three callers ensure, because qBound() needs
    // ordered limits.
    void applyRange(QtProperty *property, T minVal, T maxVal)
    {
        const auto it = m_values.find(property);
        if (it == m_values.end() || isNan(minVal) || isNan(maxVal)
            || (it->minVal == minVal && it->maxVal == maxVal))
            return;
        // With a value of 80 in 0 to 100, a new range of 0 to 50 stores 50, then sends
        // rangeChanged, propertyChanged and valueChanged in that order. Old and new value are held
        // in locals because a slot may alter the hash and invalidate the iterator.
        const T oldVal = it->val;
        it->minVal = minVal;
        it->maxVal = maxVal;
        it->val = qBound(minVal, oldVal, maxVal);
        const T newVal = it->val;
        const QPointer<Manager> alive(m_manager);
        emit m_manager->rangeChanged(property, minVal, maxVal);
        if (!alive || newVal == oldVal)
            return;
        emit m_manager->propertyChanged(property);
        if (alive)
            emit m_manager->valueChanged(property, newVal);
    }

    Manager *m_manager;
    QHash<const QtProperty *, Data> m_values;
};
