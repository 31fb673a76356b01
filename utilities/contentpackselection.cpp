#include "contentpackselection.h"

#include "projectfileindex.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QSet>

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
    for (const QString &prefix : m_prefixes) {
        if (path.startsWith(prefix))
            return path.mid(prefix.size() - 1);
    }
    return QString();
}

QList<ProjectFile> IndexedFiles(bool contentFilesOnly)
{
    const ProjectFileIndex *index = ProjectFileIndex::instance();
    QList<ProjectFile> files;
    QSet<const google::protobuf::Descriptor *> types;
    for (const ProjectFileIndex::FileType &row : index->fileTypeTable()) {
        if (row.type && !types.contains(row.type)) {
            types.insert(row.type);
            files += index->getFilesOfType(row.type, QString());
        }
    }
    if (!contentFilesOnly)
        files += index->getFilesOfType(nullptr, QString());
    return files;
}

QList<ProjectFile> IndexedFilesByPath()
{
    QList<ProjectFile> files = IndexedFiles();
    std::stable_sort(files.begin(), files.end(),
                     [](const ProjectFile &a, const ProjectFile &b) { return a.path < b.path; });
    return files;
}
