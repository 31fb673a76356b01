#pragma once

#include <QFileInfo>
#include <QHash>
#include <QString>

// The files of a build's output folder that the build has not (yet) written or found up to
// date, by exact path. Filled before the build's file loop, struck off as outputs are written.
using StaleOutputSet = QHash<QString, bool>;

// The number of entries listed directly in each folder, by path.
using FolderEntryCounts = QHash<QString, int>;

// Notes every file below the output path (a folder's ".meta" companion excepted: it goes with
// its folder). Hidden entries are neither listed nor entered, but for the temporary files of
// outputs that a stopped build never finished; links to folders are not followed.
// entryCounts, when given, receives the entries of every folder entered, the output's included.
void CollectStaleOutputs(const QString &outputPath, StaleOutputSet *staleSet,
                         FolderEntryCounts *entryCounts = nullptr);

// Whether a folder of the counts lists nothing, or would once the files left in the stale set
// are deleted: unless one does, RemoveEmptyFolders has nothing to remove after the deletion.
bool FolderMayBeLeftEmpty(const StaleOutputSet &staleSet, FolderEntryCounts entryCounts);

// Strikes the output and its ".meta" companion off the set; nothing without deleteStale.
void KeepBuildOutput(bool deleteStale, StaleOutputSet *staleSet, const QString &path);

// Deletes what is left in the set, but only files below outputPath: a path outside it is never
// touched. A file that cannot be deleted counts one error.
void DeleteStaleOutputs(const StaleOutputSet &staleSet, const QString &outputPath, int verbosity,
                        int *errorCount);

// Removes the folder and the folders below it that hold no file, bottom-up, with the ".meta"
// companions of the removed sub-folders when removeMeta is set. True when the folder held
// nothing and its removal was attempted. Folders inside archives are never touched.
bool RemoveEmptyFolders(const QFileInfo &folder, bool removeMeta, int verbosity, int *errorCount);
