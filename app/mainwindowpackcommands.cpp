// MainWindow's content-pack menu commands: a new pack made on disk and opened, an existing
// pack opened, and the active pack's properties and dependencies edited.
#include "contentfile.h"
#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "fileoperations.h"
#include "mainwindow.h"
#include "newcontentpackwizard.h"
#include "objectid.h"
#include "projectfileindex.h"
#include "projectpropertiesdialog.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "storydependenciesdialog.h"
#include "stringconversion.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUndoStack>

namespace {

// The commands' dialogs have neither a close nor a help button in their title bar.
void removeCloseButtons(QWidget *dialog)
{
    // Qt::CustomizeWindowHint turns off the default title bar hints, so the button flags cleared
    // here really count. Call this before the dialog is shown, because setWindowFlags hides a
    // widget that is already visible.
    dialog->setWindowFlags((dialog->windowFlags() | Qt::CustomizeWindowHint)
                           & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
}

} // namespace

// Runs in two phases. Up to the saving of the project file, each failure warns and returns with
// the open pack untouched; after that the old pack is closed, and a failure to open the new one
// only warns.
void MainWindow::on_actionNew_Project_triggered()
{
    if (!maybeSaveScene())
        return;
    NewContentPackWizard wizard(this);
    removeCloseButtons(&wizard);
    if (wizard.exec() != QDialog::Accepted)
        return;

    const QString path = wizard.getDirectoryPath();
    // Splits the path into parent and last part: for "/packs/Foo", dir() is "/packs" and
    // fileName() is "Foo".
    const QFileInfo target(path);
    const QString title = tr("New Content Pack");
    // mkdir, unlike mkpath, fails when the folder already exists. Getting past this check
    // therefore proves that the folder was made here, which is what allows the later RemoveFolder
    // calls to delete it with all its contents.
    if (!target.dir().mkdir(target.fileName())) {
        QMessageBox::warning(this, title,
                             tr("Could not create the folder %1. It may already exist, or its "
                                "parent folder may be missing or not writable.")
                                 .arg(QDir::toNativeSeparators(path)));
        return;
    }

    ruravor::ProjectDef project;
    project.set_project_id(ToStdString(ObjectIdGenerator::instance()->newHexId()));
    project.set_project_version("1");
    project.set_author_name(ToStdString(wizard.getAuthorName()));
    project.set_project_name(ToStdString(wizard.getContentPackName()));
    project.set_synopsis(ToStdString(wizard.getDescription()));

    // Both files are written before the open pack is closed, so a failure leaves it open.
    if (!wizard.isResourceOnly()) {
        ruravor::StoryDef story;
        story.set_id(ToStdString(wizard.getDescription()));
        const QString storyPath = path + QLatin1String("/data/stories/story.story.txt");
        // mkpath creates "data" and "stories" in one call. If it fails, the || skips the save, and
        // both failures share the same cleanup and message.
        if (!QDir().mkpath(path + QLatin1String("/data/stories/"))
            || !SaveProtobufFile(story, storyPath, true)) {
            // The folder this command made goes, so that the same name can be tried again.
            RemoveFolder(path);
            QMessageBox::warning(
                this, title,
                tr("Could not write the story file %1.").arg(QDir::toNativeSeparators(storyPath)));
            return;
        }
        // Set only once the story file is on disk, and before the project is saved below, so that
        // the flag reaches the project file. A resource-only pack skips the whole block.
        project.set_has_story(true);
    }
    project.clear_content_pack_dependencies();
    for (const ruravor::PackageRef *dependency : wizard.getDependencies()) {
        // The added entry belongs to project, so it must not be deleted here. Each field is
        // copied, leaving the wizard's own entries as they are.
        ruravor::PackageRef *copy = project.add_content_pack_dependencies();
        copy->set_package_id(dependency->package_id());
        copy->set_package_version(dependency->package_version());
        copy->set_package_name(dependency->package_name());
        copy->set_package_description(dependency->package_description());
    }
    const QString projectPath = path + QLatin1String("/project.cpack.txt");
    if (!SaveProtobufFile(project, projectPath, true)) {
        // This also removes the story file written above.
        RemoveFolder(path);
        QMessageBox::warning(
            this, title,
            tr("Could not write the project file %1.").arg(QDir::toNativeSeparators(projectPath)));
        return;
    }

    closeActiveProject();
    registerProjectFile(&project, path, QString(), false, nullptr);
    openContentPack(path, false);
    // Success is judged by m_activeProject, not by a result of openContentPack; null means that no
    // pack was opened.
    if (!m_activeProject) {
        QMessageBox::warning(this, title,
                             tr("The new Content Pack at %1 could not be opened.")
                                 .arg(QDir::toNativeSeparators(path)));
        return;
    }
    // The prop clipboard holds copies of the old pack's props.
    clearPropClipboard();

    // The project file was already written without this field, hence the second save below.
    m_activeProject->set_preview_image("preview");
    CopyFile(ProjectFileIndex::instance()->getProjectFile(QStringLiteral("userDefault.png")).path,
             path + QLatin1String("/preview.png"));
    saveProjectFile(m_activeProject);

    // The new pack starts on a new scene with an empty map, unsaved.
    resetScene();
    createMapWindow();
    // The scene is linked through m_activeProjectId, so this has to come after the new pack is
    // opened.
    m_sceneDocument->linkMap(QString(), false, m_activeProjectId);
    m_sceneDocument->startDocument(true);
}

void MainWindow::on_actionOpen_Project_triggered()
{
    if (!maybeSaveScene())
        return;
    // The file dialog starts in the active pack's path, else in the last working content
    // directory, else in the current directory.
    QString start = m_activeProjectPath;
    if (start.isEmpty() && !m_workingContentDirectories.isEmpty())
        start = m_workingContentDirectories.last();
    if (start.isEmpty())
        start = QDir::currentPath();

    const QString chosen = ContentPackDialogHooks::pickFile(
        this, tr("Open Content Pack"), start,
        tr("Duskwirel Editor Content Pack File (*.cpack.txt *.cpack.bytes *.zip *.cpz)"));
    if (chosen.isEmpty())
        return;
    // Reached only once a file is chosen, so cancelling keeps the clipboard.
    clearPropClipboard();

    // An archive is opened as the file itself, any other choice through its folder:
    // "/packs/Foo/project.cpack.txt" becomes "/packs/Foo".
    if (HasArchiveSuffix(chosen))
        openContentPack(chosen, true);
    else
        openContentPack(QFileInfo(chosen).dir().path(), false);
}

void MainWindow::on_actionEdit_Project_Properties_triggered()
{
    ProjectPropertiesDialog::editContentPackProperties(getActiveProjectId());
}

// Both refusals come before maybeSaveScene, so nobody is asked to save a scene for a command that
// cannot go on.
void MainWindow::on_actionEdit_Project_Dependencies_triggered()
{
    if (!m_activeProject) {
        QMessageBox::warning(this, tr("No Content Pack Loaded"),
                             tr("You must have a Content Pack selected before you can edit "
                                "dependencies."),
                             QMessageBox::Ok);
        return;
    }
    // The list is stored in the pack's project file, which an archive never takes: an edit
    // would hold only until the pack is read again.
    if (ContentPackRegistry()->value(m_activeProjectId).zipped) {
        QMessageBox::warning(this, tr("Content Pack Dependencies"),
                             tr("The dependencies are stored in the Content Pack's project "
                                "file, and %1 is an archive. Make a source copy with Tools > "
                                "Save Project As Source and edit its dependencies there.")
                                 .arg(QStringLiteral("\"%1\"").arg(
                                     ContentPackRegistry()->value(m_activeProjectId).name)));
        return;
    }
    if (!maybeSaveScene())
        return;
    StoryDependenciesDialog dialog(this);
    removeCloseButtons(&dialog);
    dialog.setProject(m_activeProject);
    // refresh needs the project set above; if it returns false, the dialog is never shown.
    if (dialog.refresh(false))
        dialog.exec();
}
