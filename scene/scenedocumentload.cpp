// The scene document's load: its file read, its map linked and its map view given the items.
#include "charactersheetlookup.h"
#include "contentfile.h"
#include "contentindex.h"
#include "contentpackregistry.h"
#include "projectfileindex.h"
#include "propinstance.h"
#include "qvector3.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenehost.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "sceneobjectids.h"
#include "scenesettings.h"
#include "sceneviewlink.h"
#include "stringconversion.h"
#include "uniqueids.h"

#include <google/protobuf/stubs/common.h>

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

namespace {

// As often as the window's progress dialog lets events through.
constexpr qint64 ProgressIntervalMs = 40;

QString tr(const char *text)
{
    return QCoreApplication::translate("SceneDocument", text);
}

// One content block of a scene: a fatal error of the protobuf library skips the rest of that
// block only, and the load goes on; the host, or without one the log, says so.
template<typename Step> void guardedBlock(SceneHost *host, const QString &filePath, Step step)
{
    try {
        step();
    } catch (const google::protobuf::FatalException &error) {
        if (host)
            host->protobufError(error, filePath);
        else
            qWarning().noquote() << "Error in file:" << filePath << error.what();
    }
}

bool needsSpawner(const ruravor::PropInstance &character)
{
    return character.has_character_instance()
        && character.character_instance().has_pc_spawn_number()
        && character.character_instance().pc_spawn_number() >= 0;
}

} // namespace

QString SceneDocument::sceneNameFromPath(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    for (const char *suffix : { ".qvt", ".txt", ".bytes" })
        name.remove(QLatin1String(suffix), Qt::CaseInsensitive);
    return name;
}

int SceneDocument::loadProgressMaximum(const ruravor::SceneDef &scene)
{
    return 18 + scene.triggers_size() + scene.regions_size() + scene.patrolroutes_size()
        + scene.characters_size() + scene.variables_size() + scene.mapevents_size()
        + scene.sensetags_size() + scene.goals_size() + scene.team_affiliations_size();
}

bool SceneDocument::openScene(const ProjectFile &file)
{
    SetCurrentFile(file.path);
    const ContentPackLocation location = ContentPackRegistry()->value(file.packId);
    std::unique_ptr<google::protobuf::Message> message(
        LoadProtobufFile(file.path, ruravor::SceneDef::descriptor(), location, false));
    if (message)
        ContentIndex::instance()->useFileNames(message.get(), file.path);
    // The message goes with this call: the document takes what it keeps out of it.
    return loadScene(static_cast<ruravor::SceneDef *>(message.get()), file.path, true);
}

bool SceneDocument::reload(QString *why)
{
    // A step being made (a drag on the map) holds objects and views a reload would free.
    if (inMacro()) {
        *why = tr("a change of the scene is in progress");
        return false;
    }
    const QString path = filePath();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        *why = tr("the scene's file is not on disk");
        return false;
    }
    // Both files are read first: one that cannot be read leaves the open scene as it is.
    const ContentPackLocation location = ContentPackRegistry()->value(m_sceneProjectId);
    std::unique_ptr<google::protobuf::Message> message(
        LoadProtobufFile(path, ruravor::SceneDef::descriptor(), location, false));
    auto *scene = static_cast<ruravor::SceneDef *>(message.get());
    if (!scene) {
        *why = tr("the scene's file cannot be read");
        return false;
    }
    const QString missing = missingActorDefinition(*scene);
    if (!missing.isEmpty()) {
        *why = tr("its actors need \"%1\", which no content pack in use holds").arg(missing);
        return false;
    }
    const QString linkedMap = scene->has_mapname() ? FromStdString(scene->mapname()) : QString();
    const ProjectFile mapRecord =
        ProjectFileIndex::instance()->getProjectFile(linkedMap + QLatin1String(".qvm"));
    QString failure;
    if (!m_sceneMap->read(mapRecord.path, mapRecord.packId, &failure)) {
        *why = failure.isEmpty() ? tr("its map \"%1\" cannot be read").arg(linkedMap) : failure;
        return false;
    }
    ContentIndex::instance()->useFileNames(message.get(), path);
    if (loadScene(scene, path, true))
        return true;
    *why = tr("the scene cannot be opened");
    return false;
}

QString SceneDocument::missingActorDefinition(const ruravor::SceneDef &scene) const
{
    for (const ruravor::PropInstance &character : scene.characters()) {
        if (needsSpawner(character)) {
            if (!m_libraries->playerSpawner())
                return QStringLiteral("system_spawner_playerSpawner.pb");
        } else if (!m_libraries->playerIcon()) {
            return QStringLiteral("chars_icon_playerIcon.pb");
        }
    }
    return QString();
}

