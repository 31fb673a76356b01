/*
 * Keeps three coordinates per property and mirrors them in child rows of an inner double manager.
 * setValue stores a new vector and then writes the rows; a row edit arrives in slotDoubleChanged,
 * which rebuilds the whole vector and goes through setValue too, so both routes end in the same
 * signals. This class sets no limits of its own, and the two map arrays tie rows to their owners
 * for edits and deletions.
 */
#include "qtvector3propertymanager.h"

#include "qtdoublepropertymanager.h"
#include "qtproperty.h"

#include <QPointer>

namespace {

double component(const QVector3 &v, int index)
{
    return index == 0 ? v.x : index == 1 ? v.y : v.z;
}

} // namespace

QtVector3PropertyManager::QtVector3PropertyManager(QObject *parent)
    : QtAbstractPropertyManager(parent)
    , m_doubleManager(new QtDoublePropertyManager(this))
{
    connect(m_doubleManager, &QtDoublePropertyManager::valueChanged, this,
            &QtVector3PropertyManager::slotDoubleChanged);
    connect(m_doubleManager, &QtAbstractPropertyManager::propertyDestroyed, this,
            &QtVector3PropertyManager::slotPropertyDestroyed);
}

QtVector3PropertyManager::~QtVector3PropertyManager()
{
    // The rows' manager is a QObject child and is destroyed only in the QObject destructor, so it
    // is still there for this cleanup.
    clear();
}

QVector3 QtVector3PropertyManager::value(const QtProperty *property) const
{
    return m_values.value(property).val;
}

double QtVector3PropertyManager::singleStep(const QtProperty *property) const
{
    // Without the lookup an unknown property would report the default step 1.0 instead of 0.0.
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? 0.0 : it->singleStep;
}

int QtVector3PropertyManager::decimals(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? 0 : it->decimals;
}

void QtVector3PropertyManager::setValue(QtProperty *property, const QVector3 &val)
{
    const auto it = m_values.find(property);
    if (it == m_values.end() || it->val == val)
        return;
    it->val = val;
    // The record holds the new value first, so the rows' own reports end at the equality test.
    const QPointer<QtVector3PropertyManager> alive(this);
    for (int i = 0; i < 3; ++i) {
        // Rows already at their coordinate stay silent: when (1, 2, 3) becomes (1, 5, 3), only the
        // y row signals.
        m_doubleManager->setValue(m_toChild[i].value(property), component(val, i));
        if (!alive)
            return;
    }
    emit propertyChanged(property);
    if (alive)
        emit valueChanged(property, val);
}

void QtVector3PropertyManager::setSingleStep(QtProperty *property, double step)
{
    const auto it = m_values.find(property);
    if (it == m_values.end())
        return;
    step = qMax(0.0, step);
    if (step == it->singleStep)
        return;
    it->singleStep = step;
    // A null row, left by a deletion, is unknown to the double manager and is skipped there.
    for (int i = 0; i < 3; ++i)
        m_doubleManager->setSingleStep(m_toChild[i].value(property), step);
    emit singleStepChanged(property, step);
}

void QtVector3PropertyManager::setDecimals(QtProperty *property, int prec)
{
    const auto it = m_values.find(property);
    if (it == m_values.end())
        return;
    prec = qBound(0, prec, 13);
    if (prec == it->decimals)
        return;
    for (int i = 0; i < 3; ++i)
        m_doubleManager->setDecimals(m_toChild[i].value(property), prec);
    // Set after the rows, through a fresh lookup, because their decimalsChanged slots may have
    // altered the map.
    m_values[property].decimals = prec;
    emit decimalsChanged(property, prec);
}

QString QtVector3PropertyManager::valueText(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    if (it == m_values.cend())
        return QString();
    const int prec = it->decimals;
    return tr("(%1, %2, %3)")
        .arg(QString::number(it->val.x, 'f', prec), QString::number(it->val.y, 'f', prec),
             QString::number(it->val.z, 'f', prec));
}

void QtVector3PropertyManager::initializeProperty(QtProperty *property)
{
    // Must precede the loop, which reads the default decimals from this record.
    m_values.insert(property, Data());
    static const char *const labels[] = { QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("Z") };
    for (int i = 0; i < 3; ++i) {
        QtProperty *child = m_doubleManager->addProperty();
        child->setPropertyName(tr(labels[i]));
        m_doubleManager->setDecimals(child, decimals(property));
        m_doubleManager->setValue(child, 0);
        m_toChild[i].insert(property, child);
        // Linked after the row's setup so that signals from it reach no owner.
        m_fromChild[i].insert(child, property);
        property->addSubProperty(child);
    }
}

void QtVector3PropertyManager::uninitializeProperty(QtProperty *property)
{
    for (int i = 0; i < 3; ++i) {
        QtProperty *child = m_toChild[i].take(property);
        if (child) {
            m_fromChild[i].remove(child); // before the delete: slotPropertyDestroyed finds nothing
            delete child;
        }
    }
    m_values.remove(property);
}

void QtVector3PropertyManager::slotDoubleChanged(QtProperty *property, double value)
{
    for (int i = 0; i < 3; ++i) {
        QtProperty *owner = m_fromChild[i].value(property);
        if (!owner)
            continue;
        // Starts from the stored vector so the other two coordinates are kept: (1, 2, 3) with y
        // edited to 5 gives (1, 5, 3).
        QVector3 v = m_values.value(owner).val;
        (i == 0 ? v.x : i == 1 ? v.y : v.z) = value;
        setValue(owner, v);
        return;
    }
}

void QtVector3PropertyManager::slotPropertyDestroyed(QtProperty *property)
{
    for (int i = 0; i < 3; ++i) {
        QtProperty *owner = m_fromChild[i].take(property);
        if (owner) {
            // Keeps the owner's key with a null row, so no later write follows the deleted
            // pointer.
            m_toChild[i][owner] = nullptr;
            return;
        }
    }
}
