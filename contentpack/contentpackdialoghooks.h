#pragma once

#include "projectfile.h"

#include <functional>

#include <QString>

class QWidget;

namespace ruravor {
class ProjectDef;
class StoryDef;
} // namespace ruravor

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

    // What the dialogs ask of the editor's window, which installs these while it is open.
    // The parent of the dialogs' boxes; null without a window.
    using DialogParent = std::function<QWidget *()>;
    // Offers the open scene's unsaved work for saving; false when the user cancels.
    using SceneSaver = std::function<bool()>;
    // Opens the pack at rootPath again after its project file changed.
    using PackReopener = std::function<void(const QString &rootPath, bool zipped)>;
    // Makes the story the active pack's story; takes ownership of it.
    using StorySetter = std::function<void(ruravor::StoryDef *story)>;
    // Writes the active pack's project file and reloads what depends on it; false when it was
    // not written (the user was told).
    using ProjectSaver = std::function<bool(ruravor::ProjectDef *project)>;

    static DialogParent dialogParent;
    static SceneSaver maybeSaveScene;
    static PackReopener reopenContentPack;
    static StorySetter setActiveStory;
    static ProjectSaver saveProject;

    // Puts the pickers, the crew editor and the renamer back to their defaults; the window's
    // hooks stay with the window.
    static void reset();
    // Puts the window's hooks back to their defaults, when the window goes.
    static void resetWindow();
};
