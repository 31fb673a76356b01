#include "contentfile.h"
#include "contentindex.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "editorwindow.h"
#include "mapitemindex.h"
#include "mapview.h"
#include "mapviewlinks.h"
#include "propinstance.h"
#include "referencechecks.h"
#include "ruravor.pb.h"
#include "tile.h"

#include <limits>
#include <memory>

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>

namespace {

// When the map-load dialog shows, and how often it moves then.
constexpr int MapLoadProgressDelayMs = 500;
constexpr int MapLoadProgressIntervalMs = 100;

} // namespace

using namespace MapViewLinks;

// --- Loading and saving ---

// The model's item of a family whose props can be placed: its definition loads and has a view
// to draw; null otherwise.
static ContentPackItem *placeableItem(ContentPack *pack, const QString &familyName)
{
    ContentPackItem *item = pack
        ? pack->itemFromIndex(pack->getItem(familyName, ruravor::PropDef::descriptor()))
        : nullptr;
    if (!item || !item->ensureLoaded()
        || !PropInstance::isPlaceable(static_cast<const ruravor::PropDef *>(item->message)))
        return nullptr;
    return item;
}

std::unique_ptr<ruravor::MapDef> MapView::readMap(const QString &path, const QString &contentPackId)
{
    qDebug() << "loading Map..." << path;
    const ContentPackLocation location =
        ContentPackRegistry()->value(contentPackId, ContentPackLocation());
    std::unique_ptr<ruravor::MapDef> map(static_cast<ruravor::MapDef *>(
        LoadProtobufFile(path, ruravor::MapDef::descriptor(), location)));
    if (!map) {
        qWarning().noquote() << "LoadMap " + path + "FAILED!!!";
        return nullptr;
    }
    ContentIndex::instance()->useFileNames(map.get(), path);
    return checkMap(path, std::move(map));
}

std::unique_ptr<ruravor::MapDef> MapView::checkMap(const QString &path,
                                                   std::unique_ptr<ruravor::MapDef> map)
{
    if (!map)
        return nullptr;
    // A prop whose definition cannot be placed would be lost at the next save, so such a map
    // is not opened at all. Each family is looked up once, not once per prop.
    EditorWindow *w = mainWindow();
    ContentPack *pack = w ? w->getContentPack() : nullptr;
    QSet<QString> checked;
    QSet<QString> missing;
    for (const ruravor::PropInstance &stored : map->props()) {
        const QString id = QString::fromStdString(stored.name());
        if (checked.contains(id))
            continue;
        checked.insert(id);
        if (!placeableItem(pack, id))
            missing.insert(id);
    }
    if (!missing.isEmpty()) {
        QStringList names(missing.cbegin(), missing.cend());
        std::sort(names.begin(), names.end());
        QMessageBox box(QMessageBox::Critical, tr("Duskwirel Editor Error"),
                        QStringLiteral("Error in Map: %1\n\nMissing %2 prop definition(s), please "
                                       "refresh content pack(s) and reload.\n\nUndefined "
                                       "props:\n\t%3\n")
                            .arg(path)
                            .arg(names.size())
                            .arg(names.join(QStringLiteral("\n\t"))));
        box.exec();
        return nullptr;
    }
    return map;
}

std::unique_ptr<ruravor::MapDef> MapView::setAsideUnplaceable(const QString &path,
                                                              std::unique_ptr<ruravor::MapDef> map)
{
    if (!map)
        return nullptr;
    EditorWindow *w = mainWindow();
    ContentPack *pack = w ? w->getContentPack() : nullptr;
    QHash<QString, bool> placeable;
    auto aside = std::make_unique<ruravor::MapDef>();
    google::protobuf::RepeatedPtrField<ruravor::PropInstance> props;
    props.Swap(map->mutable_props());
    for (ruravor::PropInstance &prop : props) {
        const QString id = QString::fromStdString(prop.name());
        auto known = placeable.find(id);
        if (known == placeable.end())
            known = placeable.insert(id, placeableItem(pack, id) != nullptr);
        (known.value() ? map->add_props() : aside->add_props())->Swap(&prop);
    }
    delete unplaced;
    unplaced = nullptr;
    if (aside->props_size() == 0)
        return map;
    unplaced = aside.release();
    QStringList names;
    for (auto it = placeable.cbegin(); it != placeable.cend(); ++it) {
        if (!it.value())
            names.append(it.key());
    }
    std::sort(names.begin(), names.end());
    QMessageBox box(QMessageBox::Warning, tr("Missing Prop Definitions"),
                    tr("The map %1 places %2 prop(s) whose definitions no content pack in use "
                       "holds:\n\t%3\n\nThey are kept as stored and saved with the map, but "
                       "not shown.")
                        .arg(QDir::toNativeSeparators(path))
                        .arg(unplaced->props_size())
                        .arg(names.join(QStringLiteral("\n\t"))));
    box.exec();
    return map;
}

