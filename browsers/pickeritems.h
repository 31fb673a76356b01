#pragma once

#include "projectfile.h"

#include <QString>

class QStandardItem;

// How the two picker dialogs keep a listed file's record in its row.
namespace PickerItems {

enum Role {
    FolderRole = 33,
    PackIdRole,
    PathRole,
    ImageRole,
    BinaryRole,
    ZippedRole,
};

// The name of the record's file as the game names it: the whole name before its type's suffix
// ("old.harbour" for "old.harbour.qvm.txt"); an image's name without ".png".
QString baseName(const ProjectFile &file);
// The pack's name, ": " and the base name; an unregistered pack gives an empty name.
QString displayText(const ProjectFile &file);
// A row that can be neither checked nor edited, holding the record but its message type.
QStandardItem *createItem(const ProjectFile &file);
// The record kept in a row; the empty record for no row.
ProjectFile recordOf(const QStandardItem *item);

} // namespace PickerItems
