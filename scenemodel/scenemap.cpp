#include "scenemap.h"

#include "contentfile.h"
#include "contentindex.h"
#include "contentpackregistry.h"
#include "gridcell.h"
#include "mapobjectedits.h"
#include "mapviewlinks.h"
#include "projectfileindex.h"
#include "propgrid.h"
#include "propinstance.h"
#include "referencechecks.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenemodel.h"

#include <algorithm>
#include <climits>
#include <google/protobuf/util/message_differencer.h>
#include <limits>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

using namespace MapViewLinks;

namespace {

bool editorHasPack(const SceneMap::EditorSource &source)
{
    return source.hasPack && source.hasPack();
}

// The definitions of the families a map places, each looked up once: in the window's
// content-pack model where there is one, else through the file index of the packs in use.
class PlaceableDefinitions
{
public:
    explicit PlaceableDefinitions(const SceneMap &map)
        : m_map(map)
        , m_inPack(editorHasPack(map.editorSource()))
    {
    }

    // The family's definition when its props can be placed, and the pack that holds it; null
    // otherwise, with refused saying why when a pack holds a definition that cannot be.
    const ruravor::PropDef *find(const QString &family, QString *packId = nullptr,
                                 QString *refused = nullptr)
    {
        auto it = m_found.find(family);
        if (it == m_found.end())
            it = m_found.insert(family, lookUp(family));
        if (packId)
            *packId = it->packId;
        if (refused)
            *refused = it->refused;
        return it->definition;
    }

private:
    struct Found
    {
        const ruravor::PropDef *definition = nullptr;
        QString packId;
        QString refused;
    };

    Found lookUp(const QString &family)
    {
        if (m_inPack) {
            Found found;
            found.definition = m_map.placeableDefinition(family, &found.packId, &found.refused);
            return found;
        }
        ProjectFile record;
        if (!ProjectFileIndex::instance()->find(family + QLatin1String(".pb"), &record))
            return {};
        std::unique_ptr<ruravor::PropDef> read(
            LoadPropDef(record.path, ContentPackRegistry()->value(record.packId)));
        if (!PropInstance::isPlaceable(read.get())) {
            Found found;
            if (read)
                found.refused = PropGridFault(*read);
            return found;
        }
        m_read.push_back(std::move(read));
        return { m_read.back().get(), record.packId };
    }

    const SceneMap &m_map;
    bool m_inPack;
    QHash<QString, Found> m_found;
    std::vector<std::unique_ptr<ruravor::PropDef>> m_read;
};

// Where a map may be written: the pack's "data/maps" or a folder inside it.
bool insideMapsRoot(const QString &folder, const QString &root)
{
    const QString cleanFolder = QDir::cleanPath(QDir(folder).absolutePath());
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    if (cleanFolder == cleanRoot)
        return true;
    if (!cleanFolder.startsWith(cleanRoot + QLatin1Char('/')))
        return false;
    // A link inside the pack must not lead the write elsewhere.
    const QString canonicalRoot = QFileInfo(cleanRoot).canonicalFilePath();
    QString existing = cleanFolder;
    while (!QFileInfo::exists(existing) && existing.size() > cleanRoot.size())
        existing = QFileInfo(existing).path();
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonical.isEmpty())
        return !QFileInfo::exists(cleanRoot);
    return canonical == canonicalRoot || canonical.startsWith(canonicalRoot + QLatin1Char('/'));
}

} // namespace

SceneMap::SceneMap()
{
    reset();
}

SceneMap::~SceneMap()
{
    qDeleteAll(m_propInstances);
}

void SceneMap::reset()
{
    qDeleteAll(m_propInstances);
    m_propInstances.clear();
    loadedMap.reset();
    unplaced.reset();
    m_extent = QRect();
    ++m_generation;
    m_mapPath.clear();
    m_mapsFolder.clear();
    if (!m_source.packPath.isEmpty())
        m_mapsFolder = m_source.packPath + QStringLiteral("/data/maps");
}

// --- Reading ---

