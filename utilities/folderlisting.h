#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QString>

// One entry of a folder listing, with what QFileInfo would say of it.
struct FolderEntry
{
    QString name;
    bool isDir = false; // a folder, or a link to one
    bool isFile = false; // a regular file, or a link to one
    bool isSymLink = false; // a symbolic link, dangling or not
    bool exists = true; // false for a dangling link

    // Whether a listing with QDir::Files | QDir::Dirs and no QDir::System shows the entry:
    // devices, pipes, sockets and dangling links are left out.
    bool isFileOrDir() const { return (isFile || isDir || isSymLink) && (exists || !isSymLink); }
};

// Lists a folder's entries, "." and ".." left out, hidden ones (a leading ".") too unless
// hidden is set; in the order the file system gives them. The listing tells each entry's kind,
// so only links (and entries of file systems that do not tell) cost a status call: a walk over
// thousands of files costs a fraction of QDirIterator's, which makes a QFileInfo of each.
// False, with no entries, when the folder cannot be read.
bool ListFolder(const QString &folder, QList<FolderEntry> *entries, bool hidden = false);

// Hands each(name, isFolder) every entry of the folder, "." and ".." left out, hidden ones (a
// leading ".") too unless hidden is set; names as the file system gives them, in its order.
// isFolder is true for a folder, not for a link to one: only an entry of a file system that does
// not tell its kind costs a status call. False when the folder cannot be read.
bool ForEachFolderName(const char *folder, bool hidden,
                       const std::function<void(const char *name, bool isFolder)> &each);

// The listings of the folder and of every folder below it, by the path below the folder (empty
// for the folder itself, then "a", "a/b"), hidden entries as ListFolder leaves them; links to
// folders are not followed. The folders of one depth are listed at once on up to threads
// threads (see FileJobs::threadCount). A folder that cannot be read has no listing.
QHash<QString, QList<FolderEntry>> ListFolderTree(const QString &folder, int threads,
                                                  bool hidden = false);

// The walk of ListFolderTree with a listing of one's own: listOne(below, &entries) lists the
// folder at that path below the root, on whichever thread, and returns false when it cannot
// be read.
QHash<QString, QList<FolderEntry>>
ListTree(int threads, const std::function<bool(const QString &, QList<FolderEntry> *)> &listOne);
