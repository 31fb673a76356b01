/*
 * Builds the active content pack and its dependencies into folders under the test path, then asks
 * a game on this machine to run the scene by sending one UDP datagram. run() drives the sequence
 * and gives up early when the active pack cannot be built or a large scratchpad cannot be saved.
 * Every build goes through buildContentPack(), which asks buildOutputConflict() for permission
 * before it touches the output folder. The target port is one file-wide value, shared by all
 * objects of the class.
 */
#include "scenetestrun.h"

#include "contentfile.h"
#include "contentpackbuild.h"
#include "contentpackbuildoptions.h"
#include "contentpackdependencies.h"
#include "contentpackregistry.h"
#include "editorcontext.h"
#include "editorwindow.h"
#include "fileoperations.h"
#include "packcontext.h"
#include "reporter.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "standardfolders.h"
#include "stringconversion.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QMessageBox>
#include <QStatusBar>
#include <QUdpSocket>

namespace {

// Uses the same translation context that the status bar messages in run() spell out in full.
QString tr(const char *text)
{
    return QCoreApplication::translate("SceneTestRun", text);
}

// The id of the pack at a root folder or archive: the registry's, else its project file's.
QString sourcePackId(const QString &sourceFolder)
{
    const ContentPackRegistryTable *registry = ContentPackRegistry();
    for (auto it = registry->cbegin(); it != registry->cend(); ++it) {
        // This is an exact string comparison, so another spelling of the same folder, such as one
        // with a trailing slash, is not found here and falls through to the project file.
        if (it.value().rootPath == sourceFolder)
            return it.key();
    }
    // The non-binary project file is tried first. One that exists but fails to load does not end
    // the search; the id is empty only when neither file gives one.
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
    return QString();
}

// Read when the datagram is sent, so a change through setPort() applies from the next send on.
quint16 g_testScenePort = 8061;

// A scratchpad up to this size travels in the datagram; a larger one goes through a file.
constexpr size_t MaxDatagramScratchpad = 7 * 1024;

// Pack ids and names come from content files, and every test build prunes its folder: any
// character that could leave the temporary folder becomes "_".
QString safeFolderName(const QString &text)
{
    // Works in place and keeps the length: "ab-../x" becomes "ab-.._x". Letters outside ASCII are
    // replaced too. Dots survive, but testOutputFolder() always joins its parts with "-", so its
    // folder name can never be just "..".
    QString name = text;
    for (QChar &c : name) {
        const ushort u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || u == ' ' || u == '.' || u == '_' || u == '-';
        if (!keep)
            c = QLatin1Char('_');
    }
    return name;
}

// Overwrites the folder, project and scene that a copied scratchpad may carry, so it has to run
// after CopyFrom(), which would replace these fields again.
void setRunFields(ruravor::ScratchpadDef &message, const QString &workingDirectory,
                  const QString &projectId, const QString &sceneFile)
{
    message.set_working_directory(workingDirectory.toStdString());
    message.set_project_id(projectId.toStdString());
    message.set_scene_name(sceneFile.toStdString());
    // The game cannot read a scratchpad without its required money field.
    if (!message.has_nuyen())
        message.set_nuyen(0);
}

} // namespace

// Null pointers are accepted here; run() checks all three and does nothing if one is missing.
SceneTestRun::SceneTestRun(const SceneDocument *scene, EditorWindow *window, PackContext *pack)
    : m_scene(scene)
    , m_window(window)
    , m_pack(pack)
{
}

// Returns the reason why a build must not write to the output folder, or an empty string if it
// may. The reason is worded to follow "Refusing to build ...:" in buildContentPack().
QString SceneTestRun::buildOutputConflict(const QString &sourceFolder, const QString &outputFolder)
{
    // An empty path counts as relative, so this is also where the build is refused when
    // testOutputFolder() found no base folder.
    if (!QDir::isAbsolutePath(outputFolder))
        return tr("the output folder \"%1\" is not an absolute path").arg(outputFolder);
    const QString source = ResolvedPath(sourceFolder);
    const QString output = ResolvedPath(outputFolder);
    if (source.isEmpty())
        return tr("the content pack has no folder");
    // Both directions matter. For a pack in /packs/a, the output /packs/a/out would mix built
    // files into the sources, and the output /packs would expose the sources to the removal of
    // stale files.
    if (PathLiesInside(source, output) || PathLiesInside(output, source))
        return tr("the output folder \"%1\" is the content pack's own folder or lies inside "
                  "or around it")
            .arg(outputFolder);

    // A text project marks a folder of sources. It is refused whatever its id, even if it is the
    // same pack.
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
        // Any doubt counts as a conflict: an output project that cannot be loaded, an unknown
        // source id or two different ids. Testing for the empty id separately keeps two missing
        // ids from passing as a match.
        const QString sourceId = sourcePackId(sourceFolder);
        if (!outputProject || sourceId.isEmpty()
            || FromStdString(outputProject->project_id()) != sourceId)
            return tr("the output folder \"%1\" holds another content pack").arg(outputFolder);
    }
    return QString();
}