void SceneMap::setEditorSource(EditorSource source)
{
    m_source = std::move(source);
    // A map not opened yet saves into the pack now given.
    if (m_mapPath.isEmpty())
        m_mapsFolder = m_source.packPath.isEmpty()
            ? QString()
            : m_source.packPath + QStringLiteral("/data/maps");
}

const ruravor::PropDef *SceneMap::placeableDefinition(const QString &family, QString *packId,
                                                      QString *refused) const
{
    if (refused)
        refused->clear();
    return m_source.placeableDefinition && !family.isEmpty()
        ? m_source.placeableDefinition(family, packId, refused)
        : nullptr;
}

QList<PropInstance *> SceneMap::standingActors() const
{
    return m_standingActors ? m_standingActors() : QList<PropInstance *>();
}

std::unique_ptr<ruravor::MapDef> SceneMap::read(const QString &path, const QString &contentPackId,
                                                QString *why) const
{
    qDebug() << "loading Map..." << path;
    const ContentPackLocation location =
        ContentPackRegistry()->value(contentPackId, ContentPackLocation());
    std::unique_ptr<ruravor::MapDef> map(static_cast<ruravor::MapDef *>(
        LoadProtobufFile(path, ruravor::MapDef::descriptor(), location)));
    if (!map) {
        qWarning().noquote() << "LoadMap " + path + "FAILED!!!";
        if (why)
            why->clear();
        return nullptr;
    }
    ContentIndex::instance()->useFileNames(map.get(), path);
    return check(path, std::move(map), why);
}

std::unique_ptr<ruravor::MapDef>
SceneMap::check(const QString &path, std::unique_ptr<ruravor::MapDef> map, QString *why) const
{
    if (why)
        why->clear();
    if (!map)
        return nullptr;
    // A prop whose definition no pack holds would be lost at the next save, so such a map is
    // not opened at all; one whose definition is refused is set aside as it opens. Each family
    // is looked up once, not once per prop.
    PlaceableDefinitions definitions(*this);
    QSet<QString> checked;
    QSet<QString> missing;
    for (const ruravor::PropInstance &stored : map->props()) {
        const QString id = QString::fromStdString(stored.name());
        if (checked.contains(id))
            continue;
        checked.insert(id);
        QString refused;
        if (!definitions.find(id, nullptr, &refused) && refused.isEmpty())
            missing.insert(id);
    }
    if (missing.isEmpty())
        return map;
    QStringList names(missing.cbegin(), missing.cend());
    std::sort(names.begin(), names.end());
    if (why)
        *why = QStringLiteral("Error in Map: %1\n\nMissing %2 prop definition(s), please refresh "
                              "content pack(s) and reload.\n\nUndefined props:\n\t%3\n")
                   .arg(path)
                   .arg(names.size())
                   .arg(names.join(QStringLiteral("\n\t")));
    return nullptr;
}

std::unique_ptr<ruravor::MapDef> SceneMap::setAsideUnplaceable(const QString &path,
                                                               std::unique_ptr<ruravor::MapDef> map,
                                                               QString *warning)
{
    if (warning)
        warning->clear();
    if (!map)
        return nullptr;
    PlaceableDefinitions definitions(*this);
    // Each family once: placeable, or why its definition is refused (empty when none is held).
    struct Family
    {
        bool placeable = false;
        QString refused;
    };
    QHash<QString, Family> families;
    auto aside = std::make_unique<ruravor::MapDef>();
    google::protobuf::RepeatedPtrField<ruravor::PropInstance> props;
    props.Swap(map->mutable_props());
    for (ruravor::PropInstance &prop : props) {
        const QString id = QString::fromStdString(prop.name());
        auto known = families.find(id);
        if (known == families.end()) {
            Family family;
            family.placeable = definitions.find(id, nullptr, &family.refused) != nullptr;
            known = families.insert(id, family);
        }
        (known->placeable ? map->add_props() : aside->add_props())->Swap(&prop);
    }
    unplaced.reset();
    if (aside->props_size() == 0)
        return map;
    unplaced = std::move(aside);
    QStringList missing;
    QStringList refused;
    for (auto it = families.cbegin(); it != families.cend(); ++it) {
        if (it->placeable)
            continue;
        if (it->refused.isEmpty())
            missing.append(it.key());
        else
            refused.append(tr("%1: %2").arg(it.key(), it->refused));
    }
    std::sort(missing.begin(), missing.end());
    std::sort(refused.begin(), refused.end());
    if (warning) {
        QStringList reasons;
        if (!missing.isEmpty())
            reasons << tr("No content pack in use holds the definitions of:\n\t%1")
                           .arg(missing.join(QStringLiteral("\n\t")));
        if (!refused.isEmpty())
            reasons << tr("These definitions are refused:\n\t%1")
                           .arg(refused.join(QStringLiteral("\n\t")));
        *warning =
            tr("The map %1 places %2 prop(s) whose definitions cannot be used.\n\n%3\n\nThey are "
               "kept as stored and saved with the map, but not shown.")
                .arg(QDir::toNativeSeparators(path))
                .arg(unplaced->props_size())
                .arg(reasons.join(QStringLiteral("\n\n")));
    }
    return map;
}

