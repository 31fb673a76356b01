// The scene analysis of the map: prop usage and textures, rated again from the model's signals.
#include "editorwindow.h"
#include "mapviewlinks.h"
#include "propinstance.h"
#include "sceneanalysisview.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "textureimage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include <QDebug>

namespace {

float logScaledPoints(double x, double factor)
{
    if (float(x) < 1e-07f)
        return 0.0f;
    return float(std::log(x) * factor / 0.6931471805599453);
}

// A prop placed once is listed by its own name, as Properties shows it; by its image where it
// has none.
QString usedOnceName(const SceneDocument *scene, const PropUsage &usage, const QString &image)
{
    const PropInstance *prop =
        scene ? scene->mapObjects().findPropInstanceByUniqueId(usage.uniqueId) : nullptr;
    return prop && !prop->displayName().isEmpty() ? prop->displayName() : image;
}

} // namespace

const SceneAnalysisView::TextureFacts &
SceneAnalysisView::textureFactsOf(const ruravor::TextureRef &texture)
{
    auto &facts =
        textureFacts[(texture.flip_horizontal() ? 2 : 0) + (texture.flip_vertical() ? 1 : 0)];
    const auto found = facts.find(texture.filename());
    if (found != facts.end() && found->second.opaqueKnown)
        return found->second;
    TextureFacts made { TextureImage::fileNameOf(texture), QSize(), false };
    made.opaqueSize = opaqueSizeOf(texture);
    made.opaqueKnown = opaqueSizes.contains(TextureImage::pixmapKeyOf(texture));
    return facts[texture.filename()] = made;
}

QSize SceneAnalysisView::opaqueSizeOf(const ruravor::TextureRef &texture)
{
    // Scanning an image costs far more than placing its prop, and many props share one image.
    const QString key = TextureImage::pixmapKeyOf(texture);
    auto found = opaqueSizes.constFind(key);
    if (found != opaqueSizes.cend())
        return found.value();
    bool readable = false;
    const QSize size = TextureImage::opaqueSizeOf(texture, &readable);
    // A missing image may turn up later; only a drawn one is kept.
    if (readable)
        opaqueSizes.insert(key, size);
    return size;
}

void SceneAnalysisView::addPropUsage(PropInstance *prop)
{
    // Counted from the prop's data: a scene without an open map is rated too.
    if (!analysisEnabled || !prop || !prop->instanceData())
        return;
    // A prop is never counted twice.
    uncount(prop->uniqueId());
    watchSceneModel(prop->sceneModel());

    const TextureFacts &texture = textureFactsOf(prop->propView().texture());
    const QString &key = texture.fileName;
    const bool fx = prop->getFxScript();
    ++propCount;
    if (fx)
        ++vfxPropCount;
    PropUsage &usage = propUsage[key];
    usage.imageSize = texture.opaqueSize;
    usage.lod = prop->lod();
    usage.hasFxScript = fx;
    usage.uniqueId = prop->uniqueId();
    if (fx)
        ++usage.fxCount;
    ++usageChanges;
    const qint64 sequence = ++usageSequence;
    usage.instances.emplace_back(sequence, prop->uniqueId());
    ++usage.count;
    countedProps.insert(prop->uniqueId(), { key, sequence, prop->lod(), fx });
}

PropInstance *SceneAnalysisView::mapPropOf(int uniqueId) const
{
    // The scene registers only the map's props and its actors, both drawn as PropInstance:
    // found by number, whether or not a view shows the map.
    auto *prop =
        m_sceneModel ? static_cast<PropInstance *>(m_sceneModel->placedObject(uniqueId)) : nullptr;
    return prop && !prop->isActor() ? prop : nullptr;
}

