/*
 * Keeps a QVector3 per property in step with the three component rows of its base manager. A
 * change enters through setValue(), either from a caller or from a row by way of setComponent().
 * The record is updated first, then the rows, and valueChanged() follows if showComponents()
 * returns true.
 */
#include "qtvector3propertymanager.h"

QtVector3PropertyManager::QtVector3PropertyManager(QObject *parent)
    : QtDoubleTriplePropertyManager(parent)
{
}

QtVector3PropertyManager::~QtVector3PropertyManager()
{
    // Has to run here: after this destructor m_values is gone and virtual calls no longer reach
    // this class.
    clear();
}

QVector3 QtVector3PropertyManager::value(const QtProperty *property) const
{
    return m_values.value(property);
}

void QtVector3PropertyManager::setValue(QtProperty *property, const QVector3 &val)
{
    const auto it = m_values.find(property);
    if (it == m_values.end() || *it == val)
        return;
    *it = val;
    // The record holds the new value first, so the rows' own reports end at the equality test.
    if (showComponents(property, val.x, val.y, val.z))
        emit valueChanged(property, val);
}

QString QtVector3PropertyManager::valueText(const QtProperty *property) const
{
    const auto it = m_values.constFind(property);
    if (it == m_values.cend())
        return QString();
    const int prec = decimals(property);
    return tr("(%1, %2, %3)")
        .arg(QString::number(it->x, 'f', prec), QString::number(it->y, 'f', prec),
             QString::number(it->z, 'f', prec));
}

void QtVector3PropertyManager::initializeProperty(QtProperty *property)
{
    // In before the base sets up and out after it tears down, so calls it makes meanwhile find a
    // record.
    m_values.insert(property, QVector3());
    QtDoubleTriplePropertyManager::initializeProperty(property);
}

void QtVector3PropertyManager::uninitializeProperty(QtProperty *property)
{
    QtDoubleTriplePropertyManager::uninitializeProperty(property);
    m_values.remove(property);
}

QString QtVector3PropertyManager::componentName(int index) const
{
    static const char *const labels[] = { QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("Z") };
    return tr(labels[index]);
}

void QtVector3PropertyManager::setComponent(QtProperty *property, int index, double value)
{
    // An unknown property gives zeros here, which setValue() then ignores.
    QVector3 v = m_values.value(property);
    (index == 0 ? v.x : index == 1 ? v.y : v.z) = value;
    setValue(property, v);
}
