#include "folderlisting.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>

namespace {

void setKind(FolderEntry *entry, mode_t mode)
{
    entry->isDir = S_ISDIR(mode);
    entry->isFile = S_ISREG(mode);
}

} // namespace

bool ListFolder(const QString &folder, QList<FolderEntry> *entries, bool hidden)
{
    entries->clear();
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    const int descriptor = ::dirfd(dir);
    while (const dirent *found = ::readdir(dir)) {
        const char *name = found->d_name;
        if (name[0] == '.' && (!hidden || name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        FolderEntry entry;
        entry.name = QFile::decodeName(name);
        unsigned char type = found->d_type;
        struct stat status;
        if (type == DT_UNKNOWN) {
            if (::fstatat(descriptor, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since it was listed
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
            if (::fstatat(descriptor, name, &status, 0) == 0)
                setKind(&entry, status.st_mode);
            else
                entry.exists = false;
        }
        entries->append(std::move(entry));
    }
    ::closedir(dir);
    return true;
}

QHash<QString, QList<FolderEntry>> ListFolderTree(const QString &folder, int threads, bool hidden)
{
    return ListTree<FolderEntry>(threads, [&](const QString &below, QList<FolderEntry> *entries) {
        return ListFolder(below.isEmpty() ? folder : folder + QLatin1Char('/') + below, entries,
                          hidden);
    });
}
