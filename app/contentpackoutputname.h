#pragma once

#include <QString>

// The folder or archive name under which the rebuild and publishing write a pack: the last
// component of its root path, with the id and "-" put in front unless the name already holds
// the id (case-sensitive). Empty when the result is not one plain path component (an id such
// as "../x" or "a/b"), so that no caller can be led to write or delete outside its base folder.
QString ContentPackOutputName(const QString &rootPath, const QString &packId);

// The archive name Publish To suggests: the pack's name as its creator wrote it, with the
// characters a file name cannot hold on some system turned into "_"; fallback where the name
// leaves nothing (no name, or only such characters and dots).
QString ContentPackArchiveName(const QString &packName, const QString &fallback);
