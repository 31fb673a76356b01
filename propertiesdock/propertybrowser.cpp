// The property browser itself: the sheet, its filter and what it holds while it shows it.
#include "propertybrowser.h"

#include "commandpropinstancelocalpropertyadd.h"
#include "propinstance.h"
#include "qtpropertybrowser.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "ui_propertybrowser.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// Holds the sheet that shows one object at a time and rebuilds its rows from nothing for each
// page. A page starts in beginPage, gains groups and rows through addGroup, addRow and
// addSubProperty, and ends in finishPage, which binds the editor factory and only then connects
// the value slot. Placed objects are remembered by kind and number and looked up in the scene's
// model on each use, while signals of that model empty, restore or refresh the page. Replaced
// managers and factories are retired rather than deleted on the spot, because a rebuild can start
// inside one of their own signals.
const QColor PropertyBrowser::MainGroupColor(255, 255, 191);
const QColor PropertyBrowser::SecondGroupColor(255, 230, 191);
const QColor PropertyBrowser::DynamicGroupColor(199, 255, 255);

PropertyBrowser::PropertyBrowser(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PropertyBrowser)
{
    // setupUi also connects the on_<widget>_<signal> slots by name, so renaming a widget or such a
    // slot breaks the link without a compile error.
    ui->setupUi(this);
    // The labels' column follows the sheet's width and its rows.
    QTreeWidget *tree = ui->propertyBrowser->treeWidget();
    // fitLabelColumn sets both section widths itself, so the header must neither size the sections
    // by its own rule nor stretch the last one.
    ui->propertyBrowser->setResizeMode(QtTreePropertyBrowser::Interactive);
    tree->header()->setStretchLastSection(false);
    tree->viewport()->installEventFilter(this);
    connect(tree->model(), &QAbstractItemModel::rowsInserted, this, [this] {
        // A page inserts many rows in a row; the flag lets the first one queue a fit and the
        // others ride on it, so the labels are measured once control is back in the event loop.
        if (!m_fitPending) {
            m_fitPending = true;
            QTimer::singleShot(0, this, &PropertyBrowser::fitLabelColumn);
        }
    });
}

bool PropertyBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == ui->propertyBrowser->treeWidget()->viewport())
        fitLabelColumn();
    // The filter only watches: the event goes on to the base class, so the viewport still handles
    // its own resize.
    return QWidget::eventFilter(watched, event);
}

void PropertyBrowser::fitLabelColumn()
{
    // Long labels ("Spawn at Map Start") read whole in a narrow dock; the values keep a third.
    m_fitPending = false;
    QTreeWidget *tree = ui->propertyBrowser->treeWidget();
    // The cached widths hold for one font only, so a changed font empties them before anything is
    // measured.
    const QFont font = tree->font();
    // Bounded: a long session of ever new labels starts the table again.
    if (font != m_labelFont || m_labelWidths.size() > 20000) {
        m_labelWidths.clear();
        m_labelFont = font;
    }
    const QFontMetrics metrics(font);
    const auto lineWidth = [&](const QString &line) {
        auto known = m_labelWidths.constFind(line);
        if (known == m_labelWidths.constEnd())
            known = m_labelWidths.insert(line, metrics.horizontalAdvance(line));
        return *known;
    };
    // The padding beside an item's text is the style's focus margin plus one pixel, on both sides:
    // a margin of 2 gives 2 * (2 + 1) = 6.
    const int margin =
        2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    int labels = 0;
    // The iterator visits collapsed rows too, so opening a group does not call for a wider column.
    for (QTreeWidgetItemIterator row(tree); *row; ++row) {
        int depth = 0;
        for (const QTreeWidgetItem *up = (*row)->parent(); up; up = up->parent())
            ++depth;
        // A label of several lines is as wide as its widest line.
        const QString label = (*row)->text(0);
        int widest = 0;
        if (label.contains(QLatin1Char('\n'))) {
            for (const QString &line : label.split(QLatin1Char('\n')))
                widest = qMax(widest, lineWidth(line));
        } else {
            widest = lineWidth(label);
        }
        // A row at depth 2 with an indentation of 20, a widest line of 90 and a margin of 6 needs
        // 2 * 20 + 90 + 6 = 136 pixels; the neediest row decides.
        labels = qMax(labels, depth * tree->indentation() + widest + margin);
    }
    const int width = tree->viewport()->width();
    // With a width of 300 the split stays between 150 and 200: labels needing 180 get 180 and
    // leave 120 for the values, labels needing 240 are cut to 200.
    const int split = qBound(width / 2, labels, width * 2 / 3);
    tree->header()->resizeSection(0, split);
    tree->header()->resizeSection(1, width - split);
}

