// The open scene as a document of the frame: the stored forms of the scene and its map, the
// map's part of a recovery copy taken a slice at a time, the numbers of the objects, the whole
// put back from its stored form, and the steps that put it back.
#include "charactersheetlookup.h"
#include "contentfile.h"
#include "contentindex.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "documentfilewriter.h"
#include "documentregistry.h"
#include "filechangesstep.h"
#include "mapviewlinks.h"
#include "projectfileindex.h"
#include "propinstance.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenehost.h"
#include "scenemap.h"
#include "sceneobjectids.h"
#include "scenepropdefrename.h"
#include "triggerdata.h"
#include "uniqueids.h"

#include <cstring>
#include <google/protobuf/io/coded_stream.h>
#include <memory>
#include <utility>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QUndoCommand>
#include <QUndoStack>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SceneDocument", text);
}

// Steps the scene's history keeps; older ones go.
constexpr int UndoLimit = 30;

QString typeName(const google::protobuf::Descriptor *type)
{
    return QString::fromStdString(type->full_name());
}

template<typename Message> bool parsePart(const RecoveryPart &part, Message *message)
{
    const QByteArray bytes = part.lead + part.bytes;
    return part.typeName == typeName(Message::descriptor())
        && message->ParsePartialFromArray(bytes.constData(), int(bytes.size()));
}

// A step that puts the whole scene and map back, each side as stored. Pushed after the edit
// was made: its first redo does nothing.
class SceneStateStep : public QUndoCommand
{
public:
    SceneStateStep(SceneDocument *document, const QString &text, SceneDocument::State before,
                   SceneDocument::State after)
        : QUndoCommand(text)
        , m_document(document)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }

    void undo() override { put(&m_before); }
    void redo() override
    {
        if (m_done) {
            m_done = false;
            return;
        }
        put(&m_after);
    }

private:
    void put(SceneDocument::State *state)
    {
        if (!m_document)
            return;
        QString why;
        if (!m_document->putState(state, &why))
            qWarning().noquote() << "The scene could not be put back:" << why;
        m_document->noteChanged();
    }

    QPointer<SceneDocument> m_document;
    SceneDocument::State m_before;
    SceneDocument::State m_after;
    bool m_done = true;
};

// The copy taken a slice of the map at a time: the map's part from the map's job, then the
// scene's part at once.
class SceneCopyJob : public RecoverySnapshotJob
{
public:
    using Finish = std::function<QList<RecoveryPart>(QList<RecoveryPart>)>;

    SceneCopyJob(std::unique_ptr<RecoverySnapshotJob> mapJob, Finish finish)
        : m_mapJob(std::move(mapJob))
        , m_finish(std::move(finish))
    {
    }

    bool step(qint64 budgetUs) override
    {
        if (m_mapJob && !m_mapJob->step(budgetUs))
            return false;
        m_parts = m_finish(m_mapJob ? m_mapJob->takeParts() : QList<RecoveryPart>());
        return true;
    }

    QList<RecoveryPart> takeParts() override { return std::move(m_parts); }

private:
    std::unique_ptr<RecoverySnapshotJob> m_mapJob;
    Finish m_finish;
    QList<RecoveryPart> m_parts;
};

using google::protobuf::io::CodedOutputStream;
constexpr quint32 PropsTag = (ruravor::MapDef::kPropsFieldNumber << 3) | 2;

size_t propFieldSize(size_t length)
{
    return CodedOutputStream::VarintSize32(PropsTag) + CodedOutputStream::VarintSize64(length)
        + length;
}

// A prop as the map's props field holds it, written at out with its size just taken.
uint8_t *writePropField(const ruravor::PropInstance &prop, size_t length, uint8_t *out)
{
    out = CodedOutputStream::WriteVarint32ToArray(PropsTag, out);
    out = CodedOutputStream::WriteVarint64ToArray(length, out);
    return prop.SerializeWithCachedSizesToArray(out);
}

