#pragma once

#include "projectfile.h"

#include <memory>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

namespace google::protobuf {
class Descriptor;
}

// Records made together (on another thread, say), in order, each under the index key beside
// it and alone in a list of its own: the indexes keep that very list, so taking a batch
// copies no record.
struct ProjectFileBatch
{
    QVector<QString> keys;
    QVector<QList<ProjectFile>> records; // one record each
};

// Where each file of the loaded content packs lies, found by file name. Keys are file names
// with every ".txt" and ".bytes" removed, lower-cased; several packs may hold one key, and a
// lookup finds the record added last. Also holds the table of file-type suffixes.
class ProjectFileIndex
{
public:
    static ProjectFileIndex *instance();

    // Adds one record; image and type are worked out from the path.
    void addFile(const QString &key, const QString &packId, const QString &folder,
                 const QString &path, bool binary, bool zipped);
    // As above, with the type already worked out (getFileType of the file name without its
    // ".txt" and ".bytes").
    void addFile(const QString &key, const QString &packId, const QString &folder,
                 const QString &path, bool binary, bool zipped,
                 const google::protobuf::Descriptor *type);
    // Empties the file records; the file-type table stays.
    void clearFiles();
    // The records of the batches, in order, as addFile would take them one at a time.
    void addFiles(const QVector<ProjectFileBatch> &batches);

    bool find(const QString &name, ProjectFile *file) const;
    // As find, for a name already in lower case (an index key).
    bool findKey(const QString &key, ProjectFile *file) const;
    bool contains(const QString &name) const;
    ProjectFile getProjectFile(const QString &name) const;
    // Records of the type, of one pack or (empty packId) of all; in key order.
    QList<ProjectFile> getFilesOfType(const google::protobuf::Descriptor *type,
                                      const QString &packId) const;
    // Every record (with contentFilesOnly, every record of a type), in key order, the records
    // of one key newest first (as getFilesOfType orders them).
    QList<ProjectFile> getAllFiles(bool contentFilesOnly = false) const;
    // Every record by path; records of one path (one key) in getAllFiles' order.
    QList<ProjectFile> getAllFilesByPath() const;
    // The same records where the index keeps them, valid until its files change.
    std::vector<const ProjectFile *> recordsByPath() const;
    // The message type of the path's last suffix; callers remove ".txt" and ".bytes" first.
    const google::protobuf::Descriptor *getFileType(const QString &path) const;
    int size() const;

    // The suffix table in the order of entry, with each type's data folder ("" for "cpack").
    struct FileType
    {
        QString suffix;
        const google::protobuf::Descriptor *type = nullptr;
        QString dataFolder;
    };
    const QList<FileType> &fileTypeTable() const { return m_fileTypeTable; }
    // The data folder of a message type ("" when none, e.g. for the project file).
    QString dataFolder(const google::protobuf::Descriptor *type) const;

    // The index key of a file name: every ".txt" and ".bytes" removed, lower-cased.
    static QString fileKey(const QString &fileName);

private:
    ProjectFileIndex();

    QHash<QString, QList<ProjectFile>> m_files; // newest record last
    int m_fileCount = 0;
    QHash<QString, const google::protobuf::Descriptor *> m_fileTypes;
    QList<FileType> m_fileTypeTable;
};

// Adds every file of one content pack (a folder, or a ".zip"/".cpz" archive when zipped) to
// the index. Callers pass the pack's root as both folder and rootPath. An empty folder is
// skipped with a warning rather than read as the working folder. The folders are read on up
// to threads threads (0: one per core); the records come in the same order however many.
// Listings made ahead (ahead, when given) are taken up when they are of folder.
void IndexContentPackFiles(const QString &folder, const QString &rootPath, const QString &packId,
                           bool binary, bool zipped, int threads = 1,
                           class FolderListingAhead *ahead = nullptr);

// A folder pack's tree listed on the pool's threads while the caller goes on (finding the packs
// and building the schema, say): IndexContentPackFiles of that folder takes the listings up
// instead of listing it again. Dropped unused, it stops listing. With one thread (threads as
// FileJobs::threadCount takes it) nothing is listed ahead.
class FolderListingAhead
{
public:
    FolderListingAhead(const QString &folder, int threads);
    ~FolderListingAhead();
    FolderListingAhead(const FolderListingAhead &) = delete;
    FolderListingAhead &operator=(const FolderListingAhead &) = delete;

private:
    friend void IndexContentPackFiles(const QString &, const QString &, const QString &, bool, bool,
                                      int, FolderListingAhead *);
    struct Listing;
    std::unique_ptr<Listing> m_listing; // null when nothing is listed ahead
};