// The order matters: the sheet lets go of its rows before their manager is deleted, and ui goes
// last because the steps before it use its widgets. The manager and factory have no parent, so
// they are deleted by hand. A retired object that deleteLater has already destroyed reads as null
// here, and deleting null does nothing.
PropertyBrowser::~PropertyBrowser()
{
    ui->propertyBrowser->clear();
    if (m_variantManager) {
        ui->propertyBrowser->unsetFactoryForManager(m_variantManager);
        delete m_variantManager;
    }
    delete m_variantFactory;
    for (const QPointer<QObject> &object : std::as_const(m_retired))
        delete object.data();
    delete ui;
}

void PropertyBrowser::setFilterFrameVisible(bool visible)
{
    ui->filterFrame->setVisible(visible);
}

// The buttons change at once, but whether rows open editors is decided in finishPage, so for the
// rows the flag counts from the next page built.
void PropertyBrowser::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    ui->editInteractions->setVisible(!readOnly);
    ui->addProperty->setVisible(!readOnly);
    ui->removeProperty->setVisible(!readOnly);
}

// The model and its connections are kept on purpose: a region or route that went can only be
// noticed coming back through them. Number 0 means that nothing is shown, which makes the lookups
// below return null whatever kind is still stored. Clearing the gone number also ends the wait for
// such a return.
void PropertyBrowser::clearSelectedItem()
{
    m_goneId = 0;
    m_goneIdRef.clear();
    m_pageKind = NoPage;
    m_shownPlacedId = 0;
    m_selectedVariable = nullptr;
    m_lightingShown = false;
    m_selectedScratchpad = nullptr;
    setButtonsEnabled(false, false, false, false);
}

// The kind is checked before the number is used, so a number is only looked up among objects of
// its own kind and the cast fits. The model pointer is a QPointer and turns null when the model is
// destroyed. The three lookups below follow the same pattern.
PropInstance *PropertyBrowser::selectedPropInstance() const
{
    // The scene registers only PropInstances.
    return m_shownKind == SceneObjectKind::PlacedObject && m_shownPlacedId && m_placedModel
        ? static_cast<PropInstance *>(m_placedModel->placedObject(m_shownPlacedId))
        : nullptr;
}

RegionData *PropertyBrowser::selectedRegion() const
{
    // The scene registers only the map's regions.
    return m_shownKind == SceneObjectKind::Region && m_shownPlacedId && m_placedModel
        ? static_cast<RegionData *>(m_placedModel->region(m_shownPlacedId))
        : nullptr;
}

const ruravor::SceneGoal *PropertyBrowser::selectedGoal() const
{
    return m_shownKind == SceneObjectKind::Goal && m_shownPlacedId && m_placedModel
        ? m_placedModel->goal(m_shownPlacedId)
        : nullptr;
}

RouteData *PropertyBrowser::activePatrolRoute() const
{
    return m_shownKind == SceneObjectKind::Route && m_shownPlacedId && m_placedModel
        ? static_cast<RouteData *>(m_placedModel->route(m_shownPlacedId))
        : nullptr;
}

void PropertyBrowser::holdShownPlaced(PropInstance *prop)
{
    holdShown(SceneObjectKind::PlacedObject, prop->uniqueId(), prop->sceneModel());
}

