#include "staleoutputs.h"

#include "fileoperations.h"
#include "folderlisting.h"

#include <algorithm>

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

const QString MetaSuffix = QStringLiteral(".meta");

// A path that QFileInfo::absoluteFilePath gives back unchanged: absolute, with no empty, "."
// or ".." part and no trailing "/".
bool isCleanAbsolutePath(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) && path.size() >= 2 && !path.endsWith(QLatin1Char('/'))
        && PathPartsAreNames(QStringView(path).mid(1));
}

QString parentOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

// The name of the temporary file an output is written to before it takes the output's place
// (".<name>-<8 hex digits>.part"): one left behind by a build that was stopped is stale.
bool isOutputTemporary(const QString &name)
{
    static const QLatin1String suffix(".part");
    const qsizetype dash = name.size() - suffix.size() - 9;
    if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(suffix) || dash < 2
        || name.at(dash) != QLatin1Char('-'))
        return false;
    for (qsizetype i = dash + 1; i < dash + 9; ++i) {
        const QChar c = name.at(i);
        if (!c.isDigit() && (c < QLatin1Char('a') || c > QLatin1Char('f')))
            return false;
    }
    return true;
}

void collectFolder(const QString &folder, StaleOutputSet *staleSet, FolderEntryCounts *entryCounts)
{
    // Everything but hidden entries, as QDir::AllEntries | QDir::System lists it, and the
    // temporary files of outputs never finished.
    QList<FolderEntry> entries;
    ListFolder(folder, &entries, true);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const FolderEntry &entry) {
                                     return entry.name.startsWith(QLatin1Char('.'))
                                         && (!entry.isFile || entry.isSymLink
                                             || !isOutputTemporary(entry.name));
                                 }),
                  entries.end());
    if (entryCounts)
        entryCounts->insert(folder, int(entries.size()));
    for (const FolderEntry &entry : std::as_const(entries)) {
        const QString path = folder + QLatin1Char('/') + entry.name;
        // Links are outputs of their own (dangling ones too): never entered, never followed.
        if (entry.isDir && !entry.isSymLink) {
            collectFolder(path, staleSet, entryCounts);
            continue;
        }
        if (path.endsWith(MetaSuffix)
            && QFileInfo(path.left(path.size() - MetaSuffix.size())).isDir())
            continue;
        staleSet->insert(path, true);
    }
}

} // namespace

void CollectStaleOutputs(const QString &outputPath, StaleOutputSet *staleSet,
                         FolderEntryCounts *entryCounts)
{
    collectFolder(outputPath, staleSet, entryCounts);
}

bool FolderMayBeLeftEmpty(const StaleOutputSet &staleSet, FolderEntryCounts entryCounts)
{
    // A folder empties only when every entry goes: each of its files, and each sub-folder,
    // which then empties first. So the deepest folder to empty lists only deleted files, and
    // its count drops to nothing.
    for (auto it = entryCounts.cbegin(); it != entryCounts.cend(); ++it) {
        if (it.value() == 0)
            return true;
    }
    for (auto it = staleSet.cbegin(); it != staleSet.cend(); ++it) {
        const auto folder = entryCounts.find(parentOf(it.key()));
        if (folder != entryCounts.end() && --folder.value() == 0)
            return true;
    }
    return false;
}

void KeepBuildOutput(bool deleteStale, StaleOutputSet *staleSet, const QString &path)
{
    if (!deleteStale)
        return;
    // The outputs' paths are absolute and clean already, and asked about for every output.
    const QString absolutePath =
        isCleanAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath();
    staleSet->remove(absolutePath);
    staleSet->remove(absolutePath + MetaSuffix);
}

void DeleteStaleOutputs(const StaleOutputSet &staleSet, const QString &outputPath, int verbosity,
                        int *errorCount)
{
    const QString inside = outputPath + QLatin1Char('/');
    // A fixed order keeps the lines of one build the same from run to run.
    QStringList paths = staleSet.keys();
    paths.sort();
    for (const QString &path : std::as_const(paths)) {
        if (!path.startsWith(inside) || path.contains(QLatin1String("/../")))
            continue;
        if (verbosity >= 2)
            qDebug() << "deleting:" << path;
        if (!QFile::remove(path)) {
            if (verbosity >= 0)
                qWarning() << "error deleting:" << path;
            ++*errorCount;
        }
    }
}

bool RemoveEmptyFolders(const QFileInfo &folder, bool removeMeta, int verbosity, int *errorCount)
{
    if (!folder.isDir() || folder.canonicalFilePath().isEmpty())
        return false;
    const QString absolutePath = folder.absoluteFilePath();
    if (LiesInsideArchive(absolutePath))
        return false;
    const QDir dir(absolutePath);
    if (!dir.exists())
        return false;

    // One listing serves both steps: the files in it, less the companions removed below,
    // are the files left once the sub-folders are dealt with. (An iterator lists a folder at
    // half the cost of QDir::entryInfoList.)
    // Links (dangling ones too) keep a folder; a linked folder is never entered, so nothing
    // outside the output is removed through it.
    QFileInfoList entries;
    QDirIterator it(absolutePath, QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext())
        entries.append(it.nextFileInfo());
    bool subFolderRemains = false;
    QStringList removedCompanions;
    for (const QFileInfo &subFolder : entries) {
        if (!subFolder.isDir() || subFolder.isSymLink())
            continue;
        if (!RemoveEmptyFolders(subFolder, removeMeta, verbosity, errorCount)) {
            subFolderRemains = true;
            continue;
        }
        if (!removeMeta)
            continue;
        const QString meta = subFolder.absoluteFilePath() + MetaSuffix;
        const QFileInfo metaInfo(meta);
        if (metaInfo.isFile() && !metaInfo.isSymLink()) {
            if (verbosity >= 2)
                qDebug() << "deleting:" << meta;
            if (QFile::remove(meta)) {
                removedCompanions << meta;
            } else {
                if (verbosity >= 0)
                    qWarning() << "error deleting:" << meta;
                ++*errorCount;
            }
        }
    }
    if (subFolderRemains)
        return false;
    for (const QFileInfo &entry : entries) {
        if ((!entry.isDir() || entry.isSymLink())
            && !removedCompanions.contains(entry.absoluteFilePath()))
            return false;
    }

    if (verbosity >= 2)
        qDebug() << "deleting:" << absolutePath;
    QDir parent = folder.absoluteDir();
    if (!parent.rmdir(folder.fileName())) {
        if (verbosity >= 0)
            qWarning() << "error deleting:" << absolutePath;
        ++*errorCount;
    }
    return true;
}
