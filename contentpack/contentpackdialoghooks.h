#pragma once

#include "projectfile.h"

#include <functional>

#include <QString>

class QWidget;

namespace ruravor {
class StoryDef;
}

// The outside services the content-pack dialogs call: pickers, the crew editor and the open
// scene's reference update. Each is one replaceable function, so that the subsystem that
// provides it can install itself and tests can answer in its place.
struct ContentPackDialogHooks
{
    // A content file of the loaded packs (caption, pack folder such as "/data/chars", name
    // filter, current value); an empty path when nothing was chosen.
    using ContentFilePicker =
        std::function<ProjectFile(QWidget *parent, const QString &caption, const QString &folder,
                                  const QString &filter, const QString &current)>;
    // Edits the story's crew list; true when the edit was accepted.
    using CrewEditor = std::function<bool(QWidget *parent, ruravor::StoryDef *story)>;
    // Brings the open scene's script references of a kind up to date with a changed name.
    using ReferenceRenamer =
        std::function<void(int kind, const QString &oldName, const QString &newName)>;
    // A file to open (caption, start folder, filter); empty when cancelled.
    using FilePicker = std::function<QString(QWidget *parent, const QString &caption,
                                             const QString &start, const QString &filter)>;
    // An existing folder (caption, start folder); empty when cancelled.
    using FolderPicker =
        std::function<QString(QWidget *parent, const QString &caption, const QString &start)>;

    static ContentFilePicker pickContentFile;
    static CrewEditor editCrew;
    static ReferenceRenamer renameReferences;
    static FilePicker pickFile;
    static FolderPicker pickFolder;

    // Puts every hook back to its default.
    static void reset();
};
