// The main window's commands that build, validate, publish and unpack content packs.

#include "contentfile.h"
#include "contentpack.h"
#include "contentpackbuildoptions.h"
#include "contentpackoutputname.h"
#include "contentpackregistry.h"
#include "contentpackunpack.h"
#include "contentpackvalidation.h"
#include "documentsave.h"
#include "errormessagebox.h"
#include "fileoperations.h"
#include "gameversionscan.h"
#include "localizecontentpack.h"
#include "localizedstring.h"
#include "mainwindow.h"
#include "packdocuments.h"
#include "progressdialog.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenescriptcheck.h"
#include "scenetestrun.h"
#include "standardfolders.h"
#include "stringconversion.h"
#include "triggerargumentcheck.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedPointer>

namespace {

// Runs the main window's menu commands that rebuild the loaded packs, validate the active one,
// publish it as a zip, unpack it into source form and extract its localization template, along
// with the game version queries. Both publish commands get an output name from publishOutputName
// and hand a target path to publishContentPack, which saves the project file, builds into the
// editor's temporary folder, marks that copy read-only, zips it and removes it. The commands work
// on m_activeProject and m_activeProjectPath, and those that read the pack's files first give the
// user the chance to save the open scene. Builds report through the global Reporter, which
// publishing wraps for the length of one build so that a failure is shown once.
void showBuildFailure(QWidget *parent, const QString &path)
{
    auto *box = new ErrorMessageBox(parent);
    box->setMessage(QObject::tr("Content Pack Build Failed"),
                    QObject::tr("The Content Pack build process for %1 failed.").arg(path),
                    GetErrorLog());
    box->exec();
    delete box;
}

// The archive must hold a read-only pack while the sources keep their own setting, so the
// mark goes into the built copy only.
bool markBuildReadOnly(const QString &buildFolder)
{
    // The build folder holds the project file in its binary form, so the location is marked binary
    // for the loader, whichever form the sources use.
    const QString path = buildFolder + QLatin1String("/project.cpack.bytes");
    ContentPackLocation location;
    location.rootPath = buildFolder;
    location.binary = true;
    QScopedPointer<ruravor::ProjectDef> project(LoadProjectDef(path, location));
    // A built project file that cannot be loaded returns false, and the caller then creates no
    // archive.
    if (!project)
        return false;
    project->set_read_only(true);
    return SaveProtobufFile(*project, path, false);
}

// Passes everything on to the window's reporter and notes whether an error box was shown, so
// that a failure the build has already shown with its log is not shown a second time.
class NotingReporter : public Reporter
{
public:
    // The inner reporter is borrowed and must outlive this object. The caller's
    // Reporter::instance() is evaluated before the body installs this object, so m_inner is the
    // reporter that was active until then.
    explicit NotingReporter(Reporter *inner)
        : m_inner(inner)
    {
        Reporter::setInstance(this);
    }
    // Puts the earlier reporter back when the scope ends, whichever way it is left. Copying is
    // deleted because the destructor of a copy would reset the global reporter a second time, at
    // the wrong moment.
    ~NotingReporter() override { Reporter::setInstance(m_inner); }
    NotingReporter(const NotingReporter &) = delete;
    NotingReporter &operator=(const NotingReporter &) = delete;

    // Tells whether errorBox was called since construction. The flag is not reset, so each build
    // that needs its own answer needs its own object.
    bool errorShown() const { return m_errorShown; }

