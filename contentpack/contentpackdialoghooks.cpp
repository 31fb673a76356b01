/*
 * Gives every dialog hook a default that can be called at once, since calling an empty
 * std::function throws. The file and folder defaults open Qt's own dialogs; the others choose,
 * edit or save nothing, or let the caller go on. Installing a hook replaces a process-wide
 * function, and the two reset functions put the defaults back, each for its own half.
 */
#include "contentpackdialoghooks.h"

#include "ruravor.pb.h"

#include <QFileDialog>

namespace {

// Until the file-picker and crew dialogs exist these choose nothing and change nothing.
ProjectFile noContentFile(QWidget *, const QString &, const QString &, const QString &,
                          const QString &)
{
    return ProjectFile();
}

bool noCrewEdit(QWidget *, ruravor::StoryDef *)
{
    return false;
}

void noReferenceUpdate(int, const QString &, const QString &) { }

QString openFileName(QWidget *parent, const QString &caption, const QString &start,
                     const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

QString existingFolder(QWidget *parent, const QString &caption, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
}

QWidget *noParent()
{
    return nullptr;
}

bool nothingToSave()
{
    // True lets the caller go on, as if the user had not cancelled.
    return true;
}

void noReopen(const QString &, bool) { }

void dropStory(ruravor::StoryDef *story)
{
    // The hook takes ownership, so without a window to receive the story it is deleted here.
    // Callers must not touch the pointer after the call.
    delete story;
}

bool noProjectSave(ruravor::ProjectDef *)
{
    return false;
}

} // namespace

ContentPackDialogHooks::ContentFilePicker ContentPackDialogHooks::pickContentFile = noContentFile;
ContentPackDialogHooks::CrewEditor ContentPackDialogHooks::editCrew = noCrewEdit;
ContentPackDialogHooks::ReferenceRenamer ContentPackDialogHooks::renameReferences =
    noReferenceUpdate;
ContentPackDialogHooks::FilePicker ContentPackDialogHooks::pickFile = openFileName;
ContentPackDialogHooks::FolderPicker ContentPackDialogHooks::pickFolder = existingFolder;
ContentPackDialogHooks::DialogParent ContentPackDialogHooks::dialogParent = noParent;
ContentPackDialogHooks::SceneSaver ContentPackDialogHooks::maybeSaveScene = nothingToSave;
ContentPackDialogHooks::PackReopener ContentPackDialogHooks::reopenContentPack = noReopen;
ContentPackDialogHooks::StorySetter ContentPackDialogHooks::setActiveStory = dropStory;
ContentPackDialogHooks::ProjectSaver ContentPackDialogHooks::saveProject = noProjectSave;

// A new hook needs its default both at its definition and in one of the two reset functions, or a
// replacement outlives the reset.
void ContentPackDialogHooks::reset()
{
    pickContentFile = noContentFile;
    editCrew = noCrewEdit;
    renameReferences = noReferenceUpdate;
    pickFile = openFileName;
    pickFolder = existingFolder;
}

void ContentPackDialogHooks::resetWindow()
{
    dialogParent = noParent;
    maybeSaveScene = nothingToSave;
    reopenContentPack = noReopen;
    setActiveStory = dropStory;
    saveProject = noProjectSave;
}
