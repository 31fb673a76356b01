/*
 * Keeps a tree of items that mirrors the property tree, and the bindings that tell which factory
 * makes editors for a manager's properties. createItem and removeItem change the tree and inform
 * the subclass through itemInserted and itemRemoved; signals of the watched managers lead to the
 * same two functions. A property shown in several places has one item for each, all listed under
 * it in m_items. Bindings are counted across browsers, so one browser's leaving does not cut a
 * factory off from a manager another still uses.
 */
#include "qtabstractpropertybrowser.h"

#include "qtabstractpropertymanager.h"
#include "qtproperty.h"
#include "qtvariantpropertymanager.h"

#include <QPair>

namespace {

using BindingKey = QPair<const QObject *, const QObject *>; // factory, manager

// A factory keeps a manager while any browser binds the two.
QHash<BindingKey, int> &bindingCounts()
{
    // One table for all browsers, made on first use. It has no lock, so it belongs to the GUI
    // thread like the widgets.
    static QHash<BindingKey, int> counts;
    return counts;
}

} // namespace

QtAbstractPropertyBrowser::QtAbstractPropertyBrowser(QWidget *parent)
    : QWidget(parent)
{
}

QtAbstractPropertyBrowser::~QtAbstractPropertyBrowser()
{
    // Subclasses clear their view first; here only the bookkeeping goes.
    const QList<QtAbstractPropertyManager *> bound = m_bindings.keys();
    // Walks a copy of the keys, because dropBinding erases from m_bindings.
    for (QtAbstractPropertyManager *manager : bound)
        dropBinding(manager, true);
    // The subclass part is already destroyed, so the items are freed directly, without the
    // itemRemoved hook. Children go before their parent, whose list leads to them.
    for (QtBrowserItem *item : std::as_const(m_topLevelItems)) {
        std::function<void(QtBrowserItem *)> free = [&free](QtBrowserItem *i) {
            for (QtBrowserItem *child : std::as_const(i->m_children))
                free(child);
            delete i;
        };
        free(item);
    }
}

QList<QtProperty *> QtAbstractPropertyBrowser::properties() const
{
    QList<QtProperty *> result;
    result.reserve(m_topLevelItems.size());
    for (const QtBrowserItem *item : m_topLevelItems)
        result.append(item->property());
    return result;
}

QList<QtBrowserItem *> QtAbstractPropertyBrowser::items(QtProperty *property) const
{
    return m_items.value(property);
}

QtBrowserItem *QtAbstractPropertyBrowser::topLevelItem(QtProperty *property) const
{
    // The property may also appear below other items; only the one without a parent counts here,
    // and insertProperty refuses a second.
    for (QtBrowserItem *item : m_items.value(property)) {
        if (!item->parent())
            return item;
    }
    return nullptr;
}

void QtAbstractPropertyBrowser::clear()
{
    // Taken from the end, where removeItem needs no search among the siblings.
    while (!m_topLevelItems.isEmpty())
        removeItem(m_topLevelItems.last());
}

QtBrowserItem *QtAbstractPropertyBrowser::addProperty(QtProperty *property)
{
    return insertProperty(property,
                          m_topLevelItems.isEmpty() ? nullptr : m_topLevelItems.last()->property());
}

QtBrowserItem *QtAbstractPropertyBrowser::insertProperty(QtProperty *property,
                                                         QtProperty *afterProperty)
{
    if (!property || topLevelItem(property))
        return nullptr;
    // With afterProperty null or not at top level, the new item comes first.
    return createItem(property, nullptr, afterProperty ? topLevelItem(afterProperty) : nullptr);
}

void QtAbstractPropertyBrowser::removeProperty(QtProperty *property)
{
    if (QtBrowserItem *item = topLevelItem(property))
        removeItem(item);
}

