/*
 * Captures a file's existence, time and size, optionally with a SHA-1 of its bytes, and later
 * checks a path against that. The check goes from cheap to costly, reading the file only when
 * sizes agree but times differ.
 */
#include "filestamp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

FileStamp FileStamp::of(const QString &path)
{
    FileStamp stamp;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return stamp;
    stamp.exists = true;
    stamp.modified = info.lastModified().toMSecsSinceEpoch();
    stamp.size = info.size();
    return stamp;
}

QByteArray FileStamp::hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

FileStamp FileStamp::withHash(const QString &path)
{
    // If opening or reading fails, the hash stays empty and stillMatches goes by time.
    FileStamp stamp = of(path);
    if (!stamp.exists)
        return stamp;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return stamp;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (hash.addData(&file))
        stamp.hash = hash.result();
    return stamp;
}

FileStamp FileStamp::written(const QString &path, const QByteArray &bytes)
{
    FileStamp stamp = of(path);
    // Another size on disk means other content, so the hash is left empty.
    if (stamp.exists && stamp.size == bytes.size())
        stamp.hash = hashOf(bytes);
    return stamp;
}

FileStamp FileStamp::holding(const QByteArray &bytes, bool exists)
{
    FileStamp stamp;
    if (!exists)
        return stamp;
    // The time stays 0, which normally sends stillMatches on to the hash.
    stamp.exists = true;
    stamp.size = bytes.size();
    stamp.hash = hashOf(bytes);
    return stamp;
}

bool FileStamp::stillMatches(const QString &path) const
{
    const FileStamp now = of(path);
    if (now.exists != exists)
        return false;
    if (!exists)
        return true;
    if (now.size != size)
        return false;
    if (hash.isEmpty())
        return now.modified == modified;
    // Same time and size: taken as unchanged without reading it again.
    if (now.modified == modified)
        return true;
    // A failed read gives an empty hash, which cannot equal this non-empty one.
    return withHash(path).hash == hash;
}
