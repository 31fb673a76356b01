#include "projectfileindex.h"

#include "contentindex.h"
#include "filejobs.h"
#include "fileoperations.h"
#include "folderlisting.h"
#include "ruravor.pb.h"
#include "zip/unzip.h"

#include <algorithm>
#include <vector>

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

// One entry of a folder as the index takes it: a file's key, path and type already made.
struct ListedEntry
{
    QString name;
    bool isDir = false;
    bool isSymLink = false;
    QString key; // files only
    QString path;
    const google::protobuf::Descriptor *type = nullptr;
};

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A folder's entries in name order, what QDir::Files | QDir::Dirs lists. Safe on any thread.
QList<ListedEntry> listFolderForIndex(const QString &folder, const QString &absoluteFolder)
{
    // A listing costs a fraction of a QDirIterator's QFileInfo for each of thousands of files.
    QList<FolderEntry> entries;
    ListFolder(folder, &entries);
    // The file system's order differs between machines; the last record of a name wins a
    // lookup, so a fixed order keeps builds and validations reproducible.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry &a, const FolderEntry &b) { return a.name < b.name; });
    const QString absolutePrefix = withSlash(absoluteFolder);
    const ProjectFileIndex *index = ProjectFileIndex::instance();
    QList<ListedEntry> listed;
    listed.reserve(entries.size());
    for (const FolderEntry &entry : std::as_const(entries)) {
        if (!entry.isFileOrDir())
            continue;
        ListedEntry &item = listed.emplace_back();
        item.name = entry.name;
        item.isDir = entry.isDir;
        item.isSymLink = entry.isSymLink;
        if (entry.isDir)
            continue;
        const QString stripped = WithoutContentFileExtensions(entry.name);
        item.key = stripped.toLower();
        item.path = absolutePrefix + entry.name;
        item.type = index->getFileType(stripped);
    }
    return listed;
}

// Every folder below folder (links to folders not followed), listed a depth at a time, the
// folders of one depth on several threads; by the path below the folder.
QHash<QString, QList<ListedEntry>> listFolderTree(const QString &folder,
                                                  const QString &absoluteFolder, int threads)
{
    return ListTree<ListedEntry>(threads, [&](const QString &below, QList<ListedEntry> *entries) {
        *entries = below.isEmpty() ? listFolderForIndex(folder, absoluteFolder)
                                   : listFolderForIndex(folder + QLatin1Char('/') + below,
                                                        withSlash(absoluteFolder) + below);
        return true;
    });
}

// folder as given, for the records, below its path below the root of the listings (made by
// listFolderTree).
void indexFolder(const QString &folder, const QString &below,
                 const QHash<QString, QList<ListedEntry>> &listings, const QString &rootPath,
                 const QString &packId, bool binary)
{
    const auto listing = listings.constFind(below);
    if (listing == listings.cend())
        return;

    const QString &rootPrefix = rootPath;
    const QString childPrefix = folder + QLatin1Char('/');
    // The folder relative to the pack root: the root stripped off the front, the file name off
    // the end. The same for every file here unless the root reaches into the file names.
    auto relativeFolderOf = [&](const QString &entryPath) {
        QString relative = entryPath;
        if (!rootPrefix.isEmpty() && relative.startsWith(rootPrefix))
            relative = relative.mid(rootPrefix.size());
        const int slash = relative.lastIndexOf(QLatin1Char('/'));
        QString relativeFolder = slash >= 0 ? relative.left(slash) : QString();
        while (relativeFolder.endsWith(QLatin1Char('/')))
            relativeFolder.chop(1);
        if (!relativeFolder.isEmpty() && !relativeFolder.startsWith(QLatin1Char('/')))
            relativeFolder.prepend(QLatin1Char('/'));
        return relativeFolder;
    };
    const bool oneRelativeFolder = rootPrefix.size() <= childPrefix.size();
    QString sharedRelativeFolder;
    bool sharedKnown = false;

    ProjectFileIndex *index = ProjectFileIndex::instance();
    for (const ListedEntry &entry : *listing) {
        if (entry.isDir) {
            if (!entry.isSymLink)
                indexFolder(childPrefix + entry.name,
                            below.isEmpty() ? entry.name : below + QLatin1Char('/') + entry.name,
                            listings, rootPath, packId, binary);
            continue;
        }
        if (!oneRelativeFolder || !sharedKnown) {
            sharedRelativeFolder = relativeFolderOf(childPrefix + entry.name);
            sharedKnown = true;
        }
        index->addFile(entry.key, packId, sharedRelativeFolder, entry.path, binary, false,
                       entry.type);
    }
}

