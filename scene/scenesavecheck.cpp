/*
 * Guards a plain save against other files of the same pack and brings the names index up to date
 * afterwards. confirm checks the scene and then the map through confirmFile, which gathers in one
 * list the files that the writes replace in the build. The caller writes only after a true result
 * and then hands that list to written, which is where the replaced files are deleted.
 */
#include "scenesavecheck.h"

#include "fileoperations.h"
#include "ruravor.pb.h"
#include "scenehost.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SceneDocument", text);
}

bool confirmFile(SceneHost *host, const QString &path, const QStringList &ownFiles,
                 const google::protobuf::Descriptor *type, const QString &kind,
                 QStringList *replaced)
{
    // By name too: a file deleted or renamed away is no longer the same file to the system.
    QString opened;
    for (const QString &own : ownFiles) {
        if (QDir::cleanPath(path) == QDir::cleanPath(own) || IsSameFile(path, own))
            opened = own;
    }
    // Only what collides in this pack's build: a dependency's file of the name is what the
    // pack overrides, and the scene already had its name.
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString identifier = ContentIndex::identifierOf(fileName);
    QString name = WithoutContentFileExtensions(fileName);
    // Cuts at the last dot that is left, so that a remaining "dockside.scene" is asked about as
    // "dockside".
    name.truncate(name.lastIndexOf(QLatin1Char('.')));
    const QString packId = ContentIndex::packOfPath(path);
    QList<ContentIndexEntry> conflicts;
    for (const ContentIndexEntry &other :
         ContentIndex::instance()->conflictsForWrite(path, type, identifier, opened))
        if (other.packId == packId)
            conflicts.append(other);
    if (!SceneSaveCheck::mayReplace(host, tr("the %1 \"%2\"").arg(kind, name), conflicts))
        return false;
    const QString output = ContentIndex::outputNameOf(path);
    // The user is asked about every conflict in the pack, but only a writable file with the same
    // output name is listed for removal. The file being written is left out, or written would
    // delete what was just saved.
    for (const ContentIndexEntry &other : std::as_const(conflicts))
        if (other.outputName == output && other.writable() && !IsSameFile(other.path, path))
            replaced->append(other.path);
    return true;
}

} // namespace

namespace SceneSaveCheck {

bool confirm(SceneHost *host, const QString &scenePath, const QString &mapPath,
             const QStringList &ownFiles, QStringList *replaced)
{
    // Entries from an earlier save must not stay in the list, as written deletes what it names.
    replaced->clear();
    if (!confirmFile(host, scenePath, ownFiles, ruravor::SceneDef::descriptor(), tr("Scene"),
                     replaced))
        return false;
    // When the map's question is cancelled, replaced may already hold files found for the scene,
    // so the caller must go by the result and not by the list.
    return mapPath.isEmpty()
        || confirmFile(host, mapPath, ownFiles, ruravor::MapDef::descriptor(), tr("Map"), replaced);
}

bool mayReplace(SceneHost *host, const QString &what, const QList<ContentIndexEntry> &conflicts)
{
    return conflicts.isEmpty() || (host && host->askReplace(what, conflicts));
}

void written(const QString &scenePath, const QString &mapPath, const QStringList &replaced)
{
    ContentIndex *index = ContentIndex::instance();
    index->updateFile(scenePath);
    if (!mapPath.isEmpty())
        index->updateFile(mapPath);
    // A file that could not be removed stays in the index.
    for (const QString &file : replaced)
        if (RemoveFile(file))
            index->removeFile(file);
}

} // namespace SceneSaveCheck