// --- Placing ---

void SceneMap::begin(const QString &path, const ruravor::MapDef &map)
{
    m_mapsFolder = QFileInfo(path).path();
    m_mapPath = path;
    // The bounds the file states, when they describe a map at all; what stands on it widens
    // them once it is placed. A map that states none takes any placement.
    const int minX = map.minx();
    const int minZ = map.minz();
    const int numX = map.numx();
    const int numZ = map.numz();
    // A stated corner so far out that the far edge passes the largest coordinate states no map.
    const auto reaches = [](int from, int count) {
        return qint64(from) + count - 1 <= std::numeric_limits<int>::max();
    };
    m_extent = map.has_numx() && map.has_numz() && numX > 0 && numZ > 0 && numX <= MaxMapSide
            && numZ <= MaxMapSide && reaches(minX, numX) && reaches(minZ, numZ)
        ? QRect(minX, minZ, numX, numZ)
        : QRect();
}

bool SceneMap::place(const QString &path, std::unique_ptr<ruravor::MapDef> map,
                     const ruravor::PropDef *playerSpawner, const std::function<void(int)> &placed)
{
    if (!map)
        return false;
    begin(path, *map);
    // One copy of each definition for all its props, not one per prop.
    QHash<const ruravor::PropDef *, PropInstance::PropDefPtr> shared;
    PlaceableDefinitions definitions(*this);
    for (int i = 0; i < map->props_size(); ++i) {
        ruravor::PropInstance &stored = *map->mutable_props(i);
        QString packId;
        const ruravor::PropDef *definition =
            definitions.find(QString::fromStdString(stored.name()), &packId);
        // read refused the map if any family could not be placed.
        if (!definition)
            return false;
        PropInstance::PropDefPtr &copy = shared[definition];
        if (!copy)
            copy = PropInstance::sharedPropDef(definition);
        // The instance takes the stored prop rather than a copy: the kept map never reads its
        // props again (a save writes the placed ones), so a copy would only double the memory
        // the open fills and the close frees.
        PlacedObject::Placement placement;
        placement.playerSpawner = playerSpawner;
        auto *instance = new PropInstance(copy, packId, &stored, PropInstance::TakeStored(), true,
                                          false, placement);
        if (!instance->instanceData()) {
            delete instance;
            return false;
        }
        m_propInstances.insert(instance->uniqueId(), instance);
        if ((i + 1) % 100 == 0 && placed)
            placed(i + 1);
    }
    keepLoaded(std::move(map));
    return true;
}

