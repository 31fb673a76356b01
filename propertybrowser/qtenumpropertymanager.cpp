/*
 * Stores a list of names and an index into it per property. Both setters update the entry first
 * and then emit, checking between signals whether a handler has deleted the manager.
 */
#include "qtenumpropertymanager.h"

#include <QPointer>

QtEnumPropertyManager::QtEnumPropertyManager(QObject *parent)
    : QtAbstractPropertyManager(parent)
{
}

QtEnumPropertyManager::~QtEnumPropertyManager()
{
    clear();
}

int QtEnumPropertyManager::value(const QtProperty *property) const
{
    // An unknown property reads as a default Data, so the result is -1.
    return m_values.value(property).val;
}

QStringList QtEnumPropertyManager::enumNames(const QtProperty *property) const
{
    return m_values.value(property).enumNames;
}

void QtEnumPropertyManager::setValue(QtProperty *property, int val)
{
    const auto it = m_values.find(property);
    // With three names 0 to 2 pass; with none, every index is refused.
    if (it == m_values.end() || val < 0 || val >= it->enumNames.size() || val == it->val)
        return;
    it->val = val;
    const QPointer<QtEnumPropertyManager> alive(this);
    emit propertyChanged(property);
    if (alive)
        emit valueChanged(property, val);
}

void QtEnumPropertyManager::setEnumNames(QtProperty *property, const QStringList &names)
{
    const auto it = m_values.find(property);
    if (it == m_values.end() || it->enumNames == names)
        return;
    it->enumNames = names;
    // Resets even if the old choice is still listed: going from A, B at index 1 to A, B, C gives
    // 0.
    it->val = names.isEmpty() ? -1 : 0;
    // Copied because a handler may change the hash and invalidate the iterator.
    const int val = it->val;
    const QPointer<QtEnumPropertyManager> alive(this);
    emit enumNamesChanged(property, names);
    if (alive)
        emit propertyChanged(property);
    // Sent even if the index stayed 0, as it may now stand for another name.
    if (alive)
        emit valueChanged(property, val);
}

QString QtEnumPropertyManager::valueText(const QtProperty *property) const
{
    const Data data = m_values.value(property);
    return data.val >= 0 && data.val < data.enumNames.size() ? data.enumNames.at(data.val)
                                                             : QString();
}

void QtEnumPropertyManager::initializeProperty(QtProperty *property)
{
    m_values.insert(property, Data());
}

void QtEnumPropertyManager::uninitializeProperty(QtProperty *property)
{
    m_values.remove(property);
}