bool SceneDocument::loadScene(ruravor::SceneDef *scene, const QString &filePath, bool takeContent)
{
    qDebug().noquote() << "loading scene..." << QLatin1Char('"') + filePath + QLatin1Char('"');
    if (!scene) {
        qWarning().noquote() << "NULL SCENEDEF FOR FILE:"
                             << QLatin1Char('"') + filePath + QLatin1Char('"');
        return false;
    }
    // Actors are placed with the player definitions; without them the scene would open
    // incomplete and a save would lose its actors.
    const QString missing = missingActorDefinition(*scene);
    if (!missing.isEmpty()) {
        warn(tr("Scene Editor"),
             tr("The scene \"%1\" cannot be opened: its actors need \"%2\", which no content "
                "pack in use holds.")
                 .arg(filePath, missing));
        return false;
    }

    closeSceneMap();
    newScene();
    // Steps on the objects of the scene that went would do nothing, yet Undo would offer them.
    startDocument(false);
    // Thousands of actors name the same few sheets: read each once for this load; and they
    // share one copy of each of the two actor definitions.
    const CharacterSheetCacheScope sheets;
    QHash<const ruravor::PropDef *, PropInstance::PropDefPtr> definitions;
    const struct DefinitionsScope
    {
        SceneDocument *document;
        ~DefinitionsScope() { document->loadDefinitions = nullptr; }
    } definitionsScope { this };
    loadDefinitions = &definitions;

    const int progressTotal = loadProgressMaximum(*scene);
    reportLoadProgress(0, progressTotal);

    const QString name = sceneNameFromPath(filePath);
    const QString linkedMap = scene->has_mapname() ? FromStdString(scene->mapname()) : QString();
    const ProjectFileIndex *index = ProjectFileIndex::instance();
    const ProjectFile sceneRecord = index->getProjectFile(name + QLatin1String(".qvt"));
    const ProjectFile mapRecord = index->getProjectFile(linkedMap + QLatin1String(".qvm"));
    if (!openMap(mapRecord.path, mapRecord.packId, true)) {
        qWarning().noquote() << "FAILED TO LOAD MAP:"
                             << QLatin1Char('"') + linkedMap + QLatin1Char('"');
        reportLoadProgress(progressTotal, progressTotal);
        // Stay a new scene: keeping the file's name would let Save write this empty scene
        // over it.
        return false;
    }
    takeFile(filePath);
    m_mapName = linkedMap;
    m_sceneProjectId = sceneRecord.packId;
    m_mapProjectId = mapRecord.packId;
    emit sceneNamed(sceneName(), m_sceneProjectId);
    emit mapNamed(m_mapName, m_mapProjectId);
    readScene(scene, filePath, takeContent, nullptr, nullptr, false);
    reportLoadProgress(progressTotal, progressTotal);
    finishRead();
    // The document stands for the files as read now.
    startDocument(false);
    qDebug() << "scenedef Load Done";
    return true;
}

void SceneDocument::finishRead()
{
    addItemsToMapView();
    m_dataUndo.resetBaseline();
}