    void beginProgress(const QString &label, int maximum, bool cancelable) override
    {
        m_inner->beginProgress(label, maximum, cancelable);
    }
    void setProgress(int value) override { m_inner->setProgress(value); }
    void setProgressLabel(const QString &label) override { m_inner->setProgressLabel(label); }
    bool progressCanceled() const override { return m_inner->progressCanceled(); }
    void endProgress() override { m_inner->endProgress(); }
    void warningBox(const QString &title, const QString &text) override
    {
        m_inner->warningBox(title, text);
    }
    void informationBox(const QString &title, const QString &text) override
    {
        m_inner->informationBox(title, text);
    }
    void errorBox(const QString &title, const QString &heading, const QString &detail) override
    {
        // Warnings and information boxes leave the flag alone: a build that only warned and then
        // failed still gets the failure box from its caller.
        m_errorShown = true;
        m_inner->errorBox(title, heading, detail);
    }
    void statusMessage(const QString &text, int timeoutMs) override
    {
        m_inner->statusMessage(text, timeoutMs);
    }

private:
    Reporter *m_inner;
    bool m_errorShown = false;
};

// A file the window wrote, as a box names it: below the active pack's folder by its path there,
// elsewhere (a place the user chose) in full.
QString shownOutput(const QString &path, const QString &packRoot)
{
    // An empty root is ruled out first because QDir would take it for the working folder. Both
    // sides are resolved before the test, so links do not hide that the file lies inside. With the
    // root /packs/harbor, the file /packs/harbor/out/a.zip is shown as out/a.zip, while
    // /home/a.zip is shown in full.
    if (!packRoot.isEmpty() && PathLiesInside(ResolvedPath(path), ResolvedPath(packRoot)))
        return QDir::toNativeSeparators(QDir(packRoot).relativeFilePath(path));
    return QDir::toNativeSeparators(path);
}

} // namespace

// Gives the name for the active pack's archive and build folder, or an empty string once the user
// has been told that the id is unusable. Callers can therefore return on an empty result without a
// message of their own.
QString MainWindow::activePackOutputName()
{
    const QString name = ContentPackOutputName(m_activeProjectPath, m_activeProjectId);
    if (name.isEmpty())
        QMessageBox::warning(this, tr("Content Pack Publish Failed"),
                             tr("The Content Pack id \"%1\" cannot name a file or folder. "
                                "Please give the Content Pack a plain id without slashes.")
                                 .arg(m_activeProjectId));
    return name;
}

// Builds each pack the model holds, the dependencies as well as the active pack, into its own
// folder below the user's content pack folder. A pack that cannot be built there without risk to
// its sources is put on a list, and the loop goes on with the next.
void MainWindow::on_actionRebuild_Content_Pack_triggered()
{
    if (!maybeSaveScene())
        return;

    const QString base = UserDataContentPackPath();
    const QStringList ids = m_contentPack->packIds();
    QStringList skipped;
    for (const QString &id : ids) {
        const QString root = m_contentPack->getPackPath(id);
        // A dependency that is not registered is still in the model, but with an empty root, so
        // there is nothing to build from.
        if (root.isEmpty()) {
            skipped.append(tr("%1: no Content Pack with this id was found").arg(id));
            continue;
        }
        const QString name = ContentPackOutputName(root, id);
        // With an empty base the output path would start at the file-system root: "" and "harbor"
        // would give "/harbor".
        if (name.isEmpty() || base.isEmpty()) {
            skipped.append(tr("%1: the id cannot name an output folder").arg(id));
            continue;
        }
        const QString output = base + QLatin1Char('/') + name;
        // The result is the reason why building from root into output is refused, ready to show to
        // the user; empty means the two folders may be used together.
        const QString conflict = SceneTestRun::buildOutputConflict(root, output);
        if (!conflict.isEmpty()) {
            skipped.append(id + QLatin1String(": ") + conflict);
            continue;
        }
        // Each pack reports its own outcome; the next one is built whatever happened.
        SceneTestRun::buildContentPack(root, output, false, true);
    }

    // One box after the loop covers the skipped packs. Packs that were tried and failed are not in
    // the list, since the build has reported on them.
    if (!skipped.isEmpty())
        QMessageBox::warning(this, tr("Content Packs Not Rebuilt"),
                             tr("These Content Packs were skipped so that no sources are "
                                "deleted:\n\n%1")
                                 .arg(skipped.join(QLatin1Char('\n'))));
}

