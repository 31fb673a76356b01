// The scene's map objects (SceneMapObjects): the placed props, regions and routes, and the map.
#include "contentfile.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "heldmapobjects.h"
#include "mapobjectedits.h"
#include "projectfileindex.h"
#include "propinstance.h"
#include "qvector3.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenehost.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "sceneviewlink.h"
#include "stringconversion.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QSet>

// The scene's map objects: actors, interactable props, regions and patrol routes. Their
// classes belong to the map view; until those land the operations keep the trees only.

SceneMapObjects::SceneMapObjects(SceneDocument &scene)
    : m_scene(scene)
    , m_model(scene.m_model)
{
}

RouteData *SceneMapObjects::findPatrolRoute(const QString &id) const
{
    for (int row = 0; row < patrolRouteCount(); ++row) {
        RouteData *route = getPatrolRouteAt(row);
        if (route && route->idRef == id)
            return route;
    }
    return nullptr;
}

RegionData *SceneMapObjects::findRegion(const QString &id) const
{
    for (int row = 0; row < regionCount(); ++row) {
        RegionData *region = getRegionAt(row);
        if (region && region->idRef == id)
            return region;
    }
    return nullptr;
}

void SceneMapObjects::registerPlacedProp(PropInstance *instance)
{
    if (noteMapProp(instance))
        m_model->addPlacedObject(instance);
}

bool SceneMapObjects::noteMapProp(PropInstance *instance)
{
    if (!instance || !instance->instanceData())
        return false;
    dropMapPropTags(instance);
    instance->setTagsNoted(true);
    // Nothing is counted for it now, so taking the tags off first would only search every
    // reference of each tag.
    m_scene.m_names.updateTagRefs(QStringList(), instance->getTags(), instance->instanceData(),
                                  SceneNameUser::object(instance->uniqueId()));
    m_scene.m_actors.updateActorAppearance(instance);
    return true;
}

void SceneMapObjects::dropMapPropTags(PropInstance *instance)
{
    if (!instance || !instance->tagsNoted())
        return;
    m_scene.m_names.updateTagRefs(instance->getTags(), QStringList(), nullptr,
                                  SceneNameUser::object(instance->uniqueId()));
    instance->setTagsNoted(false);
}

void SceneMapObjects::placeMapProp(PropInstance *instance, const QVector3 &position,
                                   int orientation, SceneMap *map, bool shown)
{
    if (!instance || !instance->instanceData())
        return;
    (map ? map : m_scene.m_sceneMap.get())->addPropInstance(instance);
    if (!shown) {
        instance->setPosition(position);
        if (orientation != -1)
            instance->setOrientation(orientation);
    }
    registerPlacedProp(instance);
}

void SceneMapObjects::forgetPlacedProps(const std::vector<PropInstance *> &instances)
{
    // The docks let go of every prop while the props still exist.
    QList<PlacedObject *> registered;
    for (PropInstance *instance : instances) {
        if (instance->sceneModel() == m_model)
            registered.append(instance);
    }
    if (!registered.isEmpty())
        m_model->removePlacedObjects(registered);
    // One walk over the lists and tag references, not one per prop.
    QSet<PropInstance *> going;
    QHash<int, QStringList> rowTags;
    going.reserve(qsizetype(instances.size()));
    for (PropInstance *instance : instances) {
        going.insert(instance);
        // A prop without tags holds no tag references to drop.
        if (instance->tagsNoted() && instance->instanceData()
            && instance->instanceData()->generaltags_size() > 0)
            rowTags.insert(instance->uniqueId(), instance->getTags());
    }
    m_scene.m_actors.forgetMapProps(going, rowTags);
    for (PropInstance *instance : instances)
        instance->setTagsNoted(false);
}

