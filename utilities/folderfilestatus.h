#pragma once

#include <QString>

struct stat;

// The status of files, looked up folder by folder: a build visits thousands of sources and
// outputs in few folders, and a lookup relative to an open folder spares the walk along the
// whole path for each of them. Answers as stat(2) on the path does (links followed).
class FolderFileStatus
{
public:
    FolderFileStatus() = default;
    ~FolderFileStatus();
    FolderFileStatus(const FolderFileStatus &) = delete;
    FolderFileStatus &operator=(const FolderFileStatus &) = delete;

    // False when nothing is there; msecs is the modification time since the epoch.
    bool stat(const QString &path, bool *folder, qint64 *msecs, qint64 *size);

    // As stat, but true only for a regular file: a folder or a link at the path is not one.
    bool regularFile(const QString &path, qint64 *msecs, qint64 *size);

private:
    void close();
    bool lookUp(const QString &path, int flags, struct stat *status);

    QString m_folder;
    int m_descriptor = -1;
};

// Now on the clock that file times are taken from, in nanoseconds since the epoch, at that
// clock's own resolution (a tick of a few milliseconds): a file changed from now on is dated
// now or later.
qint64 FileClockNow();