// Checks the active pack on disk and then the open scene's triggers in memory. The two results are
// independent: unset arguments do not change valid, so their warning can be followed by the
// success box.
void MainWindow::on_actionValidate_Project_Dependencies_triggered()
{
    if (!maybeSaveScene())
        return;

    const QString path = m_activeProjectPath;
    // A pack opened from an archive has a file as its path, so the folder test applies only when
    // there is no archive reader.
    if (!getActiveProjectArchive() && (path.isEmpty() || !QFileInfo(path).isDir())) {
        QMessageBox::warning(this, tr("No active Content Pack"),
                             tr("You must have a Content Pack selected in order to validate it!"));
        return;
    }
    QString unchecked;
    const bool valid = ValidateContentPackAndScripts(path, true, 0, &unchecked);
    // The open scene's triggers as they are now, saved or not.
    const QStringList unset =
        m_sceneDocument ? UnsetTriggerArguments(*m_sceneDocument) : QStringList();
    if (!unset.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, tr("Trigger Arguments Not Set"),
                        tr("These arguments of the scene's triggers have no value:"),
                        QMessageBox::Ok, this);
        // The box stays a readable size: 12 unset arguments show the first 10 here and all 12
        // under the details, while exactly 10 fit here and need no details.
        box.setInformativeText(unset.mid(0, 10).join(QLatin1Char('\n')));
        if (unset.size() > 10)
            box.setDetailedText(unset.join(QLatin1Char('\n')));
        box.exec();
    }
    if (valid) {
        // Success must not hide that the scripts were never looked at.
        QMessageBox::information(
            this, tr("Content Pack Validation"),
            unchecked.isEmpty()
                ? tr("Content Pack dependency validation successful!")
                : tr("Content Pack dependency validation successful!\n\n%1").arg(unchecked));
    }
}

// Deletes the whole temporary folder after a question, and judges the outcome by what is left on
// disk as well as by RemoveFolder's result.
void MainWindow::on_actionClear_Temp_Data_triggered()
{
    const QString temp = EditorDataTestPath();
    QMessageBox question(QMessageBox::Question, tr("Clear Temporary Data"),
                         tr("Delete the editor's temporary data in \"%1\"?\nIt holds the content "
                            "packs the editor builds to test scenes and to publish; they are "
                            "built again when needed.")
                             .arg(QDir::toNativeSeparators(temp)),
                         QMessageBox::Cancel, this);
    QPushButton *clear = question.addButton(tr("Clear"), QMessageBox::AcceptRole);
    // Enter on the open question picks Cancel, so the data goes only when Clear is chosen on
    // purpose.
    question.setDefaultButton(QMessageBox::Cancel);
    question.exec();
    // Compared by button, not by exec's result, so closing the box by any other way also leaves
    // the data alone.
    if (question.clickedButton() != clear)
        return;

    auto *progress =
        new ProgressDialog(tr("Clearing Data"), tr("Clearing Temp Data..."), 0, 0, 0, this);
    progress->setWindowModality(Qt::NonModal);
    progress->show();
    // The deletion below blocks this thread, so pending events are handled now to let the progress
    // window appear first.
    QCoreApplication::processEvents();

    const bool removed = RemoveFolder(temp);
    progress->finish();
    delete progress;

    // Nothing there to clear counts as cleared.
    const QFileInfo left(temp);
    // The file information is made after the deletion and so shows the present state.
    // canonicalFilePath is empty for a path that does not exist, which makes a folder that was
    // missing from the start a success even if RemoveFolder returned false.
    if (removed || !left.isDir() || left.canonicalFilePath().isEmpty()) {
        QMessageBox::information(this, tr("Clearing Temporary Editor Data"),
                                 tr("Editor temporary data cleared!"));
    } else {
        QMessageBox::warning(this, tr("Clearing Temporary Editor Data Failed!"),
                             tr("There was an error in attempting to clear your temporary data. "
                                "Please navigate to \"%1\" to view the temporary contents.")
                                 .arg(temp));
    }
}