void SceneMap::refreshDefinitions(const std::function<void(const QString &)> &missing,
                                  const std::function<void(int)> &refreshed) const
{
    const bool inPack = editorHasPack(m_source);
    int count = 0;
    // One copy of each definition for all its props.
    QHash<const ruravor::PropDef *, PropInstance::PropDefPtr> shared;
    // Whether a prop's definition (shared by all props of one) already is the pack's: those
    // props are left alone, compared once a pair rather than once a prop.
    QHash<QPair<const void *, const void *>, bool> alike;
    // The views redraw the props from their models' signal, one for all of them.
    QHash<SceneModel *, QList<int>> changed;
    for (PropInstance *instance : std::as_const(m_propInstances)) {
        if (inPack) {
            if (const ruravor::PropDef *definition = placeableDefinition(instance->propDefId())) {
                bool same = false;
                if (const ruravor::PropDef *current = instance->propDef().get()) {
                    const QPair<const void *, const void *> pair(current, definition);
                    auto found = alike.constFind(pair);
                    if (found == alike.cend())
                        found = alike.insert(pair,
                                             google::protobuf::util::MessageDifferencer::Equals(
                                                 *current, *definition));
                    same = *found;
                }
                if (!same) {
                    PropInstance::PropDefPtr &copy = shared[definition];
                    if (!copy)
                        copy = PropInstance::sharedPropDef(definition);
                    if (instance->setPropDef(copy) && instance->sceneModel())
                        changed[instance->sceneModel()].append(instance->uniqueId());
                }
            } else {
                missing(instance->propDefId());
            }
        }
        if (++count % 150 == 0 && refreshed)
            refreshed(count);
    }
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        it.key()->placedObjectsChanged(it.value());
}

void SceneMap::keepLoaded(std::unique_ptr<ruravor::MapDef> map)
{
    // What the instances left behind are empty messages.
    google::protobuf::RepeatedPtrField<ruravor::PropInstance>().Swap(map->mutable_props());
    const bool bounded = map->has_numx() && map->has_numz();
    loadedMap = std::move(map);
    if (!bounded || m_propInstances.isEmpty())
        return;
    int lowX = INT_MAX, highX = INT_MIN, lowZ = INT_MAX, highZ = INT_MIN;
    propBounds(lowX, highX, lowZ, highZ);
    // Wraps as 32-bit arithmetic, without signed overflow.
    const int numX = int(quint32(highX) + 1u - quint32(lowX));
    const int numZ = int(quint32(highZ) + 1u - quint32(lowZ));
    // From its corners: a width added to a far corner would overflow.
    if (numX > 0 && numZ > 0)
        m_extent |= QRect(QPoint(lowX, lowZ), QPoint(highX, highZ));
}

// --- The cells an object needs ---

namespace {

// The cells from the one at `at`, that many along x and z (at least one), stopping at the
// largest cell.
QRect cellsFrom(const QVector3 &at, int width, int depth)
{
    const int x = gridCellOf(at.x);
    const int z = gridCellOf(at.z);
    const auto lastCell = [](int first, int size) {
        return int(qMin(qint64(first) + qMax(size, 1) - 1, qint64(INT_MAX)));
    };
    return QRect(QPoint(x, z), QPoint(lastCell(x, width), lastCell(z, depth)));
}

QRect footprintCells(const ruravor::PropView *view, const QVector3 &at)
{
    if (!view || !view->has_grid_data())
        return cellsFrom(at, 1, 1);
    return cellsFrom(at, view->grid_data().width(), view->grid_data().depth());
}

} // namespace

QRect SceneMap::cellsNeeded(const PlacedObject &object, const QVector3 &at)
{
    if (object.isActor())
        return cellsFrom(at, 1, 1);
    return footprintCells(&object.propView(), at);
}

QRect SceneMap::cellsNeeded(const PlacedObject &object)
{
    return cellsNeeded(object, object.position());
}

QRect SceneMap::cellsNeeded(const PlacedObject &object, const QVector3 &at, int orientation)
{
    if (object.isActor())
        return cellsFrom(at, 1, 1);
    return footprintCells(PlacedObject::viewShownFor(object.propDef().get(), orientation), at);
}

QRect SceneMap::cellsNeeded(const ruravor::PropDef *definition, bool actor, const QVector3 &at)
{
    if (actor)
        return cellsFrom(at, 1, 1);
    return footprintCells(PlacedObject::viewShownFor(definition, ruravor::ORIENTATION_S), at);
}

