/*
 * Runs Test Scene from a real main window and plays the part of the game that receives the
 * request. init() copies the example packs, opens the story with its scene and map, and binds a
 * local UDP socket whose port is given to SceneTestRun. run() starts a test run while BoxAnswerer
 * closes the modal boxes, and receive() then reads the datagram, which is compared byte for byte
 * with expectedRun() in most cases. The packs are built below EditorDataTestPath(), which init()
 * empties, so files found there come from the current test.
 */
#include "appfixtures.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenesettings.h"
#include "scenetestrun.h"
#include "standardfolders.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

namespace {

const char *const BaseId = "65f2a1c0643431a51c000101";
const char *const StoryId = "65f2a1c0643431a51c000102";

// Closes every modal box a run opens, as a user pressing its default button, and notes
// "title | text" of each message box.
class BoxAnswerer : public QObject
{
public:
    // The timer keeps firing inside the event loop that a modal box runs, which is how a box gets
    // answered while the code that opened it is still waiting.
    BoxAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // A box that is not on screen yet is left for a later tick.
            if (!modal || !modal->isVisible())
                return;
            // Message boxes and progress dialogs are QDialogs too, so the general case has to come
            // last.
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                boxes.append(box->windowTitle() + QLatin1String(" | ") + box->text());
                QAbstractButton *button = box->defaultButton();
                if (!button)
                    button = box->buttons().value(0);
                QTest::mouseClick(button, Qt::LeftButton);
            } else if (qobject_cast<QProgressDialog *>(modal)) {
                return; // a build's progress closes by itself
            } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
                boxes.append(dialog->windowTitle());
                dialog->reject();
            }
        });
        m_timer.start(5);
    }
    QStringList boxes;

private:
    QTimer m_timer;
};

// Modification times of every file below root, by relative path.
QMap<QString, QDateTime> fileTimes(const QString &root)
{
    QMap<QString, QDateTime> times;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Cuts off root and the slash after it: with root "/tmp/t", "/tmp/t/a/b" becomes "a/b".
        // root must not end in a slash.
        times.insert(file.mid(root.size() + 1), it.fileInfo().lastModified());
    }
    return times;
}

// A scratchpad whose encoding is exactly size bytes.
ruravor::ScratchpadDef scratchpadOfSize(int size, const char *fileLoadPath = nullptr)
{
    ruravor::ScratchpadDef scratchpad;
    if (fileLoadPath)
        scratchpad.set_file_load_path(fileLoadPath);
    // The directory, project and scene set here are wrong on purpose: a run has to replace them,
    // and must keep the other fields.
    scratchpad.set_working_directory("C:/elsewhere");
    scratchpad.set_project_id("someone-else");
    scratchpad.set_scene_name("other.qvt");
    scratchpad.set_nuyen(250);
    scratchpad.set_dont_show_character_load(true);
    ruravor::TsParam *variable = scratchpad.add_story_variables();
    variable->set_typename_("Int");
    variable->set_name("v");
    // Measured with a one-letter name. size must not be smaller than this bare encoding, or the
    // count turns negative.
    const int missing = size - int(scratchpad.ByteSizeLong());
    // Growing the name by n bytes grows the encoding by n, while the lengths keep their width.
    variable->set_name(std::string(size_t(1 + missing), 'v'));
    // The first guess comes out slightly too long: a name of some 7000 letters needs two length
    // bytes where one was enough, and so does the variable around it. That makes 2 bytes too many,
    // and two letters are dropped.
    while (int(scratchpad.ByteSizeLong()) > size)
        variable->mutable_name()->pop_back();
    return scratchpad;
}

} // namespace

class TestTestScene : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sendsTheRunAndBuildsIncrementally();
    void scratchpads_data();
    void scratchpads();
    void scratchFileThatCannotBeWritten();
    void packNamesStayBelowTheTemporaryFolder();
    void withoutLinkedMapNothingHappens();
    void unregisteredDependencyWarnsAndStillSends();
    void failingActivePackSendsNothing();
    void unsavedEditsAskWhatRuns_data();
    void unsavedEditsAskWhatRuns();

