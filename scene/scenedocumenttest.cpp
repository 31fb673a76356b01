/*
 * Builds the active project and the packs it depends on into folders under the editor's test path,
 * then asks a game on this machine, in one UDP datagram, to run the open scene. testScene drives
 * the whole path: it builds each writable dependency, then the active pack, and gathers their
 * output folders into a newline-separated working directory. That list, the project id and the
 * scene file name go out in a ScratchpadDef. A small scratchpad travels inside the datagram, while
 * a larger one is saved to the scratch file and only its path is sent. The target port is shared
 * by the scenes of the process.
 */
#include "scenedocument.h"

#include "contentfile.h"
#include "contentpackdependencies.h"
#include "contentpackregistry.h"
#include "editorwindow.h"
#include "ruravor.pb.h"
#include "standardfolders.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QMessageBox>
#include <QStatusBar>
#include <QUdpSocket>

namespace {

// Belongs to the process, not to a document: a change applies to the next run request of whichever
// scene is tested.
quint16 g_testScenePort = 8061;

// A scratchpad up to this size travels in the datagram; a larger one goes through a file.
constexpr size_t MaxDatagramScratchpad = 7 * 1024;

// Pack ids and names come from content files, and every test build prunes its folder: any
// character that could leave the temporary folder becomes "_".
QString safeFolderName(const QString &text)
{
    QString name = text;
    for (QChar &c : name) {
        const ushort u = c.unicode();
        // Works on UTF-16 units, so a character outside the basic plane becomes two underscores.
        // "a/b:c" becomes "a_b_c".
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
            || u == ' ' || u == '.' || u == '_' || u == '-';
        if (!keep)
            c = QLatin1Char('_');
    }
    return name;
}

// Used on the datagram message and on the scratch file alike, so the run fields agree in both.
// Values the scratchpad brought for these three fields are overwritten; its money is kept.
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

QString SceneDocument::testOutputFolder(const QString &id, const QString &name)
{
    const QString base = EditorDataTestPath();
    // Without the temporary folder there is nowhere safe to build; the build refuses "".
    if (base.isEmpty())
        return QString();
    // The hyphen joining id and name keeps the folder from being exactly "." or "..", since dots
    // pass safeFolderName. Id "a/b" and name "My Pack" give "a_b-My Pack".
    return base + QLatin1Char('/') + safeFolderName(id + QLatin1Char('-') + name);
}

// One fixed name, so each large scratchpad replaces the one before. testScene treats an empty path
// as a failed save.
QString SceneDocument::scratchFilePath()
{
    const QString base = EditorDataTestPath();
    return base.isEmpty() ? QString() : base + QLatin1String("/duskwirel.scratch.bytes");
}

void SceneDocument::setTestScenePort(quint16 port)
{
    g_testScenePort = port;
}

quint16 SceneDocument::testScenePort()
{
    return g_testScenePort;
}

// A null scratchpad sends the run fields alone. Nothing is sent without a map, without an active
// project, when the active pack fails to build or when a large scratchpad cannot be saved.
void SceneDocument::testScene(const ruravor::ScratchpadDef *scratchpad, bool validate)
{
    EditorWindow *window = EditorWindow::instance();
    if (mapName.isEmpty()) {
        QMessageBox::warning(
            EditorWindow::dialogParent(), QStringLiteral("No Map Found!"),
            QStringLiteral("You must link a map to this Scene in order to test it."));
        return;
    }
    const ruravor::ProjectDef *project = window->getActiveProjectDef();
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
            // The loop goes on after a missing or failed dependency, so one run logs the problems
            // of them all.
            continue;
        }
        const ContentPackLocation &location = it.value();
        // Such a pack is not built and adds no folder to the working directory.
        if (location.binary || location.readOnly) {
            qWarning() << "Pack:" << location.name << "is read-only, skipping";
            continue;
        }
        const QString output = testOutputFolder(id, location.name);
        // Listed before the build, so a dependency that fails to build stays in the list. Two
        // dependencies give "first\nsecond\n", and the active pack's folder then ends the list
        // without a newline.
        workingDirectory += output + QLatin1Char('\n');
        if (!buildContentPack(location.rootPath, output, true, validate)) {
            qWarning() << "ERROR: the content pack" << id << "failed to build!";
            dependencyFailed = true;
        }
    }

    const QString activeOutput =
        testOutputFolder(window->getActiveProjectId(), window->getActiveProjectName());
    workingDirectory += activeOutput;
    // A failed active pack ends the run, whereas a failed dependency only leads to the warning
    // below.
    if (!buildContentPack(window->getActiveProjectPath(), activeOutput, true, validate))
        return;

    if (dependencyFailed)
        QMessageBox::warning(EditorWindow::dialogParent(),
                             QStringLiteral("Content Pack Build Error"),
                             QStringLiteral("There was an error trying to build the Content Pack. "
                                            "The game will still attempt to run your scene, but "
                                            "you may encounter errors while playing."));

    const QString sceneFile = window->getActiveSceneName() + QLatin1String(".qvt");
    qDebug() << "Run Scene:" << sceneFile;

    ruravor::ScratchpadDef message;
    // The size is taken before the run fields are added, so the datagram can grow past the limit
    // by their length. A scratchpad of 7168 bytes still travels inside, one of 7169 goes through
    // the file.
    if (scratchpad && scratchpad->ByteSizeLong() <= MaxDatagramScratchpad) {
        message.CopyFrom(*scratchpad);
    } else if (scratchpad) {
        const QString path = scratchFilePath();
        ruravor::ScratchpadDef file;
        file.CopyFrom(*scratchpad);
        setRunFields(file, workingDirectory, window->getActiveProjectId(), sceneFile);
        file.set_file_load_path(path.toStdString());
        // A stale or missing file would make the game run with the wrong settings.
        if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path())
            || !SaveProtobufFile(file, path, false)) {
            QMessageBox::warning(EditorWindow::dialogParent(),
                                 QStringLiteral("Scratchpad Save Error"),
                                 QStringLiteral("The scratchpad could not be written to "
                                                "\"%1\", so the scene was not started.")
                                     .arg(path));
            return;
        }
        message.set_file_load_path(path.toStdString());
    }
    setRunFields(message, workingDirectory, window->getActiveProjectId(), sceneFile);

    // The partial form does not insist on required fields, so a scratchpad lacking some is still
    // sent.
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
            QCoreApplication::translate("SceneDocument",
                                        "The scene run request could not be "
                                        "sent to %1.")
                .arg(target));
        QMessageBox::warning(
            EditorWindow::dialogParent(), QStringLiteral("Content Pack Send Error"),
            QStringLiteral("There was an error trying to send content pack info to %1: %2")
                .arg(target, socket.errorString()));
    } else {
        qDebug() << "UDP send OK!" << payload.size();
        window->getStatusBar()->showMessage(
            QCoreApplication::translate("SceneDocument",
                                        "Scene run request sent to %1. The game loads the "
                                        "scene if it is running and listening there.")
                .arg(target));
    }
}