bool MapView::loadMap(const QString &path, const QString &contentPackId)
{
    return placeMap(path, readMap(path, contentPackId));
}

bool MapView::placeMap(const QString &path, std::unique_ptr<ruravor::MapDef> map)
{
    if (!map)
        return false;
    mapsFolder = QFileInfo(path).path();
    mapPath = path;

    QProgressDialog progress(tr("Loading Map Data..."), QString(), 0, map->props_size(), this);
    progress.setWindowFlags(progress.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(MapLoadProgressDelayMs);
    progress.setWindowModality(Qt::WindowModal);
    progress.setValue(0);
    // Showing the modal dialog runs the event loop and repaints it, which costs more than
    // placing a hundred props: it shows only for a load that outlasts its minimum duration,
    // and then moves a few times a second. The event loop also runs the scene's own upkeep,
    // which grows with the props placed so far: the next move waits at least four times as
    // long as the last one took, so that the upkeep stays a small part of a load of any size.
    QElapsedTimer loadTime;
    loadTime.start();
    qint64 progressShownAt = -1;
    qint64 progressPause = MapLoadProgressIntervalMs;
    auto showProgress = [&](int value) {
        const qint64 now = loadTime.elapsed();
        if (now < MapLoadProgressDelayMs
            || (progressShownAt >= 0 && now - progressShownAt < progressPause))
            return;
        progress.setValue(value);
        progressShownAt = loadTime.elapsed();
        progressPause = qMax<qint64>(MapLoadProgressIntervalMs, 4 * (progressShownAt - now));
    };

    minX = map->minx();
    minZ = map->minz();
    numX = map->numx();
    numZ = map->numz();
    // The bounds the file states, when they describe a map at all; what stands on it widens
    // them once it is placed. A map that states none takes any placement.
    const bool bounded = map->has_numx() && map->has_numz();
    // A stated corner so far out that the far edge passes the largest coordinate states no map.
    const auto reaches = [](int from, int count) {
        return qint64(from) + count - 1 <= std::numeric_limits<int>::max();
    };
    extent = bounded && numX > 0 && numZ > 0 && numX <= MaxMapSide && numZ <= MaxMapSide
            && reaches(minX, numX) && reaches(minZ, numZ)
        ? QRect(minX, minZ, numX, numZ)
        : QRect();

    // One copy of each definition for all its props, not one per prop.
    QHash<const ruravor::PropDef *, PropInstance::PropDefPtr> shared;
    QHash<QString, ContentPackItem *> items;
    int counter = 0;
    EditorWindow *w = mainWindow();
    ContentPack *pack = w ? w->getContentPack() : nullptr;
    for (int i = 0; i < map->props_size(); ++i) {
        ruravor::PropInstance &stored = *map->mutable_props(i);
        const QString id = QString::fromStdString(stored.name());
        auto cached = items.find(id);
        if (cached == items.end())
            cached = items.insert(id, placeableItem(pack, id));
        ContentPackItem *item = cached.value();
        // readMap refused the map if any family could not be placed.
        if (!item)
            return false;
        const auto *definition = static_cast<const ruravor::PropDef *>(item->message);
        PropInstance::PropDefPtr &copy = shared[definition];
        if (!copy)
            copy = PropInstance::sharedPropDef(definition);
        // The instance takes the stored prop rather than a copy: the kept map never reads its
        // props again (a save writes the placed ones), so a copy would only double the memory
        // the open fills and the close frees.
        auto *instance =
            new PropInstance(copy, item->packId, &stored, PropInstance::TakeStored(), true, false);
        if (!instance->instanceData) {
            delete instance;
            return false;
        }
        addPropInstance(instance, instance->position, instance->orientation);
        ++counter;
        // The item grid takes the new props while they are fresh in memory.
        if (counter % 64 == 0)
            itemIndex->catchUp();
        if (counter % 100 == 0)
            showProgress(counter);
    }
    itemIndex->catchUp();

    showProgress(counter);
    // What the instances left behind are empty messages.
    google::protobuf::RepeatedPtrField<ruravor::PropInstance>().Swap(map->mutable_props());
    delete loadedMap;
    loadedMap = map.release();
    initializeMap();
    if (bounded && !propInstances.isEmpty() && numX > 0 && numZ > 0)
        extent |= QRect(minX, minZ, numX, numZ);
    if (progress.isVisible())
        progress.setValue(progress.maximum());
    qDebug() << "Map Load Done";
    return true;
}

// Where a map may be written: the active pack's "data/maps" or a folder inside it.
static bool insideMapsRoot(const QString &folder, const QString &root)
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

void MapView::writeMapDef(ruravor::MapDef *message, bool withProps)
{
    recalculateMapBounds();
    // The map keeps its extent where the props do not reach its edges.
    if (!extent.isNull() && !propInstances.isEmpty()) {
        minX = qMin(minX, extent.left());
        minZ = qMin(minZ, extent.top());
        maxX = qMax(maxX, extent.right());
        maxZ = qMax(maxZ, extent.bottom());
    }
    writeMapFields(message, minX, maxX, minZ, maxZ);
    if (!withProps)
        return;
    message->mutable_props()->Reserve(int(propInstances.size()));
    for (PropInstance *instance : std::as_const(propInstances))
        if (instance->instanceData)
            message->add_props()->CopyFrom(*instance->instanceData);
    if (unplaced) {
        for (const ruravor::PropInstance &prop : unplaced->props())
            message->add_props()->CopyFrom(prop);
    }
}

void MapView::writeMapFields(ruravor::MapDef *message, int lowX, int highX, int lowZ,
                             int highZ) const
{
    // The props give the extent; the scene's actors and spawners stand on the same map, so it
    // is widened to hold them too.
    for (PropInstance *actor : SceneLink::actors())
        widenToHold(actor, lowX, highX, lowZ, highZ);
    if (loadedMap) {
        // Everything but the props as loaded, which the placed ones replace: copying tens of
        // thousands only to clear them cost most of the write.
        google::protobuf::RepeatedPtrField<ruravor::PropInstance> loadedProps;
        loadedProps.Swap(loadedMap->mutable_props());
        message->CopyFrom(*loadedMap);
        loadedProps.Swap(loadedMap->mutable_props());
    }
    message->clear_props();
    message->set_minx(lowX);
    message->set_minz(lowZ);
    message->set_numx(int(quint32(highX) + 1u - quint32(lowX)));
    message->set_numz(int(quint32(highZ) + 1u - quint32(lowZ)));
}

QString MapView::savePath(const QString &mapName, bool asText) const
{
    if (mapName.isEmpty())
        return QString();
    QString folder = mapsFolder;
    const EditorWindow *w = mainWindow();
    if (w && !w->isActiveSceneLocked() && w->isActiveMapLocked())
        folder = w->getActiveProjectPath() + QStringLiteral("/data/maps");
    return folder + QLatin1Char('/') + mapName
        + (asText ? QStringLiteral(".qvm.txt") : QStringLiteral(".qvm.bytes"));
}

bool MapView::prepareSave(const QString &mapName)
{
    EditorWindow *w = mainWindow();
    if (w && !w->isActiveSceneLocked() && w->isActiveMapLocked()) {
        const QMessageBox::StandardButton answer = QMessageBox::warning(
            EditorWindow::dialogParent(), tr("External Map"),
            tr("WARNING: The map you are trying to save belongs to an external Content Pack.\n"
               "Saving will create a copy in your active Content Pack.\nAre you sure you want "
               "to save?"),
            QMessageBox::Save | QMessageBox::Cancel, QMessageBox::NoButton);
        if (answer != QMessageBox::Save)
            return false;
        w->setActiveMap(mapName, w->getActiveProjectId());
        mapsFolder = w->getActiveProjectPath() + QStringLiteral("/data/maps");
    }
    const QString root = (w ? w->getActiveProjectPath() : QString()) + QStringLiteral("/data/maps");
    // The name comes from a scene file: one plain file name, written only inside the pack.
    const bool plainName = !mapName.isEmpty() && !mapName.contains(QLatin1Char('/'))
        && !mapName.contains(QLatin1Char('\\')) && !mapName.contains(QChar(0))
        && mapName != QLatin1String(".") && mapName != QLatin1String("..");
    if (plainName && w && !w->getActiveProjectPath().isEmpty() && insideMapsRoot(mapsFolder, root))
        return true;
    QMessageBox box(QMessageBox::Critical, tr("Duskwirel Editor Error"),
                    QStringLiteral("Error saving map! \n") + mapsFolder + QLatin1Char('/')
                        + mapName);
    box.exec();
    return false;
}

bool MapView::saveMap(const QString &mapName, bool asText)
{
    if (!prepareSave(mapName))
        return false;
    qDebug() << "saving map as:" << mapName;
    ruravor::MapDef message;
    writeMapDef(&message);
    QDir().mkpath(mapsFolder);
    if (!SaveProtobufFile(message, savePath(mapName, asText), asText)) {
        QString text =
            QStringLiteral("Error saving map! \n") + mapsFolder + QLatin1Char('/') + mapName;
        if (!LastSaveError().isEmpty())
            text += QLatin1Char('\n') + LastSaveError();
        QMessageBox box(QMessageBox::Critical, tr("Duskwirel Editor Error"), text);
        box.exec();
        return false;
    }
    qDebug() << "save done";
    return true;
}
