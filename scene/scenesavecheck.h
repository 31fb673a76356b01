#pragma once

#include "contentindex.h"

#include <QString>
#include <QStringList>

// What a plain Save of the scene writes over: the scene's file and its map's, as the document
// read or last wrote them. Before the write, a file changed, renamed or deleted on disk since
// then is asked about, and another file of the pack that the write would replace in the build
// is named first, as Save As does; after it, the names index is told what was written.
class SceneSaveCheck
{
public:
    // The files as they are on disk now: after a read or a write. An empty path forgets.
    void takeScene(const QString &path) { m_scene = { path, FileStamp::of(path) }; }
    void takeMap(const QString &path) { m_map = { path, FileStamp::of(path) }; }

    // Before a plain save that writes the scene at scenePath and, unless mapPath is empty, the
    // map at mapPath. False when the user cancelled: nothing may be written. replaced: the
    // pack's other files that the writes replace in the build.
    bool confirm(const QString &scenePath, const QString &mapPath, QStringList *replaced) const;
    // After the writes: the index reads the written files again; the replaced files are
    // removed and forgotten.
    void written(const QString &scenePath, const QString &mapPath, const QStringList &replaced);

private:
    struct Stamped
    {
        QString path;
        FileStamp stamp;
    };
    bool confirmFile(const QString &path, const Stamped &opened,
                     const google::protobuf::Descriptor *type, const QString &kind,
                     QStringList *replaced) const;

    Stamped m_scene;
    Stamped m_map;
};
