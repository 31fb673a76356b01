#pragma once

#include "qtabstracteditorfactory.h"
#include "qtbrowseritem.h"

#include <functional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

class QtAbstractPropertyManager;
class QtProperty;

// Shows properties as a tree of items and keeps it in step with their managers: rows follow
// sub-properties as they are added or removed, values are shown again after every change, and
// a deleted property (or manager) takes its items along. Editors come from the factory set for
// a property's manager. The browser never deletes a property.
class QtAbstractPropertyBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit QtAbstractPropertyBrowser(QWidget *parent = nullptr);
    ~QtAbstractPropertyBrowser() override;

    // Top-level properties in their order.
    QList<QtProperty *> properties() const;
    QList<QtBrowserItem *> items(QtProperty *property) const;
    QtBrowserItem *topLevelItem(QtProperty *property) const;
    QList<QtBrowserItem *> topLevelItems() const { return m_topLevelItems; }
    // Removes every top-level property; deletes none of them.
    void clear();

    template<class PropertyManager>
    void setFactoryForManager(PropertyManager *manager,
                              QtAbstractEditorFactory<PropertyManager> *factory)
    {
        if (!manager || !factory)
            return;
        unsetFactoryForManager(manager);
        factory->addPropertyManager(manager);
        bindFactory(manager, factory,
                    [factory, manager]() { factory->removePropertyManager(manager); });
    }
    void unsetFactoryForManager(QtAbstractPropertyManager *manager);

    QtBrowserItem *currentItem() const { return m_currentItem; }
    virtual void setCurrentItem(QtBrowserItem *item) = 0;

signals:
    void currentItemChanged(QtBrowserItem *current);

public slots:
    // Appends a top-level property; null when it is null or already at the top level.
    QtBrowserItem *addProperty(QtProperty *property);
    // Inserts after afterProperty, or first when that is null or not at the top level.
    QtBrowserItem *insertProperty(QtProperty *property, QtProperty *afterProperty);
    void removeProperty(QtProperty *property);

protected:
    // The view shows item after afterItem (first under its parent when null).
    virtual void itemInserted(QtBrowserItem *item, QtBrowserItem *afterItem) = 0;
    // Called before the item goes; its children went before it.
    virtual void itemRemoved(QtBrowserItem *item) = 0;
    virtual void itemChanged(QtBrowserItem *item) = 0;
    // The factory for the manager was set or unset: an open editor may need another one.
    virtual void factoryChanged(QtAbstractPropertyManager *manager) { Q_UNUSED(manager); }

    // An editor for an enabled property whose manager has a factory here, else null.
    QWidget *createEditor(QtProperty *property, QWidget *parent);
    void updateCurrentItem(QtBrowserItem *item);
    // While a subtree goes, its top item; its rows may go with it instead of one by one.
    QtBrowserItem *removalRoot() const { return m_removalRoot; }

private:
    void bindFactory(QtAbstractPropertyManager *manager, QtAbstractEditorFactoryBase *factory,
                     std::function<void()> release);
    void dropBinding(QtAbstractPropertyManager *manager, bool release);
    void watchManager(QtAbstractPropertyManager *manager);
    void managerDestroyed(QtAbstractPropertyManager *manager);
    QtBrowserItem *createItem(QtProperty *property, QtBrowserItem *parent, QtBrowserItem *after);
    void removeItem(QtBrowserItem *item);
    void slotPropertyInserted(QtProperty *property, QtProperty *parent, QtProperty *after);
    void slotPropertyRemoved(QtProperty *property, QtProperty *parent);
    void slotPropertyDestroyed(QtProperty *property);
    void slotPropertyChanged(QtProperty *property);

    struct Binding
    {
        QtAbstractEditorFactoryBase *factory = nullptr;
        std::function<void()> release;
        QMetaObject::Connection factoryWatch;
    };

    QList<QtBrowserItem *> m_topLevelItems;
    QHash<QtProperty *, QList<QtBrowserItem *>> m_items;
    QSet<QtAbstractPropertyManager *> m_watchedManagers;
    QHash<QtAbstractPropertyManager *, Binding> m_bindings;
    QtBrowserItem *m_currentItem = nullptr;
    QtBrowserItem *m_removalRoot = nullptr;
};