private:
    QString packPath(const char *name) const { return m_work->path() + "/packs/" + name; }
    // Build folders are named by pack id, a hyphen and the pack name.
    QString baseOutput() const { return EditorDataTestPath() + "/" + BaseId + "-Dockside Base"; }
    QString storyOutput() const { return EditorDataTestPath() + "/" + StoryId + "-Dockside Story"; }
    // The run's datagram, or nothing after a short wait.
    QByteArray receive(int waitMs = 3000);
    ruravor::ScratchpadDef expectedRun() const;
    void run(const ruravor::ScratchpadDef *scratchpad = nullptr);

    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
    QScopedPointer<QUdpSocket> m_game;
    // What the last run() showed, copied from its answerer.
    QStringList m_boxes;
};

void TestTestScene::initTestCase()
{
    // init() deletes this folder with all it holds, and QDir takes an empty path for the working
    // directory. A failure here keeps all tests from running.
    QVERIFY(!EditorDataTestPath().isEmpty());
}

void TestTestScene::init()
{
    m_work.reset(new QTemporaryDir);
    // Tests work on copies, since some of them rewrite or break pack files.
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", packPath("base")));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", packPath("story")));
    QDir(EditorDataTestPath()).removeRecursively();
    QDir().mkpath(EditorDataTestPath());

    m_window.reset(new MainWindow(packPath("story")));
    m_window->openContentPack(packPath("story"), false);
    QCOMPARE(m_window->getActiveProjectId(), QString::fromLatin1(StoryId));
    m_window->setActiveScene("dockside", StoryId);
    // Without a linked map a run stops at a message box and sends nothing.
    m_window->getActiveScene()->linkMap(packPath("story") + "/data/maps/dockside.qvm.txt", false,
                                        StoryId);

    m_game.reset(new QUdpSocket);
    // Port 0 lets the system pick a free one, so the test does not depend on a fixed port being
    // unused.
    QVERIFY(m_game->bind(QHostAddress::LocalHost, 0));
    SceneTestRun::setPort(m_game->localPort());
    m_boxes.clear();
}

void TestTestScene::cleanup()
{
    m_game.reset();
    // The window goes before the folder that holds its open pack.
    m_window.reset();
    m_work.reset();
    // The port is a shared setting, and the socket it pointed to is closed by now.
    SceneTestRun::setPort(8061);
}

QByteArray TestTestScene::receive(int waitMs)
{
    // The datagram may have arrived during the run; waiting then would be for a second one.
    if (!m_game->hasPendingDatagrams())
        m_game->waitForReadyRead(waitMs);
    if (!m_game->hasPendingDatagrams())
        return QByteArray();
    // A second datagram within 100 ms turns the result into a text that matches no expected run,
    // so the caller's comparison fails. An empty result means that nothing came.
    const QByteArray bytes = m_game->receiveDatagram().data();
    // One run, one datagram.
    if (m_game->waitForReadyRead(100))
        return "more than one datagram";
    return bytes;
}

ruravor::ScratchpadDef TestTestScene::expectedRun() const
{
    ruravor::ScratchpadDef run;
    // One output folder per line, the dependency before the active pack.
    run.set_working_directory((baseOutput() + "\n" + storyOutput()).toStdString());
    run.set_project_id(StoryId);
    run.set_scene_name("dockside.qvt");
    run.set_nuyen(0);
    return run;
}

// Returns once the run is over and its boxes are closed. With a null scratchpad the request should
// equal expectedRun().
void TestTestScene::run(const ruravor::ScratchpadDef *scratchpad)
{
    // Must exist before the run starts, because the run does not return while a box is open.
    BoxAnswerer answerer;
    SceneTestRun(m_window->getActiveScene(), m_window.data(), m_window.data())
        .run(scratchpad, true);
    m_boxes = answerer.boxes;
}

