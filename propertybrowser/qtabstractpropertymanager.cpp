#include "qtabstractpropertymanager.h"

#include "qtproperty.h"

#include <algorithm>

namespace {

// QtProperty's constructor is protected; the base manager makes plain ones through this.
class PlainProperty : public QtProperty
{
public:
    explicit PlainProperty(QtAbstractPropertyManager *manager)
        : QtProperty(manager)
    {
    }
};

} // namespace

QtAbstractPropertyManager::QtAbstractPropertyManager(QObject *parent)
    : QObject(parent)
{
}

QtAbstractPropertyManager::~QtAbstractPropertyManager()
{
    clear();
}

void QtAbstractPropertyManager::clear() const
{
    // Roots first, so that a browser drops each shown tree at once rather than row by row.
    // Deleting one property may delete others (sub-rows): each is looked up before it goes.
    QList<QtProperty *> pending(m_properties.cbegin(), m_properties.cend());
    std::stable_partition(pending.begin(), pending.end(),
                          [](const QtProperty *p) { return p->parentProperties().isEmpty(); });
    for (QtProperty *property : std::as_const(pending)) {
        if (m_properties.contains(property))
            delete property;
    }
    while (!m_properties.isEmpty()) // made while the others went
        delete *m_properties.cbegin();
}

QtProperty *QtAbstractPropertyManager::addProperty(const QString &name)
{
    QtProperty *property = createProperty();
    if (!property)
        return nullptr;
    property->m_name = name; // nobody listens to a property that is not made yet
    m_properties.insert(property);
    initializeProperty(property);
    return property;
}

bool QtAbstractPropertyManager::hasValue(const QtProperty *) const
{
    return true;
}

QIcon QtAbstractPropertyManager::valueIcon(const QtProperty *) const
{
    return QIcon();
}

QString QtAbstractPropertyManager::valueText(const QtProperty *) const
{
    return QString();
}

QString QtAbstractPropertyManager::displayText(const QtProperty *property) const
{
    return valueText(property);
}

QLineEdit::EchoMode QtAbstractPropertyManager::echoMode(const QtProperty *) const
{
    return QLineEdit::Normal;
}

void QtAbstractPropertyManager::uninitializeProperty(QtProperty *) { }

QtProperty *QtAbstractPropertyManager::createProperty()
{
    return new PlainProperty(this);
}

void QtAbstractPropertyManager::propertyGone(QtProperty *property)
{
    // Called from ~QtProperty once the property is detached from its parents and children.
    if (!m_properties.remove(property))
        return;
    emit propertyDestroyed(property);
    uninitializeProperty(property);
}
