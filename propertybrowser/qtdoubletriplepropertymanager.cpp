/*
 * Ties each property to three rows of an inner double manager. The maps m_toChild and m_fromChild,
 * one pair per component, lead from owner to row and back, and must change together. Values go
 * down through showComponents; a row's change comes up through slotDoubleChanged to the subclass's
 * setComponent. Step and decimals are kept here and copied to the rows.
 */
#include "qtdoubletriplepropertymanager.h"

#include "qtdoublepropertymanager.h"
#include "qtproperty.h"

#include <QPointer>

QtDoubleTriplePropertyManager::QtDoubleTriplePropertyManager(QObject *parent)
    : QtAbstractPropertyManager(parent)
    , m_doubleManager(new QtDoublePropertyManager(this))
{
    connect(m_doubleManager, &QtDoublePropertyManager::valueChanged, this,
            &QtDoubleTriplePropertyManager::slotDoubleChanged);
    connect(m_doubleManager, &QtAbstractPropertyManager::propertyDestroyed, this,
            &QtDoubleTriplePropertyManager::slotPropertyDestroyed);
}

// Does not clear: a subclass does so in its own destructor, as QtDimensionPropertyManager does,
// while its overrides can still be called.
QtDoubleTriplePropertyManager::~QtDoubleTriplePropertyManager() = default;

double QtDoubleTriplePropertyManager::singleStep(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? 0.0 : it->singleStep;
}

int QtDoubleTriplePropertyManager::decimals(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    return it == m_values.cend() ? 0 : it->decimals;
}

bool QtDoubleTriplePropertyManager::showComponents(QtProperty *property, double first,
                                                   double second, double third)
{
    const double components[] = { first, second, third };
    const QPointer<QtDoubleTriplePropertyManager> alive(this);
    for (int i = 0; i < 3; ++i) {
        // Runs handlers of the row's change, and one of them may delete this manager; the maps
        // must not be touched after that.
        m_doubleManager->setValue(m_toChild[i].value(property), components[i]);
        if (!alive)
            return false;
    }
    emit propertyChanged(property);
    return alive;
}

void QtDoubleTriplePropertyManager::setSingleStep(QtProperty *property, double step)
{
    const auto it = m_values.find(property);
    if (it == m_values.end())
        return;
    // A negative step becomes 0, so -2 on a property whose step is 0 changes nothing.
    step = qMax(0.0, step);
    if (step == it->singleStep)
        return;
    it->singleStep = step;
    for (int i = 0; i < 3; ++i)
        m_doubleManager->setSingleStep(m_toChild[i].value(property), step);
    emit singleStepChanged(property, step);
}

void QtDoubleTriplePropertyManager::setDecimals(QtProperty *property, int prec)
{
    const auto it = m_values.find(property);
    if (it == m_values.end())
        return;
    // The same limits as in the inner manager, so the rows take over exactly this number.
    prec = qBound(0, prec, 13);
    if (prec == it->decimals)
        return;
    for (int i = 0; i < 3; ++i)
        m_doubleManager->setDecimals(m_toChild[i].value(property), prec);
    m_values[property].decimals = prec;
    emit decimalsChanged(property, prec);
}

void QtDoubleTriplePropertyManager::initializeComponent(QtProperty *) { }

void QtDoubleTriplePropertyManager::initializeProperty(QtProperty *property)
{
    // Must come first: decimals(property) in the loop reads this entry and would return 0 without
    // it.
    m_values.insert(property, Data());
    for (int i = 0; i < 3; ++i) {
        QtProperty *child = m_doubleManager->addProperty();
        child->setPropertyName(componentName(i));
        m_doubleManager->setDecimals(child, decimals(property));
        m_doubleManager->setValue(child, 0);
        initializeComponent(child);
        // Entered only after the row is set up, so its initial changes find no owner in
        // slotDoubleChanged and never reach setComponent.
        m_toChild[i].insert(property, child);
        m_fromChild[i].insert(child, property);
        property->addSubProperty(child);
    }
}

void QtDoubleTriplePropertyManager::uninitializeProperty(QtProperty *property)
{
    for (int i = 0; i < 3; ++i) {
        // Null if the row was destroyed earlier, since slotPropertyDestroyed cleared the link;
        // this prevents a second delete.
        QtProperty *child = m_toChild[i].take(property);
        if (child) {
            m_fromChild[i].remove(child); // before the delete: slotPropertyDestroyed finds nothing
            delete child;
        }
    }
    m_values.remove(property);
}

void QtDoubleTriplePropertyManager::slotDoubleChanged(QtProperty *property, double value)
{
    for (int i = 0; i < 3; ++i) {
        // The map that knows the row also tells which component it is. A property of the inner
        // manager that is no row here has no owner and is ignored.
        if (QtProperty *owner = m_fromChild[i].value(property)) {
            setComponent(owner, i, value);
            // Leaves at once, as setComponent can run handlers that delete this manager.
            return;
        }
    }
}

void QtDoubleTriplePropertyManager::slotPropertyDestroyed(QtProperty *property)
{
    for (int i = 0; i < 3; ++i) {
        QtProperty *owner = m_fromChild[i].take(property);
        if (owner) {
            // The row was deleted from outside; the owner keeps its entry with a null row.
            m_toChild[i][owner] = nullptr;
            return;
        }
    }
}