void TestTestScene::sendsTheRunAndBuildsIncrementally()
{
    run();
    QCOMPARE(m_boxes, QStringList());
    QCOMPARE(receive(), QByteArray::fromStdString(expectedRun().SerializeAsString()));
    // No game answers: the status says where the request went, not that a scene loads, and
    // no progress stays open.
    QCOMPARE(m_window->getStatusBar()->currentMessage(),
             QStringLiteral("Scene run request sent to 127.0.0.1:%1. The game loads the scene if "
                            "it is running and listening there.")
                 .arg(m_game->localPort()));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(QFileInfo::exists(baseOutput() + "/project.cpack.bytes"));
    QVERIFY(QFileInfo::exists(storyOutput() + "/project.cpack.bytes"));
    QVERIFY(QFileInfo::exists(storyOutput() + "/data/scenes/dockside.qvt.bytes"));
    QVERIFY(QFileInfo::exists(baseOutput() + "/art/manifest.mf.bytes"));

    // Taken between the runs: the second one must add no file, drop none and, manifests aside,
    // rewrite none.
    const QMap<QString, QDateTime> before = fileTimes(EditorDataTestPath());
    QTest::qWait(1100); // coarse file times must be able to differ
    run();
    QCOMPARE(receive(), QByteArray::fromStdString(expectedRun().SerializeAsString()));
    const QMap<QString, QDateTime> after = fileTimes(EditorDataTestPath());
    QCOMPARE(after.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // The build writes its manifests every time.
        if (it.key().contains(QLatin1String("manifest")))
            continue;
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key() + " was rewritten"));
    }
}

void TestTestScene::scratchpads_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("throughFile");
    // The two sizes lie on either side of the limit: 7168 bytes still travel in the datagram, one
    // byte more goes through the file.
    QTest::newRow("largest in the datagram") << 7168 << false;
    QTest::newRow("smallest through the file") << 7169 << true;
}

void TestTestScene::scratchpads()
{
    QFETCH(int, size);
    QFETCH(bool, throughFile);
    // Carried unchanged when the scratchpad travels in the datagram.
    ruravor::ScratchpadDef scratchpad =
        scratchpadOfSize(size, throughFile ? nullptr : "kept/as/given.bytes");
    QCOMPARE(int(scratchpad.ByteSizeLong()), size);
    // Shows afterwards that the run filled in a copy and left the caller's scratchpad alone.
    const ruravor::ScratchpadDef given = scratchpad;

    // A file another user could plant under the old shared name is never touched.
    const QString planted = QDir::tempPath() + "/duskwirel.scratch.bytes";
    // A file that is there already is not the test's to change or delete; it is only compared
    // before and after.
    const bool ownPlant = !QFileInfo::exists(planted);
    if (ownPlant)
        writeFile(planted, "planted");
    const QByteArray plantedBefore = readFile(planted);

    run(&scratchpad);
    QCOMPARE(scratchpad.SerializeAsString(), given.SerializeAsString());
    const QByteArray datagram = receive();
    ruravor::ScratchpadDef expected = expectedRun();
    // The datagram is then a bare run plus the path of the file, and carries none of the given
    // fields, such as the 250 nuyen. The file holds the whole scratchpad.
    if (throughFile) {
        const QString scratchPath = EditorDataTestPath() + "/duskwirel.scratch.bytes";
        expected.set_file_load_path(scratchPath.toStdString());
        QCOMPARE(datagram, QByteArray::fromStdString(expected.SerializeAsString()));

        ruravor::ScratchpadDef inFile;
        const QByteArray bytes = readFile(scratchPath);
        QVERIFY(inFile.ParseFromArray(bytes.constData(), int(bytes.size())));
        // Starts from the given scratchpad, so the variable, the nuyen and the load flag must come
        // through unchanged; only the four fields set below belong to the run.
        ruravor::ScratchpadDef wanted = given;
        wanted.set_working_directory(expected.working_directory());
        wanted.set_project_id(StoryId);
        wanted.set_scene_name("dockside.qvt");
        wanted.set_file_load_path(scratchPath.toStdString());
        QCOMPARE(inFile.SerializeAsString(), wanted.SerializeAsString());
    } else {
        // The limit applies to the scratchpad as given. The two output paths and the project id
        // are longer than the values they replace, so this datagram ends up larger than 7168 bytes
        // and must still be sent whole.
        ruravor::ScratchpadDef wanted = given;
        wanted.set_working_directory(expected.working_directory());
        wanted.set_project_id(StoryId);
        wanted.set_scene_name("dockside.qvt");
        QCOMPARE(datagram, QByteArray::fromStdString(wanted.SerializeAsString()));
        QVERIFY(!QFileInfo::exists(EditorDataTestPath() + "/duskwirel.scratch.bytes"));
    }
    QCOMPARE(readFile(planted), plantedBefore);
    if (ownPlant)
        QFile::remove(planted);
}