// The checks shared by both publish commands. An empty result means stop without a further
// message: either a box has explained the reason or the user cancelled the save question.
QString MainWindow::publishOutputName()
{
    if (!m_activeProject) {
        QMessageBox::warning(this, tr("No active Content Pack!"),
                             tr("You must have a Content Pack loaded in order to publish it."));
        return QString();
    }
    if (!maybeSaveScene())
        return QString();
    return activePackOutputName();
}

void MainWindow::on_actionPublish_Locally_triggered()
{
    const QString name = publishOutputName();
    if (name.isEmpty())
        return;
    // Publishes without asking for a place, into the user's content pack folder, where the archive
    // takes its name from the pack id.
    publishContentPack(UserDataContentPackPath() + QLatin1Char('/') + name + QLatin1String(".zip"));
}

void MainWindow::on_actionPublish_To_triggered()
{
    // Settled before the file dialog opens, so nobody picks a target for a pack that cannot be
    // published.
    const QString name = publishOutputName();
    if (name.isEmpty())
        return;
    // Suggested by the name the pack goes by, not by its id; the build is named as before.
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Create Content Pack Archive"),
        DuskwirelDocumentsContentPackPath() + QLatin1Char('/')
            + ContentPackArchiveName(getActiveProjectName(), name) + QLatin1String(".zip"),
        tr("Zip File (*.zip)"));
    if (path.isEmpty())
        return;
    publishContentPack(path);
}