bool SceneDocument::openMap(const QString &path, const QString &packId, bool askToSave)
{
    m_mapFailure.clear();
    const bool windowed = m_host != nullptr;
    if (windowed && askToSave && !m_host->maybeSaveScene())
        return false;
    if (!windowed && path.isEmpty())
        return false;
    // Read before the open map goes: one that cannot be opened leaves that map as it was.
    std::unique_ptr<ruravor::MapDef> map = m_sceneMap->read(path, packId, &m_mapFailure);
    if (!map) {
        if (windowed) {
            // The window's box tells it; the load has nothing more to say.
            m_host->mapFailed(m_mapFailure);
            m_mapFailure.clear();
        } else if (m_mapFailure.isEmpty()) {
            m_mapFailure =
                QObject::tr("The map file %1 cannot be read.").arg(QDir::toNativeSeparators(path));
        }
        return false;
    }
    closeSceneMap();
    // The props of a definition refused for its grid stay out of sight, kept as stored.
    QString setAside;
    map =
        m_sceneMap->setAsideUnplaceable(ContentRename::shownPath(path), std::move(map), &setAside);
    if (!setAside.isEmpty())
        warn(tr("Missing Prop Definitions"), setAside);
    if (!placeMapData(path, packId, std::move(map)))
        return false;
    // The map opened is a file of the document, also without a scene: a rename of what it
    // names reaches it in memory rather than on disk behind it.
    const QString opened = QDir::cleanPath(path);
    for (const File &file : files()) {
        if (file.path != opened && file.path.contains(QLatin1String(".qvm.")))
            forgetFile(file.path);
    }
    recordFile(opened);
    if (windowed)
        m_host->statusMessage(QObject::tr("File loaded"), 2000);
    return true;
}

bool SceneDocument::placeMapData(const QString &path, const QString &packId,
                                 std::unique_ptr<ruravor::MapDef> map)
{
    // The view comes first, so that it and the docks hear of every prop the map places.
    emit mapOpening();
    if (!m_sceneMap->place(path, std::move(map), m_libraries->playerSpawner())) {
        emit mapClosing();
        releaseMap();
        return false;
    }
    QList<PlacedObject *> placed;
    placed.reserve(m_sceneMap->propInstances().size());
    for (PropInstance *instance : std::as_const(m_sceneMap->propInstances())) {
        if (m_mapObjects.noteMapProp(instance))
            placed.append(instance);
    }
    // One signal for the whole map: the view shows its props in one pass.
    m_model->addPlacedObjects(placed);
    emit mapOpened(packId);
    return true;
}

void SceneDocument::closeSceneMap()
{
    // The closing view takes the scene that goes with it: let it go first, so that closing it
    // does not count and analyse that scene again just before it is cleared.
    m_view = nullptr;
    // The view goes before the props it shows, all its tiles at once.
    emit mapClosing();
    releaseMap();
}

void SceneDocument::releaseMap()
{
    const std::vector<PropInstance *> instances = m_sceneMap->takePropInstances();
    m_mapObjects.forgetPlacedProps(instances);
    qDeleteAll(instances);
    m_sceneMap->reset();
}

PropInstance *SceneMapObjects::findPropInstanceByUniqueId(int uniqueId) const
{
    // The scene registers only the map's props and its actors, both drawn as PropInstance.
    return static_cast<PropInstance *>(m_model->placedObject(uniqueId));
}

QGraphicsItem *SceneMapObjects::findMapItemByUniqueId(int uniqueId) const
{
    return m_scene.m_view ? m_scene.m_view->itemForId(uniqueId) : nullptr;
}

namespace {

// A route and its nodes, as the model registers them.
QList<SceneObject *> routeObjects(RouteData *route)
{
    QList<SceneObject *> objects { route };
    for (RouteNodeData *node : std::as_const(route->nodes))
        objects.append(node);
    return objects;
}

} // namespace

namespace {

// The order held objects go back in: rising places, each then finds the objects before it
// in place; those without a place append after, in their own order.
std::vector<size_t> placingOrder(const std::vector<HeldMapObjects::Entry> &entries)
{
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&entries](size_t a, size_t b) {
        // -1 sorts last.
        return unsigned(entries[a].place) < unsigned(entries[b].place);
    });
    return order;
}