void SceneAnalysisView::watchSceneModel(SceneModel *model)
{
    if (model == m_sceneModel)
        return;
    if (m_sceneModel)
        disconnect(m_sceneModel, nullptr, this, nullptr);
    m_sceneModel = model;
    recountIds.clear();
    rateAfterChange = false;
    cellsStale = true;
    if (!model)
        return;
    const auto placed = [](SceneObjectKind kind) { return kind == SceneObjectKind::PlacedObject; };
    connect(model, &SceneModel::reloaded, this, &SceneAnalysisView::refresh);
    connect(model, &SceneModel::scriptsEdited, this, [this] { analyzeTriggers(false); });
    connect(model, &SceneModel::objectsAdded, this, &SceneAnalysisView::noteActorsChanged);
    connect(model, &SceneModel::objectsAboutToBeRemoved, this,
            &SceneAnalysisView::noteActorsChanged);
    connect(model, &SceneModel::objectsChanged, this, &SceneAnalysisView::noteActorsChanged);
    connect(model, &SceneModel::objectRenumbered, this, [this] { cellsStale = true; });
    connect(model, &SceneModel::objectsAdded, this,
            [this, placed](SceneObjectKind kind, const QList<int> &ids) {
                if (!placed(kind))
                    return;
                for (int id : ids) {
                    if (PropInstance *prop = mapPropOf(id)) {
                        placeCells(id, prop);
                        if (analysisEnabled)
                            addPropUsage(prop);
                    }
                }
            });
    connect(model, &SceneModel::objectsAboutToBeRemoved, this,
            [this, placed](SceneObjectKind kind, const QList<int> &ids) {
                if (!placed(kind))
                    return;
                dropCells(ids);
                if (!countedProps.isEmpty())
                    uncount(ids);
            });
    // A turn may show another image and a level counts apart: the props are counted again
    // after the change where either differs.
    connect(model, &SceneModel::objectsAboutToChange, this,
            [this, placed](SceneObjectKind kind, const QList<int> &ids) {
                if (!placed(kind) || !analysisEnabled)
                    return;
                rateAfterChange = true;
                recountIds.emplaceBack(ids);
            });
    connect(model, &SceneModel::objectsChanged, this,
            [this, placed](SceneObjectKind kind, const QList<int> &ids) {
                if (!placed(kind))
                    return;
                // The props told of before the change, most often the same list as now.
                const bool recounting = analysisEnabled && std::exchange(rateAfterChange, false);
                const QList<QList<int>> told = std::exchange(recountIds, {});
                const bool all = recounting && told.size() == 1 && told.first() == ids;
                QSet<int> recount;
                if (recounting && !all) {
                    for (const QList<int> &list : told)
                        recount.unite(QSet<int>(list.cbegin(), list.cend()));
                }
                bool mapProps = false;
                for (int id : ids) {
                    PropInstance *prop = mapPropOf(id);
                    if (!prop)
                        continue;
                    placeCells(id, prop);
                    mapProps = true;
                    if (recounting && (all || recount.contains(id)))
                        recountChanged(prop);
                }
                if (!analysisEnabled)
                    return;
                // Of the map data only the extent follows positions, and the counts follow
                // what the props show: rated again only when what the rating reads differs.
                if (!mapProps)
                    return;
                const MapDataInputs inputs = mapDataInputs();
                if (!(inputs == ratedMapData))
                    rateMapData(inputs, false);
            });
    connect(model, &SceneModel::placedObjectsEdited, this, [this] {
        if (actorsStale)
            analyzeActors(true);
        analyzeMapData(false);
    });
}

bool SceneAnalysisView::recountChanged(PropInstance *prop)
{
    if (!prop->instanceData()) {
        uncount(prop->uniqueId());
        return true;
    }
    const auto counted = countedProps.constFind(prop->uniqueId());
    if (counted != countedProps.cend() && counted->lod == prop->lod()
        && counted->hasFxScript == prop->getFxScript()
        && counted->key == textureFactsOf(prop->propView().texture()).fileName)
        return false;
    addPropUsage(prop);
    return true;
}