// Does the publishing for both commands. The order matters: the project file is written and the
// packs are read again before versions are worked out, the updated project is saved before the
// build reads it, and the read-only mark is set before the folder is zipped. A failure at any step
// up to the archive ends the publish there.
void MainWindow::publishContentPack(QString packPath)
{
    if (!m_activeProject)
        return;
    const QString name = activePackOutputName();
    if (name.isEmpty())
        return;
    const QString temp = EditorDataTestPath();
    // If the temporary folder is missing, this path begins at the file-system root. The empty test
    // on temp further down returns before the path is used, and must stay ahead of the build.
    const QString buildFolder = temp + QLatin1Char('/') + name;

    // Both the project's flag and the file itself are required, since either can exist without the
    // other. A pack opened from an archive stops here too, because no preview.png can be found
    // below a zip file's path.
    if (!m_activeProject->has_preview_image()
        || !QFileInfo::exists(m_activeProjectPath + QLatin1String("/preview.png"))) {
        QMessageBox::warning(this, tr("Content Pack Missing Preview Image!"),
                             tr("Your Content Pack must have a preview image in order to publish. "
                                "Please assign one in the Content Pack Properties."));
        return;
    }

    // The project file as the editor holds it first (written back where another program
    // deleted it): the packs are read again from disk below.
    PackDocuments *documents = PackDocuments::instance();
    if (!documents->write(documents->project(), this))
        return;
    // Files added or removed on disk since the packs were last read take part as they are now:
    // the version scan, the validation and the build all go by the file index.
    refreshContentPack();

    // Emptied so that a failure box, which shows the whole log, does not repeat messages from
    // earlier work.
    SetErrorLog(QString());
    m_activeProject->set_game_version_required(computeRequiredGameVersion());

    // Taken by value, so all dependencies are looked up in the same state of the registry.
    const ContentPackRegistryTable registry = *ContentPackRegistry();
    for (ruravor::PackageRef &dependency : *m_activeProject->mutable_content_pack_dependencies()) {
        const ContentPackLocation location = registry.value(FromStdString(dependency.package_id()));
        QScopedPointer<ruravor::ProjectDef> installed(
            loadProjectDef(location.projectFilePath, location));
        // The published project names the dependency versions installed now: one recorded as 2 and
        // installed as 3 becomes 3. A dependency whose project file cannot be loaded keeps the
        // version it had.
        if (installed)
            dependency.set_package_version(installed->project_version());
    }

    // The sources keep their read-only setting; only the published copy is marked.
    m_activeProject->set_read_only(m_activeProject->read_only());
    // The archive is built from the project file: one that cannot be written stops the publish,
    // told in the one failed-save box.
    if (!saveProjectFile(m_activeProject, tr("Publish Content Pack")))
        return;

    if (temp.isEmpty()) {
        // The failure box takes its details from the error log, so the reason has to be added
        // before the box is shown.
        AppendErrorLog(tr("The editor's temporary folder is missing.") + QLatin1String("\n\n"));
        showBuildFailure(this, packPath);
        return;
    }
    bool built = false;
    bool failureShown = false;
    {
        // The inner block ends the wrapper's life right after the build, so the boxes and the
        // zipping that follow use the window's own reporter again. errorShown must be read before
        // the block closes, which is why the result is kept in a variable outside.
        NotingReporter noting(Reporter::instance());
        built = SceneTestRun::buildContentPack(m_activeProjectPath, buildFolder, false, true);
        failureShown = noting.errorShown();
    }
    if (!built) {
        // A build can return false without an error box, for example when it shows only a warning
        // or nothing; the user is then told here.
        if (!failureShown)
            showBuildFailure(this, packPath);
        return;
    }

    // ZipFolder runs only if the mark was written, so no archive is made from an unmarked copy. A
    // failed mark is turned into the same kind of result as a failed zip, and one test below
    // handles both.
    const SaveResult archived = markBuildReadOnly(buildFolder)
        ? ZipFolder(buildFolder, packPath)
        : SaveResult::failure(packPath, LastSaveError());
    if (!archived) {
        // Returning here leaves the build folder in the temporary folder, where Clear Temp Data
        // can remove it.
        ShowSaveFailure(archived, tr("Content Pack Archive Failed!"), this);
        return;
    }

    // The archive is complete at this point, so leftovers are worth a warning and not a failure.
    // The return keeps the success box from following that warning.
    if (!RemoveFolder(buildFolder)) {
        qDebug() << "zip cleanup failed";
        QMessageBox::warning(this, tr("Content Pack Publish: Completed With Error"),
                             tr("The Content Pack build process successfully finished publishing, "
                                "however it encountered an error while trying to clean up "
                                "temporary data."));
        return;
    }
    QMessageBox::information(this, tr("Content Pack Publish Complete"),
                             tr("Content Pack Publish was successful!\n\nThe Content Pack was "
                                "saved to:\n%1")
                                 .arg(shownOutput(packPath, m_activeProjectPath)));
}

// Returns -1 without an active pack, unlike the two queries below, which answer 1 for a null
// argument.
float MainWindow::computeRequiredGameVersion()
{
    if (!m_activeProject)
        return -1.0f;
    // The scan finds script functions by name through this callback. The libraries are fetched
    // from the scene document at each lookup and not held here, so the answer follows the
    // libraries loaded at that time.
    GameVersionScan scan(
        [this](const QString &name) { return m_sceneDocument->editorLibraries()->function(name); });
    return scan.requiredGameVersion(*m_activeProject);
}

// The version needed by one block. A null block makes no demands and gives 1.
float MainWindow::getBlockGameVersion(const ruravor::TsBlock *block)
{
    if (!block)
        return 1.0f;
    GameVersionScan scan(
        [this](const QString &name) { return m_sceneDocument->editorLibraries()->function(name); });
    return scan.blockVersion(*block);
}

// The same for one function, with the same lookup and the same answer of 1 for null.
float MainWindow::getFunctionGameVersion(const ruravor::TsFunction *function)
{
    if (!function)
        return 1.0f;
    GameVersionScan scan(
        [this](const QString &name) { return m_sceneDocument->editorLibraries()->function(name); });
    return scan.functionVersion(*function);
}