// The map's part taken a slice of its props at a time, in the order of encodedMap and to the
// same bytes. It keeps no pointer into the map between slices: each slice goes on from the key
// it stopped at, so a prop taken away meanwhile is never read (and its removal, an edit,
// starts the job again anyway).
class MapCopyJob : public RecoverySnapshotJob
{
public:
    MapCopyJob(const SceneMap *map, qsizetype expectedSize, std::shared_ptr<qsizetype> lastSize)
        : m_map(map)
        , m_generation(map->generation())
        , m_lastSize(std::move(lastSize))
    {
        m_props.reserve(expectedSize);
    }

    bool step(qint64 budgetUs) override
    {
        if (m_map->generation() != m_generation)
            return true; // the map closed: the copy holds none
        if (!m_propsDone) {
            QElapsedTimer clock;
            clock.start();
            const auto &props = std::as_const(m_map->propInstances());
            auto it = m_started ? props.lowerBound(m_nextKey) : props.cbegin();
            m_started = true;
            int count = 0;
            for (; it != props.cend(); ++it) {
                if (budgetUs > 0 && (++count & 15) == 0
                    && clock.nsecsElapsed() / 1000 >= budgetUs) {
                    m_nextKey = it.key();
                    return false;
                }
                const PropInstance *instance = it.value();
                MapViewLinks::widenToHold(instance, m_lowX, m_highX, m_lowZ, m_highZ);
                if (instance->instanceData())
                    append(*instance->instanceData());
            }
            if (const ruravor::MapDef *unplaced = m_map->unplacedProps()) {
                for (const ruravor::PropInstance &prop : unplaced->props())
                    append(prop);
            }
            m_propsDone = true;
            // The fields and the scene in a slice of their own.
            if (budgetUs > 0)
                return false;
        }
        ruravor::MapDef fields;
        m_map->writeMapFields(&fields, m_lowX, m_highX, m_lowZ, m_highZ);
        *m_lastSize = m_props.size() + m_props.size() / 16;
        // Joined to the props by the writer: joining them here would copy the whole map.
        RecoveryPart part;
        part.lead = QByteArray::fromStdString(fields.SerializePartialAsString());
        part.bytes = std::move(m_props);
        m_parts = { part };
        return true;
    }

    QList<RecoveryPart> takeParts() override { return std::move(m_parts); }

private:
    void append(const ruravor::PropInstance &data)
    {
        const size_t length = data.ByteSizeLong();
        const qsizetype at = m_props.size();
        m_props.resize(at + qsizetype(propFieldSize(length)));
        writePropField(data, length, reinterpret_cast<uint8_t *>(m_props.data()) + at);
    }

    // The map lives as long as its scene document; a reset since the job began empties it.
    const SceneMap *m_map;
    int m_generation;
    std::shared_ptr<qsizetype> m_lastSize;
    QByteArray m_props;
    QList<RecoveryPart> m_parts;
    bool m_started = false;
    bool m_propsDone = false;
    int m_nextKey = 0;
    // As recalculateMapBounds starts them.
    int m_lowX = INT_MAX, m_highX = INT_MIN, m_lowZ = INT_MAX, m_highZ = INT_MIN;
};

} // namespace

QString SceneDocument::sceneFilePath() const
{
    return inSavedForm(filePath());
}

QString SceneDocument::inSavedForm(const QString &path) const
{
    if (path.isEmpty())
        return QString();
    const bool binary = ContentPackRegistry()->value(m_activePack.id).binary;
    return QDir::cleanPath(QFileInfo(path).path() + QLatin1Char('/') + sceneNameFromPath(path)
                           + QLatin1String(".qvt") + DataFileExtension(binary));
}

void SceneDocument::takeFile(const QString &path)
{
    m_takingFile = true;
    setFilePath(inSavedForm(path));
    m_takingFile = false;
}

