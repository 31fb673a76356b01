/*
 * Keeps a width, depth and height per property, bounded per component, and mirrors them in three
 * rows of the inner double manager. A change made in code runs from setValue through
 * showComponents to valueChanged. An edit in a row arrives at setComponent, which calls setValue
 * with that one component replaced. The entry in m_values is updated before rows or handlers hear
 * of it, so a row's echo finds its number already stored and goes no further. New bounds pass
 * through applyBounds.
 */
#include "qtdimensionpropertymanager.h"

#include "qtdoublepropertymanager.h"
#include "qtproperty.h"

#include <QPointer>

namespace {

// Returns a reference into d, so it can be assigned to; an index other than 0 or 1 means the
// height.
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
    : QtDoubleTriplePropertyManager(parent)
{
}

QtDimensionPropertyManager::~QtDimensionPropertyManager()
{
    // Done here while virtual calls still reach this class's overrides; in a base destructor they
    // no longer would.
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
    // A default Data has 2147483647 as its maximum, so an unknown property is tested for and gets
    // a plain QDimension.
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? QDimension() : it->maxVal;
}

void QtDimensionPropertyManager::setValue(QtProperty *property, const QDimension &val)
{
    const auto it = m_values.find(property);
    if (it == m_values.end() || it->val == val)
        return;
    const QDimension old = it->val;
    QDimension bounded;
    // With bounds 0 to 10 a width of 12 becomes 10 and one of -3 becomes 0; the other components
    // are bounded separately.
    for (int i = 0; i < 3; ++i) {
        const double v = component(val, i);
        const double lo = component(it->minVal, i);
        const double hi = component(it->maxVal, i);
        component(bounded, i) = lo > v ? lo : (v > hi ? hi : v);
    }
    // Stored before showComponents, because each changed row calls back through setComponent and
    // that nested setValue must stop at the equality test above.
    it->val = bounded;
    if (bounded == old)
        return;
    if (showComponents(property, bounded.width, bounded.depth, bounded.height))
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
    // Only a reversed pair is swapped: widths 8 and 3 become 3 to 8, while depths already in order
    // stay.
    for (int i = 0; i < 3; ++i) {
        if (component(upper, i) < component(lower, i))
            std::swap(component(lower, i), component(upper, i));
    }
    if (it->minVal == lower && it->maxVal == upper)
        return;
    applyBounds(property, &lower, &upper);
}

// A null pointer means that bound was not given, yet it still moves if the other crosses it. With
// widths 0 to 10 and value 4, a minimum of 12 lifts maximum and value to 12.
void QtDimensionPropertyManager::applyBounds(QtProperty *property, const QDimension *lower,
                                             const QDimension *upper)
{
    Data &data = m_values[property];
    const QDimension old = data.val;
    if (lower) {
        data.minVal = *lower;
        for (int i = 0; i < 3; ++i) {
            const double m = component(*lower, i);
            component(data.maxVal, i) = qMax(component(data.maxVal, i), m);
            component(data.val, i) = qMax(component(data.val, i), m);
        }
    }
    if (upper) {
        data.maxVal = *upper;
        for (int i = 0; i < 3; ++i) {
            const double m = component(*upper, i);
            component(data.minVal, i) = qMin(component(data.minVal, i), m);
            component(data.val, i) = qMin(component(data.val, i), m);
        }
    }
    // A copy, since handlers of the signals below may change or remove the entry, or delete the
    // manager.
    const Data now = data;
    const QPointer<QtDimensionPropertyManager> alive(this);
    emit rangeChanged(property, now.minVal, now.maxVal);
    for (int i = 0; i < 3 && alive; ++i) {
        QtProperty *child = componentProperty(property, i);
        // The range goes first so that the value is set against the new bounds.
        subDoublePropertyManager()->setRange(child, component(now.minVal, i),
                                             component(now.maxVal, i));
        if (alive)
            subDoublePropertyManager()->setValue(child, component(now.val, i));
    }
    if (!alive || now.val == old)
        return;
    emit propertyChanged(property);
    if (alive)
        emit valueChanged(property, now.val);
}

QString QtDimensionPropertyManager::valueText(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    if (it == m_values.cend())
        return QString();
    // With 2 decimals, 1.5, 2 and 0.25 read "1.50 x 2.00 x 0.25".
    const int prec = decimals(property);
    return tr("%1 x %2 x %3")
        .arg(QString::number(it->val.width, 'f', prec), QString::number(it->val.depth, 'f', prec),
             QString::number(it->val.height, 'f', prec));
}

void QtDimensionPropertyManager::initializeProperty(QtProperty *property)
{
    m_values.insert(property, Data());
    QtDoubleTriplePropertyManager::initializeProperty(property);
}

void QtDimensionPropertyManager::uninitializeProperty(QtProperty *property)
{
    QtDoubleTriplePropertyManager::uninitializeProperty(property);
    m_values.remove(property);
}

QString QtDimensionPropertyManager::componentName(int index) const
{
    // The macro only marks the labels for translation; tr looks them up at each call. The index
    // must be 0 to 2.
    static const char *const labels[] = { QT_TR_NOOP("Width"), QT_TR_NOOP("Depth"),
                                          QT_TR_NOOP("Height") };
    return tr(labels[index]);
}

// Runs before the row is entered in the base's maps, so a change signal raised here finds no
// owner.
void QtDimensionPropertyManager::initializeComponent(QtProperty *row)
{
    subDoublePropertyManager()->setMinimum(row, 0); // the default lower bound
}

void QtDimensionPropertyManager::setComponent(QtProperty *property, int index, double value)
{
    QDimension d = m_values.value(property).val;
    component(d, index) = value;
    setValue(property, d);
}