void PropertyBrowser::holdShown(SceneObjectKind kind, int id, SceneModel *model)
{
    m_shownKind = kind;
    m_shownPlacedId = id;
    // Connecting to the same model again would run each slot twice per signal, so a new object of
    // the same model only changes the kind and number.
    if (model == m_placedModel)
        return;
    // Drops every connection from the old model to this dock in one call, so slots connected below
    // need no matching disconnect.
    if (m_placedModel)
        disconnect(m_placedModel, nullptr, this, nullptr);
    m_placedModel = model;
    if (!model)
        return;
    connect(model, &SceneModel::objectsAboutToBeRemoved, this,
            &PropertyBrowser::placedObjectsGoing);
    connect(model, &SceneModel::objectsChanged, this, &PropertyBrowser::shownObjectsChanged);
    connect(model, &SceneModel::objectsAdded, this, &PropertyBrowser::sceneNamesChanged);
    connect(model, &SceneModel::objectsAdded, this, &PropertyBrowser::shownObjectsBack);
    connect(model, &SceneModel::objectRenumbered, this, &PropertyBrowser::shownObjectRenumbered);
    connect(model, &SceneModel::objectsRemoved, this, &PropertyBrowser::sceneNamesChanged);
    connect(model, &SceneModel::settingsChanged, this, &PropertyBrowser::shownSettingsChanged);
    // The whole scene read again: nothing shown before is the scene's any more.
    connect(model, &SceneModel::reloaded, this, &PropertyBrowser::resetBrowser);
}

void PropertyBrowser::placedObjectsGoing(SceneObjectKind kind, const QList<int> &ids)
{
    // The rows edit the object's message in place: none may outlive it.
    if (kind != m_shownKind || !m_shownPlacedId || !ids.contains(m_shownPlacedId))
        return;
    // The number, the object id and the page kind are read before resetBrowser, which clears what
    // they are read from; the route can still be looked up because the signal comes before the
    // removal.
    const int id = m_shownPlacedId;
    const RouteData *route = activePatrolRoute();
    const QString idRef = route ? route->idRef : QString();
    const bool kept = (kind == SceneObjectKind::Region && m_pageKind == RegionPage)
        || (kind == SceneObjectKind::Route && m_pageKind == PatrolRoutePage);
    resetBrowser();
    // Must follow resetBrowser, since clearSelectedItem inside it wipes the gone fields.
    if (kept) {
        m_goneKind = kind;
        m_goneId = id;
        m_goneIdRef = idRef;
    }
}

void PropertyBrowser::shownObjectsBack(SceneObjectKind kind, const QList<int> &ids)
{
    // A gone number of 0 means no return is awaited; clearSelectedItem sets it so.
    if (!m_goneId || kind != m_goneKind || !m_placedModel)
        return;
    for (int id : ids) {
        if (kind == SceneObjectKind::Region && id == m_goneId) {
            showRegion(static_cast<RegionData *>(m_placedModel->region(id)));
            return;
        }
        RouteData *route = kind == SceneObjectKind::Route
            ? static_cast<RouteData *>(m_placedModel->route(id))
            : nullptr;
        // A route that left as number 7 and returns as number 9 is still found by its object id.
        // An empty id is never compared, or any route without one would pass for the lost route.
        if (route && (id == m_goneId || (!m_goneIdRef.isEmpty() && route->idRef == m_goneIdRef))) {
            showPatrolRoute(route);
            return;
        }
    }
}

void PropertyBrowser::shownObjectRenumbered(SceneObjectKind kind, int, int newId)
{
    // An object may be added under another number first and get its old one afterwards, so a
    // renumbering is treated like an arrival under the new number.
    shownObjectsBack(kind, { newId });
}