QRect SceneMap::regionCellsNeeded(const QVector3 &anchor, const QVector3 &farCorner)
{
    return QRect(QPoint(gridCellOf(anchor.x), gridCellOf(anchor.z)),
                 QPoint(gridCellOf(farCorner.x), gridCellOf(farCorner.z)))
        .normalized();
}

QRect SceneMap::regionCellsNeeded(const ruravor::RegionDef &region, const QVector3 &at)
{
    return regionCellsNeeded(at,
                             QVector3(double(at.x) + region.position().width(), 0,
                                      double(at.z) + region.position().height()));
}

QRect SceneMap::nodeCellsNeeded(const QVector3 &at)
{
    return cellsFrom(at, 1, 1);
}

std::optional<QRect> SceneMap::cellsNeeded(const SceneModel &model, const MapObjectRef &object,
                                           const std::optional<QVector3> &at, bool regionCorner)
{
    switch (object.kind) {
    case SceneObjectKind::PlacedObject:
        if (const PlacedObject *placed = model.placedObject(object.id))
            return cellsNeeded(*placed, at.value_or(placed->position()));
        return std::nullopt;
    case SceneObjectKind::Region: {
        const RegionData *region = model.region(object.id);
        if (!region)
            return std::nullopt;
        if (!at)
            return regionCellsNeeded(region->anchorPosition, region->position);
        // A resize moves the far corner alone; a move takes the region whole.
        if (regionCorner)
            return regionCellsNeeded(region->anchorPosition, *at);
        return regionCellsNeeded(
            *at, QVector3(double(at->x) + region->size.x, 0, double(at->z) + region->size.z));
    }
    case SceneObjectKind::RouteNode:
        if (const RouteNodeData *node = model.routeNode(object.id))
            return nodeCellsNeeded(at.value_or(node->position));
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QList<SceneMap::Standing> SceneMap::movedStandings(const SceneModel &model,
                                                   const QList<MapObjectRef> &objects,
                                                   const QVector3 &vector, bool absolute,
                                                   bool regionCorner)
{
    QList<Standing> standings;
    for (const MapObjectRef &object : objects) {
        const std::optional<QVector3> from = MapObjectEdits::position(model, object, regionCorner);
        if (!from)
            continue;
        const QVector3 to = absolute
            ? vector
            : QVector3(from->x + vector.x, from->y + vector.y, from->z + vector.z);
        if (const std::optional<QRect> cells = cellsNeeded(model, object, to, regionCorner))
            standings.append({ to, *cells });
    }
    return standings;
}

void SceneMap::addPropInstance(PropInstance *instance)
{
    m_propInstances.insert(instance->uniqueId(), instance);
}

bool SceneMap::removePropInstance(int uniqueId)
{
    return m_propInstances.remove(uniqueId) > 0;
}

std::vector<PropInstance *> SceneMap::takePropInstances()
{
    std::vector<PropInstance *> taken(m_propInstances.cbegin(), m_propInstances.cend());
    m_propInstances.clear();
    return taken;
}

QRect SceneMap::grownToHold(const QRect &extent, const QList<Standing> &standings)
{
    if (extent.isNull())
        return extent;
    QRect grown = extent;
    for (const Standing &standing : standings)
        grown |= standing.cells;
    return grown;
}

// --- Writing ---

void SceneMap::propBounds(int &lowX, int &highX, int &lowZ, int &highZ) const
{
    lowX = lowZ = INT_MAX;
    highX = highZ = INT_MIN;
    for (PropInstance *instance : std::as_const(m_propInstances))
        widenToHold(instance, lowX, highX, lowZ, highZ);
}

void SceneMap::writeMapDef(ruravor::MapDef *message, bool withProps) const
{
    int lowX, highX, lowZ, highZ;
    propBounds(lowX, highX, lowZ, highZ);
    writeMapFields(message, lowX, highX, lowZ, highZ);
    if (!withProps)
        return;
    message->mutable_props()->Reserve(int(m_propInstances.size()));
    for (PropInstance *instance : std::as_const(m_propInstances))
        if (instance->instanceData())
            message->add_props()->CopyFrom(*instance->instanceData());
    if (unplaced) {
        for (const ruravor::PropInstance &prop : unplaced->props())
            message->add_props()->CopyFrom(prop);
    }
}

void SceneMap::writeMapFields(ruravor::MapDef *message, int lowX, int highX, int lowZ,
                              int highZ) const
{
    // The props give the extent; the scene's actors and spawners stand on the same map, so it
    // is widened to hold them too.
    for (PropInstance *actor : standingActors())
        widenToHold(actor, lowX, highX, lowZ, highZ);
    // The map keeps its extent where nothing reaches its edges, and the cells of the props set
    // aside, which it still holds.
    if (!m_extent.isNull()) {
        lowX = qMin(lowX, m_extent.left());
        lowZ = qMin(lowZ, m_extent.top());
        highX = qMax(highX, m_extent.right());
        highZ = qMax(highZ, m_extent.bottom());
    }
    if (unplaced) {
        for (const ruravor::PropInstance &prop : unplaced->props()) {
            const int x = gridCellOf(prop.gridpoint().x());
            const int z = gridCellOf(prop.gridpoint().z());
            lowX = qMin(lowX, x);
            highX = qMax(highX, x);
            lowZ = qMin(lowZ, z);
            highZ = qMax(highZ, z);
        }
    }
    if (loadedMap) {
        // Everything but the props as loaded, which the placed ones replace: copying tens of
        // thousands only to clear them cost most of the write.
        google::protobuf::RepeatedPtrField<ruravor::PropInstance> loadedProps;
        loadedProps.Swap(loadedMap->mutable_props());
        message->CopyFrom(*loadedMap);
        loadedProps.Swap(loadedMap->mutable_props());
    }
    message->clear_props();
    // Nothing stands on a map that states no extent: its fields stay as loaded, rather than
    // bounds of no cells.
    if (lowX > highX || lowZ > highZ)
        return;
    message->set_minx(lowX);
    message->set_minz(lowZ);
    message->set_numx(int(quint32(highX) + 1u - quint32(lowX)));
    message->set_numz(int(quint32(highZ) + 1u - quint32(lowZ)));
}

bool SceneMap::save(const QString &file, bool asText, QString *why) const
{
    ruravor::MapDef message;
    writeMapDef(&message);
    QDir().mkpath(QFileInfo(file).path());
    if (SaveProtobufFile(message, file, asText))
        return true;
    if (why)
        *why = LastSaveError();
    return false;
}

bool SceneMap::mayWrite(const QString &mapName, const QString &packPath, QString *why) const
{
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    // The name comes from a scene file: one plain file name, written only inside the pack.
    const bool plainName = !mapName.isEmpty() && !mapName.contains(QLatin1Char('/'))
        && !mapName.contains(QLatin1Char('\\')) && !mapName.contains(QChar(0))
        && mapName != QLatin1String(".") && mapName != QLatin1String("..");
    if (!plainName)
        return refuse(
            mapName.isEmpty()
                ? QCoreApplication::translate("SceneMap", "The map has no name.")
                : QCoreApplication::translate("SceneMap", "\"%1\" is not a plain file name.")
                      .arg(mapName));
    if (packPath.isEmpty())
        return refuse(QCoreApplication::translate("SceneMap", "No content pack is active."));
    if (!insideMapsRoot(m_mapsFolder, packPath + QStringLiteral("/data/maps")))
        return refuse(
            QCoreApplication::translate(
                "SceneMap", "The maps folder %1 lies outside the pack's data/maps folder.")
                .arg(QDir::toNativeSeparators(m_mapsFolder)));
    return true;
}

QString SceneMap::savePath(const QString &mapName, bool asText) const
{
    if (mapName.isEmpty())
        return QString();
    QString folder = m_mapsFolder;
    if (m_source.savesIntoPack && m_source.savesIntoPack())
        folder = m_source.packPath + QStringLiteral("/data/maps");
    return folder + QLatin1Char('/') + mapName
        + (asText ? QStringLiteral(".qvm.txt") : QStringLiteral(".qvm.bytes"));
}