void indexArchive(const QString &rootPath, const QString &packId)
{
    UnZip archive;
    if (archive.openArchive(rootPath) != UnZip::Ok)
        return;
    const QList<UnZip::ZipEntry> entries = archive.entryList();
    for (const UnZip::ZipEntry &entry : entries) {
        if (!entry.isFile)
            continue;
        const QStringList parts = entry.filename.split(QLatin1Char('/'));
        const QString fileName = parts.last();
        QString folder;
        for (int i = 0; i < parts.size() - 1; ++i)
            folder += QLatin1Char('/') + parts.at(i);
        ProjectFileIndex::instance()->addFile(ProjectFileIndex::fileKey(fileName), packId, folder,
                                              rootPath + folder + QLatin1Char('/') + fileName, true,
                                              true);
    }
    archive.closeArchive();
}

} // namespace

ProjectFileIndex *ProjectFileIndex::instance()
{
    // Lives as long as the process: taking tens of thousands of records apart at exit would
    // only hold the exit up.
    static ProjectFileIndex *const index = new ProjectFileIndex;
    return index;
}

ProjectFileIndex::ProjectFileIndex()
{
    const struct
    {
        const char *suffix;
        const google::protobuf::Descriptor *type;
        const char *dataFolder;
    } table[] = {
        { "pb", ruravor::PropDef::descriptor(), "/data/props" },
        { "ch_sht", ruravor::Character::descriptor(), "/data/chars" },
        { "ch_inst", ruravor::CharacterInstance::descriptor(), "/data/chars" },
        { "eq_sht", ruravor::EquipmentSheet::descriptor(), "/data/chars" },
        { "qvm", ruravor::MapDef::descriptor(), "/data/maps" },
        { "ai", ruravor::ObjectiveArchetype::descriptor(), "/data/ai" },
        { "qvt", ruravor::SceneDef::descriptor(), "/data/scenes" },
        { "ab", ruravor::AbilityDef::descriptor(), "/data/abilities" },
        { "mode", ruravor::ModeDef::descriptor(), "/data/modes" },
        { "item", ruravor::ItemDef::descriptor(), "/data/items" },
        { "topic", ruravor::Topic::descriptor(), "/data/topics" },
        { "convo", ruravor::Conversation::descriptor(), "/data/convos" },
        { "story", ruravor::StoryDef::descriptor(), "/data/stories" },
        { "ambi", ruravor::AmbienceTemplate::descriptor(), "/data/ambience" },
        { "submix", ruravor::SubMixGroup::descriptor(), "/data/misc" },
        { "pl", ruravor::PortraitList::descriptor(), "/data/portraits" },
        { "hiring", ruravor::HiringSet::descriptor(), "/data/hiring" },
        { "nameset", ruravor::NameSet::descriptor(), "/data/misc" },
        { "pcode", ruravor::PortraitCodeList::descriptor(), "/data/portraits" },
        { "cpack", ruravor::ProjectDef::descriptor(), "" },
        { "tlib", ruravor::TsLibrary::descriptor(), "/data/misc" },
        { "pflib", ruravor::CharacterPrefabLibrary::descriptor(), "/data/misc" },
        { "mlib", ruravor::SoundLibrary::descriptor(), "/data/misc" },
        { "slib", ruravor::SoundLibrary::descriptor(), "/data/misc" },
        { "alib", ruravor::AnimationModifierList::descriptor(), "/data/misc" },
        { "blib", ruravor::BackerPCLibrary::descriptor(), "/data/misc" },
        { "mf", ruravor::Manifest::descriptor(), "/data/misc" },
        { "tml", ruravor::TotemList::descriptor(), "/data/totems" },
        { "cvf", ruravor::CharacterVariant::descriptor(), "/data/chars" },
    };
    for (const auto &row : table) {
        const QString suffix = QString::fromLatin1(row.suffix);
        m_fileTypes.insert(suffix, row.type);
        m_fileTypeTable.append({ suffix, row.type, QString::fromLatin1(row.dataFolder) });
    }
}

void ProjectFileIndex::addFile(const QString &key, const QString &packId, const QString &folder,
                               const QString &path, bool binary, bool zipped)
{
    addFile(key, packId, folder, path, binary, zipped,
            getFileType(WithoutContentFileExtensions(path)));
}

void ProjectFileIndex::addFile(const QString &key, const QString &packId, const QString &folder,
                               const QString &path, bool binary, bool zipped,
                               const google::protobuf::Descriptor *type)
{
    ProjectFile file;
    file.packId = packId;
    file.folder = folder;
    file.path = path;
    file.binary = binary;
    file.image = path.endsWith(QLatin1String(".png"), Qt::CaseSensitive);
    file.zipped = zipped;
    file.type = type;
    m_files[key].append(file);
    ++m_fileCount;
    ContentIndex::instance()->addRecord(file);
}

void ProjectFileIndex::reserve(int moreFiles)
{
    m_files.reserve(m_files.size() + moreFiles);
    ContentIndex::instance()->reserveRecords(moreFiles);
}