// While a row of the prop page applies its own edit, m_editingProp keeps the change signal from
// rebuilding the page under that row. The change then falls through to sceneNamesChanged, which
// ignores placed objects.
void PropertyBrowser::shownObjectsChanged(SceneObjectKind kind, const QList<int> &ids)
{
    // A goal changed by an undo, a rename or this page itself shows as it is now.
    if (kind == SceneObjectKind::Goal && kind == m_shownKind && m_pageKind == GoalPage
        && m_shownPlacedId && ids.contains(m_shownPlacedId))
        showGoal(m_placedModel, m_shownPlacedId);
    // A prop or actor changed by an undo, the map or another dock shows as it is now.
    else if (kind == SceneObjectKind::PlacedObject && kind == m_shownKind && m_pageKind == PropPage
             && !m_editingProp && m_shownPlacedId && ids.contains(m_shownPlacedId))
        refreshSelectedItem();
    else
        sceneNamesChanged(kind, ids);
}

void PropertyBrowser::sceneNamesChanged(SceneObjectKind kind, const QList<int> &)
{
    // An actor's page lists the scene's teams and dimensions to choose from.
    if (kind != SceneObjectKind::Team && kind != SceneObjectKind::Dimension)
        return;
    PropInstance *prop = m_pageKind == PropPage ? selectedPropInstance() : nullptr;
    if (prop && prop->isActor())
        showPropInstance(prop);
}

bool PropertyBrowser::isShowing(const void *object) const
{
    // The null test comes first because the lookups return null for whatever is not shown, and a
    // null object would otherwise match them.
    return object
        && (object == selectedPropInstance() || object == selectedRegion()
            || object == activePatrolRoute() || object == m_selectedVariable
            || object == selectedGoal() || object == m_selectedScratchpad);
}

// The manager is replaced before the factory, since replaceFactory binds the new factory to the
// current manager. Clearing m_building also ends a page that was begun but not finished.
void PropertyBrowser::resetBrowser()
{
    clearSelectedItem();
    replaceManager();
    replaceFactory();
    ui->propertyBrowser->setPropertiesWithoutValueMarked(true);
    ui->propertyBrowser->setRootIsDecorated(false);
    m_building = false;
}

void PropertyBrowser::setButtonsEnabled(bool addProperty, bool removeProperty, bool editChar,
                                        bool editInteractions)
{
    ui->addProperty->setEnabled(addProperty);
    ui->removeProperty->setEnabled(removeProperty);
    // Only this button is tied to the read-only flag, because setReadOnly hides the other three
    // and leaves this one in view.
    ui->editChar->setEnabled(editChar && !m_readOnly);
    ui->editInteractions->setEnabled(editInteractions);
}

// A page can be rebuilt from inside its own manager's valueChanged (or an editor's signal),
// so the old manager and factory must outlive the current call.
void PropertyBrowser::retire(QObject *object)
{
    if (!object)
        return;
    // Cut off from the dock first, so nothing the object still emits before its deletion reaches a
    // value slot of the next page.
    object->disconnect(this);
    object->deleteLater();
    // Entries already destroyed have become null and are dropped here, which keeps the list from
    // growing with each page. The rest stay listed for the destructor, in case the dock goes
    // before the event loop deletes them.
    m_retired.removeAll(QPointer<QObject>());
    m_retired.append(object);
}

void PropertyBrowser::replaceManager()
{
    // A row's editor goes with the rows: the focus stays with the dock's tree rather than
    // passing to a field of another dock, which would leave the scene's Undo and Redo.
    if (QWidget *focus = QApplication::focusWidget();
        focus && ui->propertyBrowser->isAncestorOf(focus)) {
        if (auto *tree = ui->propertyBrowser->findChild<QTreeView *>())
            tree->setFocus(Qt::OtherFocusReason);
    }
    // The rows leave the sheet and the factory is unbound while the old manager is still whole;
    // only then is it retired.
    ui->propertyBrowser->clear();
    if (m_variantManager) {
        ui->propertyBrowser->unsetFactoryForManager(m_variantManager);
        retire(m_variantManager);
    }
    m_variantManager = new QtVariantPropertyManager();
    // These records belong to the old manager's rows. The targets are keyed by row address, so a
    // stale entry could be taken for the target of a new row that gets the same address.
    m_rowNames.clear();
    m_notedRows = 0;
    m_groups.clear();
    m_rowTargets.clear();
}