void SceneAnalysisView::placeCells(int uniqueId, const PropInstance *prop)
{
    PropCells cells { { INT_MAX, INT_MIN, INT_MAX, INT_MIN } };
    MapViewLinks::widenToHold(prop, cells.ends[0], cells.ends[1], cells.ends[2], cells.ends[3]);
    const auto held = propCells.find(uniqueId);
    if (held == propCells.end()) {
        propCells.insert(uniqueId, cells);
        for (int end = 0; end < 4; ++end)
            ++cellEnds[end][cells.ends[end]];
        return;
    }
    // A move along one axis changes the ends of that axis only.
    PropCells &was = held.value();
    for (int end = 0; end < 4; ++end) {
        if (was.ends[end] == cells.ends[end])
            continue;
        const auto found = cellEnds[end].find(was.ends[end]);
        if (found != cellEnds[end].end() && --found->second <= 0)
            cellEnds[end].erase(found);
        ++cellEnds[end][cells.ends[end]];
    }
    was = cells;
}

void SceneAnalysisView::dropCells(int uniqueId)
{
    const auto held = propCells.constFind(uniqueId);
    if (held == propCells.cend())
        return;
    const PropCells cells = held.value();
    propCells.erase(held);
    for (int end = 0; end < 4; ++end) {
        const auto found = cellEnds[end].find(cells.ends[end]);
        if (found != cellEnds[end].end() && --found->second <= 0)
            cellEnds[end].erase(found);
    }
}

void SceneAnalysisView::dropCells(const QList<int> &uniqueIds)
{
    // Most of the map leaving: the rest is placed again from the map when next asked, which
    // walks fewer props than dropping these one by one.
    if (2 * qsizetype(uniqueIds.size()) > propCells.size() && !propCells.isEmpty()) {
        propCells.clear();
        for (std::map<int, int> &ends : cellEnds)
            ends.clear();
        cellsStale = true;
        return;
    }
    for (int id : uniqueIds)
        dropCells(id);
}

bool SceneAnalysisView::propExtent(const SceneMap *map, int &lowX, int &highX, int &lowZ,
                                   int &highZ)
{
    if (map->propInstances().isEmpty())
        return false;
    if (cellsStale || cellsMap != map || cellsGeneration != map->generation()
        || propCells.size() != map->propInstances().size()) {
        propCells.clear();
        for (std::map<int, int> &ends : cellEnds)
            ends.clear();
        for (const PropInstance *prop : std::as_const(map->propInstances()))
            placeCells(prop->uniqueId(), prop);
        cellsMap = map;
        cellsGeneration = map->generation();
        cellsStale = propCells.size() != map->propInstances().size();
        // Props that share a number: only the walk tells their cells.
        if (cellsStale) {
            map->propBounds(lowX, highX, lowZ, highZ);
            return true;
        }
    }
    lowX = cellEnds[0].cbegin()->first;
    highX = cellEnds[1].crbegin()->first;
    lowZ = cellEnds[2].cbegin()->first;
    highZ = cellEnds[3].crbegin()->first;
    return true;
}

void SceneAnalysisView::noteActorsChanged(SceneObjectKind kind, const QList<int> &ids)
{
    if (kind != SceneObjectKind::PlacedObject || !analysisEnabled || actorsStale || !m_sceneModel)
        return;
    const bool actor = std::any_of(ids.cbegin(), ids.cend(), [this](int id) {
        const auto *object = static_cast<PropInstance *>(m_sceneModel->placedObject(id));
        return object && object->isActor();
    });
    if (!actor)
        return;
    actorsStale = true;
    // A step changes many actors one signal at a time: they are rated once it is done.
    QMetaObject::invokeMethod(this, &SceneAnalysisView::rateStaleActors, Qt::QueuedConnection);
}

void SceneAnalysisView::rateStaleActors()
{
    if (actorsStale)
        analyzeActors(false);
}

bool SceneAnalysisView::takeCounted(int uniqueId, CountedProp &prop)
{
    const auto counted = countedProps.constFind(uniqueId);
    if (counted == countedProps.cend())
        return false;
    prop = counted.value();
    countedProps.erase(counted);
    ++usageChanges;
    --propCount;
    if (prop.hasFxScript)
        --vfxPropCount;
    return true;
}