void SceneDocument::startDocument(bool created)
{
    // The scene's own pack: a save asks before it makes the active pack's copy of another's.
    const QString packId = m_sceneProjectId.isEmpty() ? m_activePack.id : m_sceneProjectId;
    setPack(packId,
            packId == m_activePack.id ? m_activePack.path
                                      : ContentPackRegistry()->value(packId).rootPath);
    // The files as the active pack's form names them, as a save writes them.
    const bool binary = ContentPackRegistry()->value(m_activePack.id).binary;
    const QString scenePath = created ? QString() : sceneFilePath();
    const QString mapPath = created || !hasMap() ? QString() : mapFilePath(!binary);
    m_macroDepth = 0;
    m_macroOnStack = false;
    m_macroText.clear();
    // The content before goes as a closed document's does: the renames tied to it carry their
    // names into its files.
    DocumentRegistry::instance()->letGo(this);
    undoStack()->clear();
    // An empty history keeps a clean mark a change without a step took away (clear leaves it).
    undoStack()->setClean();
    recovery()->noteClean();
    for (const File &file : files())
        forgetFile(file.path);
    takeFile(scenePath);
    if (!scenePath.isEmpty())
        recordFile(scenePath, created ? FileStamp() : FileStamp::withHash(scenePath));
    if (!mapPath.isEmpty())
        recordFile(mapPath, created ? FileStamp() : FileStamp::withHash(mapPath));
    setNeverSaved(created);
    noteChanged();
}

