/*
 * Turns a file record into a list row and back, so that a picker needs no table beside its model.
 * createItem() and recordOf() have to agree on the roles: a field added to one is lost unless the
 * other handles it too.
 */
#include "pickeritems.h"

#include "contentpackitem.h"
#include "contentpackregistry.h"

#include <QStandardItem>

namespace PickerItems {

QString baseName(const ProjectFile &file)
{
    const QString fileName = file.path.mid(file.path.lastIndexOf(QLatin1Char('/')) + 1);
    // As the names index and the build read it: "old.harbour" for "old.harbour.qvm.txt".
    QString name = ContentPackItem::fileIdentifier(fileName);
    // An image is named without its ".png".
    if (name.endsWith(QLatin1String(".png")))
        name.chop(4);
    // Pickers compare this name with the current value to find the row to preselect.
    return name;
}

QString displayText(const ProjectFile &file)
{
    return ContentPackRegistry()->value(file.packId).name + QStringLiteral(": ") + baseName(file);
}

// The caller owns the new row until it is appended to a model.
QStandardItem *createItem(const ProjectFile &file)
{
    auto *item = new QStandardItem(displayText(file));
    item->setEditable(false);
    item->setCheckable(false);
    item->setData(file.folder, FolderRole);
    item->setData(file.packId, PackIdRole);
    item->setData(file.path, PathRole);
    item->setData(file.image, ImageRole);
    item->setData(file.binary, BinaryRole);
    item->setData(file.zipped, ZippedRole);
    return item;
}

// The message type is not stored in the row, so it keeps its default here.
ProjectFile recordOf(const QStandardItem *item)
{
    ProjectFile file;
    if (!item)
        return file;
    file.folder = item->data(FolderRole).toString();
    file.packId = item->data(PackIdRole).toString();
    file.path = item->data(PathRole).toString();
    file.image = item->data(ImageRole).toBool();
    file.binary = item->data(BinaryRole).toBool();
    file.zipped = item->data(ZippedRole).toBool();
    return file;
}

} // namespace PickerItems