// Returns true only if BuildContentPack() itself succeeded. A refused folder and a failed removal
// end in the same "BUILD FAILED!" status, with the cause in the error log.
bool SceneTestRun::buildContentPack(const QString &sourceFolder, const QString &outputFolder,
                                    bool keepExisting, bool validate)
{
    qDebug() << "building ContentPack for:" << sourceFolder;
    Reporter *reporter = Reporter::instance();
    reporter->statusMessage(tr("Saving binary representations..."));

    bool built = false;
    const QString conflict = buildOutputConflict(sourceFolder, outputFolder);
    if (!conflict.isEmpty()) {
        const QString line = tr("Refusing to build %1: %2").arg(sourceFolder, conflict);
        qWarning().noquote() << line;
        AppendErrorLog(line + QLatin1String("\n\n"));
    } else {
        QDir().mkpath(outputFolder);
        // The removal is tried only without keepExisting. run() passes true, so its output folders
        // stay in place between runs and are pruned through deleteStale instead.
        if (!keepExisting && !RemoveFolder(outputFolder)) {
            AppendErrorLog(tr("Failed to remove old temporary files at: ") + outputFolder
                           + QLatin1String("\n\n"));
        } else {
            ContentPackBuildOptions options;
            // Only a window knows the art folder and resize command; a headless caller has none.
            if (const PackContext *pack = PackContext::instance();
                pack && EditorContext::instance()->hasWindow()) {
                // Taken from the shared instance and not from m_pack, as this function uses no
                // member of the object. Without a window both options keep their defaults.
                options.hiResDir = pack->getHirezArtDir();
                options.resizeCommand = pack->getResizeCommand();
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

    if (built) {
        qDebug() << "BUILD SUCCEEDED!";
        reporter->statusMessage(tr("BUILD SUCCEEDED!"));
    } else {
        qDebug() << "WARNING: BUILD FAILED!";
        reporter->statusMessage(tr("BUILD FAILED!"));
    }
    return built;
}

// The same id and name always give the same folder, so a later run builds over the earlier result.
// The id "p1" with the name "My/Pack" gives "p1-My_Pack" under the base folder.
QString SceneTestRun::testOutputFolder(const QString &id, const QString &name)
{
    const QString base = EditorDataTestPath();
    // Without the temporary folder there is nowhere safe to build; the build refuses "".
    if (base.isEmpty())
        return QString();
    return base + QLatin1Char('/') + safeFolderName(id + QLatin1Char('-') + name);
}

// The name is fixed, so each large scratchpad replaces the one before it.
QString SceneTestRun::scratchFilePath()
{
    const QString base = EditorDataTestPath();
    return base.isEmpty() ? QString() : base + QLatin1String("/duskwirel.scratch.bytes");
}

void SceneTestRun::setPort(quint16 port)
{
    g_testScenePort = port;
}

quint16 SceneTestRun::port()
{
    return g_testScenePort;
}

// A failed dependency only leads to a warning, but a failed build of the active pack ends the run
// before anything is sent.
void SceneTestRun::run(const ruravor::ScratchpadDef *scratchpad, bool validate)
{
    EditorWindow *window = m_window;
    if (!m_scene || !window || !m_pack)
        return;
    if (m_scene->mapName().isEmpty()) {
        QMessageBox::warning(
            window->asWidget(), QStringLiteral("No Map Found!"),
            QStringLiteral("You must link a map to this Scene in order to test it."));
        return;
    }
    const ruravor::ProjectDef *project = m_pack->getActiveProjectDef();
    if (!project)
        return;

    QStringList visited;
    const QStringList dependencies = GetProjectDependencies(project, visited);
    // Builds may register packs anew; the run keeps to the packs known when it started.
    const ContentPackRegistryTable registry = *ContentPackRegistry();
    QString workingDirectory;
    bool dependencyFailed = false;

    for (const QString &id : dependencies) {
        const auto it = registry.constFind(id);
        if (it == registry.cend()) {
            qWarning() << "ERROR: the content pack" << id
                       << "couldn't be found to build as a dependency!";
            dependencyFailed = true;
            continue;
        }
        const ContentPackLocation &location = it.value();
        // A skipped pack is not a failure, and its folder is not added to the working directory
        // either.
        if (location.binary || location.readOnly) {
            qWarning() << "Pack:" << location.name << "is read-only, skipping";
            continue;
        }
        const QString output = testOutputFolder(id, location.name);
        // The folder is listed before the build, so it stays in the list even if the build fails.
        // The result has one folder per line, dependencies first and the active pack last without
        // a line break: "A\nB\nactive" for two dependencies.
        workingDirectory += output + QLatin1Char('\n');
        if (!buildContentPack(location.rootPath, output, true, validate)) {
            qWarning() << "ERROR: the content pack" << id << "failed to build!";
            dependencyFailed = true;
        }
    }

    const QString activeOutput =
        testOutputFolder(m_pack->getActiveProjectId(), m_pack->getActiveProjectName());
    workingDirectory += activeOutput;
    if (!buildContentPack(m_pack->getActiveProjectPath(), activeOutput, true, validate))
        return;

    // Shown only once the active pack is built, since the text promises that the scene will still
    // be started. The box is modal, so the request waits until it is closed.
    if (dependencyFailed)
        QMessageBox::warning(window->asWidget(), QStringLiteral("Content Pack Build Error"),
                             QStringLiteral("There was an error trying to build the Content Pack. "
                                            "The game will still attempt to run your scene, but "
                                            "you may encounter errors while playing."));

    const QString sceneFile = window->getActiveSceneName() + QLatin1String(".qvt");
    qDebug() << "Run Scene:" << sceneFile;

    ruravor::ScratchpadDef message;
    // A scratchpad of exactly 7168 bytes still travels in the datagram; one of 7169 goes to the
    // file. The size is taken before setRunFields() adds its fields, so the datagram itself can be
    // larger than the limit. Without a scratchpad the message carries the run fields alone.
    if (scratchpad && scratchpad->ByteSizeLong() <= MaxDatagramScratchpad) {
        message.CopyFrom(*scratchpad);
    } else if (scratchpad) {
        const QString path = scratchFilePath();
        ruravor::ScratchpadDef file;
        file.CopyFrom(*scratchpad);
        setRunFields(file, workingDirectory, m_pack->getActiveProjectId(), sceneFile);
        file.set_file_load_path(path.toStdString());
        // A stale or missing file would make the game run with the wrong settings.
        if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path())
            || !SaveProtobufFile(file, path, false)) {
            QMessageBox::warning(window->asWidget(), QStringLiteral("Scratchpad Save Error"),
                                 QStringLiteral("The scratchpad could not be written to "
                                                "\"%1\", so the scene was not started.")
                                     .arg(path));
            return;
        }
        // The datagram then carries just this path and the run fields, so its size no longer
        // depends on the scratchpad.
        message.set_file_load_path(path.toStdString());
    }
    setRunFields(message, workingDirectory, m_pack->getActiveProjectId(), sceneFile);

    // Partial serialization does not insist on required fields, so a scratchpad that lacks one is
    // still sent.
    const QByteArray payload = QByteArray::fromStdString(message.SerializePartialAsString());
    // Send only: the socket never binds a known port and never reads.
    QUdpSocket socket;
    const QHostAddress address(QHostAddress::LocalHost);
    const qint64 written = socket.writeDatagram(payload, address, g_testScenePort);
    const QString target = address.toString() + QLatin1Char(':') + QString::number(g_testScenePort);
    // Nothing answers a run request: the status says what was done, not that a scene loads.
    if (written == -1) {
        qDebug() << "UDP send error";
        window->getStatusBar()->showMessage(
            QCoreApplication::translate("SceneTestRun",
                                        "The scene run request could not be "
                                        "sent to %1.")
                .arg(target));
        QMessageBox::warning(
            window->asWidget(), QStringLiteral("Content Pack Send Error"),
            QStringLiteral("There was an error trying to send content pack info to %1: %2")
                .arg(target, socket.errorString()));
    } else {
        qDebug() << "UDP send OK!" << payload.size();
        window->getStatusBar()->showMessage(
            QCoreApplication::translate("SceneTestRun",
                                        "Scene run request sent to %1. The game loads the "
                                        "scene if it is running and listening there.")
                .arg(target));
    }
}