// What an object needs to come back, read from the scene: a region's or node's stored form
// and place, and for a prop or actor the object itself (in *prop) and an actor's place. False
// when the scene does not hold it.
bool describeMapObject(const SceneDocument &scene, HeldMapObjects::Entry &entry,
                       PropInstance **prop)
{
    const SceneModel *model = scene.sceneModel();
    *prop = nullptr;
    switch (entry.object.kind) {
    case SceneObjectKind::PlacedObject:
        *prop = scene.mapObjects().findPropInstanceByUniqueId(entry.object.id);
        if (!*prop || !(*prop)->instanceData())
            return false;
        // A prop of the scene's map, or an actor.
        if (!(*prop)->isActor()
            && scene.sceneMap()->propInstances().value(entry.object.id) != *prop)
            return false;
        entry.place = (*prop)->isActor() ? scene.actors().actorPosition(*prop) : -1;
        return true;
    case SceneObjectKind::Region:
        if (const auto *region = static_cast<const RegionData *>(model->region(entry.object.id))) {
            entry.region.reset(region->toRegionDef());
            entry.position = region->anchorPosition;
            entry.place = model->position(SceneObjectKind::Region, entry.object.id);
            return true;
        }
        return false;
    case SceneObjectKind::RouteNode:
        if (auto *node = static_cast<RouteNodeData *>(model->routeNode(entry.object.id))) {
            entry.node.reset(node->writeToPathNode());
            entry.position = node->position;
            entry.routeIdRef = node->routeIdRef;
            entry.place = node->route ? int(node->route->nodes.indexOf(node)) : -1;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Each object once, in order.
QList<MapObjectRef> distinctObjects(const QList<MapObjectRef> &objects)
{
    QList<MapObjectRef> distinct;
    QSet<QPair<int, int>> seen;
    for (const MapObjectRef &object : objects) {
        const QPair<int, int> key(int(object.kind), object.id);
        if (!seen.contains(key)) {
            seen.insert(key);
            distinct.append(object);
        }
    }
    return distinct;
}

// The objects the scene holds, each once, as entries without their props; props gets the
// prop or actor of each entry that has one, in order.
HeldMapObjects readMapObjects(const SceneDocument &scene, const QList<MapObjectRef> &objects,
                              QList<PropInstance *> *props)
{
    HeldMapObjects held;
    for (const MapObjectRef &object : distinctObjects(objects)) {
        HeldMapObjects::Entry entry;
        entry.object = object;
        PropInstance *prop = nullptr;
        if (!describeMapObject(scene, entry, &prop))
            continue;
        if (prop)
            props->append(prop);
        held.entries().push_back(std::move(entry));
    }
    return held;
}

} // namespace

HeldMapObjects SceneMapObjects::copyMapObjects(const QList<MapObjectRef> &objects) const
{
    QList<PropInstance *> props;
    HeldMapObjects held = readMapObjects(m_scene, objects, &props);
    qsizetype next = 0;
    for (HeldMapObjects::Entry &entry : held.entries()) {
        if (entry.object.kind != SceneObjectKind::PlacedObject)
            continue;
        const PropInstance *prop = props.at(next++);
        entry.prop.reset(prop->clone(true, prop->isActor()));
        if (!entry.prop)
            continue;
        entry.prop->setUniqueId(prop->uniqueId());
        entry.prop->setGridPoint(prop->position());
    }
    return held;
}

HeldMapObjects SceneMapObjects::takeMapObjects(const QList<MapObjectRef> &objects)
{
    // Every place is read before anything goes: the places the objects had together.
    QList<PropInstance *> props;
    HeldMapObjects held = readMapObjects(m_scene, objects, &props);
    const QList<PlacedObject *> placed(props.cbegin(), props.cend());
    std::vector<PropInstance *> mapProps;
    QList<PropInstance *> actors;
    for (PropInstance *prop : std::as_const(props)) {
        if (prop->isActor())
            actors.append(prop);
        else
            mapProps.push_back(prop);
    }
    QList<RegionData *> regions;
    QList<RouteNodeData *> nodes;
    for (const HeldMapObjects::Entry &entry : held.entries()) {
        if (entry.object.kind == SceneObjectKind::Region)
            regions.append(static_cast<RegionData *>(m_model->region(entry.object.id)));
        else if (entry.object.kind == SceneObjectKind::RouteNode)
            nodes.append(static_cast<RouteNodeData *>(m_model->routeNode(entry.object.id)));
    }
    // The views let go of all of them, once for each kind, while they still exist.
    m_model->removePlacedObjects(placed);
    QList<SceneObject *> others(regions.cbegin(), regions.cend());
    others.append(QList<SceneObject *>(nodes.cbegin(), nodes.cend()));
    m_model->removeObjects(others);

    forgetPlacedProps(mapProps);
    for (PropInstance *prop : mapProps)
        m_scene.m_sceneMap->removePropInstance(prop->uniqueId());
    for (PropInstance *actor : std::as_const(actors))
        m_scene.m_actors.detachActor(actor);
    // The props and actors are held themselves; regions and nodes were read.
    qsizetype next = 0;
    for (HeldMapObjects::Entry &entry : held.entries()) {
        if (entry.object.kind == SceneObjectKind::PlacedObject)
            entry.prop.reset(props.at(next++));
    }
    for (RegionData *region : std::as_const(regions))
        delete region;
    QSet<RouteData *> routes;
    for (RouteNodeData *node : std::as_const(nodes)) {
        if (node->route && node->route->nodes.removeOne(node))
            routes.insert(node->route);
        delete node;
    }
    for (RouteData *route : std::as_const(routes))
        renumberRoute(route);
    return held;
}

QList<MapObjectRef> SceneMapObjects::putMapObjects(HeldMapObjects &held, QStringList *madeRoutes)
{
    std::vector<HeldMapObjects::Entry> &entries = held.entries();
    std::vector<bool> put(entries.size(), false);
    QList<PlacedObject *> placed;
    QList<SceneObject *> others;
    QSet<RouteData *> routes;
    // The routes made for nodes whose route is gone, by the id those nodes name.
    QHash<QString, RouteData *> made;
    // The saving places of the actors and regions put back, in rising order.
    QList<QPair<MapObjectRef, int>> places;
    for (const size_t i : placingOrder(entries)) {
        HeldMapObjects::Entry &entry = entries[i];
        const bool kept = entry.object.id != 0;
        if (entry.prop) {
            if (!entry.prop->instanceData())
                continue;
            PropInstance *prop = entry.prop.release();
            if (prop->isActor()) {
                m_scene.m_actors.attachActor(prop);
                if (entry.place >= 0)
                    places.append(
                        { { SceneObjectKind::PlacedObject, prop->uniqueId() }, entry.place });
            } else {
                m_scene.m_sceneMap->addPropInstance(prop);
                noteMapProp(prop);
            }
            placed.append(prop);
            entry.object.id = prop->uniqueId();
        } else if (entry.region) {
            auto *region = new RegionData(entry.region.get(), kept);
            if (kept)
                region->setUniqueId(entry.object.id);
            region->anchorPosition = entry.position;
            region->placeFarCorner();
            if (entry.place >= 0)
                places.append({ { SceneObjectKind::Region, region->uniqueId() }, entry.place });
            others.append(region);
            entry.object.id = region->uniqueId();
        } else if (entry.node) {
            RouteData *route = made.value(entry.routeIdRef);
            if (!route && !entry.routeIdRef.isEmpty())
                route = findPatrolRoute(entry.routeIdRef);
            if (!route) {
                // A node put back brings its route back under that route's id; a new node
                // starts a route of its own.
                route = addPatrolRoute(nullptr);
                if (kept && !entry.routeIdRef.isEmpty())
                    route->idRef = entry.routeIdRef;
                made.insert(entry.routeIdRef, route);
                if (madeRoutes)
                    madeRoutes->append(route->idRef);
            }
            auto *node = new RouteNodeData(entry.node.get(), route);
            if (kept)
                node->setUniqueId(entry.object.id);
            node->position = entry.position;
            if (entry.place >= 0 && entry.place <= route->nodes.size())
                route->nodes.insert(entry.place, node);
            else
                route->nodes.append(node);
            others.append(node);
            routes.insert(route);
            entry.object.id = node->uniqueId();
        } else {
            continue;
        }
        put[i] = true;
    }
    m_model->addPlacedObjects(placed);
    m_model->addObjects(others);
    // Each went last; in rising order each finds those before it in place.
    for (const QPair<MapObjectRef, int> &place : std::as_const(places))
        m_model->moveObject(place.first.kind, place.first.id, place.second);
    for (RouteData *route : std::as_const(routes))
        renumberRoute(route);
    QList<MapObjectRef> objects;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (put[i])
            objects.append(entries[i].object);
    }
    held.clear();
    return objects;
}

RegionData *SceneMapObjects::addRegion(const QVector3 &anchor, const ruravor::RegionDef *region,
                                       bool keepIdentifiers)
{
    auto *added = new RegionData(region, keepIdentifiers);
    added->anchorPosition = anchor;
    added->placeFarCorner();
    m_model->addObjects({ added });
    return added;
}

RouteData *SceneMapObjects::addPatrolRoute(const ruravor::PathRoute *route)
{
    auto *added = new RouteData(route);
    m_model->addObjects(routeObjects(added));
    refreshPatrolRoutes();
    return added;
}

RouteNodeData *SceneMapObjects::addPathNode(RouteData *route, const QVector3 &position, int index)
{
    if (!route)
        return nullptr;
    auto *node = new RouteNodeData(nullptr, route);
    node->position = position;
    QList<RouteNodeData *> &nodes = route->nodes;
    if (index >= 0 && index <= nodes.size())
        nodes.insert(index, node);
    else
        nodes.append(node);
    renumberRoute(route);
    m_model->addObjects({ node });
    return node;
}

void SceneMapObjects::removePathNode(RouteData *route, int index)
{
    if (!route || index < 0 || index >= route->nodes.size())
        return;
    RouteNodeData *node = route->nodes.at(index);
    m_model->removeObjects({ node });
    route->nodes.removeAt(index);
    delete node;
    renumberRoute(route);
}

void SceneMapObjects::deleteRegion(RegionData *region)
{
    m_model->removeObjects({ region });
    delete region;
}

void SceneMapObjects::deletePatrolRoute(RouteData *route)
{
    m_model->removeObjects(routeObjects(route));
    delete route;
}

void SceneMapObjects::removeRegion(RegionData *region)
{
    if (!region)
        return;
    deleteRegion(region);
}

void SceneMapObjects::removePatrolRoute(RouteData *route)
{
    if (!route)
        return;
    deletePatrolRoute(route);
}

void SceneMapObjects::renumberRoute(RouteData *route)
{
    // A route the user edits takes each node's place as its index, as the map view shows it,
    // with or without that view: a node added without one would otherwise keep index 0.
    if (route)
        route->renumberNodes();
}

void SceneMapObjects::refreshPatrolRoutes()
{
    // A scene without a map view keeps the indices of the routes it read.
    if (!m_scene.m_view)
        return;
    for (int row = 0; row < patrolRouteCount(); ++row)
        renumberRoute(getPatrolRouteAt(row));
}

void SceneMapObjects::clearRegions()
{
    while (RegionData *region = getRegionAt(0))
        deleteRegion(region);
}

void SceneMapObjects::clearPatrolRoutes()
{
    while (RouteData *route = getPatrolRouteAt(0))
        deletePatrolRoute(route);
}

void SceneDocument::writeMapObjects(ruravor::SceneDef *scene)
{
    for (int row = 0; row < m_mapObjects.regionCount(); ++row) {
        ruravor::RegionDef *entry = scene->add_regions();
        if (RegionData *region = m_mapObjects.getRegionAt(row)) {
            std::unique_ptr<ruravor::RegionDef> made(region->toRegionDef());
            entry->Swap(made.get());
        }
    }
    for (int row = 0; row < m_mapObjects.patrolRouteCount(); ++row) {
        ruravor::PathRoute *entry = scene->add_patrolroutes();
        if (RouteData *route = m_mapObjects.getPatrolRouteAt(row)) {
            std::unique_ptr<ruravor::PathRoute> made(route->writeToPathRoute());
            entry->Swap(made.get());
        }
    }
    for (int row = 0; row < m_actors.actorCount(); ++row) {
        PropInstance *actor = m_actors.getActorAt(row);
        if (actor && actor->instanceData())
            *scene->add_characters() = *actor->instanceData();
    }
}

bool SceneDocument::openChosenScene(const ProjectFile &record, QString *failure)
{
    if (failure)
        failure->clear();
    if (record.path.isEmpty())
        return false;
    // A zipped record's path names an archive entry, not a file: the reader checks it.
    if (!record.zipped) {
        QFile file(record.path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            warn(QObject::tr("Scene Editor"),
                 QObject::tr("Cannot read file %1:\n%2.").arg(record.path, file.errorString()));
            return false;
        }
    }
    if (openScene(record))
        return true;
    if (failure)
        *failure = openFailure(record);
    return false;
}

namespace {

// A name as a box can show it: control characters (a NUL ends a shown text) spelled out.
QString printableName(const QString &name)
{
    QString shown;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace

QString SceneDocument::openFailure(const ProjectFile &record) const
{
    const QString path = QDir::toNativeSeparators(record.path);
    std::unique_ptr<google::protobuf::Message> message(
        LoadProtobufFile(record.path, ruravor::SceneDef::descriptor(),
                         ContentPackRegistry()->value(record.packId), false));
    if (!message) {
        const QString detail = LastParseError();
        if (detail.isEmpty())
            return QObject::tr("The scene file %1 cannot be read.").arg(path);
        return QObject::tr("The scene file %1 is not a valid scene file:\n%2").arg(path, detail);
    }
    const auto *scene = static_cast<const ruravor::SceneDef *>(message.get());
    // The load has said which definition its actors need.
    if (!missingActorDefinition(*scene).isEmpty())
        return QString();
    // The name the load looks up (it ends at a NUL) and the name as stored.
    const QString map = scene->has_mapname() ? FromStdString(scene->mapname()) : QString();
    const QString stored = scene->has_mapname()
        ? QString::fromUtf8(scene->mapname().data(), qsizetype(scene->mapname().size()))
        : QString();
    if (map.isEmpty() && stored.isEmpty()) {
        return QObject::tr("The scene %1 cannot be opened: it links no map. A scene opens with "
                           "the map it is linked to.")
            .arg(path);
    }
    const ProjectFile mapRecord =
        ProjectFileIndex::instance()->getProjectFile(map + QLatin1String(".qvm"));
    if (mapRecord.path.isEmpty()) {
        return QObject::tr("The scene %1 cannot be opened: its map \"%2\" is in none of the "
                           "content packs in use.")
            .arg(path, printableName(stored));
    }
    const std::unique_ptr<google::protobuf::Message> mapMessage(
        LoadProtobufFile(mapRecord.path, ruravor::MapDef::descriptor(),
                         ContentPackRegistry()->value(mapRecord.packId), false));
    if (!mapMessage) {
        const QString detail = LastParseError();
        return QObject::tr("The scene %1 cannot be opened: its map file %2 cannot be read.%3")
            .arg(path, QDir::toNativeSeparators(mapRecord.path),
                 detail.isEmpty() ? QString() : QLatin1Char('\n') + detail);
    }
    // The map view has said which of the map's props it cannot place; without a window the
    // load has kept what its box would say.
    return m_mapFailure;
}