QtBrowserItem *QtAbstractPropertyBrowser::createItem(QtProperty *property, QtBrowserItem *parent,
                                                     QtBrowserItem *after)
{
    // Watched before the item exists, so later changes to its sub-properties are reported.
    watchManager(property->propertyManager());
    auto *item = new QtBrowserItem(this, property, parent);
    QList<QtBrowserItem *> &siblings = parent ? parent->m_children : m_topLevelItems;
    // Appending is the common case; avoid the search for it.
    const qsizetype index = !after                          ? 0
        : (!siblings.isEmpty() && siblings.last() == after) ? siblings.size()
                                                            : siblings.indexOf(after) + 1;
    // For siblings a, b, c: after b gives 1 + 1 = 2, after c gives 3, and null gives 0. An item
    // not in the list gives -1 + 1 = 0, the front.
    siblings.insert(index, item);
    // Listed before itemInserted, so the hook can already find the item by its property.
    m_items[property].append(item);
    itemInserted(item, index > 0 ? siblings.at(index - 1) : nullptr);

    // Children follow once their parent has been announced, each placed behind the one before,
    // which keeps the order of the sub-properties.
    QtBrowserItem *childAfter = nullptr;
    const QList<QtProperty *> subs = property->subProperties();
    for (QtProperty *sub : subs)
        childAfter = createItem(sub, item, childAfter);
    return item;
}

void QtAbstractPropertyBrowser::removeItem(QtBrowserItem *item)
{
    // Only the outermost call sets the mark. It stays set while the descendants go and is cleared
    // before itemRemoved for the root itself.
    const bool root = !m_removalRoot;
    if (root)
        m_removalRoot = item;
    // Each inner call takes its item out of this list, which is what ends the loop.
    while (!item->m_children.isEmpty())
        removeItem(item->m_children.last());
    if (root)
        m_removalRoot = nullptr;
    // The hook runs while the item is still linked to its parent and siblings, so its place can
    // still be read.
    itemRemoved(item);
    // Cleared before the delete, so m_currentItem does not point to a freed item.
    if (m_currentItem == item)
        updateCurrentItem(nullptr);
    QList<QtBrowserItem *> &siblings =
        item->m_parent ? item->m_parent->m_children : m_topLevelItems;
    if (!siblings.isEmpty() && siblings.last() == item)
        siblings.removeLast();
    else
        siblings.removeOne(item);
    const auto it = m_items.find(item->m_property);
    if (it != m_items.end()) {
        it->removeOne(item);
        // Empty lists are dropped, so m_items has entries only for properties on show.
        if (it->isEmpty())
            m_items.erase(it);
    }
    delete item;
}

void QtAbstractPropertyBrowser::updateCurrentItem(QtBrowserItem *item)
{
    if (item == m_currentItem)
        return;
    m_currentItem = item;
    emit currentItemChanged(item);
}

QWidget *QtAbstractPropertyBrowser::createEditor(QtProperty *property, QWidget *parent)
{
    // A disabled property gets no editor, and neither does one whose manager has no factory bound.
    if (!property || !property->isEnabled())
        return nullptr;
    const auto it = m_bindings.constFind(property->propertyManager());
    return it == m_bindings.cend() ? nullptr : it->factory->createEditor(property, parent);
}

void QtAbstractPropertyBrowser::bindFactory(QtAbstractPropertyManager *manager,
                                            QtAbstractEditorFactoryBase *factory,
                                            std::function<void()> release)
{
    // The manager must have no binding yet: insert would replace an old one without lowering its
    // count.
    watchManager(manager);
    Binding binding;
    binding.factory = factory;
    binding.release = std::move(release);
    // When the factory is destroyed, the binding goes without calling release, as the factory it
    // concerns no longer exists.
    binding.factoryWatch = connect(factory, &QObject::destroyed, this,
                                   [this, manager]() { dropBinding(manager, false); });
    m_bindings.insert(manager, binding);
    ++bindingCounts()[BindingKey(factory, manager)];
    factoryChanged(manager);
}

void QtAbstractPropertyBrowser::unsetFactoryForManager(QtAbstractPropertyManager *manager)
{
    if (!m_bindings.contains(manager))
        return;
    dropBinding(manager, true);
    factoryChanged(manager);
}

void QtAbstractPropertyBrowser::dropBinding(QtAbstractPropertyManager *manager, bool release)
{
    const auto it = m_bindings.find(manager);
    if (it == m_bindings.end())
        return;
    // Copied because the entry is erased next, while its watch, factory and release are still
    // needed.
    const Binding binding = *it;
    m_bindings.erase(it);
    disconnect(binding.factoryWatch);
    const BindingKey key(binding.factory, manager);
    int &count = bindingCounts()[key];
    // If two browsers bind the same pair, the count is 2; the first to drop it leaves 1 and stops
    // here, the second reaches 0 and goes on to release.
    if (--count > 0)
        return;
    bindingCounts().remove(key);
    // Comes last, when both tables are already up to date. The count reference is no longer valid
    // after the removal above.
    if (release)
        binding.release();
}

