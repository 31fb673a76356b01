#pragma once

#include "contentpacklocation.h"
#include "projectfile.h"

#include <QList>
#include <QMap>
#include <QString>

class UnZip;

// Pack id (case-sensitive) to location. An ordered map, so that every walk over the registry
// (clearing, listing the packs) runs in the same order in every process.
using ContentPackRegistryTable = QMap<QString, ContentPackLocation>;

// The process-wide registry, created empty on first use. It owns the archive readers of its
// records: a reader is closed and deleted when its record is replaced or the table cleared.
ContentPackRegistryTable *ContentPackRegistry();

// Stores one record under id, replacing (and freeing the reader of) an existing one.
// The registry takes ownership of zip, which may be null for folder packs.
void RegisterContentPack(ContentPackRegistryTable *registry, const QString &id, const QString &name,
                         const QString &projectFilePath, const QString &rootPath,
                         const QString &archivePrefix, bool binary, bool readOnly, UnZip *zip);

// Closes and deletes every reader, then empties the table.
void ClearContentPackRegistry(ContentPackRegistryTable *registry);

// The packs taking part in the current editing, validation or build: packId holds a pack's
// id, folder its root path. Created empty on first use; its fillers clear it themselves.
QList<ProjectFile> *ContentPacksInUse();
void AddContentPackInUse(QList<ProjectFile> *list, const QString &id, const QString &rootPath);

// Whether an editor may save into the pack. Never for read-only packs (as registered or as
// their project file says now) or archive packs, nor for a pack whose project file does not
// load; the active pack otherwise; other packs only in text form and only when activeOnly is
// false.
bool IsContentPackWritable(const QString &packId, bool activeOnly);