void TestTestScene::scratchFileThatCannotBeWritten()
{
    // A folder in the file's place makes writing fail whatever rights the user has.
    QVERIFY(QDir().mkpath(EditorDataTestPath() + "/duskwirel.scratch.bytes"));
    // Well above the limit, so the run has to use the file.
    const ruravor::ScratchpadDef scratchpad = scratchpadOfSize(9000);
    run(&scratchpad);
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY2(m_boxes.first().startsWith("Scratchpad Save Error | "), qPrintable(m_boxes.first()));
    // The wait is short where nothing is expected, as it always runs to its end.
    QCOMPARE(receive(300), QByteArray());
    QVERIFY(QFileInfo(EditorDataTestPath() + "/duskwirel.scratch.bytes").isDir());
}

void TestTestScene::packNamesStayBelowTheTemporaryFolder()
{
    // The dependency's name climbs out of the temporary folder, next to a file of the user's.
    const QString project = packPath("base") + "/project.cpack.txt";
    writeFile(project, readFile(project).replace("Dockside Base", "../../../evil"));
    // Done in two steps because reset(new ...) would build the new window first and delete the old
    // one after it, emptying the registry the new one had filled.
    m_window.reset(); // its destructor empties the registry
    m_window.reset(new MainWindow(packPath("story")));
    m_window->openContentPack(packPath("story"), false);
    m_window->setActiveScene("dockside", StoryId);
    m_window->getActiveScene()->linkMap(packPath("story") + "/data/maps/dockside.qvm.txt", false,
                                        StoryId);
    QCOMPARE(ContentPackRegistry()->value(BaseId).name, QStringLiteral("../../../evil"));

    // The first part is a plain folder name that ends in dots, "<id>-..", and not a step up. The
    // first real ".." cancels it and the second leaves the test folder:
    // "/t/test/<id>-../../../evil" becomes "/t/evil".
    const QString outside = QDir::cleanPath(EditorDataTestPath() + "/" + BaseId + "-../../../evil");
    QVERIFY2(!outside.startsWith(EditorDataTestPath()), qPrintable(outside));
    writeFile(outside + "/sentinel.txt", "mine");

    run();
    // The sentinel must be the only file there: nothing was built beside it and it was not cleared
    // away.
    QCOMPARE(fileTree(outside), QStringList { "sentinel.txt" });
    // Each slash of the name becomes an underscore, which leaves a single folder name with no step
    // up in it.
    const QString safe = EditorDataTestPath() + "/" + BaseId + "-.._.._.._evil";
    QVERIFY(QFileInfo::exists(safe + "/project.cpack.bytes"));
    ruravor::ScratchpadDef sent;
    const QByteArray datagram = receive();
    QVERIFY(sent.ParseFromArray(datagram.constData(), int(datagram.size())));
    // The request has to name the folder that was really built, not the one the raw name leads to.
    QCOMPARE(QString::fromStdString(sent.working_directory()), safe + "\n" + storyOutput());
    // Lies outside the folder that init() empties, so it is removed here.
    QDir(outside).removeRecursively();
}

void TestTestScene::withoutLinkedMapNothingHappens()
{
    // A new scene links no map.
    m_window->resetScene();
    run();
    QCOMPARE(m_boxes,
             QStringList { "No Map Found! | You must link a map to this Scene in order "
                           "to test it." });
    QCOMPARE(receive(300), QByteArray());
    // The run stops before building, so the emptied folder stays empty.
    QCOMPARE(fileTree(EditorDataTestPath()), QStringList());
}

