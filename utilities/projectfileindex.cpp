#include "projectfileindex.h"

#include "contentindex.h"
#include "filejobs.h"
#include "fileoperations.h"
#include "folderlisting.h"
#include "ruravor.pb.h"
#include "zip/unzip.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A folder's entries in name order, what QDir::Files | QDir::Dirs lists. Safe on any thread.
bool listFolderForIndex(const QString &folder, QList<FolderEntry> *entries)
{
    // A listing costs a fraction of a QDirIterator's QFileInfo for each of thousands of files.
    ListFolder(folder, entries);
    entries->removeIf([](const FolderEntry &entry) { return !entry.isFileOrDir(); });
    // The file system's order differs between machines; the last record of a name wins a
    // lookup, so a fixed order keeps builds and validations reproducible.
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry &a, const FolderEntry &b) { return a.name < b.name; });
    return true;
}

// Every folder below folder (links to folders not followed), listed a depth at a time, the
// folders of one depth on several threads; by the path below the folder. Stops listing once
// dropped is set.
QHash<QString, QList<FolderEntry>> listTreeForIndex(const QString &folder, int threads,
                                                    const std::atomic<bool> *dropped = nullptr)
{
    return ListTree(threads, [&](const QString &below, QList<FolderEntry> *entries) {
        if (dropped && *dropped)
            return false;
        return listFolderForIndex(below.isEmpty() ? folder : folder + QLatin1Char('/') + below,
                                  entries);
    });
}

QString absoluteCleanPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A listed folder as its files' records name it.
struct IndexedFolder
{
    QString childPrefix; // the folder as given, with "/"
    QString absolutePrefix; // its absolute path, with "/"
    QString relativeFolder; // below the pack's root, for each of its files unless perFile
    bool perFile = false; // the root reaches into the file names: each file has its own
};

// One file of the listings, in the order the index takes them.
struct IndexedFileEntry
{
    int folder; // in the folders made alongside
    const FolderEntry *entry;
};

// The folder relative to the pack root of the entry at entryPath: the root stripped off the
// front, the file name off the end.
QString relativeFolderOf(const QString &entryPath, const QString &rootPrefix)
{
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
}