void SceneDocument::readScene(ruravor::SceneDef *scene, const QString &filePath, bool takeContent,
                              const SceneObjectIds *replay, SceneObjectIds *made, bool quiet)
{
    const int progressTotal = loadProgressMaximum(*scene);
    int progress = 0;
    // The bar repaints itself for most values it takes, which cost a large scene a tenth of its
    // load: it moves as often as the window lets events through, and ends full.
    QElapsedTimer progressTick;
    progressTick.start();
    // A scene put back quietly (an undo, a recovery) shows no progress: only a load does.
    const auto step = [&](int by) {
        progress += by;
        if (quiet || progressTick.elapsed() < ProgressIntervalMs)
            return;
        progressTick.start();
        reportLoadProgress(progress, progressTotal);
    };
    // Each kind of object takes the numbers it had when this stored form was put back last.
    const auto numbered = [replay, made](QList<int> SceneObjectIds::*kind, const auto &place) {
        UniqueIdReplay ids(replay ? replay->*kind : QList<int>());
        place();
        if (made)
            made->*kind = ids.taken();
    };

    // Each view re-placement is left to the final addItemsToMapView.
    SceneViewLink *view = m_view;
    m_view = nullptr;

    // Only this scene's own calls are named: other editors load scripts of their own.
    QStringList unknown;
    QStringList extra;
    numbered(&SceneObjectIds::triggers, [&] {
        guardedBlock(m_host, filePath, [&] {
            for (const ruravor::TsTriggerDef &trigger : scene->triggers()) {
                addStoredTrigger(&trigger, &unknown, &extra);
                step(1);
            }
        });
    });
    if (!unknown.isEmpty() && !quiet) {
        warn(tr("Scene Editor"),
             tr("The trigger library has no function named:\n%1\n\nThese calls are kept as "
                "stored.")
                 .arg(unknown.join(QLatin1Char('\n'))));
    }
    if (!extra.isEmpty() && !quiet) {
        warn(tr("Scene Editor"),
             tr("Calls of these functions have more arguments than the trigger library's "
                "function takes:\n%1\n\nThe further arguments are kept as stored.")
                 .arg(extra.join(QLatin1Char('\n'))));
    }
    numbered(&SceneObjectIds::regions, [&] {
        guardedBlock(m_host, filePath, [&] {
            for (const ruravor::RegionDef &region : scene->regions()) {
                m_mapObjects.addRegion(QVector3(region.position().x(), 0, region.position().y()),
                                       &region, true);
                step(1);
            }
        });
    });
    numbered(&SceneObjectIds::nodes, [&] {
        guardedBlock(m_host, filePath, [&] {
            for (const ruravor::PathRoute &route : scene->patrolroutes()) {
                m_mapObjects.addPatrolRoute(&route);
                step(1);
            }
        });
    });
    guardedBlock(m_host, filePath, [&] {
        for (const std::string &tag : scene->sensetags()) {
            m_names.updateTagRefs({}, { FromStdString(tag) }, nullptr, SceneNameUser::scene());
            step(1);
        }
    });
    numbered(&SceneObjectIds::actors, [&] {
        guardedBlock(m_host, filePath, [&] {
            for (ruravor::PropInstance &character : *scene->mutable_characters()) {
                const ruravor::Vector &at = character.gridpoint();
                const QVector3 position(at.x(), at.y(), at.z());
                ruravor::PropDef *definition = needsSpawner(character)
                    ? m_libraries->playerSpawner()
                    : m_libraries->playerIcon();
                PropInstance *actor = takeContent
                    ? m_actors.addTakenActor(position, definition, &character)
                    : m_actors.addActor(position, definition, &character, nullptr);
                if (actor)
                    m_actors.updateActorAppearance(actor);
                step(1);
            }
        });
    });
    guardedBlock(m_host, filePath, [&] {
        for (const ruravor::TsVariant &variable : scene->variables()) {
            m_names.addVariable(new ruravor::TsVariant(variable));
            step(1);
        }
    });
    guardedBlock(m_host, filePath, [&] {
        for (const std::string &event : scene->mapevents()) {
            m_model->addEvent(FromStdString(event));
            step(1);
        }
    });
    guardedBlock(m_host, filePath, [&] {
        for (const ruravor::SceneGoal &goal : scene->goals()) {
            m_names.addGoal(new ruravor::SceneGoal(goal));
            step(1);
        }
    });

    // The file's settings over the new scene's: what it lacks keeps the new scene's value.
    m_model->editSettings([scene](SceneSettings &settings) { settings.readFile(*scene); });
    step(10 + scene->scene_disguises_size());

    if (scene->team_affiliations_size() > 0) {
        m_model->setTeamRelations(SceneModel::teamRelationsOf(*scene));
        step(scene->team_affiliations_size());
        m_names.rebuildFactionListType();
    }

    std::vector<SceneDataList::Entry> dimensions;
    bool hasDefault = false;
    for (const ruravor::DimensionInformation &dimension : scene->scene_dimensions()) {
        dimensions.push_back(
            SceneModel::dimensionEntry(std::make_unique<ruravor::DimensionInformation>(dimension)));
        hasDefault = hasDefault || dimension.dimension_name() == "Default";
    }
    if (!hasDefault) {
        auto dimension = std::make_unique<ruravor::DimensionInformation>();
        dimension->set_dimension_name("Default");
        dimensions.insert(dimensions.begin(), SceneModel::dimensionEntry(std::move(dimension)));
    }
    m_model->replaceData(SceneObjectKind::Dimension, std::move(dimensions));

    step(2);
    m_view = view;
}

void SceneDocument::linkMap(const QString &mapPath, bool openWindow, const QString &projectId)
{
    qDebug().noquote() << "Linking new map:" << QLatin1Char('"') + mapPath + QLatin1Char('"');
    if (mapPath.isEmpty()) {
        // A scene of its own on a new map: the caller starts its document.
        m_mapName.clear();
        m_mapProjectId.clear();
        emit mapNamed(QString(), projectId);
        newScene();
        m_model->finishReload();
        return;
    }
    State before;
    if (openWindow) {
        // Asked while the scene still names its old map, so that Save writes that map under
        // its own name; a cancel or a map that does not open keeps the old link and view.
        if (m_host && !m_host->maybeSaveScene())
            return;
        before = takeState();
        if (!openMap(mapPath, projectId, false))
            return;
    }
    QString name = QFileInfo(mapPath).fileName();
    for (const char *suffix : { ".qvm", ".txt", ".bytes" })
        name.remove(QLatin1String(suffix));
    m_mapName = name;
    m_mapProjectId = projectId;
    emit mapNamed(m_mapName, projectId);
    addItemsToMapView();
    // The scene and its map as they were come back with one undo.
    if (openWindow)
        pushStateStep(tr("Link Map to Scene"), std::move(before));
}

void SceneDocument::setMapView(SceneViewLink *view)
{
    if (view == m_view)
        return;
    m_view = view;
    addItemsToMapView();
}

void SceneDocument::addItemsToMapView()
{
    if (m_view)
        m_view->showScene(m_model);
    m_mapObjects.refreshPatrolRoutes();
    m_names.recountReferences(false);
    m_model->finishReload();
}