void TestTestScene::unregisteredDependencyWarnsAndStillSends()
{
    // Changes the open project in memory only; no pack with this id is registered.
    m_window->getActiveProjectDef()->add_content_pack_dependencies()->set_package_id("gone");
    run();
    QCOMPARE(m_boxes,
             QStringList { "Content Pack Build Error | There was an error trying to build "
                           "the Content Pack. The game will still attempt to run your "
                           "scene, but you may encounter errors while playing." });
    // The missing pack adds no line to the working directory, so the request is the usual one.
    QCOMPARE(receive(), QByteArray::fromStdString(expectedRun().SerializeAsString()));
}

void TestTestScene::failingActivePackSendsNothing()
{
    // A dependency that fails as well: neither its box nor a datagram follows.
    m_window->getActiveProjectDef()->add_content_pack_dependencies()->set_package_id("gone");
    // Not valid protobuf text, so the story itself cannot be built.
    writeFile(packPath("story") + "/data/items/harbor_pass.item.txt", "not { a message");
    run();
    // Only the dependency's box is ruled out; the failed build may show boxes of its own.
    QVERIFY(!m_boxes.join('\n').contains("Content Pack Build Error"));
    QCOMPARE(receive(300), QByteArray());
    QCOMPARE(m_window->getStatusBar()->currentMessage(), QStringLiteral("BUILD FAILED!"));
}

QTEST_MAIN(TestTestScene)
// Test Scene with unsaved edits asks whether to save them first; either way the edits stay in
// the window, and the run reads the file as the answer left it.
void TestTestScene::unsavedEditsAskWhatRuns_data()
{
    // The text of the button to press, compared letter by letter below.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<bool>("saved");
    QTest::newRow("save first") << "Save and Test" << true << true;
    // Runs, yet the file stays as it was, so the built scene must lack the new title.
    QTest::newRow("the saved scene") << "Test Saved Scene" << true << false;
    QTest::newRow("cancel") << "Cancel" << false << false;
}

void TestTestScene::unsavedEditsAskWhatRuns()
{
    QFETCH(QString, answer);
    QFETCH(bool, runs);
    QFETCH(bool, saved);
    SceneDocument *scene = m_window->getActiveScene();
    // The scene as the window opens it from the pack, with its file.
    QVERIFY(scene->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    const QString file = packPath("story") + "/data/scenes/dockside.qvt.txt";
    // Read before the edit, to tell later whether the answer wrote the file.
    const QByteArray before = readFile(file);
    {
        editSceneSettings(scene, [](SceneSettings &settings) {
            settings.sceneTitle = QStringLiteral("Edited Title");
        });
    }
    QVERIFY(scene->isModified());
    QVERIFY2(!scene->filePath().isEmpty(), "the scene has a file to run");

    QStringList seen;
    QTimer timer;
    // Works like BoxAnswerer but presses the button the row names, not the default one.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Anything else (a progress, a name asked for) is noted and closed: nothing waits.
        if (modal && !box && !qobject_cast<QProgressDialog *>(modal)) {
            seen << modal->windowTitle();
            modal->close();
        }
        if (!box || !box->isVisible())
            return;
        seen << box->windowTitle() + " | " + box->text();
        for (QAbstractButton *button : box->buttons())
            if (button->text() == answer)
                QTest::mouseClick(button, Qt::LeftButton);
    });
    timer.start(5);
    // Goes through the window's own action, as a user would. The call stays inside the question's
    // event loop, where the timer answers it, and returns when the run is over or cancelled.
    m_window->findChild<QAction *>("actionTest_Scene")->trigger();
    timer.stop();

    // Only the first box is checked: the question must come before anything else the run shows.
    QCOMPARE(seen.value(0),
             QString("Test Scene | Save before testing? The saved scene runs otherwise."));
    // A run must send something within 3 seconds; after Cancel, 300 ms of silence are enough.
    QCOMPARE(receive(runs ? 3000 : 300).isEmpty(), !runs);
    QCOMPARE(scene->isModified(), !saved);
    // The edit stays in the window for all three answers, Cancel included.
    QCOMPARE(scene->sceneModel()->settings().sceneTitle, QString("Edited Title"));
    QCOMPARE(readFile(file) != before, saved);
    // The game gets the scene as the file holds it.
    if (runs)
        QCOMPARE(
            readFile(storyOutput() + "/data/scenes/dockside.qvt.bytes").contains("Edited Title"),
            saved);
}

#include "tst_testscene.moc"
