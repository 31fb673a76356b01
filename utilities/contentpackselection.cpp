#include "contentpackselection.h"

#include "projectfileindex.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QHash>

ContentPackSelection::ContentPackSelection(const QString &rootPath)
{
    if (rootPath.isEmpty())
        return;
    const QString forms[] = { QDir::cleanPath(rootPath),
                              QDir::cleanPath(QFileInfo(rootPath).absoluteFilePath()),
                              QFileInfo(rootPath).canonicalFilePath() };
    for (const QString &form : forms) {
        if (form.isEmpty() || form == QLatin1String("/"))
            continue;
        const QString prefix = form + QLatin1Char('/');
        if (!m_prefixes.contains(prefix))
            m_prefixes.append(prefix);
    }
}

QString ContentPackSelection::relativePath(const QString &path) const
{
    const qsizetype start = relativeStart(path);
    return start < 0 ? QString() : path.mid(start);
}

qsizetype ContentPackSelection::relativeStart(const QString &path) const
{
    for (const QString &prefix : m_prefixes) {
        if (path.startsWith(prefix))
            return prefix.size() - 1;
    }
    return -1;
}

QList<ProjectFile> IndexedFiles(bool contentFilesOnly)
{
    const ProjectFileIndex *index = ProjectFileIndex::instance();
    // Each type ranks where the table first names it (two suffixes may share one type);
    // files of no type come last.
    QHash<const google::protobuf::Descriptor *, int> rank;
    for (const ProjectFileIndex::FileType &row : index->fileTypeTable()) {
        if (row.type && !rank.contains(row.type))
            rank.insert(row.type, int(rank.size()));
    }
    const int untyped = int(rank.size());
    auto rankOf = [&](const ProjectFile &file) { return rank.value(file.type, untyped); };

    QList<ProjectFile> files = index->getAllFiles(contentFilesOnly);
    // Stable: within a type the index's own order (by key) stays.
    std::stable_sort(files.begin(), files.end(), [&](const ProjectFile &a, const ProjectFile &b) {
        return rankOf(a) < rankOf(b);
    });
    return files;
}

QList<ProjectFile> IndexedFilesByPath()
{
    return ProjectFileIndex::instance()->getAllFilesByPath();
}
