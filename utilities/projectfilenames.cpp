/*
 * Derives names from an index record's strings alone: ImageReference builds on FolderInPack, so
 * folder and archive images are named alike.
 */
#include "projectfilenames.h"

#include "contentpackregistry.h"
#include "projectfile.h"

#include <QFileInfo>

QString FolderInPack(const ProjectFile &file)
{
    QString folder = file.folder;
    while (folder.startsWith(QLatin1Char('/')))
        folder.remove(0, 1);
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (file.zipped) {
        const QString prefix = ContentPackRegistry()->value(file.packId).archivePrefix;
        // With a prefix "Published/", the added slash lets the folder "Published" match too; the
        // removal then leaves it empty.
        if (!prefix.isEmpty() && (folder + QLatin1Char('/')).startsWith(prefix))
            folder.remove(0, prefix.size());
        if (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
    }
    return folder;
}

QString ImageReference(const ProjectFile &image)
{
    QString name = QFileInfo(image.path).fileName();
    if (name.endsWith(QLatin1String(".png")))
        name.chop(4);
    QString below = FolderInPack(image);
    // Only a whole "art" folder is cut: "artwork/door.png" stays "artwork/door".
    if (below == QLatin1String("art"))
        below.clear();
    else if (below.startsWith(QLatin1String("art/")))
        below.remove(0, 4);
    return below.isEmpty() ? name : below + QLatin1Char('/') + name;
}