QString SceneDocument::displayName() const
{
    if (filePath().isEmpty())
        return sceneName();
    QString name = Document::displayName();
    if (name.endsWith(QLatin1String(".qvt"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

std::unique_ptr<ruravor::SceneDef> SceneDocument::sceneMessage()
{
    return std::unique_ptr<ruravor::SceneDef>(toSceneDef());
}

bool SceneDocument::hasMap() const
{
    // A map placed for this scene, or a view's map of a new pack's scene, which has no name
    // until its first save.
    return !m_sceneMap->mapPath().isEmpty() || m_view;
}

QString SceneDocument::mapFilePath(bool asText) const
{
    if (!hasMap())
        return QString();
    const QString path = m_sceneMap->savePath(m_mapName, asText);
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

void SceneDocument::writeMap(ruravor::MapDef *map)
{
    if (hasMap())
        m_sceneMap->writeMapDef(map);
}

QByteArray SceneDocument::encodedMap()
{
    if (!hasMap())
        return QByteArray();
    // The fields but the props, then each placed prop encoded straight from the map's message:
    // copying twenty thousand props into a MapDef first cost most of the time a copy took.
    ruravor::MapDef fields;
    m_sceneMap->writeMapDef(&fields, false);
    const std::string head = fields.SerializePartialAsString();
    size_t size = head.size();
    const ruravor::MapDef *unplaced = m_sceneMap->unplacedProps();
    for (const PropInstance *instance : std::as_const(m_sceneMap->propInstances())) {
        if (instance->instanceData())
            size += propFieldSize(instance->instanceData()->ByteSizeLong());
    }
    if (unplaced) {
        for (const ruravor::PropInstance &prop : unplaced->props())
            size += propFieldSize(prop.ByteSizeLong());
    }
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    auto *at = reinterpret_cast<uint8_t *>(bytes.data());
    std::memcpy(at, head.data(), head.size());
    at += head.size();
    // The sizes were just taken: each prop is written with them.
    for (const PropInstance *instance : std::as_const(m_sceneMap->propInstances())) {
        if (instance->instanceData())
            at = writePropField(*instance->instanceData(),
                                instance->instanceData()->GetCachedSize(), at);
    }
    if (unplaced) {
        for (const ruravor::PropInstance &prop : unplaced->props())
            at = writePropField(prop, prop.GetCachedSize(), at);
    }
    return bytes;
}

std::unique_ptr<RecoverySnapshotJob> SceneDocument::mapCopyJob()
{
    if (!hasMap())
        return nullptr;
    // The size of the last map taken, to reserve for the next.
    static const auto lastSize = std::make_shared<qsizetype>(0);
    return std::make_unique<MapCopyJob>(m_sceneMap.get(), *lastSize, lastSize);
}

QList<int> SceneDocument::objectIds()
{
    SceneObjectIds ids;
    if (hasMap())
        ids.props = m_sceneMap->propInstances().keys();
    ids.triggers = m_model->order(SceneObjectKind::Trigger);
    for (int row = 0; row < m_mapObjects.regionCount(); ++row) {
        if (const RegionData *region = m_mapObjects.getRegionAt(row))
            ids.regions.append(region->uniqueId());
    }
    for (int row = 0; row < m_mapObjects.patrolRouteCount(); ++row) {
        if (const RouteData *route = m_mapObjects.getPatrolRouteAt(row)) {
            for (const RouteNodeData *node : route->nodes)
                ids.nodes.append(node->uniqueId());
        }
    }
    for (int row = 0; row < m_actors.actorCount(); ++row) {
        if (const PropInstance *actor = m_actors.getActorAt(row))
            ids.actors.append(actor->uniqueId());
    }
    return ids.encoded();
}

bool SceneDocument::restore(const ruravor::SceneDef &stored, const ruravor::MapDef *map,
                            const QString &mapPath, const QList<int> &objectIds, QList<int> *made,
                            QString *why)
{
    ruravor::SceneDef scene(stored);
    const QString missing = missingActorDefinition(scene);
    if (!missing.isEmpty()) {
        *why = tr("its actors need \"%1\", which no content pack in use holds").arg(missing);
        return false;
    }
    const SceneObjectIds want = SceneObjectIds::decoded(objectIds);
    SceneObjectIds got;

    // The scene keeps its file and names; its content is the state's.
    closeSceneMap();
    clearKeepingFile();

    const CharacterSheetCacheScope sheets;
    m_mapName = scene.has_mapname() ? QString::fromStdString(scene.mapname()) : QString();
    // Whose map it is, as the packs in use say; one no pack holds any longer is the active
    // pack's, where a save writes it.
    const ProjectFile record =
        ProjectFileIndex::instance()->getProjectFile(m_mapName + QLatin1String(".qvm"));
    m_mapProjectId = record.packId.isEmpty() ? m_activePack.id : record.packId;
    if (map) {
        UniqueIdReplay ids(want.props);
        QString warning;
        std::unique_ptr<ruravor::MapDef> placeable = m_sceneMap->setAsideUnplaceable(
            ContentRename::shownPath(mapPath), std::make_unique<ruravor::MapDef>(*map), &warning);
        if (!warning.isEmpty())
            warn(tr("Missing Prop Definitions"), warning);
        if (!placeMapData(mapPath, m_mapProjectId, std::move(placeable))) {
            *why = tr("the map could not be shown");
            return false;
        }
        got.props = ids.taken();
    } else if (!m_mapName.isEmpty()) {
        // A state without its map: the map as its file holds it, as an open would.
        if (record.path.isEmpty() || !openMap(record.path, m_mapProjectId, false)) {
            *why = tr("the scene could not be opened");
            return false;
        }
    }
    emit sceneNamed(sceneName(), m_sceneProjectId);
    emit mapNamed(m_mapName, m_mapProjectId);

    const int progressTotal = loadProgressMaximum(scene);
    reportLoadProgress(0, progressTotal);
    readScene(&scene, scenesFolder() + QLatin1Char('/') + sceneName(), true, &want, &got, true);
    reportLoadProgress(progressTotal, progressTotal);
    finishRead();
    *made = got.encoded();
    return true;
}

QString SceneDocument::kindName()
{
    return QCoreApplication::translate("SceneDocument", "Scene");
}

void SceneDocument::setUpSteps()
{
    undoStack()->setUndoLimit(UndoLimit);
    // A large map takes longer than the pause between two keys: its copy is taken in slices.
    recovery()->setSteppedSnapshot([this]() -> std::unique_ptr<RecoverySnapshotJob> {
        prepareCopy();
        return std::make_unique<SceneCopyJob>(mapCopyJob(), [this](QList<RecoveryPart> mapParts) {
            return partsWithMap(std::move(mapParts));
        });
    });
}

void SceneDocument::beginMacro(const QString &text)
{
    // Nested macros are part of the outermost one.
    if (m_macroDepth++ > 0)
        return;
    m_macroText = text;
    m_macroOnStack = false;
    emit stepOpenChanged(true);
}

namespace {

// A step pushed while another made its change: done once as the stack would, then undone and
// done again with that step.
class HeldStep : public QUndoCommand, public CarriedStep
{
public:
    HeldStep(QUndoCommand *held, QUndoCommand *parent)
        : QUndoCommand(held->text(), parent)
        , m_held(held)
    {
    }
    void undo() override { m_held->undo(); }
    void redo() override { m_held->redo(); }
    const QUndoCommand *carried() const override { return m_held.get(); }

private:
    std::unique_ptr<QUndoCommand> m_held;
};

} // namespace

QUndoCommand *SceneDocument::holdStepsIn(QUndoCommand *parts)
{
    return std::exchange(m_stepParts, parts);
}

void SceneDocument::pushStep(QUndoCommand *command)
{
    if (m_stepParts) {
        command->redo();
        if (command->isObsolete())
            delete command;
        else
            new HeldStep(command, m_stepParts);
        return;
    }
    // A step that changes nothing is no step: no row in the history, no modified mark.
    if (command->isObsolete()) {
        delete command;
        return;
    }
    if (m_macroDepth > 0 && !m_macroOnStack) {
        undoStack()->beginMacro(m_macroText);
        m_macroOnStack = true;
    }
    push(command);
}

void SceneDocument::endMacro()
{
    // A close without an open macro changes nothing.
    if (m_macroDepth == 0 || --m_macroDepth > 0)
        return;
    if (m_macroOnStack)
        undoStack()->endMacro();
    m_macroOnStack = false;
    m_macroText.clear();
    emit stepOpenChanged(false);
}

QList<RecoveryPart> SceneDocument::partsWithMap(QList<RecoveryPart> mapParts) const
{
    // The stored forms are built from the open objects, which the const copy leaves as they are.
    auto *self = const_cast<SceneDocument *>(this);
    QList<RecoveryPart> parts;
    const std::unique_ptr<ruravor::SceneDef> scene = self->sceneMessage();
    parts.append(
        RecoverySource::part(typeName(ruravor::SceneDef::descriptor()), filePath(),
                             QByteArray::fromStdString(scene->SerializePartialAsString())));
    const QString mapPath = mapFilePath(!ContentPackRegistry()->value(m_activePack.id).binary);
    for (RecoveryPart &map : mapParts) {
        map.typeName = typeName(ruravor::MapDef::descriptor());
        map.originalPath = QDir::cleanPath(mapPath);
        parts.append(std::move(map));
    }
    describeOriginals(&parts);
    return parts;
}

QList<RecoveryPart> SceneDocument::recoveryParts() const
{
    QList<RecoveryPart> map;
    if (hasMap()) {
        map.append(RecoverySource::part(QString(), QString(),
                                        const_cast<SceneDocument *>(this)->encodedMap()));
    }
    return partsWithMap(std::move(map));
}

bool SceneDocument::restoreParts(const QList<RecoveryPart> &parts, QString *why)
{
    State state { parts, {} };
    return putState(&state, why);
}

SceneDocument::State SceneDocument::takeState() const
{
    return { recoveryParts(), const_cast<SceneDocument *>(this)->objectIds() };
}

bool SceneDocument::putState(State *state, QString *why)
{
    ruravor::SceneDef scene;
    if (state->parts.isEmpty() || !parsePart(state->parts.first(), &scene)) {
        *why = tr("the copy's scene does not parse");
        return false;
    }
    std::unique_ptr<ruravor::MapDef> map;
    QString mapPath;
    for (int i = 1; i < state->parts.size(); ++i) {
        auto read = std::make_unique<ruravor::MapDef>();
        if (!parsePart(state->parts.at(i), read.get())) {
            *why = tr("the copy's map does not parse");
            return false;
        }
        map = std::move(read);
        mapPath = state->parts.at(i).originalPath;
    }
    QList<int> made;
    if (!restore(scene, map.get(), mapPath, state->objectIds, &made, why))
        return false;
    state->objectIds = made;
    return true;
}

void SceneDocument::pushStateStep(const QString &text, State before)
{
    State after = takeState();
    if (sameParts(before.parts, after.parts))
        return;
    pushStep(new SceneStateStep(this, text, std::move(before), std::move(after)));
    noteChanged();
}

int SceneDocument::renameNames(const QString &text, const QString &suffix,
                               const QString &oldIdentifier, const QString &newIdentifier,
                               const QString &packId, bool unqualified)
{
    // A definition's placed props take its new name in place: rebuilt from the stored form,
    // they would look the definition up before the packs know the renamed file.
    if (suffix == QLatin1String("pb"))
        return RenameScenePropDefinition(*this, text, oldIdentifier, newIdentifier, packId,
                                         unqualified);
    // The scene and its map hear the rename once each (one file each): the first takes it for
    // both, the second then finds nothing left to change.
    State before = takeState();
    State after = before;
    int count = 0;
    for (int i = 0; i < after.parts.size(); ++i) {
        RecoveryPart &part = after.parts[i];
        std::unique_ptr<google::protobuf::Message> message;
        bool parsed = false;
        if (i == 0) {
            auto scene = std::make_unique<ruravor::SceneDef>();
            parsed = parsePart(part, scene.get());
            message = std::move(scene);
        } else {
            auto map = std::make_unique<ruravor::MapDef>();
            parsed = parsePart(part, map.get());
            message = std::move(map);
        }
        if (!parsed)
            return 0;
        const int changed = ContentIndex::replaceReferences(message.get(), suffix, oldIdentifier,
                                                            newIdentifier, packId, unqualified);
        if (changed == 0)
            continue;
        count += changed;
        part.lead.clear();
        part.bytes = QByteArray::fromStdString(message->SerializePartialAsString());
    }
    if (count == 0)
        return 0;
    QString why;
    if (!putState(&after, &why)) {
        qWarning().noquote() << "The scene could not take the rename:" << why;
        QString ignored;
        putState(&before, &ignored);
        noteChanged();
        return 0;
    }
    pushStateStep(text, std::move(before));
    return count;
}

void SceneDocument::followOwnRename(const ContentRenameRecord &record, bool back)
{
    State state = takeState();
    // The scene's name follows its file before the state goes in, which shows it.
    followRename(record, back);
    QString why;
    if (followInParts(&state.parts, record, back) && !putState(&state, &why))
        qWarning().noquote() << "The scene could not follow the rename:" << why;
    followRenamedFiles(record, back);
}

bool SceneDocument::recover(const RecoveryCopy &copy, QString *why)
{
    State before = takeState();
    State after { copy.parts, {} };
    if (!putState(&after, why)) {
        QString ignored;
        putState(&before, &ignored);
        noteChanged();
        return false;
    }
    // Saves compare the disk with the originals the copy recorded.
    recordOriginals(copy.parts);
    pushStateStep(QCoreApplication::translate("Document", "Recover Unsaved Work"),
                  std::move(before));
    noteChanged();
    recovery()->writeNow();
    return true;
}