void PropertyBrowser::replaceFactory()
{
    // Needs a current manager, so callers run replaceManager or addSubProperty before it.
    retire(m_variantFactory);
    m_variantFactory = new QtVariantEditorFactory();
    ui->propertyBrowser->setFactoryForManager(m_variantManager, m_variantFactory);
}

QtVariantProperty *PropertyBrowser::beginPage(int kind, const QString &groupName,
                                              const QColor &background)
{
    m_pageKind = kind;
    replaceManager();
    // Stays set until finishPage or resetBrowser, and keeps addSubProperty from taking the page's
    // own rows for custom properties added by the user.
    m_building = true;
    if (groupName.isEmpty())
        return nullptr;
    return addGroup(groupName, background);
}

QtVariantProperty *PropertyBrowser::findGroup(const QString &name) const
{
    return m_groups.value(name);
}

QtVariantProperty *PropertyBrowser::addGroup(const QString &name, const QColor &background)
{
    if (QtVariantProperty *group = findGroup(name))
        return group;
    QString unique = name;
    QtVariantProperty *group =
        addSubProperty(nullptr, QtVariantPropertyManager::groupTypeId(), unique, true);
    // Filed under the name asked for, not the one shown: if a row already took "Team", the group
    // reads "Team_1" but findGroup("Team") still finds it.
    m_groups.insert(name, group);
    QtBrowserItem *item = ui->propertyBrowser->addProperty(group);
    if (background.isValid()) {
        ui->propertyBrowser->setAlternatingRowColors(true);
        ui->propertyBrowser->setBackgroundColor(item, background);
    }
    return group;
}

void PropertyBrowser::finishPage(ValueSlot slot)
{
    replaceFactory();
    ui->propertyBrowser->setPropertiesWithoutValueMarked(true);
    ui->propertyBrowser->setRootIsDecorated(false);
    m_building = false;
    // A read-only sheet opens no editors and takes no edits.
    if (m_readOnly) {
        // replaceFactory has just bound the factory, so it is unbound again; returning here also
        // leaves valueChanged unconnected.
        ui->propertyBrowser->unsetFactoryForManager(m_variantManager);
        return;
    }
    // Connected last, so values set while the page was being filled did not arrive as edits by the
    // user.
    connect(m_variantManager, &QtVariantPropertyManager::valueChanged, this, slot);
}

// Every name below the row (vector and colour components) counts for uniqueness too.
void PropertyBrowser::noteNames(QtProperty *property)
{
    m_rowNames.insert(property->propertyName());
    const QList<QtProperty *> children = property->subProperties();
    for (QtProperty *child : children)
        noteNames(child);
}

void PropertyBrowser::noteManagerNames()
{
    const QSet<QtProperty *> rows = m_variantManager->properties();
    // An equal row count is taken to mean the records still fit, which spares a full pass over the
    // rows for each row added.
    if (rows.size() == m_notedRows)
        return;
    m_rowNames.clear();
    for (QtProperty *row : rows)
        m_rowNames.insert(row->propertyName());
    m_notedRows = rows.size();
}

bool PropertyBrowser::isCustomPropertyId(const QString &id) const
{
    // Off the prop page, or for a prop without instance data, there are no custom ids to collide
    // with.
    if (m_pageKind != PropPage || !selectedPropInstance()
        || !selectedPropInstance()->instanceData())
        return false;
    const std::string wanted = id.toStdString();
    for (const ruravor::CustomProperty &custom :
         selectedPropInstance()->instanceData()->properties())
        if (custom.property_id() == wanted)
            return true;
    return false;
}

