#pragma once

#include <QByteArray>
#include <QString>

// A file's state on disk, taken when an editor opens it and compared before it writes: a file
// changed, renamed or deleted since then reads as a different stamp.
struct FileStamp
{
    bool exists = false;
    qint64 modified = 0; // milliseconds since the epoch
    qint64 size = -1;
    // The hash of the file's bytes when one was taken (documents take one; the index does not).
    QByteArray hash;

    static FileStamp of(const QString &path);
    // As of, with the hash of the file's bytes.
    static FileStamp withHash(const QString &path);
    // The stamp of a file just written with these bytes.
    static FileStamp written(const QString &path, const QByteArray &bytes);
    static QByteArray hashOf(const QByteArray &bytes);
    // The stamp of a file that holds these bytes (exists: else of one that is not there),
    // whatever its time: what a step recorded of a file, to be compared with the file later.
    static FileStamp holding(const QByteArray &bytes, bool exists = true);

    // True when the file at path is no longer the one this stamp was taken of.
    bool changedOnDisk(const QString &path) const { return !(of(path) == *this); }
    // Whether the file at path still holds what this stamp was taken of. With a hash, a file
    // rewritten with the same bytes (a copy, a touch) is the same file, whatever its time;
    // without one the time decides.
    bool stillMatches(const QString &path) const;

    // Existence, size and time; the hash is not compared.
    bool operator==(const FileStamp &other) const
    {
        return exists == other.exists && modified == other.modified && size == other.size;
    }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};
