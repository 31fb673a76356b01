/*
 * Stores a width, depth and height per property and shows them as child rows of an inner double
 * manager. A new value is bounded, written to the record and then passed to the rows; an edit in a
 * row returns through slotDoubleChanged to setValue. Because the record is updated before the
 * rows, their echoes compare equal and stop. m_toChild and m_fromChild link properties and rows
 * and must change together.
 */
#include "qtdimensionpropertymanager.h"

#include "qtdoublepropertymanager.h"
#include "qtproperty.h"

#include <QPointer>

namespace {

double &component(QDimension &d, int index)
{
    return index == 0 ? d.width : index == 1 ? d.depth : d.height;
}

double component(const QDimension &d, int index)
{
    return index == 0 ? d.width : index == 1 ? d.depth : d.height;
}

} // namespace

QtDimensionPropertyManager::QtDimensionPropertyManager(QObject *parent)
    : QtAbstractPropertyManager(parent)
    , m_doubleManager(new QtDoublePropertyManager(this))
{
    connect(m_doubleManager, &QtDoublePropertyManager::valueChanged, this,
            &QtDimensionPropertyManager::slotDoubleChanged);
    connect(m_doubleManager, &QtAbstractPropertyManager::propertyDestroyed, this,
            &QtDimensionPropertyManager::slotPropertyDestroyed);
}

QtDimensionPropertyManager::~QtDimensionPropertyManager()
{
    // Runs while this class is still whole: a virtual call from the base destructor would no
    // longer reach uninitializeProperty here, and m_doubleManager, a QObject child, lives until
    // the QObject destructor.
    clear();
}

QDimension QtDimensionPropertyManager::value(const QtProperty *property) const
{
    return m_values.value(property).val;
}

QDimension QtDimensionPropertyManager::minimum(const QtProperty *property) const
{
    return m_values.value(property).minVal;
}

QDimension QtDimensionPropertyManager::maximum(const QtProperty *property) const
{
    // The explicit lookup matters: value() on the map would build a default Data and report
    // 2147483647 per component for an unknown property.
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? QDimension() : it->maxVal;
}

double QtDimensionPropertyManager::singleStep(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? 0.0 : it->singleStep;
}

int QtDimensionPropertyManager::decimals(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? 0 : it->decimals;
}

void QtDimensionPropertyManager::setValue(QtProperty *property, const QDimension &val)
{
    const auto it = m_values.find(property);
    if (it == m_values.end() || it->val == val)
        return;
    const QDimension old = it->val;
    QDimension bounded;
    // Each component is bounded by itself: with limits 0 to 10 throughout, 12 x 5 x -1 becomes 10
    // x 5 x 0.
    for (int i = 0; i < 3; ++i) {
        const double v = component(val, i);
        const double lo = component(it->minVal, i);
        const double hi = component(it->maxVal, i);
        component(bounded, i) = lo > v ? lo : (v > hi ? hi : v);
    }
    it->val = bounded;
    if (bounded == old)
        return;
    // Slots run by the signals may delete this manager, so its survival is checked before members
    // are used again.
    const QPointer<QtDimensionPropertyManager> alive(this);
    for (int i = 0; i < 3; ++i) {
        m_doubleManager->setValue(m_toChild[i].value(property), component(bounded, i));
        if (!alive)
            return;
    }
    emit propertyChanged(property);
    if (alive)
        emit valueChanged(property, bounded);
}

void QtDimensionPropertyManager::setMinimum(QtProperty *property, const QDimension &minVal)
{
    const auto it = m_values.constFind(property);
    if (it == m_values.cend() || it->minVal == minVal)
        return;
    applyBounds(property, &minVal, nullptr);
}

void QtDimensionPropertyManager::setMaximum(QtProperty *property, const QDimension &maxVal)
{
    const auto it = m_values.constFind(property);
    if (it == m_values.cend() || it->maxVal == maxVal)
        return;
    applyBounds(property, nullptr, &maxVal);
}

void QtDimensionPropertyManager::setRange(QtProperty *property, const QDimension &minVal,
                                          const QDimension &maxVal)
{
    const auto it = m_values.constFind(property);
    if (it == m_values.cend())
        return;
    QDimension lower = minVal;
    QDimension upper = maxVal;
    // Crossed limits are swapped per component: depth limits 5 and 2 become 2 and 5, while parts
    // already in order stay.
    for (int i = 0; i < 3; ++i) {
        if (component(upper, i) < component(lower, i))
            std::swap(component(lower, i), component(upper, i));
    }
    if (it->minVal == lower && it->maxVal == upper)
        return;
    applyBounds(property, &lower, &upper);
}