void SceneAnalysisView::uncount(int uniqueId)
{
    CountedProp prop;
    if (!takeCounted(uniqueId, prop))
        return;
    auto record = propUsage.find(prop.key);
    if (record == propUsage.end())
        return;
    PropUsage &usage = record.value();
    if (prop.hasFxScript)
        --usage.fxCount;
    --usage.count;
    settleUsage(record);
}

void SceneAnalysisView::uncount(const QList<int> &uniqueIds)
{
    // A counted prop's key shares its text with its texture's facts: props of one texture
    // are gathered by that text's address, not by comparing names, and each record is then
    // found and settled once.
    struct Gone
    {
        QString key;
        int count = 0;
        int fxCount = 0;
    };
    QHash<const QChar *, Gone> gone;
    CountedProp prop;
    for (int id : uniqueIds) {
        if (!takeCounted(id, prop))
            continue;
        Gone &texture = gone[prop.key.constData()];
        if (texture.count++ == 0)
            texture.key = prop.key;
        if (prop.hasFxScript)
            ++texture.fxCount;
    }
    for (const Gone &texture : std::as_const(gone)) {
        auto record = propUsage.find(texture.key);
        if (record == propUsage.end())
            continue;
        PropUsage &usage = record.value();
        usage.fxCount -= texture.fxCount;
        usage.count -= texture.count;
        settleUsage(record);
    }
}

void SceneAnalysisView::settleUsage(QMap<QString, PropUsage>::iterator record)
{
    PropUsage &usage = record.value();
    if (usage.count < 1) {
        propUsage.erase(record);
        return;
    }
    // An entry is counted while its number is counted under its sequence.
    const auto stale = [this](const std::pair<qint64, int> &entry) {
        const auto found = countedProps.constFind(entry.second);
        return found == countedProps.cend() || found->sequence != entry.first;
    };
    if (usage.instances.size() > 2 * std::size_t(usage.count) + 16)
        usage.instances.erase(std::remove_if(usage.instances.begin(), usage.instances.end(), stale),
                              usage.instances.end());
    while (!usage.instances.empty() && stale(usage.instances.back()))
        usage.instances.pop_back();
    if (usage.instances.empty()) {
        propUsage.erase(record);
        return;
    }
    // The record speaks for the latest instance still counted.
    const int latest = usage.instances.back().second;
    const CountedProp &still = countedProps.value(latest);
    usage.uniqueId = latest;
    usage.lod = still.lod;
    usage.hasFxScript = still.hasFxScript;
}

void SceneAnalysisView::resetMapData()
{
    propCount = 0;
    vfxPropCount = 0;
    propUsage.clear();
    countedProps.clear();
    ++usageChanges;
    opaqueSizes.clear();
    for (auto &facts : textureFacts)
        facts.clear();
    cellsStale = true;
    // The map is going: it is rated as if it were gone already, and the bars and pie follow.
    ignoreMapView = true;
    analyzeMapData(true);
    ignoreMapView = false;
    updateSummary();
}

SceneAnalysisView::MapDataInputs SceneAnalysisView::mapDataInputs()
{
    MapDataInputs inputs;
    EditorWindow *window = mainWindow();
    SceneDocument *scene = window && !ignoreMapView ? activeScene() : nullptr;
    // Without a map there is no map data to show; the scene holds it whether or not a view
    // shows it.
    const SceneMap *map = scene && (window->getMapView() || !scene->sceneMap()->mapPath().isEmpty())
        ? scene->sceneMap()
        : nullptr;
    inputs.scene = map ? scene : nullptr;
    inputs.map = map;
    inputs.usageChanges = usageChanges;
    inputs.lodFilter = lodFilter;
    if (!map)
        return inputs;
    // A map without props has no extent; the others are measured in 64 bits, so that no
    // extent wraps.
    int minX, maxX, minZ, maxZ;
    if (propExtent(map, minX, maxX, minZ, maxZ)) {
        inputs.cellsX = qint64(maxX) + 1 - qint64(minX);
        inputs.cellsZ = qint64(maxZ) + 1 - qint64(minZ);
    }
    for (const PropInstance *light : scene->actors().lightProps()) {
        if (light && light->lod() <= lodFilter)
            ++inputs.lights;
    }
    return inputs;
}

