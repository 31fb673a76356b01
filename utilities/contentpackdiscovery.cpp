#include "contentpackdiscovery.h"

#include "contentfile.h"
#include "contentpackdependencies.h"
#include "contentpackregistry.h"
#include "fileoperations.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "standardfolders.h"
#include "stringconversion.h"
#include "zip/unzip.h"

#include <initializer_list>
#include <memory>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QObject>

namespace {

const QString ProjectFileBytes = QStringLiteral("project.cpack.bytes");

DiscoveredPlaces &lastPlaces()
{
    static DiscoveredPlaces places;
    return places;
}

// The files of the folder whose names end with one of the suffixes, in name order. Plain
// suffix tests rather than name filters: those compile a regular expression, whose library the
// command line otherwise never touches.
QStringList filesEndingWith(const QDir &dir, std::initializer_list<QLatin1String> suffixes,
                            Qt::CaseSensitivity letterCase = Qt::CaseSensitive)
{
    QStringList files = dir.entryList(QDir::Files, QDir::Name);
    files.removeIf([&](const QString &name) {
        for (const QLatin1String &suffix : suffixes) {
            if (name.endsWith(suffix, letterCase))
                return false;
        }
        return true;
    });
    return files;
}

// One scan for one source path: the packs found, by id, and the pack found at the source.
class Discovery
{
public:
    explicit Discovery(const QString &packPath)
        : m_sourceCanonical(packPath.isEmpty() ? QString()
                                               : QFileInfo(packPath).canonicalFilePath())
        , m_sourcePath(packPath.isEmpty() ? QString() : absoluteClean(packPath))
    {
    }

    void scanFolderList(const QStringList &folders)
    {
        for (const QString &folder : folders) {
            // A missing game folder gives an empty entry: it names no folder at all.
            if (folder.isEmpty())
                continue;
            qDebug() << "parsing directory" << folder;
            if (IsArchiveFile(folder)) {
                scanArchive(folder);
                continue;
            }
            const QDir dir(folder);
            // Archive packs lying in the folder first, so that a folder pack of the same id
            // replaces them, as in the main window's scan.
            // Told by their ending in any letter case, as everywhere else.
            const QStringList archives = filesEndingWith(
                dir, { QLatin1String(".zip"), QLatin1String(".cpz") }, Qt::CaseInsensitive);
            for (const QString &name : archives)
                scanArchive(folder + QLatin1Char('/') + name);
            const QStringList packs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString &name : packs) {
                const QString packFolder = folder + QLatin1Char('/') + name;
                scanFolderPack(packFolder, QLatin1String(".cpack.bytes"), true);
                scanFolderPack(packFolder, QLatin1String(".cpack.txt"), false);
            }
        }
        qDebug() << "directory parsing done";
    }

    bool hasActive() const { return m_activeProject != nullptr; }

    // Why the archive at the source could not be read, when it is one; empty otherwise.
    QString sourceArchiveError() const { return m_sourceArchiveError; }
    // Why the project file of the pack at the source did not load ("File could not be parsed:
    // <path>, <reason>"); empty when it loaded or there was none.
    QString sourceProjectError() const { return m_sourceProjectError; }

    // Indexes the files of the active pack and of every pack it depends on.
    void indexActiveAndDependencies(int threads, FolderListingAhead *ahead)
    {
        QStringList visited;
        const QStringList dependencies = GetProjectDependencies(m_activeProject.get(), visited);
        for (const QString &id : dependencies) {
            if (!m_rootPath.contains(id)) {
                // No scanned folder provides it: nothing to index. The dependency walk has
                // already warned about an id that is not registered at all.
                if (ContentPackRegistry()->contains(id))
                    qWarning() << "ERROR! PROJECT" << id << "NOT IN PROJECT LIST!!!";
                continue;
            }
            const QString root = m_rootPath.value(id);
            AddContentPackInUse(ContentPacksInUse(), id, root);
            lastPlaces().indexedRoots << root;
            IndexContentPackFiles(root, root, id, m_binary.value(id), m_zipped.value(id), threads,
                                  ahead);
        }
        lastPlaces().indexedRoots << m_activeRoot;
        IndexContentPackFiles(m_activeRoot, m_activeRoot, m_activeId, m_binary.value(m_activeId),
                              m_zipped.value(m_activeId), threads, ahead);
    }

private:
    static QString absoluteClean(const QString &path)
    {
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }

    // The pack at the source is the one at the path given, as given (the folder or a link to
    // it), not one whose path merely begins with it.
    bool isSource(const QString &path) const
    {
        return !m_sourcePath.isEmpty() && absoluteClean(path) == m_sourcePath;
    }

    // Another name of the source (a link beside it, or the folder a linked source points to)
    // stands for nothing of its own: the source alone is the active pack.
    bool isAliasOfSource(const QString &path) const
    {
        if (m_sourceCanonical.isEmpty() || isSource(path)
            || QFileInfo(path).canonicalFilePath() != m_sourceCanonical)
            return false;
        qDebug() << "skipping another name of the active Content Pack:" << path;
        return true;
    }

    // Once the pack at the source is found, no other pack takes its id: a build of it (in an
    // output folder beside it, say) would otherwise replace its record, and the source's text
    // files would then be read as binary.
    bool yieldsToActive(const QString &id, const QString &root) const
    {
        if (!m_activeProject || id != m_activeId || isSource(root))
            return false;
        qDebug() << "skipping Content Pack with the active pack's id:" << root;
        return true;
    }

    // Why the project file of the pack at the source did not load, told as for any content
    // file that does not parse; right after the load, while its reason is the last one.
    void noteSourceProjectError(const QString &root, const QString &projectPath)
    {
        if (!isSource(root))
            return;
        const QString reason = LastParseError();
        m_sourceProjectError = reason.isEmpty()
            ? QObject::tr("File could not be loaded: %1").arg(projectPath)
            : QObject::tr("File could not be parsed: %1, %2").arg(projectPath, reason);
    }

