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
#include "scenesavecheck.h"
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

// The window's box; a warning line without a window.
void showSaveError(SceneHost *host, const QString &text)
{
    if (host)
        host->saveRefused(text);
    else
        qWarning().noquote() << text;
}

bool activePackIsBinary()
{
    return ContentPackRegistry()->value(EditorContext::instance()->activeProjectId()).binary;
}

QString removeSceneSuffixes(QString text)
{
    for (const char *suffix : { ".qvt", ".txt", ".bytes" })
        text.remove(QLatin1String(suffix));
    return text;
}

// Whether path lies in the active pack's scenes folder (links resolved).
bool insideActiveScenesFolder(const QString &path)
{
    const QString root = EditorContext::instance()->activeProjectPath();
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

bool SceneDocument::refusesSave() const
{
    if (EditorContext::instance()->activeProjectId().isEmpty()) {
        warn(tr("No active Content Pack!"),
             tr("You must have a Content Pack loaded to save a Scene."));
        return true;
    }
    if (!m_host || !m_host->isPackReadOnly())
        return false;
    m_host->warning(tr("Read-Only Content Pack"),
                    tr("Saving data is disabled for Read-Only Content Packs."));
    return true;
}

bool SceneDocument::adoptExternalScene()
{
    if (!m_host || !m_host->isSceneLocked())
        return true;
    if (!m_host->confirmSaveExternalScene())
        return false;
    EditorContext *context = EditorContext::instance();
    m_sceneProjectId = context->activeProjectId();
    m_host->setActiveScene(m_sceneName, m_sceneProjectId);
    m_scenesFolder = context->activeProjectPath() + QLatin1String("/data/scenes");
    return true;
}

bool SceneDocument::save()
{
    if (refusesSave())
        return false;
    const bool wasLocked = m_host && m_host->isSceneLocked();
    if (!adoptExternalScene())
        return false;
    const bool asText = !activePackIsBinary();
    if (m_sceneNeverSaved)
        return saveAsChecked(false);
    // Asked as Save As asks: a file changed on disk since it was read, or another source of
    // the same output, before anything is written.
    const QString scenePath = m_scenesFolder + QLatin1Char('/') + m_sceneName
        + QLatin1String(".qvt") + DataFileExtension(!asText);
    // Without a window nobody can agree to writing over another program's change.
    const QStringList changed = filesChangedOnDisk();
    if (!changed.isEmpty() && !(m_host && m_host->askSaveOverChangedFiles(changed)))
        return false;
    QStringList replaced;
    QStringList ownFiles;
    for (const Document::File &file : files())
        ownFiles.append(file.path);
    const QString mapPath = mapFilePath(asText);
    if (!SceneSaveCheck::confirm(m_host, scenePath, mapPath, ownFiles, &replaced))
        return false;
    if (!writeSceneFile(m_sceneName, asText, wasLocked))
        return false;
    SceneSaveCheck::written(scenePath, mapPath, replaced);
    return true;
}

bool SceneDocument::saveAs(bool checkExternal)
{
    if (refusesSave())
        return false;
    return saveAsChecked(checkExternal);
}

bool SceneDocument::saveAsChecked(bool checkExternal)
{
    if (checkExternal && !adoptExternalScene())
        return false;
    const bool asText = !activePackIsBinary();
    const QString suffix = QLatin1String(".qvt") + DataFileExtension(!asText);
    const QString folder = m_scenesFolder + QLatin1Char('/');
    QDir().mkpath(folder);

    // Without a window nobody names the file.
    const QString typed = m_host ? m_host->askSaveAsName(m_sceneName, folder, suffix) : QString();
    if (typed.isEmpty())
        return false;
    qDebug().noquote() << "save as filename:" << QLatin1Char('"') + typed + QLatin1Char('"');
    // The name is written directly in the scenes folder: a folder part would ask about one
    // file and write another.
    if (typed.contains(QLatin1Char('/')) || typed.contains(QLatin1Char('\\'))) {
        warn(tr("Save Scene As"), tr("A scene name cannot contain \"/\" or \"\\\"."));
        return false;
    }
    const QString newName = removeSceneSuffixes(typed);
    if (newName.isEmpty())
        return false;
    const QString path = QDir::cleanPath(folder + newName + suffix);
    // The names index: a scene of the name, or any file that builds to the same output (another
    // folder, letter case or form), is named and asked about first.
    QStringList replaced;
    if (!confirmSaveAsWrite(path, ruravor::SceneDef::descriptor(), tr("Scene"), newName, &replaced))
        return false;

    const bool noMap = m_mapName.isEmpty() || m_mapName == QLatin1String("NO MAP");
    bool mapChanged = false;
    if (noMap) {
        mapChanged = true;
    } else if (!m_sceneNeverSaved && m_mapName != newName) {
        mapChanged = m_host && m_host->askDuplicateMap();
    }
    // A map written under the new name is asked about the same way, before anything changes.
    QString mapPath;
    if (mapChanged && hasMap()) {
        const QString mapsRoot = m_sceneMap->mapsFolder.isEmpty()
            ? EditorContext::instance()->activeProjectPath() + QLatin1String("/data/maps")
            : m_sceneMap->mapsFolder;
        mapPath = QDir::cleanPath(mapsRoot + QLatin1Char('/') + newName + QLatin1String(".qvm")
                                  + DataFileExtension(!asText));
        QStringList replacedMaps;
        if (!confirmSaveAsWrite(mapPath, ruravor::MapDef::descriptor(), tr("Map"), newName,
                                &replacedMaps))
            return false;
        replaced += replacedMaps;
    }

    // The names the write gives the files; a write that fails leaves the scene as it was.
    const QString oldSceneName = m_sceneName;
    const QString oldMapName = m_mapName;
    const bool wasNeverSaved = m_sceneNeverSaved;
    m_sceneName = newName;
    if (mapChanged)
        m_mapName = m_sceneName;
    m_sceneNeverSaved = false;
    if (!writeSceneFile(m_sceneName, asText, true)) {
        m_sceneName = oldSceneName;
        m_mapName = oldMapName;
        m_sceneNeverSaved = wasNeverSaved;
        return false;
    }
    if (m_host) {
        m_host->setActiveScene(m_sceneName, m_sceneProjectId);
        if (mapChanged)
            m_host->setActiveMap(m_mapName, m_mapProjectId);
    }
    ContentIndex *index = ContentIndex::instance();
    index->updateFile(path);
    if (!mapPath.isEmpty())
        index->updateFile(mapPath);
    // Replace removes exactly what the new files replace in the build.
    for (const QString &file : std::as_const(replaced))
        if (RemoveFile(file))
            index->removeFile(file);
    return true;
}

bool SceneDocument::confirmSaveAsWrite(const QString &path,
                                       const google::protobuf::Descriptor *type,
                                       const QString &kind, const QString &name,
                                       QStringList *replaced)
{
    replaced->clear();
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // A typed name is a new choice: the file of that name is asked about too.
    const QList<ContentIndexEntry> conflicts = ContentIndex::instance()->conflictsForWrite(
        path, type, ContentIndex::identifierOf(fileName), QString());
    if (!SceneSaveCheck::mayReplace(m_host, tr("the %1 \"%2\"").arg(kind, name), conflicts))
        return false;
    const QString packId = ContentIndex::packOfPath(path);
    const QString output = ContentIndex::outputNameOf(path);
    for (const ContentIndexEntry &other : conflicts)
        if (other.packId == packId && other.outputName == output && other.writable()
            && !IsSameFile(other.path, path))
            replaced->append(other.path);
    return true;
}

ruravor::SceneDef *SceneDocument::toSceneDef()
{
    auto *scene = new ruravor::SceneDef;
    for (const TriggerData *data : m_model->triggers())
        *scene->add_triggers() = data->stored();
    writeSceneFields(scene);
    return scene;
}

void SceneDocument::writeScene(DocumentFileWriter &writer, const QString &path, bool asText)
{
    if (m_savingScene) {
        writer.add(path, *m_savingScene, asText);
        return;
    }
    ruravor::SceneDef scene;
    const LentTriggers lent(&scene, m_model->triggers());
    writeSceneFields(&scene);
    writer.add(path, scene, asText);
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
    const EditorContext *context = EditorContext::instance();
    if (m_host && !m_host->isSceneLocked() && m_host->isMapLocked()) {
        if (!m_host->confirmSaveExternalMap())
            return false;
        m_host->setActiveMap(mapName, context->activeProjectId());
        map->mapsFolder = context->activeProjectPath() + QStringLiteral("/data/maps");
    }
    QString why;
    if (map->mayWrite(mapName, m_host ? context->activeProjectPath() : QString(), &why))
        return true;
    const QString text = QStringLiteral("Error saving map! \n") + map->mapsFolder + QLatin1Char('/')
        + mapName + QLatin1Char('\n') + why;
    if (m_host)
        m_host->mapFailed(text);
    else
        qWarning().noquote() << text;
    return false;
}

bool SceneDocument::mayWriteMap()
{
    if (m_view)
        return confirmMapWrite(m_sceneMap.get(), m_mapName);
    QString why;
    if (m_sceneMap->mayWrite(m_mapName, EditorContext::instance()->activeProjectPath(), &why))
        return true;
    showSaveError(m_host,
                  QStringLiteral("Error saving map! \n") + m_sceneMap->mapsFolder + QLatin1Char('/')
                      + m_mapName + QLatin1Char('\n') + why);
    return false;
}

bool SceneDocument::writeSceneFile(QString name, bool asText, bool refreshContentPack)
{
    qDebug().noquote() << "saving file:" << QLatin1Char('"') + name + QLatin1Char('"');
    const QString path = m_scenesFolder + QLatin1Char('/') + name + QLatin1String(".qvt");
    // The message names the file as it lies on disk, with its ending.
    const QString errorText = tr("Error saving scene! \n") + path + DataFileExtension(!asText);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || !insideActiveScenesFolder(path)) {
        showSaveError(m_host, errorText);
        return false;
    }
    if (hasMap() && !mayWriteMap())
        return false;
    // The scene and its map are written together: both files or neither.
    const QString file = path + DataFileExtension(!asText);
    ruravor::SceneDef scene;
    const LentTriggers lent(&scene, m_model->triggers());
    writeSceneFields(&scene);
    m_savingScene = &scene;
    const auto saving = qScopeGuard([this] { m_savingScene = nullptr; });
    const SaveResult result = Document::save(file);
    if (!result) {
        if (m_host)
            m_host->saveFailed(result);
        else
            qWarning().noquote() << errorText + QLatin1Char('\n') + result.reason;
        return false;
    }
    bool rebuild = refreshContentPack;
    ContentPack *pack = m_host ? m_host->contentPack() : nullptr;
    if (pack) {
        ContentPackItem *item =
            pack->itemFromIndex(pack->getItem(m_sceneName, ruravor::SceneDef::descriptor()));
        if (!item) {
            rebuild = true;
        } else if (item->ensureLoaded() && item->message) {
            // Copied into the item's own message, whose parts are reused.
            item->message->CopyFrom(scene);
        }
    }
    if (rebuild)
        EditorContext::instance()->refreshContentPack();
    qDebug() << "scenedef save done";
    return true;
}