void SceneAnalysisView::analyzeMapData(bool deferSummary)
{
    if (!analysisEnabled)
        return;
    rateMapData(mapDataInputs(), deferSummary);
}

void SceneAnalysisView::rateMapData(const MapDataInputs &inputs, bool deferSummary)
{
    ratedMapData = inputs;
    beginCategory(MapData);
    if (const SceneMap *map = inputs.map) {
        qint64 total = 0;
        for (auto it = propUsage.cbegin(); it != propUsage.cend(); ++it) {
            const PropUsage &usage = it.value();
            if (usage.lod > lodFilter)
                continue;
            const qint64 width = usage.imageSize.width();
            const qint64 height = usage.imageSize.height();
            const qint64 bytes = width * height * 4;
            total += bytes;
            const QString target = QString::number(usage.uniqueId);
            if (usage.count == 1)
                addCostEntry(QStringLiteral("Props Used Once"),
                             usedOnceName(inputs.scene, usage, it.key()), 0.0f,
                             logScaledPoints(double(bytes), double(2.6574041e-06f)), MapData,
                             tr("\"%1\" is only used once in this scene, (%2 bytes)")
                                 .arg(it.key(), QString::number(bytes)),
                             target, mapDataEntries);
            if (width > 500 || height > 500)
                addCostEntry(QStringLiteral("Large Props"), tr("Large Prop"), 0.0f, 0.0f, MapData,
                             tr("\"%1\" has the dimensions %2x%3, (%4 bytes)")
                                 .arg(it.key(), QString::number(width), QString::number(height),
                                      QString::number(bytes)),
                             target, mapDataEntries);
        }

        addCostEntry(QStringLiteral("Prop Textures"), tr("Total Prop Texture Size"), 0.0f,
                     logScaledPoints(double(total), 1e-07), MapData,
                     tr("Prop Textures (%1)")
                         .arg(QStringLiteral("%1 MB").arg(
                             QString::number(double(total) * 0.000001, 'f', 3))),
                     QString(), mapDataEntries);
        addCostEntry(QStringLiteral("Prop Count"), tr("Prop Count"), 0.0f,
                     float(propCount) * 3.6827401e-05f, MapData, tr("%1 Props").arg(propCount),
                     QString(), mapDataEntries);
        addCostEntry(QStringLiteral("Prop Count"), tr("VFX Prop Count"),
                     float(vfxPropCount) * 3.8293729e-05f, 0.0f, MapData,
                     tr("%1 VFX Props").arg(vfxPropCount), QString(), mapDataEntries);

        const qint64 numX = inputs.cellsX;
        const qint64 numZ = inputs.cellsZ;
        const qint64 tiles = numX * numZ;
        addCostEntry(
            QStringLiteral("Map Dimensions"), tr("Map Dimensions"), float(tiles) * 7.3080060e-05f,
            logScaledPoints(double(tiles), double(0.20941985f)), MapData,
            tr("Total map dimensions are %1 x %2, (%3 tiles)").arg(numX).arg(numZ).arg(tiles),
            QString(), mapDataEntries);
        if (numX > 256 || numZ > 256) {
            qDebug() << "LARGE MAP SIZE HIT!";
            addCostEntry(QStringLiteral("Map Dimensions"), tr("Large Map Size"), 0.58591825f, 0.0f,
                         MapData, tr("Map dimensions exceed 256 tiles in either direction"),
                         QString(), mapDataEntries);
        }

        const int lights = inputs.lights;
        addCostEntry(QStringLiteral("Map Lights"), tr("Light Objects"),
                     float(lights) * 0.014745229f, 0.0f, MapData,
                     tr("%1 light props in scene").arg(lights), QString(), mapDataEntries);
    }
    // Also without a map: the category row then shows that nothing is rated.
    fillCategoryTree(mapDataItem, mapDataEntries);
    if (!deferSummary)
        updateSummary();
}
