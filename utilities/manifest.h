#pragma once

#include <QString>

// Writes "manifest.mf.bytes" directly in the folder: the name (relative to the folder) and size
// of every file below it, and with a digest method ("sha1", "md5" or "md4", any letter case)
// the digest of each file. An empty method writes no digests; any other method, or a folder
// that does not exist, writes nothing and returns false. The folder should be canonical, with
// no trailing "/". False also when a file could not be read for its digest: the manifest is
// then removed rather than left incomplete.
bool WriteManifest(const QString &folder, const QString &digestMethod);