void QtAbstractPropertyBrowser::watchManager(QtAbstractPropertyManager *manager)
{
    if (m_watchedManagers.contains(manager))
        return;
    // Remembered so that the signals are connected once; a second connection would run the slots
    // twice and create double items.
    m_watchedManagers.insert(manager);
    connect(manager, &QtAbstractPropertyManager::propertyInserted, this,
            &QtAbstractPropertyBrowser::slotPropertyInserted);
    connect(manager, &QtAbstractPropertyManager::propertyRemoved, this,
            &QtAbstractPropertyBrowser::slotPropertyRemoved);
    connect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
            &QtAbstractPropertyBrowser::slotPropertyDestroyed);
    connect(manager, &QtAbstractPropertyManager::propertyChanged, this,
            &QtAbstractPropertyBrowser::slotPropertyChanged);
    // Attribute changes (decimals, names) change the text without a propertyChanged, and the
    // decimals of a vector reach its component rows without any report of theirs.
    if (auto *variant = qobject_cast<QtVariantPropertyManager *>(manager)) {
        connect(variant, &QtVariantPropertyManager::attributeChanged, this,
                [this](QtProperty *property) {
                    std::function<void(QtBrowserItem *)> refresh = [&](QtBrowserItem *item) {
                        itemChanged(item);
                        for (QtBrowserItem *child : std::as_const(item->m_children))
                            refresh(child);
                    };
                    const QList<QtBrowserItem *> shown = m_items.value(property);
                    for (QtBrowserItem *item : shown)
                        refresh(item);
                });
    }
    // The typed pointer is taken now: at destroyed() only the QObject part is left.
    connect(manager, &QObject::destroyed, this, [this, manager]() { managerDestroyed(manager); });
}

void QtAbstractPropertyBrowser::managerDestroyed(QtAbstractPropertyManager *manager)
{
    // Its properties, and with them their items, went before this; only the pointer is used.
    m_watchedManagers.remove(manager);
    // Release is skipped because the manager it concerns is already being destroyed.
    dropBinding(manager, false);
}

void QtAbstractPropertyBrowser::slotPropertyInserted(QtProperty *property, QtProperty *parent,
                                                     QtProperty *after)
{
    // A parent shown in several places gets a new child under each of its items; one not shown
    // gets none.
    const QList<QtBrowserItem *> parentItems = m_items.value(parent);
    for (QtBrowserItem *parentItem : parentItems) {
        QtBrowserItem *afterItem = nullptr;
        if (after) {
            // Searched among this parent's own children, since the same property may have items
            // elsewhere. If it is not found, the new item comes first.
            for (QtBrowserItem *child : std::as_const(parentItem->m_children)) {
                if (child->property() == after)
                    afterItem = child;
            }
        }
        createItem(property, parentItem, afterItem);
    }
}

void QtAbstractPropertyBrowser::slotPropertyRemoved(QtProperty *property, QtProperty *parent)
{
    const QList<QtBrowserItem *> parentItems = m_items.value(parent);
    for (QtBrowserItem *parentItem : parentItems) {
        // A copy, because removeItem changes the parent's list during the loop. Items of the
        // property under other parents stay.
        const QList<QtBrowserItem *> children = parentItem->m_children;
        for (QtBrowserItem *child : children) {
            if (child->property() == property)
                removeItem(child);
        }
    }
}

void QtAbstractPropertyBrowser::slotPropertyDestroyed(QtProperty *property)
{
    // The list is read again each round: removing one item also removes those nested below it,
    // which may show the same property, so a saved copy could hold freed items.
    while (!m_items.value(property).isEmpty())
        removeItem(m_items.value(property).last());
}

void QtAbstractPropertyBrowser::slotPropertyChanged(QtProperty *property)
{
    // Each place where the property is shown is refreshed; the copied list keeps the loop
    // independent of changes to m_items.
    const QList<QtBrowserItem *> shown = m_items.value(property);
    for (QtBrowserItem *item : shown)
        itemChanged(item);
}
