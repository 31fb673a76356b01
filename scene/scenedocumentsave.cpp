// The scene document's save: the targets of scene and map, the questions and the written form.
#include "contentfile.h"
#include "contentindex.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "documentfilewriter.h"
#include "editorcontext.h"
#include "fileoperations.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenehost.h"
#include "scenelighting.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "stringconversion.h"
#include "triggerdata.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SceneDocument", text);
}

// Whether a file's name says it is stored binary.
bool isBinaryPath(const QString &path)
{
    return path.endsWith(QLatin1String(".bytes"), Qt::CaseInsensitive);
}

// A scene whose map has no name of its own yet: its first file names the map too.
bool unnamedMap(const QString &mapName)
{
    return mapName.isEmpty() || mapName == QLatin1String("NO MAP");
}

QString removeSceneSuffixes(QString text)
{
    for (const char *suffix : { ".qvt", ".txt", ".bytes" })
        text.remove(QLatin1String(suffix));
    return text;
}

// Whether path lies in the scenes folder of the pack at root (links resolved).
bool insideScenesFolder(const QString &path, const QString &root)
{
    if (root.isEmpty())
        return false;
    const QString scenes = QDir::cleanPath(root + QLatin1String("/data/scenes"));
    QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    const QString resolvedScenes = QFileInfo(scenes).canonicalFilePath();
    const QString resolvedFolder = QFileInfo(folder).canonicalFilePath();
    if (!resolvedScenes.isEmpty() && !resolvedFolder.isEmpty())
        return resolvedFolder == resolvedScenes
            || resolvedFolder.startsWith(resolvedScenes + QLatin1Char('/'));
    return folder == scenes || folder.startsWith(scenes + QLatin1Char('/'));
}

// The model's triggers lent to a scene message for as long as this lives, rather than copied:
// a save only reads them. They are taken back before the message goes, which never frees them.
class LentTriggers
{
public:
    LentTriggers(ruravor::SceneDef *scene, const QList<TriggerData *> &triggers)
        : m_scene(scene)
    {
        auto *field = scene->mutable_triggers();
        field->Reserve(field->size() + int(triggers.size()));
        for (const TriggerData *data : triggers)
            field->UnsafeArenaAddAllocated(const_cast<ruravor::TsTriggerDef *>(&data->stored()));
        m_count = int(triggers.size());
    }
    ~LentTriggers()
    {
        auto *field = m_scene->mutable_triggers();
        field->UnsafeArenaExtractSubrange(field->size() - m_count, m_count, nullptr);
    }
    LentTriggers(const LentTriggers &) = delete;
    LentTriggers &operator=(const LentTriggers &) = delete;

private:
    ruravor::SceneDef *m_scene;
    int m_count = 0;
};

} // namespace

QString SceneDocument::mapNameFor(const QString &scenePath) const
{
    // A save as that names the map as the scene (no map name yet, or a copy of the map asked).
    if (m_mapFollowsSaveAs && !m_saveAsTarget.isEmpty()
        && QDir::cleanPath(scenePath) == m_saveAsTarget)
        return sceneNameFromPath(scenePath);
    // A map opened on its own has no name until its scene's first file gives it that name,
    // whoever names the file.
    if (hasMap() && unnamedMap(m_mapName) && !scenePath.isEmpty())
        return sceneNameFromPath(scenePath);
    return m_mapName;
}

