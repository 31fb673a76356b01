/*
 * Stores a text and a regular expression per property and emits signals when either changes.
 * setValue() drops a text that the pattern does not match in full, without a signal. setRegExp()
 * leaves the stored text unchecked, so a new pattern counts only for later setValue() calls.
 */
#include "qtstringpropertymanager.h"

#include <QPointer>

QtStringPropertyManager::QtStringPropertyManager(QObject *parent)
    : QtAbstractPropertyManager(parent)
{
}

QtStringPropertyManager::~QtStringPropertyManager()
{
    // Done here, while m_values and this class's overrides still exist; from the base destructor a
    // virtual call no longer reaches uninitializeProperty().
    clear();
}

QString QtStringPropertyManager::value(const QtProperty *property) const
{
    return m_values.value(property).val;
}

QRegularExpression QtStringPropertyManager::regExp(const QtProperty *property) const
{
    return m_values.value(property).regExp;
}

void QtStringPropertyManager::setValue(QtProperty *property, const QString &val)
{
    const auto it = m_values.find(property);
    if (it == m_values.end() || it->val == val)
        return;
    const QRegularExpression &re = it->regExp;
    if (!re.pattern().isEmpty()) {
        // An unanchored match accepts a hit anywhere, so \d+ would let 12a through. The anchored
        // pattern must cover the whole text: 12 passes, 12a does not.
        const QRegularExpression whole(QRegularExpression::anchoredPattern(re.pattern()),
                                       re.patternOptions());
        if (!whole.match(val).hasMatch())
            return;
    }
    it->val = val;
    const QPointer<QtStringPropertyManager> alive(this);
    emit propertyChanged(property);
    if (alive)
        emit valueChanged(property, val);
}

void QtStringPropertyManager::setRegExp(QtProperty *property, const QRegularExpression &regExp)
{
    const auto it = m_values.find(property);
    if (it == m_values.end() || it->regExp == regExp)
        return;
    it->regExp = regExp;
    emit regExpChanged(property, regExp);
}

QString QtStringPropertyManager::valueText(const QtProperty *property) const
{
    return m_values.value(property).val;
}

void QtStringPropertyManager::initializeProperty(QtProperty *property)
{
    m_values.insert(property, Data());
}

void QtStringPropertyManager::uninitializeProperty(QtProperty *property)
{
    m_values.remove(property);
}
