/*
 * Keeps a tree of four groups in step with the scene model, one row per object in a group. fill
 * builds the rows once, after which the model's signals add, drop, relabel, move or renumber them.
 * m_rows finds a row by object id and m_groups holds the parents, so adding or dropping a row must
 * update both the tree and the table. A placed object can have two rows, one as an actor and one
 * as an interactable prop, and the handlers treat the second separately.
 */
#include "scenecontentsmodel.h"

#include "contentpack.h"
#include "propinstance.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "stringconversion.h"

#include <QIcon>

using SceneTreeView::rowIcon;

namespace {

QIcon spawnerIcon(const PlacedObject *prop)
{
    return rowIcon(prop->isPlayerSpawner()
                       ? QStringLiteral(":/images/resources/system_playerspawner.png")
                       : QStringLiteral(":/images/resources/system_actorspawner.png"));
}

// The thumbnail is looked up in the pack the scene is edited in.
QIcon interactableIcon(const PlacedObject *prop, const QString &packPath)
{
    // The first view's texture gives the thumbnail; a prop without a definition or views falls
    // back to an icon for its kind.
    if (prop->propDef() && prop->propDef()->views_size() > 0)
        return QIcon(ContentPack::getThumbnail(
            packPath, FromStdString(prop->propDef()->views(0).texture().filename()), false, false,
            200));
    if (prop->isActor() || prop->isPlayerSpawner())
        return spawnerIcon(prop);
    return rowIcon(QStringLiteral(":/images/resources/ed_visibility_prop.png"));
}

// Camera is tested first, so a region with both flags set shows the camera icon.
QIcon regionIcon(const RegionData *region)
{
    if (region->isCamera)
        return rowIcon(QStringLiteral(":/images/resources/ed_region_camera.png"));
    if (region->isTeleporter)
        return rowIcon(QStringLiteral(":/images/resources/ed_region_teleporter.png"));
    return rowIcon(QStringLiteral(":/images/resources/ed_region_interactive.png"));
}

QIcon routeIcon()
{
    return rowIcon(QStringLiteral(":/images/resources/ed_visibility_path.png"));
}

bool isInteractable(const PlacedObject *object)
{
    return object && object->instanceData() && object->instanceData()->has_interactionroot();
}

// The object is kept as a bare void pointer, so a reader must cast it back to the type that was
// passed here. The row does not own it.
QStandardItem *objectRow(const QIcon &icon, const QString &label, void *object, SceneDataKind kind,
                         bool acceptsDrops)
{
    auto *row = new QStandardItem(icon, label);
    // One flags value, set once: selectable, never edited or dragged.
    Qt::ItemFlags flags = (row->flags() | Qt::ItemIsSelectable)
        & ~(Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    if (acceptsDrops)
        flags |= Qt::ItemIsDropEnabled;
    row->setFlags(flags);
    row->setData(QVariant::fromValue(object), SceneTreeView::ObjectRole);
    row->setData(int(kind), SceneTreeView::KindRole);
    row->setData(1, SceneTreeView::ObjectRowRole);
    return row;
}

// A null icon means the row's icon is left alone.
void setIfChanged(QStandardItem *row, const QIcon *icon, const QString &label)
{
    if (row->text() != label)
        row->setText(label);
    // Icons come from one cache: the same key is the same picture.
    if (icon && row->icon().cacheKey() != icon->cacheKey())
        row->setIcon(*icon);
}

// The row's place: where the model's order has it, or last.
void insertAt(QStandardItem *group, int position, QStandardItem *row)
{
    // Both -1 and a position past the end lead to appending.
    if (position >= 0 && position < group->rowCount())
        group->insertRow(position, row);
    else
        group->appendRow(row);
}

} // namespace

SceneContentsModel::SceneContentsModel(SceneDocument *document, QObject *parent)
    : SceneItemModel(parent)
    , m_document(document)
    , m_model(document->sceneModel())
{
    using SceneTreeView::groupRow;
    m_groups[Actors] = groupRow(QStringLiteral("Actors"), SceneDataKind::Actor, false);
    m_groups[InteractableProps] =
        groupRow(QStringLiteral("Interactable Props"), SceneDataKind::InteractableProp, false);
    m_groups[Regions] = groupRow(QStringLiteral("Regions"), SceneDataKind::Region, false);
    m_groups[Routes] = groupRow(QStringLiteral("Paths"), SceneDataKind::Path, false);
    for (QStandardItem *group : m_groups)
        appendRow(group);
    fill();
    SceneModel *model = m_model;
    connect(model, &SceneModel::objectsAdded, this, &SceneContentsModel::added);
    connect(model, &SceneModel::objectsAboutToBeRemoved, this,
            &SceneContentsModel::aboutToBeRemoved);
    connect(model, &SceneModel::objectsChanged, this, &SceneContentsModel::changed);
    connect(model, &SceneModel::objectMoved, this, &SceneContentsModel::moved);
    connect(model, &SceneModel::objectRenumbered, this, &SceneContentsModel::renumbered);
}

// Placed objects map to Actors alone; their possible row among the interactable props is handled
// by the callers. GroupCount means the kind has no group and must be ruled out before indexing.
SceneContentsModel::Group SceneContentsModel::groupOf(SceneObjectKind kind)
{
    switch (kind) {
    case SceneObjectKind::PlacedObject:
        return Actors;
    case SceneObjectKind::Region:
        return Regions;
    case SceneObjectKind::Route:
        return Routes;
    default:
        return GroupCount;
    }
}

SceneContentsModel::Group SceneContentsModel::groupOf(SceneDataKind kind)
{
    switch (kind) {
    case SceneDataKind::Actor:
        return Actors;
    case SceneDataKind::InteractableProp:
        return InteractableProps;
    case SceneDataKind::Region:
        return Regions;
    case SceneDataKind::Path:
        return Routes;
    default:
        return GroupCount;
    }
}

QStandardItem *SceneContentsModel::group(SceneDataKind kind) const
{
    const Group group = groupOf(kind);
    return group == GroupCount ? nullptr : m_groups[group];
}

QStandardItem *SceneContentsModel::row(SceneDataKind kind, int id) const
{
    const Group group = groupOf(kind);
    return group == GroupCount ? nullptr : m_rows[group].value(id);
}

void SceneContentsModel::fill()
{
    for (const int id : m_model->actorOrder()) {
        if (PlacedObject *actor = m_model->placedObject(id))
            addActorRow(actor);
    }
    for (const int id : m_model->propList(SceneModel::PropList::Interactable)) {
        if (PlacedObject *prop = m_model->placedObject(id))
            showInteractable(prop);
    }
    for (const SceneObjectKind kind : { SceneObjectKind::Region, SceneObjectKind::Route }) {
        for (const int id : m_model->order(kind))
            addMapObjectRow(kind, id);
    }
}

void SceneContentsModel::added(SceneObjectKind kind, const QList<int> &ids)
{
    if (kind == SceneObjectKind::PlacedObject) {
        for (const int id : ids) {
            PlacedObject *object = m_model->placedObject(id);
            if (!object)
                continue;
            // Not an either-or: an actor with interactions gets a row in both groups.
            if (object->isActor())
                addActorRow(object);
            if (isInteractable(object))
                showInteractable(object);
        }
    } else if (groupOf(kind) != GroupCount) {
        for (const int id : ids)
            addMapObjectRow(kind, id);
    }
}

void SceneContentsModel::addActorRow(PlacedObject *object)
{
    // An object already listed keeps its row; a second would overwrite the first in m_rows and
    // leave it beyond the reach of later removals.
    if (m_rows[Actors].contains(object->uniqueId()))
        return;
    auto *actor = static_cast<PropInstance *>(object);
    QStandardItem *row = objectRow(spawnerIcon(actor), m_document->actors().actorLabel(actor),
                                   actor, SceneDataKind::Actor, false);
    m_rows[Actors].insert(actor->uniqueId(), row);
    // Its place in the saving order; the rows above it are the actors before it.
    insertAt(m_groups[Actors], m_model->position(SceneObjectKind::PlacedObject, actor->uniqueId()),
             row);
}

// Brings the row in line with the object's present state, so it can be called after any change: it
// adds a missing row, drops one no longer due, and does nothing when both agree.
void SceneContentsModel::showInteractable(PlacedObject *object)
{
    QHash<int, QStandardItem *> &rows = m_rows[InteractableProps];
    const bool shown = rows.contains(object->uniqueId());
    if (shown == isInteractable(object))
        return;
    if (shown) {
        dropRows(InteractableProps, { object->uniqueId() });
        return;
    }
    auto *prop = static_cast<PropInstance *>(object);
    const QString label = prop->instanceData()->has_character_instance()
        ? m_document->actors().actorLabel(prop)
        : prop->displayName();
    QStandardItem *row = objectRow(interactableIcon(prop, m_document->activePackPath()), label,
                                   prop, SceneDataKind::InteractableProp, false);
    rows.insert(prop->uniqueId(), row);
    // Appended without asking the model for a position: after fill, new rows come last.
    m_groups[InteractableProps]->appendRow(row);
}

// Meant for regions and routes alone: any other kind would take the route branch. fill passes just
// these two, and added filters by group.
void SceneContentsModel::addMapObjectRow(SceneObjectKind kind, int id)
{
    const Group group = groupOf(kind);
    if (m_rows[group].contains(id))
        return;
    QStandardItem *row = nullptr;
    if (kind == SceneObjectKind::Region) {
        // Casting null gives null, so the check below still works.
        auto *region = static_cast<RegionData *>(m_model->region(id));
        if (!region)
            return;
        row = objectRow(regionIcon(region), region->name, region, SceneDataKind::Region, true);
    } else {
        auto *route = static_cast<RouteData *>(m_model->route(id));
        if (!route)
            return;
        row = objectRow(routeIcon(), route->name, route, SceneDataKind::Path, true);
    }
    m_rows[group].insert(id, row);
    insertAt(m_groups[group], m_model->position(kind, id), row);
}

void SceneContentsModel::aboutToBeRemoved(SceneObjectKind kind, const QList<int> &ids)
{
    const Group group = groupOf(kind);
    if (group == GroupCount)
        return;
    // Rows hold raw pointers to the objects, so they are taken out on the notice that precedes the
    // removal.
    dropRows(group, ids);
    if (kind == SceneObjectKind::PlacedObject)
        dropRows(InteractableProps, ids);
}

void SceneContentsModel::dropRows(Group group, const QList<int> &ids)
{
    // All row numbers are read before any row is removed, so they refer to the same state of the
    // group. take empties the table entry at once, and ids without a row are skipped.
    QList<int> rows;
    for (const int id : ids) {
        if (QStandardItem *row = m_rows[group].take(id))
            rows.append(row->row());
    }
    SceneTreeView::removeRowsOf(m_groups[group], rows);
}

void SceneContentsModel::changed(SceneObjectKind kind, const QList<int> &ids)
{
    const Group group = groupOf(kind);
    if (group == GroupCount)
        return;
    for (const int id : ids) {
        relabel(group, id);
        if (kind != SceneObjectKind::PlacedObject)
            continue;
        // Interactions given or taken away show or hide the prop's row.
        if (PlacedObject *object = m_model->placedObject(id)) {
            // Shown or hidden first, then relabelled: a row that was there already gets its new
            // text, and one just dropped is not found.
            showInteractable(object);
            relabel(InteractableProps, id);
        }
    }
}

// Refreshes the text, and for regions the icon, from the object's current state. The row stays in
// its place, and an id without a row or an object is passed over.
void SceneContentsModel::relabel(Group group, int id)
{
    QStandardItem *row = m_rows[group].value(id);
    if (!row)
        return;
    switch (group) {
    case Actors:
        if (auto *actor = static_cast<PropInstance *>(m_model->placedObject(id)))
            setIfChanged(row, nullptr, m_document->actors().actorLabel(actor));
        break;
    case InteractableProps:
        if (auto *prop = static_cast<PropInstance *>(m_model->placedObject(id));
            prop && prop->instanceData())
            setIfChanged(row, nullptr,
                         prop->instanceData()->has_character_instance()
                             ? m_document->actors().actorLabel(prop)
                             : prop->displayName());
        break;
    case Regions:
        if (auto *region = static_cast<RegionData *>(m_model->region(id))) {
            // The icon depends on the region's flags, which may have changed along with the name.
            const QIcon icon = regionIcon(region);
            setIfChanged(row, &icon, region->name);
        }
        break;
    case Routes:
        if (const RouteData *route = m_model->route(id))
            setIfChanged(row, nullptr, route->name);
        break;
    case GroupCount:
        break;
    }
}

void SceneContentsModel::relabelAll()
{
    if (!m_model)
        return;
    for (int group = 0; group < GroupCount; ++group) {
        // relabel changes the items and not m_rows, so the iteration stays valid.
        for (auto row = m_rows[group].cbegin(); row != m_rows[group].cend(); ++row)
            relabel(Group(group), row.key());
    }
}

void SceneContentsModel::moved(SceneObjectKind kind, int id, int position)
{
    // Interactable props keep their order here, since groupOf gives Actors for placed objects.
    const Group group = groupOf(kind);
    QStandardItem *row = group == GroupCount ? nullptr : m_rows[group].value(id);
    if (!row || position < 0 || position >= m_groups[group]->rowCount() || row->row() == position)
        return;
    QStandardItem *parent = m_groups[group];
    // The row is taken out before it is inserted, so position is the final index: moving A to 2 in
    // A B C D gives B C A D. The taken item is the same object, so m_rows still points to it.
    parent->insertRow(position, parent->takeRow(row->row()));
}

void SceneContentsModel::renumbered(SceneObjectKind kind, int oldId, int newId)
{
    const Group group = groupOf(kind);
    if (group == GroupCount)
        return;
    // Just the keys change; the rows hold the object's pointer and not its id.
    const Group groups[] = { group, InteractableProps };
    for (const Group held : groups) {
        // The interactable table is keyed by placed objects' ids, so a region or route number must
        // not be looked up in it.
        if (held == InteractableProps && kind != SceneObjectKind::PlacedObject)
            continue;
        if (QStandardItem *row = m_rows[held].take(oldId))
            m_rows[held].insert(newId, row);
    }
}