QString SceneDocument::mapTargetFor(const QString &scenePath) const
{
    if (!hasMap())
        return QString();
    const QString path = m_sceneMap->savePath(mapNameFor(scenePath), !isBinaryPath(scenePath));
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

bool SceneDocument::mapMovesIntoPack() const
{
    return hasMap() && m_host && !m_host->isSceneLocked() && m_host->isMapLocked();
}

SavePlan SceneDocument::planSave(const SavePlan::Pack &pack, const QString &asked) const
{
    SavePlan plan;
    plan.packId = pack.id;
    plan.replaceTitle = tr("Overwrite Existing File");
    QString target = asked;
    if (target.isEmpty() && !filePath().isEmpty()) {
        // Another pack's scene is saved as the active pack's own copy.
        const QString name = sceneName();
        const QString folder =
            packId() == pack.id ? scenesFolder() : pack.path + QLatin1String("/data/scenes");
        target = folder + QLatin1Char('/') + name + QLatin1String(".qvt")
            + DataFileExtension(pack.binary);
        if (name.contains(QLatin1Char('\\'))) {
            plan.refusalTitle = tr("Save Scene");
            plan.refusal = tr("Error saving scene! \n%1").arg(QDir::toNativeSeparators(target));
            return plan;
        }
    }
    if (target.isEmpty())
        return plan;
    plan.target = QDir::cleanPath(target);
    const QString name = sceneNameFromPath(plan.target);
    if (name.isEmpty() || !insideScenesFolder(plan.target, pack.path)) {
        plan.refusalTitle = tr("Save Scene");
        plan.refusal = tr("Error saving scene! \n%1").arg(QDir::toNativeSeparators(plan.target));
        return plan;
    }
    plan.what = tr("the Scene \"%1\"").arg(name);

    QStringList ownFiles;
    for (const Document::File &file : files())
        ownFiles.append(file.path);
    const auto addConflicts = [&plan, &ownFiles](const QString &path,
                                                 const google::protobuf::Descriptor *type) {
        // By name too: a file deleted or renamed away is no longer the same file to the system.
        QString opened;
        for (const QString &own : std::as_const(ownFiles)) {
            if (QDir::cleanPath(path) == QDir::cleanPath(own) || IsSameFile(path, own))
                opened = own;
        }
        // Only what collides in this pack's build: a dependency's file of the name is what the
        // pack overrides, and the scene already had its name.
        const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        const QString packId = ContentIndex::packOfPath(path);
        int found = 0;
        for (const ContentIndexEntry &other : ContentIndex::instance()->conflictsForWrite(
                 path, type, ContentIndex::identifierOf(fileName), opened)) {
            if (other.packId == packId) {
                plan.conflicts.append(other);
                ++found;
            }
        }
        return found;
    };
    const int sceneConflicts =
        asked.isEmpty() ? addConflicts(plan.target, ruravor::SceneDef::descriptor()) : 0;
    if (!hasMap())
        return plan;

    const QString mapName = mapNameFor(plan.target);
    const QString mapPath = mapTargetFor(plan.target);
    QString why;
    // A map of another pack moves into the active pack once the user agrees (confirmSave),
    // which checks it there.
    if (!mapMovesIntoPack() && !m_sceneMap->mayWrite(mapName, pack.path, &why)) {
        plan.refusalTitle = tr("Save Scene");
        plan.refusal = tr("Error saving map! \n%1\n%2")
                           .arg(m_sceneMap->mapsFolder() + QLatin1Char('/') + mapName, why);
        return plan;
    }
    if (mapPath.isEmpty())
        return plan;
    plan.alsoWritten << mapPath;
    if (asked.isEmpty() && addConflicts(mapPath, ruravor::MapDef::descriptor()) > 0
        && sceneConflicts == 0)
        plan.what = tr("the Map \"%1\"").arg(mapName);
    return plan;
}

bool SceneDocument::confirmSave()
{
    if (!hasMap() || !(m_view || mapMovesIntoPack()))
        return true;
    return confirmMapWrite(m_sceneMap.get(),
                           m_saveAsTarget.isEmpty() ? m_mapName : mapNameFor(m_saveAsTarget));
}

QString SceneDocument::askSaveAsTarget()
{
    forgetSaveAs();
    // Without a window nobody names the file.
    if (!m_host)
        return QString();
    const bool binary = ContentPackRegistry()->value(m_activePack.id).binary;
    const QString suffix = QLatin1String(".qvt") + DataFileExtension(binary);
    // Another pack's scene is saved as into the active pack.
    const QString folder =
        (packId() == m_activePack.id ? scenesFolder()
                                     : m_activePack.path + QLatin1String("/data/scenes"))
        + QLatin1Char('/');
    QDir().mkpath(folder);

    const QString typed = m_host->askSaveAsName(sceneName(), folder, suffix);
    if (typed.isEmpty())
        return QString();
    qDebug().noquote() << "save as filename:" << QLatin1Char('"') + typed + QLatin1Char('"');
    // The name is written directly in the scenes folder: a folder part would ask about one
    // file and write another.
    if (typed.contains(QLatin1Char('/')) || typed.contains(QLatin1Char('\\'))) {
        warn(tr("Save Scene As"), tr("A scene name cannot contain \"/\" or \"\\\"."));
        return QString();
    }
    const QString newName = removeSceneSuffixes(typed);
    if (newName.isEmpty())
        return QString();
    m_mapFollowsSaveAs = unnamedMap(m_mapName)
        || (!filePath().isEmpty() && m_mapName != newName && m_host->askDuplicateMap());
    m_saveAsTarget = QDir::cleanPath(folder + newName + suffix);
    return m_saveAsTarget;
}

void SceneDocument::forgetSaveAs()
{
    m_saveAsTarget.clear();
    m_mapFollowsSaveAs = false;
}

void SceneDocument::noteSaved(const QString &path)
{
    const QString mapName = mapNameFor(path);
    const bool moved = QDir::cleanPath(path) != m_pathBeforeSave;
    const bool mapRenamed = mapName != m_mapName;
    forgetSaveAs();
    // The frame knows the scene by the file written.
    m_mapName = mapName;
    m_sceneProjectId = m_activePack.id;
    emit sceneNamed(sceneName(), m_sceneProjectId);
    if (mapRenamed)
        emit mapNamed(m_mapName, m_mapProjectId);
    // The pack's item shows what was written; a new file is found by reading the pack again.
    bool rebuild = moved;
    ContentPack *pack = m_host ? m_host->contentPack() : nullptr;
    if (pack) {
        ContentPackItem *item =
            pack->itemFromIndex(pack->getItem(sceneName(), ruravor::SceneDef::descriptor()));
        if (!item) {
            rebuild = true;
        } else if (item->ensureLoaded() && item->message) {
            ruravor::SceneDef scene;
            const LentTriggers lent(&scene, m_model->triggers());
            writeSceneFields(&scene);
            // Copied into the item's own message, whose parts are reused.
            item->message->CopyFrom(scene);
        }
    }
    if (rebuild)
        EditorContext::instance()->refreshContentPack();
}

ruravor::SceneDef *SceneDocument::toSceneDef()
{
    auto *scene = new ruravor::SceneDef;
    for (const TriggerData *data : m_model->triggers())
        *scene->add_triggers() = data->stored();
    writeSceneFields(scene);
    return scene;
}

void SceneDocument::write(const QString &mainPath, DocumentFileWriter &writer)
{
    m_pathBeforeSave = filePath();
    // The form the path names: the pack saved into decides it.
    const bool asText = !isBinaryPath(mainPath);
    {
        ruravor::SceneDef scene;
        const LentTriggers lent(&scene, m_model->triggers());
        writeSceneFields(&scene);
        scene.set_mapname(ToStdString(mapNameFor(mainPath)));
        writer.add(mainPath, scene, asText);
    }
    if (!hasMap())
        return;
    ruravor::MapDef map;
    writeMap(&map);
    writer.add(mapTargetFor(mainPath), map, asText);
}

void SceneDocument::writeSceneFields(ruravor::SceneDef *scene)
{
    writeMapObjects(scene);
    for (const ruravor::TsVariant *variable : m_names.variables())
        *scene->add_variables() = *variable;
    for (const QString &event : m_names.events())
        scene->add_mapevents(ToStdString(event));
    // Every tag the scene itself carries, also one whose row an actor's tag made first.
    for (const QString &tag : m_model->tagsOf(SceneNameUser::scene()))
        scene->add_sensetags(ToStdString(tag));
    for (const ruravor::SceneGoal *goal : m_names.goals()) {
        if (goal->has_name() && goal->has_type() && goal->has_status() && !goal->name().empty())
            *scene->add_goals() = *goal;
    }
    scene->set_mapname(ToStdString(m_mapName));
    writeSettings(scene);
}

bool SceneDocument::confirmMapWrite(SceneMap *map, const QString &mapName)
{
    if (m_host && !m_host->isSceneLocked() && m_host->isMapLocked()) {
        if (!m_host->confirmSaveExternalMap())
            return false;
        emit mapNamed(mapName, m_activePack.id);
        map->setMapsFolder(m_activePack.path + QStringLiteral("/data/maps"));
    }
    QString why;
    if (map->mayWrite(mapName, m_host ? m_activePack.path : QString(), &why))
        return true;
    const QString text = QStringLiteral("Error saving map! \n") + map->mapsFolder()
        + QLatin1Char('/') + mapName + QLatin1Char('\n') + why;
    if (m_host)
        m_host->mapFailed(text);
    else
        qWarning().noquote() << text;
    return false;
}
