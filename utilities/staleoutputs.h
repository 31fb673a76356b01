#pragma once

#include <QFileInfo>
#include <QHash>
#include <QString>

// The files of a build's output folder that the build has not (yet) written or found up to
// date, by exact path. Filled before the build's file loop, struck off as outputs are written.
using StaleOutputSet = QHash<QString, bool>;

// Notes every file below the output path (a folder's ".meta" companion excepted: it goes with
// its folder). Hidden entries are neither listed nor entered; links to folders are not followed.
void CollectStaleOutputs(const QString &outputPath, StaleOutputSet *staleSet);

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