// Unpacks the active pack into a folder the user picks. The pack is read from its path on disk, so
// the open scene is offered for saving first. This method itself shows a box only when the
// unpacking fails.
void MainWindow::on_actionSave_Project_As_Source_triggered()
{
    if (!m_activeProject) {
        QMessageBox::warning(this, tr("No active Content Pack!"),
                             tr("You must have a Content Pack loaded in order to publish it."));
        return;
    }
    if (!maybeSaveScene())
        return;

    // Started beside the pack: the sources cannot go into the pack's own folder.
    QFileDialog dialog(this, tr("Please choose where to create the new Content Pack"),
                       QFileInfo(m_activeProjectPath).absolutePath(), QString());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    QString destination;
    // Cancelling leaves destination empty, and the test below ends the command before a folder is
    // created.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        destination = dialog.selectedFiles().constFirst();
    if (destination.isEmpty())
        return;
    // mkpath also creates missing parent folders.
    if (!QFileInfo(destination).isDir())
        QDir().mkpath(destination);

    // Set out in full here, so this command keeps its behaviour if the defaults of the options
    // change.
    ContentPackBuildOptions options;
    options.hiResDir.clear();
    options.resizeCommand.clear();
    options.validate = false;
    options.showDialogs = true;
    options.fast = false;
    options.deleteStale = false;
    options.noHiRes = false;
    options.noPropArt = false;
    options.verbosity = 1;
    if (!UnpackContentPack(m_activeProjectPath, destination, options))
        showBuildFailure(this, destination);
}

// Writes the active pack's translation template and reports it, but only if the file on disk
// really changed. An archive is refused before anything is extracted.
void MainWindow::on_actionExtract_Content_Pack_Localization_triggered()
{
    // Without a pack the template would land outside any content pack.
    if (!m_activeProject) {
        QMessageBox::warning(this, tr("No active Content Pack!"),
                             tr("You must have a Content Pack loaded in order to extract its "
                                "localization."));
        return;
    }
    const QString packPath = getActiveProjectPath();
    const QString title = tr("Content Pack Localization");
    // The extraction writes its template below the pack's own folder.
    if (ContentPackRegistry()->value(m_activeProjectId).zipped) {
        QMessageBox::warning(this, title,
                             tr("The localization template is written into the Content Pack's "
                                "folder, and %1 is an archive. Make a source copy with Tools > "
                                "Save Project As Source and extract the localization there.")
                                 .arg(QStringLiteral("\"%1\"").arg(
                                     ContentPackRegistry()->value(m_activeProjectId).name)));
        return;
    }
    // A folder that cannot be written is told by the template's write, with the system's reason.
    const QString templatePath = packPath + QLatin1String("/resources/locale/Strings.pot");
    // The state before the extraction has to be read now, since the extraction may replace the
    // file; afterwards the old time is gone.
    const QFileInfo before(templatePath);
    const bool existed = before.exists();
    const QDateTime previous = before.lastModified();
    // A failure has been shown by the extraction, with its reasons.
    if (!localizeContentPack(packPath, m_sceneDocument->editorLibraries()))
        return;
    // A new object is needed because QFileInfo caches what it has read, so the earlier one could
    // go on giving the old time.
    const QFileInfo after(templatePath);
    // Success without a new file gets no message. A template that had the same time before and
    // after was not written again; one that did not exist before counts as new, whatever its time.
    if (!after.exists() || (existed && after.lastModified() == previous))
        return;
    // Counted after the extraction. The singular has its own text: 1 gives "1 text", while 0 and
    // 12 give "0 texts" and "12 texts".
    const qsizetype count = localizedStrings().size();
    // Named as the pack holds it: the pack's own folder is known to its user.
    QMessageBox::information(
        this, title,
        tr("The localization template was written to %1 in the Content "
           "Pack.\nIt holds %2.")
            .arg(QDir::toNativeSeparators(QDir(packPath).relativeFilePath(templatePath)),
                 count == 1 ? tr("1 text") : tr("%1 texts").arg(count)));
}
