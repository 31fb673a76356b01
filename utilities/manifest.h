#pragma once

#include <QHash>
#include <QString>

namespace ruravor {
class Manifest;
}

// Writes "manifest.mf.bytes" directly in the folder: the name (relative to the folder) and size
// of every file below it, and with a digest method ("sha1", "md5" or "md4", any letter case)
// the digest of each file. An empty method writes no digests; any other method, or a folder
// that does not exist, writes nothing and returns false. The folder should be canonical, with
// no trailing "/". False also when a file could not be read for its digest: the manifest is
// then removed rather than left incomplete. knownSizes may give the sizes of files the caller
// has just looked at and not changed since, by path as the walk forms it (the folder text,
// "/", the path below it); they are not asked of the file system again. The folders are listed
// on up to threads threads (see FileJobs::threadCount).
bool WriteManifest(const QString &folder, const QString &digestMethod,
                   const QHash<QString, qint64> *knownSizes = nullptr, int threads = 1);

// The manifest WriteManifest would write for the folder, made and not written; false where
// WriteManifest would fail.
bool MakeManifest(const QString &folder, const QString &digestMethod, ruravor::Manifest *manifest,
                  const QHash<QString, qint64> *knownSizes = nullptr, int threads = 1);

// The path of the manifest of a folder.
QString ManifestPath(const QString &folder);

// Whether the folder exists and its manifest is missing or was last modified no later than
// msecs (ms since the epoch): a build that finds an output that new writes it again.
bool ManifestOutdated(const QString &folder, qint64 msecs);
