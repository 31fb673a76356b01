#include "scenesavecheck.h"

#include "contentwritequestion.h"
#include "fileoperations.h"
#include "ruravor.pb.h"
#include "scenewindow.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SceneDocument", text);
}

} // namespace

bool SceneSaveCheck::confirm(const QString &scenePath, const QString &mapPath,
                             QStringList *replaced) const
{
    replaced->clear();
    if (!confirmFile(scenePath, m_scene, ruravor::SceneDef::descriptor(), tr("Scene"), replaced))
        return false;
    return mapPath.isEmpty()
        || confirmFile(mapPath, m_map, ruravor::MapDef::descriptor(), tr("Map"), replaced);
}

bool SceneSaveCheck::confirmFile(const QString &path, const Stamped &opened,
                                 const google::protobuf::Descriptor *type, const QString &kind,
                                 QStringList *replaced) const
{
    // By name too: a file deleted or renamed away is no longer the same file to the system.
    const bool ownFile = !opened.path.isEmpty()
        && (QDir::cleanPath(path) == QDir::cleanPath(opened.path) || IsSameFile(path, opened.path));
    if (ownFile
        && !ContentWriteQuestion::askChangedOnDisk(path, opened.stamp, SceneWindow::dialogParent()))
        return false;
    // Only what collides in this pack's build: a dependency's file of the name is what the
    // pack overrides, and the scene already had its name.
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString identifier = ContentIndex::identifierOf(fileName);
    QString name = WithoutContentFileExtensions(fileName);
    name.truncate(name.lastIndexOf(QLatin1Char('.')));
    const QString packId = ContentIndex::packOfPath(path);
    QList<ContentIndexEntry> conflicts;
    for (const ContentIndexEntry &other : ContentIndex::instance()->conflictsForWrite(
             path, type, identifier, ownFile ? opened.path : QString()))
        if (other.packId == packId)
            conflicts.append(other);
    if (!ContentWriteQuestion::askReplace(tr("the %1 \"%2\"").arg(kind, name), conflicts,
                                          tr("Overwrite Existing File"),
                                          SceneWindow::dialogParent()))
        return false;
    const QString output = ContentIndex::outputNameOf(path);
    for (const ContentIndexEntry &other : std::as_const(conflicts))
        if (other.outputName == output && other.writable() && !IsSameFile(other.path, path))
            replaced->append(other.path);
    return true;
}

void SceneSaveCheck::written(const QString &scenePath, const QString &mapPath,
                             const QStringList &replaced)
{
    ContentIndex *index = ContentIndex::instance();
    index->updateFile(scenePath);
    if (!mapPath.isEmpty())
        index->updateFile(mapPath);
    for (const QString &file : replaced)
        if (RemoveFile(file))
            index->removeFile(file);
}