    void found(const QString &id, const QString &root, bool binary, bool zipped)
    {
        m_rootPath.insert(id, root);
        m_binary.insert(id, binary);
        m_zipped.insert(id, zipped);
    }

    void makeActive(const QString &root, const QString &id,
                    std::unique_ptr<ruravor::ProjectDef> &project)
    {
        qDebug() << "active Content Pack found:" << root;
        m_activeRoot = root;
        m_activeId = id;
        m_activeProject = std::move(project);
    }

    void scanArchive(const QString &archivePath)
    {
        if (isAliasOfSource(archivePath))
            return;
        auto *reader = new UnZip;
        const UnZip::ErrorCode opened = reader->openArchive(archivePath);
        if (opened != UnZip::Ok) {
            const QString reason = UnZip::errorText(opened);
            qWarning().noquote() << "Unable to open archive:" << archivePath + ',' << reason;
            if (isSource(archivePath))
                m_sourceArchiveError = reason;
            delete reader;
            return;
        }
        const QString prefix = FindArchivePrefix(reader, ProjectFileBytes);
        std::unique_ptr<ruravor::ProjectDef> project(
            ParseProjectDef(ReadFile(reader, prefix + ProjectFileBytes), archivePath, false));
        if (!project) {
            noteSourceProjectError(archivePath,
                                   archivePath + QLatin1Char('/') + prefix + ProjectFileBytes);
            delete reader;
            return;
        }
        const QString id = FromStdString(project->project_id());
        if (yieldsToActive(id, archivePath)) {
            delete reader;
            return;
        }
        found(id, archivePath, true, true);
        // The registry owns the reader from here on.
        RegisterContentPack(ContentPackRegistry(), id, FromStdString(project->project_name()),
                            archivePath + QLatin1Char('/') + prefix + ProjectFileBytes, archivePath,
                            prefix, true, project->read_only(), reader);
        if (isSource(archivePath))
            makeActive(archivePath, id, project);
    }

    void scanFolderPack(const QString &packFolder, QLatin1String suffix, bool binary)
    {
        const QStringList projects = filesEndingWith(QDir(packFolder), { suffix });
        if (projects.isEmpty() || isAliasOfSource(packFolder))
            return;
        const QString projectPath = packFolder + QLatin1Char('/') + projects.first();
        qDebug() << "found Content Pack:" << projectPath;
        ContentPackLocation location;
        location.rootPath = packFolder;
        location.binary = binary;
        std::unique_ptr<ruravor::ProjectDef> project(LoadProjectDef(projectPath, location));
        if (!project) {
            noteSourceProjectError(packFolder, projectPath);
            return;
        }
        const QString id = FromStdString(project->project_id());
        if (yieldsToActive(id, packFolder))
            return;
        found(id, packFolder, binary, false);
        RegisterContentPack(ContentPackRegistry(), id, FromStdString(project->project_name()),
                            projectPath, packFolder, QString(), binary, project->read_only(),
                            nullptr);
        if (isSource(packFolder))
            makeActive(packFolder, id, project);
    }

    const QString m_sourceCanonical;
    const QString m_sourcePath;
    QString m_sourceArchiveError;
    QString m_sourceProjectError;
    QHash<QString, QString> m_rootPath;
    QHash<QString, bool> m_binary;
    QHash<QString, bool> m_zipped;
    QString m_activeRoot;
    QString m_activeId;
    std::unique_ptr<ruravor::ProjectDef> m_activeProject;
};

bool sameFolder(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

} // namespace

bool DiscoverContentPacks(const QString &packPath, int threads)
{
    // The source's files are listed while the packs are found; the first use of the index
    // builds the schema meanwhile.
    std::unique_ptr<FolderListingAhead> ahead;
    if (!packPath.isEmpty() && QFileInfo(packPath).isDir())
        ahead = std::make_unique<FolderListingAhead>(packPath, threads);
    ProjectFileIndex::instance()->clearFiles();
    ContentPacksInUse()->clear();
    lastPlaces() = DiscoveredPlaces();

    QStringList folders;
    folders << StreamingAssetsContentPackPath() << UserDataContentPackPath();
    if (!packPath.isEmpty()) {
        QDir above(packPath);
        above.cdUp(); // stays at the source itself when there is no folder above it
        const QString abovePath = above.path();
        bool listed = false;
        for (const QString &folder : std::as_const(folders))
            listed = listed || (!folder.isEmpty() && sameFolder(folder, abovePath));
        if (!listed)
            folders << abovePath;
    }

    Discovery discovery(packPath);
    for (const QString &folder : std::as_const(folders)) {
        if (!folder.isEmpty())
            lastPlaces().scannedFolders << folder;
    }
    discovery.scanFolderList(folders);
    if (!discovery.hasActive()) {
        if (!discovery.sourceArchiveError().isEmpty()) {
            const QString text = QObject::tr("Could not open the content pack archive %1: %2")
                                     .arg(packPath, discovery.sourceArchiveError());
            qWarning().noquote() << text;
            AppendErrorLog(text + "\n\n");
        } else if (!discovery.sourceProjectError().isEmpty()) {
            qWarning().noquote() << discovery.sourceProjectError();
            AppendErrorLog(discovery.sourceProjectError() + "\n\n");
        } else {
            qWarning() << "No active content pack!!!";
        }
        return false;
    }
    discovery.indexActiveAndDependencies(threads, ahead.get());
    qDebug() << "projectfilelist add done";
    return true;
}

DiscoveredPlaces LastDiscoveredPlaces()
{
    return lastPlaces();
}