void QtDimensionPropertyManager::applyBounds(QtProperty *property, const QDimension *lower,
                                             const QDimension *upper)
{
    Data &data = m_values[property];
    const QDimension old = data.val;
    if (lower) {
        data.minVal = *lower;
        for (int i = 0; i < 3; ++i) {
            const double m = component(*lower, i);
            // A new minimum pushes the other two up: minimum 8 against maximum 5 and value 3 gives
            // 8 for all three.
            component(data.maxVal, i) = qMax(component(data.maxVal, i), m);
            component(data.val, i) = qMax(component(data.val, i), m);
        }
    }
    if (upper) {
        data.maxVal = *upper;
        for (int i = 0; i < 3; ++i) {
            const double m = component(*upper, i);
            // The mirror case: maximum 2 against minimum 4 and value 6 gives 2 for all. Limits
            // from setRange arrive ordered, so the new minimum stays.
            component(data.minVal, i) = qMin(component(data.minVal, i), m);
            component(data.val, i) = qMin(component(data.val, i), m);
        }
    }
    // A copy, since slots may change or remove the record and leave the reference data dangling.
    const Data now = data;
    const QPointer<QtDimensionPropertyManager> alive(this);
    emit rangeChanged(property, now.minVal, now.maxVal);
    for (int i = 0; i < 3 && alive; ++i) {
        QtProperty *child = m_toChild[i].value(property);
        // Narrowing a row's range can change its value and call back into setValue, which finds
        // the record already holding that value and returns.
        m_doubleManager->setRange(child, component(now.minVal, i), component(now.maxVal, i));
        if (alive)
            m_doubleManager->setValue(child, component(now.val, i));
    }
    if (!alive || now.val == old)
        return;
    emit propertyChanged(property);
    if (alive)
        emit valueChanged(property, now.val);
}

void QtDimensionPropertyManager::setSingleStep(QtProperty *property, double step)
{
    const auto it = m_values.find(property);
    if (it == m_values.end())
        return;
    step = qMax(0.0, step);
    if (step == it->singleStep)
        return;
    it->singleStep = step;
    for (int i = 0; i < 3; ++i)
        m_doubleManager->setSingleStep(m_toChild[i].value(property), step);
    emit singleStepChanged(property, step);
}

void QtDimensionPropertyManager::setDecimals(QtProperty *property, int prec)
{
    const auto it = m_values.find(property);
    if (it == m_values.end())
        return;
    prec = qBound(0, prec, 13);
    if (prec == it->decimals)
        return;
    for (int i = 0; i < 3; ++i)
        m_doubleManager->setDecimals(m_toChild[i].value(property), prec);
    // Looked up anew because the rows' signals ran since the iterator was obtained; until here
    // decimals() still reports the old precision.
    m_values[property].decimals = prec;
    emit decimalsChanged(property, prec);
}

QString QtDimensionPropertyManager::valueText(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    if (it == m_values.cend())
        return QString();
    const int prec = it->decimals;
    return tr("%1 x %2 x %3")
        .arg(QString::number(it->val.width, 'f', prec), QString::number(it->val.depth, 'f', prec),
             QString::number(it->val.height, 'f', prec));
}

void QtDimensionPropertyManager::initializeProperty(QtProperty *property)
{
    // The record comes first, as decimals(property) below reads it.
    m_values.insert(property, Data());
    static const char *const labels[] = { QT_TR_NOOP("Width"), QT_TR_NOOP("Depth"),
                                          QT_TR_NOOP("Height") };
    for (int i = 0; i < 3; ++i) {
        QtProperty *child = m_doubleManager->addProperty();
        child->setPropertyName(tr(labels[i]));
        m_doubleManager->setDecimals(child, decimals(property));
        m_doubleManager->setValue(child, 0);
        m_doubleManager->setMinimum(child, 0);
        // Linked only after the row has its start value and minimum, so signals from that setup
        // find no owner and are ignored.
        m_toChild[i].insert(property, child);
        m_fromChild[i].insert(child, property);
        property->addSubProperty(child);
    }
}

void QtDimensionPropertyManager::uninitializeProperty(QtProperty *property)
{
    for (int i = 0; i < 3; ++i) {
        QtProperty *child = m_toChild[i].take(property);
        if (child) {
            // Unlinked before the delete; otherwise slotPropertyDestroyed would find the owner and
            // put its entry back into m_toChild.
            m_fromChild[i].remove(child);
            delete child;
        }
    }
    m_values.remove(property);
}

void QtDimensionPropertyManager::slotDoubleChanged(QtProperty *property, double value)
{
    for (int i = 0; i < 3; ++i) {
        QtProperty *owner = m_fromChild[i].value(property);
        if (!owner)
            continue;
        // Only the edited part is replaced: 1 x 2 x 3 with the depth row set to 7 becomes 1 x 7 x
        // 3.
        QDimension d = m_values.value(owner).val;
        component(d, i) = value;
        setValue(owner, d);
        return;
    }
}

void QtDimensionPropertyManager::slotPropertyDestroyed(QtProperty *property)
{
    for (int i = 0; i < 3; ++i) {
        QtProperty *owner = m_fromChild[i].take(property);
        if (owner) {
            // The key stays with a null row, so later writes to this component reach the double
            // manager as null and are dropped.
            m_toChild[i][owner] = nullptr;
            return;
        }
    }
}
