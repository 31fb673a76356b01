/*
 * Builds a content pack into an output folder once the folder has passed a check. buildContentPack
 * asks buildOutputConflict for a reason to refuse and leaves the disk alone if it gets one; an
 * empty string lets the build go on. The output folder is then created, emptied unless the caller
 * keeps its files, and handed to BuildContentPack with the options. Refusals and a failed clean-up
 * go to the error log, and the outcome goes to the status line either way.
 */
#include "contentfile.h"
#include "contentpackbuild.h"
#include "contentpackbuildoptions.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "editorwindow.h"
#include "fileoperations.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "stringconversion.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SceneDocument", text);
}

// The id of the pack at a root folder or archive: the registry's, else its project file's.
QString sourcePackId(const QString &sourceFolder)
{
    const ContentPackRegistryTable *registry = ContentPackRegistry();
    for (auto it = registry->cbegin(); it != registry->cend(); ++it) {
        // Compared as plain strings: a folder spelled differently from the registry's root path
        // finds no entry here and falls through to its project file.
        if (it.value().rootPath == sourceFolder)
            return it.key();
    }
    // The text form is tried before the binary one, and a project file that does not load leaves
    // the other form its turn.
    for (const bool binary : { false, true }) {
        ContentPackLocation location;
        location.rootPath = sourceFolder;
        location.binary = binary;
        const QString path =
            sourceFolder + QLatin1String("/project.cpack") + DataFileExtension(binary);
        if (!QFileInfo(path).isFile())
            continue;
        QScopedPointer<ruravor::ProjectDef> project(LoadProjectDef(path, location));
        if (project)
            return FromStdString(project->project_id());
    }
    // Empty means the id is unknown, which buildOutputConflict treats as a mismatch.
    return QString();
}

} // namespace

// Returns the reason not to build, or an empty string when there is none. It only reads, so it can
// run before anything is created or removed.
QString SceneDocument::buildOutputConflict(const QString &sourceFolder, const QString &outputFolder)
{
    if (!QDir::isAbsolutePath(outputFolder))
        return tr("the output folder \"%1\" is not an absolute path").arg(outputFolder);
    const QString source = ResolvedPath(sourceFolder);
    const QString output = ResolvedPath(outputFolder);
    if (source.isEmpty())
        return tr("the content pack has no folder");
    // Both directions matter, since the build may empty the output folder: for a pack at /packs/a,
    // /packs/a/out and /packs are both refused.
    if (PathLiesInside(source, output) || PathLiesInside(output, source))
        return tr("the output folder \"%1\" is the content pack's own folder or lies inside "
                  "or around it")
            .arg(outputFolder);

    const QString textProject = output + QLatin1String("/project.cpack.txt");
    if (QFileInfo(textProject).exists())
        return tr("the output folder \"%1\" holds the sources of a content pack").arg(outputFolder);

    // An earlier build of the same pack may be replaced; any other pack's files may not.
    const QString binaryProject = output + QLatin1String("/project.cpack.bytes");
    if (QFileInfo(binaryProject).exists()) {
        ContentPackLocation outputLocation;
        outputLocation.rootPath = outputFolder;
        outputLocation.binary = true;
        QScopedPointer<ruravor::ProjectDef> outputProject(
            LoadProjectDef(binaryProject, outputLocation));
        const QString sourceId = sourcePackId(sourceFolder);
        // Only a proven match passes: a project that does not load or an unknown source id counts
        // as another pack.
        if (!outputProject || sourceId.isEmpty()
            || FromStdString(outputProject->project_id()) != sourceId)
            return tr("the output folder \"%1\" holds another content pack").arg(outputFolder);
    }
    return QString();
}

bool SceneDocument::buildContentPack(const QString &sourceFolder, const QString &outputFolder,
                                     bool keepExisting, bool validate)
{
    qDebug() << "building ContentPack for:" << sourceFolder;
    Reporter *reporter = Reporter::instance();
    reporter->statusMessage(tr("Saving binary representations..."));

    bool built = false;
    const QString conflict = buildOutputConflict(sourceFolder, outputFolder);
    if (!conflict.isEmpty()) {
        // Both arguments go in with one call, so a "%2" within the folder's name is not taken for
        // a placeholder.
        const QString line = tr("Refusing to build %1: %2").arg(sourceFolder, conflict);
        qWarning().noquote() << line;
        AppendErrorLog(line + QLatin1String("\n\n"));
    } else {
        QDir().mkpath(outputFolder);
        // With keepExisting the removal is never tried; without it, a failed removal ends the
        // build before BuildContentPack runs.
        if (!keepExisting && !RemoveFolder(outputFolder)) {
            AppendErrorLog(tr("Failed to remove old temporary files at: ") + outputFolder
                           + QLatin1String("\n\n"));
        } else {
            ContentPackBuildOptions options;
            // Only a window knows the art folder and resize command; a headless caller has none.
            if (EditorContext::instance()->hasWindow()) {
                options.hiResDir = EditorWindow::instance()->getHirezArtDir();
                options.resizeCommand = EditorWindow::instance()->getResizeCommand();
            }
            options.validate = validate;
            options.showDialogs = true;
            options.fast = true;
            options.deleteStale = true;
            options.noHiRes = false;
            options.noPropArt = false;
            options.verbosity = 1;
            built = BuildContentPack(sourceFolder, outputFolder, options);
        }
    }

    // A refusal and a failed removal leave built false too, so they are reported here like a
    // failed build.
    if (built) {
        qDebug() << "BUILD SUCCEEDED!";
        reporter->statusMessage(tr("BUILD SUCCEEDED!"));
    } else {
        qDebug() << "WARNING: BUILD FAILED!";
        reporter->statusMessage(tr("BUILD FAILED!"));
    }
    return built;
}