QtVariantProperty *PropertyBrowser::addSubProperty(QtProperty *parent, int propertyType,
                                                   QString &name, bool fixedRow)
{
    // A row can be asked for before any page was begun, so the manager is made on demand.
    if (!m_variantManager)
        replaceManager();
    // A custom property added by the user must get an id the prop does not hold yet, so its
    // row edits that property alone; rows made while a page is built never add one.
    const bool newCustom = !fixedRow && !m_building && m_pageKind == PropPage
        && selectedPropInstance() && selectedPropInstance()->instanceData();
    noteManagerNames();
    const QString base = name;
    QString candidate = base;
    // The suffix is always put on the original name: with "Speed" and "Speed_1" taken the result
    // is "Speed_2", not "Speed_1_1". For a custom property the prop's stored ids count as taken
    // too, even when no row carries them.
    for (int counter = 1;
         m_rowNames.contains(candidate) || (newCustom && isCustomPropertyId(candidate)); ++counter)
        candidate = base + QLatin1Char('_') + QString::number(counter);

    QtVariantProperty *row = m_variantManager->addProperty(propertyType, candidate);
    // The manager gives no row for a type it does not support; the caller's name is then left
    // unchanged and nothing is recorded.
    if (!row)
        return nullptr;
    noteNames(row);
    // Taken after the new names are noted, so the next noteManagerNames finds the counts equal and
    // skips its rebuild.
    m_notedRows = m_variantManager->properties().size();
    if (parent)
        parent->addSubProperty(row);
    name = candidate;

    if (newCustom) {
        // A change signal raised by the step would otherwise rebuild the page and retire the
        // manager of the very row about to be returned. The guard restores the earlier value on
        // leaving the block, so nested edits keep their flag.
        const QScopedValueRollback editing(m_editingProp, true);
        if (SceneDocument *document = scene())
            document->pushStep(new CommandPropInstanceLocalPropertyAdd(
                document, selectedPropInstance(), candidate, propertyType, row->value(), nullptr));
    }
    return row;
}

QtVariantProperty *PropertyBrowser::addRow(QtProperty *parent, int propertyType,
                                           const QString &name, int field, int index,
                                           const QString &key)
{
    QString unique = name;
    QtVariantProperty *row = addSubProperty(parent, propertyType, unique, true);
    if (row)
        bindRow(row, field, index, key);
    return row;
}

void PropertyBrowser::bindRow(QtProperty *row, int field, int index, const QString &key)
{
    if (row)
        m_rowTargets.insert(row, RowTarget { field, index, key });
}

const PropertyBrowser::RowTarget *PropertyBrowser::rowTarget(QtProperty *row) const
{
    // The pointer leads into the hash and holds only until m_rowTargets next changes, as bindRow,
    // forgetRow or a new page do; copy the target before anything that may rebuild.
    const auto it = m_rowTargets.constFind(row);
    return it == m_rowTargets.constEnd() ? nullptr : &it.value();
}

void PropertyBrowser::forgetRow(QtProperty *row)
{
    if (!row)
        return;
    // The row must still be alive, since its name and children are read here, so this runs before
    // the row is deleted.
    m_rowTargets.remove(row);
    m_rowNames.remove(row->propertyName());
    const QList<QtProperty *> children = row->subProperties();
    for (QtProperty *child : children)
        forgetRow(child);
}

QtProperty *PropertyBrowser::currentProperty() const
{
    QtBrowserItem *item = ui->propertyBrowser->currentItem();
    return item ? item->property() : nullptr;
}

void PropertyBrowser::refreshSelectedItem()
{
    // The stored kind lets at most one of the numbered lookups succeed, so their order does not
    // decide between them. Each branch rebuilds the page from the object as it is now; when none
    // applies, as on the message page, the sheet stays as it is.
    if (selectedPropInstance())
        showPropInstance(selectedPropInstance());
    else if (RegionData *region = selectedRegion())
        showRegion(region);
    else if (RouteData *route = activePatrolRoute())
        showPatrolRoute(route);
    else if (m_selectedVariable)
        showSingleItem(m_selectedVariable, false);
    else if (selectedGoal())
        showGoal(m_placedModel, m_shownPlacedId);
    else if (m_lightingShown)
        showMapLighting(m_placedModel);
    else if (m_selectedScratchpad)
        showScratchpad(m_selectedScratchpad);
}
