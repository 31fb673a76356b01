#pragma once

#include "contentindex.h"

#include <QString>
#include <QStringList>

class SceneHost;

// What a plain Save of the scene writes over besides its own files: before the write, another
// file of the pack that the write would replace in the build is named and asked about, as Save
// As does; after it, the names index is told what was written. Whether the scene's own files
// changed on disk since they were read the document asks itself.
namespace SceneSaveCheck {

// Before a plain save that writes the scene at scenePath and, unless mapPath is empty, the map
// at mapPath. ownFiles: the files the scene was read from or last saved to. False when the
// user cancelled: nothing may be written. replaced: the pack's other files that the writes
// replace in the build. host: who is asked (see mayReplace).
bool confirm(SceneHost *host, const QString &scenePath, const QString &mapPath,
             const QStringList &ownFiles, QStringList *replaced);
// Whether saving what (as "the Scene \"dockside\"") may replace what conflicts names: asked
// of the host; without one only when nothing conflicts, as nobody can agree.
bool mayReplace(SceneHost *host, const QString &what, const QList<ContentIndexEntry> &conflicts);
// After the writes: the index reads the written files again; the replaced files are removed
// and forgotten.
void written(const QString &scenePath, const QString &mapPath, const QStringList &replaced);

} // namespace SceneSaveCheck