void ProjectFileIndex::clearFiles()
{
    m_files.clear();
    m_fileCount = 0;
    ContentIndex::instance()->clear();
}

bool ProjectFileIndex::find(const QString &name, ProjectFile *file) const
{
    const auto it = m_files.constFind(name.toLower());
    if (it == m_files.constEnd() || it->isEmpty())
        return false;
    if (file)
        *file = it->last();
    return true;
}

bool ProjectFileIndex::contains(const QString &name) const
{
    return m_files.contains(name.toLower());
}

ProjectFile ProjectFileIndex::getProjectFile(const QString &name) const
{
    ProjectFile file;
    if (!find(name, &file))
        qWarning("Cannot find project file: %s", name.toLocal8Bit().constData());
    return file;
}

QList<ProjectFile> ProjectFileIndex::getFilesOfType(const google::protobuf::Descriptor *type,
                                                    const QString &packId) const
{
    QStringList keys = m_files.keys();
    std::sort(keys.begin(), keys.end());
    QList<ProjectFile> result;
    for (const QString &key : std::as_const(keys)) {
        const QList<ProjectFile> &records = m_files[key];
        // Newest first, as a lookup sees them.
        for (auto it = records.crbegin(); it != records.crend(); ++it) {
            if (it->type == type && (packId.isEmpty() || it->packId == packId))
                result.append(*it);
        }
    }
    return result;
}

QList<ProjectFile> ProjectFileIndex::getAllFiles(bool contentFilesOnly) const
{
    auto wanted = [contentFilesOnly](const ProjectFile &file) {
        return !contentFilesOnly || file.type != nullptr;
    };
    // Keys with nothing wanted are left out before the sort, not after.
    using Entry = decltype(m_files)::const_iterator;
    std::vector<Entry> entries;
    entries.reserve(m_files.size());
    qsizetype count = 0;
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        const qsizetype wantedRecords =
            contentFilesOnly ? std::count_if(it->cbegin(), it->cend(), wanted) : it->size();
        if (wantedRecords == 0)
            continue;
        entries.push_back(it);
        count += wantedRecords;
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.key() < b.key(); });
    QList<ProjectFile> result;
    result.reserve(count);
    for (const Entry &entry : entries) {
        const QList<ProjectFile> &records = entry.value();
        for (auto it = records.crbegin(); it != records.crend(); ++it) {
            if (wanted(*it))
                result.append(*it);
        }
    }
    return result;
}

QList<ProjectFile> ProjectFileIndex::getAllFilesByPath() const
{
    // One sort of references, by path and then by place among the records of the path's key
    // (newest first), instead of sorting keys and then the records themselves by path.
    struct Entry
    {
        const ProjectFile *file;
        qsizetype age;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(m_fileCount));
    for (const QList<ProjectFile> &records : m_files) {
        for (qsizetype i = records.size() - 1; i >= 0; --i)
            entries.push_back({ &records.at(i), records.size() - 1 - i });
    }
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        const int order = a.file->path.compare(b.file->path);
        return order != 0 ? order < 0 : a.age < b.age;
    });
    QList<ProjectFile> result;
    result.reserve(qsizetype(entries.size()));
    for (const Entry &entry : entries)
        result.append(*entry.file);
    return result;
}

const google::protobuf::Descriptor *ProjectFileIndex::getFileType(const QString &path) const
{
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return nullptr;
    return m_fileTypes.value(fileName.mid(dot + 1), nullptr);
}

int ProjectFileIndex::size() const
{
    return m_fileCount;
}

QString ProjectFileIndex::dataFolder(const google::protobuf::Descriptor *type) const
{
    for (const FileType &row : m_fileTypeTable) {
        if (row.type == type)
            return row.dataFolder;
    }
    return QString();
}

QString ProjectFileIndex::fileKey(const QString &fileName)
{
    return WithoutContentFileExtensions(fileName).toLower();
}

void IndexContentPackFiles(const QString &folder, const QString &rootPath, const QString &packId,
                           bool binary, bool zipped, int threads)
{
    if (zipped) {
        indexArchive(rootPath, packId);
        return;
    }
    // An empty folder would be read as the working folder and index whatever lies there.
    if (folder.isEmpty()) {
        qWarning() << "Content pack has no folder, its files are not indexed:" << packId;
        return;
    }
    const QHash<QString, QList<ListedEntry>> listings =
        listFolderTree(folder, QDir::cleanPath(QFileInfo(folder).absoluteFilePath()), threads);
    qsizetype fileCount = 0;
    for (const QList<ListedEntry> &listing : listings) {
        for (const ListedEntry &entry : listing)
            fileCount += entry.isDir ? 0 : 1;
    }
    ProjectFileIndex::instance()->reserve(int(fileCount));
    indexFolder(folder, QString(), listings, rootPath, packId, binary);
}