// The files of folder (as given, for the records) and of the folders below it, depth first
// and each folder's in name order: the order the index takes them in, which decides the
// record a lookup finds. below is the folder's path below the root of the listings.
void collectFiles(const QString &folder, const QString &absoluteFolder, const QString &below,
                  const QHash<QString, QList<FolderEntry>> &listings, const QString &rootPath,
                  QVector<IndexedFolder> *folders, QVector<IndexedFileEntry> *files)
{
    const auto listing = listings.constFind(below);
    if (listing == listings.cend())
        return;

    const int folderIndex = int(folders->size());
    IndexedFolder indexed;
    indexed.childPrefix = folder + QLatin1Char('/');
    indexed.absolutePrefix = withSlash(absoluteFolder);
    // The same for every file here unless the root reaches into the file names.
    indexed.perFile = rootPath.size() > indexed.childPrefix.size();
    if (!indexed.perFile)
        indexed.relativeFolder = relativeFolderOf(indexed.childPrefix, rootPath);
    folders->append(indexed);

    for (const FolderEntry &entry : *listing) {
        if (!entry.isDir) {
            files->append({ folderIndex, &entry });
            continue;
        }
        if (!entry.isSymLink)
            collectFiles(indexed.childPrefix + entry.name, indexed.absolutePrefix + entry.name,
                         below.isEmpty() ? entry.name : below + QLatin1Char('/') + entry.name,
                         listings, rootPath, folders, files);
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

void ProjectFileIndex::addFiles(const QVector<ProjectFileBatch> &batches)
{
    qsizetype count = 0;
    for (const ProjectFileBatch &batch : batches)
        count += batch.records.size();
    m_files.reserve(m_files.size() + count);
    for (const ProjectFileBatch &batch : batches) {
        for (qsizetype i = 0; i < batch.records.size(); ++i) {
            const auto it = m_files.find(batch.keys.at(i));
            if (it == m_files.end())
                m_files.insert(batch.keys.at(i), batch.records.at(i));
            else
                it->append(batch.records.at(i).constFirst());
        }
        ContentIndex::instance()->addRecords(batch.records);
    }
    m_fileCount += int(count);
}

void ProjectFileIndex::clearFiles()
{
    m_files.clear();
    m_fileCount = 0;
    ContentIndex::instance()->clear();
}

bool ProjectFileIndex::find(const QString &name, ProjectFile *file) const
{
    return findKey(name.toLower(), file);
}

bool ProjectFileIndex::findKey(const QString &key, ProjectFile *file) const
{
    const auto it = m_files.constFind(key);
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
    const std::vector<const ProjectFile *> records = recordsByPath();
    QList<ProjectFile> result;
    result.reserve(qsizetype(records.size()));
    for (const ProjectFile *record : records)
        result.append(*record);
    return result;
}

std::vector<const ProjectFile *> ProjectFileIndex::recordsByPath() const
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
    std::vector<const ProjectFile *> result;
    result.reserve(entries.size());
    for (const Entry &entry : entries)
        result.push_back(entry.file);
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

struct FolderListingAhead::Listing
{
    QString absoluteFolder;
    std::atomic<bool> dropped { false };
    QHash<QString, QList<FolderEntry>> listings; // by the path below the folder
    std::unique_ptr<FileJobs::Background> background;

    // The listings, once they are done, when folder is the one listed (the same absolute
    // path); null otherwise.
    const QHash<QString, QList<FolderEntry>> *listingsOf(const QString &folder)
    {
        if (absoluteCleanPath(folder) != absoluteFolder)
            return nullptr;
        background->wait();
        return &listings;
    }
};

FolderListingAhead::FolderListingAhead(const QString &folder, int threads)
{
    if (FileJobs::threadCount(threads) <= 1)
        return;
    m_listing = std::make_unique<Listing>();
    m_listing->absoluteFolder = absoluteCleanPath(folder);
    Listing *listing = m_listing.get();
    listing->background = FileJobs::startInBackground([listing, folder, threads] {
        listing->listings = listTreeForIndex(folder, threads, &listing->dropped);
    });
}

FolderListingAhead::~FolderListingAhead()
{
    if (!m_listing)
        return;
    // Unused listings are cut short.
    m_listing->dropped = true;
    m_listing->background->wait();
}

void IndexContentPackFiles(const QString &folder, const QString &rootPath, const QString &packId,
                           bool binary, bool zipped, int threads, FolderListingAhead *ahead)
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
    const QString absoluteFolder = absoluteCleanPath(folder);
    const QHash<QString, QList<FolderEntry>> *listedAhead =
        ahead && ahead->m_listing ? ahead->m_listing->listingsOf(folder) : nullptr;
    const QHash<QString, QList<FolderEntry>> listings =
        listedAhead ? *listedAhead : listTreeForIndex(folder, threads);
    QVector<IndexedFolder> folders;
    QVector<IndexedFileEntry> entries;
    collectFiles(folder, absoluteFolder, QString(), listings, rootPath, &folders, &entries);

    // The records on several threads, in batches of neighbouring files (one folder may hold
    // thousands): the memory they take is first touched there, not here.
    ProjectFileIndex *index = ProjectFileIndex::instance();
    constexpr int batchSize = 512;
    QVector<ProjectFileBatch> batches((entries.size() + batchSize - 1) / batchSize);
    FileJobs::forEachItem(int(batches.size()), threads, [&](int b) {
        const int begin = b * batchSize;
        const int end = int(qMin(entries.size(), qsizetype(begin + batchSize)));
        ProjectFileBatch &batch = batches[b];
        batch.keys.reserve(end - begin);
        batch.records.reserve(end - begin);
        for (int i = begin; i < end; ++i) {
            const IndexedFolder &in = folders.at(entries.at(i).folder);
            const QString &name = entries.at(i).entry->name;
            const QString stripped = WithoutContentFileExtensions(name);
            batch.keys.append(stripped.toLower());
            ProjectFile &record = batch.records.emplace_back().emplace_back();
            record.packId = packId;
            record.folder =
                in.perFile ? relativeFolderOf(in.childPrefix + name, rootPath) : in.relativeFolder;
            // Sized to fit: a path held for every file would otherwise take the growth room of
            // an append, up to twice its length.
            record.path.reserve(in.absolutePrefix.size() + name.size());
            record.path.append(in.absolutePrefix).append(name);
            record.binary = binary;
            record.image = name.endsWith(QLatin1String(".png"), Qt::CaseSensitive);
            record.type = index->getFileType(stripped);
        }
    });
    index->addFiles(batches);
}
