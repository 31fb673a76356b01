/*
 * Links an editor factory to any number of managers of one type. The public createEditor finds the
 * property's manager among those held and hands the typed pointer to the protected overload, which
 * a subclass supplies. Adding a manager also starts a watch on its destruction and calls the
 * subclass's connect hook; removing it undoes all three. The set and the watches cover the same
 * managers, so they must change together.
 */
#pragma once

#include "qtabstracteditorfactorybase.h"
#include "qtproperty.h"

#include <QHash>
#include <QSet>

// Makes editors for the properties of the managers it is given. Adding or removing a manager
// twice changes nothing; a destroyed manager is forgotten, so the factory may outlive it.
template<class PropertyManager> class QtAbstractEditorFactory : public QtAbstractEditorFactoryBase
{
public:
    explicit QtAbstractEditorFactory(QObject *parent = nullptr)
        : QtAbstractEditorFactoryBase(parent)
    {
    }

    QWidget *createEditor(QtProperty *property, QWidget *parent) override
    {
        PropertyManager *manager = propertyManager(property);
        return manager ? createEditor(manager, property, parent) : nullptr;
    }

    bool servesManager(const QtAbstractPropertyManager *manager) const override
    {
        for (PropertyManager *held : m_managers) {
            if (static_cast<const QtAbstractPropertyManager *>(held) == manager)
                return true;
        }
        return false;
    }

    void addPropertyManager(PropertyManager *manager)
    {
        if (!manager || m_managers.contains(manager))
            return;
        // Entered before the connect hook runs, so the hook already finds the manager among those
        // held.
        m_managers.insert(manager);
        m_watches.insert(manager,
                         QObject::connect(manager, &QObject::destroyed, this,
                                          [this, manager]() { forgetManager(manager); }));
        connectPropertyManager(manager);
    }

    void removePropertyManager(PropertyManager *manager)
    {
        if (!m_managers.contains(manager))
            return;
        // take removes the entry and returns the connection in one step. Without the disconnect, a
        // manager removed by hand would still call back when destroyed.
        QObject::disconnect(m_watches.take(manager));
        disconnectPropertyManager(manager);
        m_managers.remove(manager);
    }

    QSet<PropertyManager *> propertyManagers() const { return m_managers; }

    PropertyManager *propertyManager(QtProperty *property) const
    {
        if (!property)
            return nullptr;
        for (PropertyManager *manager : m_managers) {
            // The typed pointer is converted to the base first, so that both sides are the same
            // kind of address.
            if (static_cast<QtAbstractPropertyManager *>(manager) == property->propertyManager())
                return manager;
        }
        return nullptr;
    }

protected:
    virtual void connectPropertyManager(PropertyManager *manager) = 0;
    virtual QWidget *createEditor(PropertyManager *manager, QtProperty *property,
                                  QWidget *parent) = 0;
    // Runs only for a manager removed while it is still held, not for one that was destroyed.
    virtual void disconnectPropertyManager(PropertyManager *manager) = 0;

private:
    void forgetManager(PropertyManager *manager)
    {
        // Its properties, and so their editors' links, went before the manager did.
        m_watches.remove(manager);
        // The address serves only as a key here; the typed part of the manager is already gone, so
        // the disconnect hook is not called.
        m_managers.remove(manager);
    }

    QSet<PropertyManager *> m_managers;
    QHash<PropertyManager *, QMetaObject::Connection> m_watches;
};
