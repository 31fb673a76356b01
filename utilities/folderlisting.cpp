/*
 * Reads folders with readdir, taking an entry's kind from the directory record where it can.
 * readEntries opens, filters and closes for both single-folder listings. ListTree walks a tree
 * level by level: the folders of one depth are listed in parallel, then the calling thread stores
 * their listings and gathers the folders of the next depth. ListFolderTree is that walk with
 * ListFolder doing the reading.
 */
#include "folderlisting.h"

#include "filejobs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringList>
#include <QVector>

namespace {

void setKind(FolderEntry *entry, mode_t mode)
{
    entry->isDir = S_ISDIR(mode);
    entry->isFile = S_ISREG(mode);
}

// Hands each(descriptor, found) the folder's entries but "." and "..", and hidden ones unless
// hidden is set. False when the folder cannot be read.
template<typename Each> bool readEntries(const char *folder, bool hidden, Each each)
{
    DIR *dir = ::opendir(folder);
    if (!dir)
        return false;
    // The descriptor belongs to dir and is closed with it, and found is only good until the next
    // readdir. The callback must keep neither.
    const int descriptor = ::dirfd(dir);
    while (const dirent *found = ::readdir(dir)) {
        const char *name = found->d_name;
        // With hidden set only "." and ".." are skipped: "..a" passes, because its third character
        // is not the terminating zero.
        if (name[0] == '.' && (!hidden || name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        each(descriptor, found);
    }
    ::closedir(dir);
    return true;
}

} // namespace

bool ForEachFolderName(const char *folder, bool hidden,
                       const std::function<void(const char *name, bool isFolder)> &each)
{
    return readEntries(folder, hidden, [&](int descriptor, const dirent *found) {
        // A link is listed as DT_LNK, so it counts as no folder without a status call.
        // AT_SYMLINK_NOFOLLOW below gives the same answer where the kind is unknown.
        bool isFolder = found->d_type == DT_DIR;
        if (found->d_type == DT_UNKNOWN) {
            struct stat status;
            if (::fstatat(descriptor, found->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                return; // gone since it was listed
            isFolder = S_ISDIR(status.st_mode);
        }
        each(found->d_name, isFolder);
    });
}

bool ListFolder(const QString &folder, QList<FolderEntry> *entries, bool hidden)
{
    // Cleared before the folder is opened, so a failed call does not leave an earlier listing
    // behind.
    entries->clear();
    return readEntries(QFile::encodeName(folder).constData(), hidden,
                       [&](int descriptor, const dirent *found) {
                           const char *name = found->d_name;
                           FolderEntry entry;
                           entry.name = QFile::decodeName(name);
                           unsigned char type = found->d_type;
                           struct stat status;
                           // The first status call does not follow links, or a link would pass for
                           // its target. A link found this way becomes DT_LNK and shares the
                           // branch below.
                           if (type == DT_UNKNOWN) {
                               if (::fstatat(descriptor, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                                   return; // gone since it was listed
                               if (S_ISLNK(status.st_mode))
                                   type = DT_LNK;
                               else
                                   setKind(&entry, status.st_mode);
                           } else {
                               entry.isDir = type == DT_DIR;
                               entry.isFile = type == DT_REG;
                           }
                           if (type == DT_LNK) {
                               // A link is what it leads to.
                               entry.isSymLink = true;
                               // Flags of 0 follow the link. If that fails, isDir and isFile both
                               // stay false.
                               if (::fstatat(descriptor, name, &status, 0) == 0)
                                   setKind(&entry, status.st_mode);
                               else
                                   entry.exists = false;
                           }
                           entries->append(std::move(entry));
                       });
}

QHash<QString, QList<FolderEntry>>
ListTree(int threads, const std::function<bool(const QString &, QList<FolderEntry> *)> &listOne)
{
    QHash<QString, QList<FolderEntry>> listings;
    // The walk starts from one empty path, which stands for the root.
    QStringList depth { QString() };
    while (!depth.isEmpty()) {
        // There is one slot per folder, sized before the jobs start, and each job writes only its
        // own index. The slots are read right after forEachItem, so it must not return before all
        // jobs are done.
        QVector<QList<FolderEntry>> lists(depth.size());
        QVector<char> listed(depth.size(), 0);
        // Folders differ in size by hundreds of files: each thread takes the next one left.
        FileJobs::forEachItem(int(depth.size()), threads,
                              [&](int i) { listed[i] = listOne(depth.at(i), &lists[i]); });
        QStringList next;
        for (int i = 0; i < depth.size(); ++i) {
            // An unreadable folder gets no key in the result, which tells it from an empty folder,
            // whose list is empty.
            if (!listed.at(i))
                continue;
            // Below the root, "b" is queued as "b"; below "a", it is queued as "a/b".
            const QString prefix =
                depth.at(i).isEmpty() ? QString() : depth.at(i) + QLatin1Char('/');
            for (const FolderEntry &entry : std::as_const(lists.at(i))) {
                // A link to a folder may lead back up the tree: never follow it.
                if (entry.isDir && !entry.isSymLink)
                    next << prefix + entry.name;
            }
            // Moved out only now, because the loop above still reads the entries.
            listings.insert(depth.at(i), std::move(lists[i]));
        }
        depth = next;
    }
    return listings;
}

QHash<QString, QList<FolderEntry>> ListFolderTree(const QString &folder, int threads, bool hidden)
{
    return ListTree(threads, [&](const QString &below, QList<FolderEntry> *entries) {
        // With folder "/data", the path "a/b" lists "/data/a/b". This runs on several threads at
        // once and only reads what it captures.
        return ListFolder(below.isEmpty() ? folder : folder + QLatin1Char('/') + below, entries,
                          hidden);
    });
}
