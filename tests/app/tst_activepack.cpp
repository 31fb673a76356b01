/*
 * Checks how the main window finds content packs, opens them, writes their project files and
 * rescans after a change of directories. Each test lays out packs in its own temporary folder,
 * writes the settings, and only then builds a MainWindow, which fills the shared pack registry
 * from those settings. The test then compares the window's active project, the registry entry and
 * the bytes on disk. The registry outlives a window, so it is emptied after each test.
 */
#include "appfixtures.h"
#include "contentdirectorydialog.h"
#include "contentpack.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "standardfolders.h"
#include "testfiles.h"
#include "zip/unzip.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// These ids are the registry's keys. Two packs written with the same id compete for one entry,
// which is what several discovery rows rely on.
const QString BaseId = QStringLiteral("base0001");
const QString PackId = QStringLiteral("pack0001");

bool isRegistered(const QString &id)
{
    return ContentPackRegistry()->contains(id);
}

// Returns the entry by value, so a test that rescans has to call this again to see the new state.
ContentPackLocation entryOf(const QString &id)
{
    return ContentPackRegistry()->value(id);
}

// Answers the next content-directory dialog: optional Restore Defaults, then OK or Cancel.
void answerDirectoryDialog(bool restoreDefaults, bool accept)
{
    // Call this before triggering the command: the dialog's event loop holds up trigger(), and the
    // timer fires from inside that loop.
    auto *timer = new QTimer;
    // The flags are captured by copy because this function has returned by the first timeout. The
    // timer is also the connection's context, so the connection goes away with it.
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto *dialog = qobject_cast<ContentDirectoryDialog *>(QApplication::activeModalWidget());
        // The poll repeats until the active modal widget is a content-directory dialog; a modal
        // widget of another type is left alone.
        if (!dialog)
            return;
        // Stopped before the clicks, so that an event loop run by a click cannot answer a second
        // time.
        timer->stop();
        timer->deleteLater();
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (restoreDefaults)
            QTest::mouseClick(box->button(QDialogButtonBox::RestoreDefaults), Qt::LeftButton);
        // This click follows Restore Defaults on the same button box, so (true, false) restores
        // the defaults and then cancels them, while (true, true) accepts them.
        QTest::mouseClick(box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    timer->start(10);
}

} // namespace

// Qt Test runs initTestCase once, but init and cleanup around each test function and each data
// row, so a row never sees the files or settings of the row before.
class TestActivePack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void discovery_data();
    void discovery();
    void opening_data();
    void opening();
    void failedOpenKeepsTheModel();
    void storyFileProblems();
    void projectFileWrites();
    void removeActiveStoryDeletesBothTwins();
    void unregisteredProjectIsNotWritten();
    void contentDirectoryCommand();
    void archiveReaderFollowsRescans();

private:
    // Needs the folder made by init(). The result is absolute, so it can be compared directly with
    // the paths the registry and the window report.
    QString path(const QString &relative) const
    {
        return m_work->path() + QLatin1Char('/') + relative;
    }

    // Kept for the whole run, unlike m_work, which init() replaces for each row; replacing it
    // deletes the old folder with its contents.
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
};

void TestActivePack::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestActivePack::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(m_work->isValid());
    // Settings live under the shared home, not in m_work, so they have to be removed separately.
    removeSettings();
}

void TestActivePack::cleanup()
{
    // The windows are locals of the test functions and are destroyed before this runs, so no
    // window is left using the entries that are cleared.
    ClearContentPackRegistry(ContentPackRegistry());
}

void TestActivePack::discovery_data()
{
    // The layout picks the branch of discovery() that writes the files; the other columns are the
    // expected registry entry, with paths relative to m_work.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("root"); // empty: the pack is not registered
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("projectFile");

    // Both places hold pack0001. Between two folders the later directory wins, as the next row
    // shows, but a folder in d1 is not replaced by an archive in d2.
    QTest::newRow("folder beats an archive of a later directory") << "folder and archive"
                                                                  << "d1/Pack" << false << ""
                                                                  << "d1/Pack/project.cpack.txt";
    QTest::newRow("later directory wins") << "two folders"
                                          << "d2/B" << false << ""
                                          << "d2/B/project.cpack.txt";
    QTest::newRow("both project files: text") << "both files"
                                              << "d1/Pack" << false << ""
                                              << "d1/Pack/project.cpack.txt";
    QTest::newRow("binary project file only") << "binary only"
                                              << "d1/Pack" << true << ""
                                              << "d1/Pack/project.cpack.bytes";
    // The prefix keeps its trailing slash, so the project file's path is the archive path, a
    // slash, the prefix and the file name: d1/Pack.zip/Inner/project.cpack.bytes.
    QTest::newRow("archive with a prefix") << "archive prefix"
                                           << "d1/Pack.zip" << true << "Inner/"
                                           << "d1/Pack.zip/Inner/project.cpack.bytes";
    // An archive counts as a pack only through a binary project file, so this row expects no
    // entry, and its remaining columns are not compared.
    QTest::newRow("archive with a text project only") << "archive text"
                                                      << "" << false << ""
                                                      << "";
    QTest::newRow("upper-case ZIP") << "upper zip"
                                    << "d1/Pack.ZIP" << true << ""
                                    << "d1/Pack.ZIP/project.cpack.bytes";
    // Neither content directory contains this pack; it is reached only through the duskwirelDir
    // setting.
    QTest::newRow("active pack outside the directories") << "outside"
                                                         << "elsewhere/Pack" << false << ""
                                                         << "elsewhere/Pack/project.cpack.txt";
    QTest::newRow("damaged archive") << "damaged"
                                     << "" << false << ""
                                     << "";
}

void TestActivePack::discovery()
{
    QFETCH(QString, layout);
    QFETCH(QString, root);
    QFETCH(bool, binary);
    QFETCH(QString, prefix);
    QFETCH(QString, projectFile);

    const ruravor::ProjectDef project = projectDef(PackId, QStringLiteral("Pack"));
    QVariantMap options;
    if (layout == QLatin1String("folder and archive")) {
        writeFolderPack(path("d1/Pack"), project);
        writeArchive(path("d2/Pack.zip"), { { "project.cpack.bytes", binaryOf(project) } });
    } else if (layout == QLatin1String("two folders")) {
        writeFolderPack(path("d1/A"), project);
        writeFolderPack(path("d2/B"), project);
    } else if (layout == QLatin1String("both files")) {
        // Both calls target the same folder and each adds one form of the project file, so the two
        // forms lie side by side.
        writeFolderPack(path("d1/Pack"), project, true);
        writeFolderPack(path("d1/Pack"), project, false);
    } else if (layout == QLatin1String("binary only")) {
        writeFolderPack(path("d1/Pack"), project, true);
    } else if (layout == QLatin1String("archive prefix")) {
        writeArchive(path("d1/Pack.zip"),
                     { { "Inner/", {} }, { "Inner/project.cpack.bytes", binaryOf(project) } });
    } else if (layout == QLatin1String("archive text")) {
        writeArchive(path("d1/Pack.zip"), { { "project.cpack.txt", textOf(project) } });
    } else if (layout == QLatin1String("upper zip")) {
        writeArchive(path("d1/Pack.ZIP"), { { "project.cpack.bytes", binaryOf(project) } });
    } else if (layout == QLatin1String("outside")) {
        writeFolderPack(path("elsewhere/Pack"), project);
        options.insert(QStringLiteral("duskwirelDir"), path("elsewhere/Pack"));
    } else if (layout == QLatin1String("damaged")) {
        writeFile(path("d1/Pack.zip"), "PK\x03\x04 not really an archive");
    }
    // Several layouts write nothing to d2, or to either directory. Creating both means each row
    // scans two existing directories.
    QDir().mkpath(path("d1"));
    QDir().mkpath(path("d2"));
    writeSettings(options, { path("d1"), path("d2") });

    // Discovery happens while the window is constructed, so the files and settings must be
    // complete by now; no pack is opened by hand in this test.
    MainWindow window { QString() };
    if (root.isEmpty()) {
        QVERIFY(!isRegistered(PackId));
        return;
    }
    QVERIFY(isRegistered(PackId));
    const ContentPackLocation entry = entryOf(PackId);
    QCOMPARE(entry.rootPath, path(root));
    QCOMPARE(entry.binary, binary);
    // The comparison ignores case for the Pack.ZIP row, which must count as an archive just like
    // Pack.zip.
    QCOMPARE(entry.zipped, root.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive));
    QCOMPARE(entry.zip != nullptr, entry.zipped);
    QCOMPARE(entry.archivePrefix, prefix);
    QCOMPARE(entry.projectFilePath, path(projectFile));
    QCOMPARE(entry.name, QStringLiteral("Pack"));
}

void TestActivePack::opening_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("openPath");
    QTest::addColumn<bool>("isArchive");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<bool>("hasStory");

    // Opening prefers the binary project file when both exist, whereas discovery prefers the text
    // one. The scan first registers this pack as text, and opening it must turn the entry's binary
    // flag to true.
    QTest::newRow("both project files") << "both"
                                        << "packs/Pack" << false << true << false;
    QTest::newRow("text only") << "text"
                               << "packs/Pack" << false << false << true;
    // The binary file is garbage and the text file is good, so opening falls back to the text and
    // the entry stays non-binary.
    QTest::newRow("unreadable binary") << "unreadable"
                                       << "packs/Pack" << false << false << false;
    QTest::newRow("archive with prefix and story") << "archive"
                                                   << "packs/Pack.cpz" << true << true << true;
}

void TestActivePack::opening()
{
    QFETCH(QString, layout);
    QFETCH(QString, openPath);
    QFETCH(bool, isArchive);
    QFETCH(bool, binary);
    QFETCH(bool, hasStory);

    writeFolderPack(path("packs/Base"), projectDef(BaseId, QStringLiteral("Base")));
    // The pack depends on one pack that exists and one that does not, so that the path list can be
    // checked for a gap.
    const ruravor::ProjectDef project = projectDef(
        PackId, QStringLiteral("Harbour"), { BaseId, QStringLiteral("missing01") }, hasStory);
    ruravor::StoryDef story;
    story.set_id("story");
    if (layout == QLatin1String("both")) {
        writeFolderPack(path("packs/Pack"), project, true);
        writeFolderPack(path("packs/Pack"), project, false);
    } else if (layout == QLatin1String("text")) {
        writeFolderPack(path("packs/Pack"), project);
    } else if (layout == QLatin1String("unreadable")) {
        writeFile(path("packs/Pack/project.cpack.bytes"), "\xff\xff\xff garbage");
        writeFolderPack(path("packs/Pack"), project);
    } else if (layout == QLatin1String("archive")) {
        // The story lies under the same Harbour/ prefix as the project file, so it is found only
        // if the prefix is applied to data files too.
        writeArchive(path("packs/Pack.cpz"),
                     { { "Harbour/project.cpack.bytes", binaryOf(project) },
                       { "Harbour/data/stories/story.story.bytes", binaryOf(story) } });
    }
    // No active pack is stored, so the window starts without one and the state checked below comes
    // from openContentPack.
    writeSettings({}, { path("packs") });
    MainWindow window { QString() };
    window.openContentPack(path(openPath), isArchive);

    QVERIFY(window.getActiveProjectDef());
    QCOMPARE(window.getActiveProjectId(), PackId);
    QCOMPARE(window.getActiveProjectName(), QStringLiteral("Harbour"));
    QCOMPARE(entryOf(PackId).binary, binary);
    QCOMPARE(entryOf(PackId).zipped, isArchive);
    QCOMPARE(window.getActiveProjectArchive() != nullptr, isArchive);
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("- Content Pack (Harbour) [*]")));
    QCOMPARE(packActionStates(window), QList<bool>(11, true));
    // Dependencies come first in their declared order and the opened pack last. The missing
    // dependency keeps its place with an empty path, so the positions match those of the ids
    // checked below.
    QCOMPARE(window.getProjectPathList(),
             QStringList({ path("packs/Base"), QString(), path(openPath) }));
    QCOMPARE(window.getActiveStory() != nullptr, hasStory);
    QCOMPARE(window.getContentPack()->packIds(),
             QStringList({ BaseId, QStringLiteral("missing01"), PackId }));
}

void TestActivePack::failedOpenKeepsTheModel()
{
    writeFolderPack(path("packs/Pack"), projectDef(PackId, QStringLiteral("Harbour")));
    writeFile(path("packs/Pack/data/items/key.item.txt"),
              "id: \"key\"\ntype: ItemType_QuestItem\n");
    writeSettings({}, { path("packs") });
    MainWindow window { QString() };
    window.openContentPack(path("packs/Pack"), false);
    const int rows = window.getContentPack()->rowCount();
    // Without rows to begin with, the later check that the model kept its rows would prove
    // nothing.
    QVERIFY(rows > 0);

    // A failed open clears the active project and disables the pack actions, yet the content model
    // still holds what the last successful open loaded.
    window.openContentPack(path("packs/Nothing"), false);
    QVERIFY(!window.getActiveProjectDef());
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("- Content Pack (NO CONTENT PACK) [*]")));
    QCOMPARE(packActionStates(window), QList<bool>(11, false));
    QCOMPARE(window.getContentPack()->rowCount(), rows);

    // A broken archive is refused the same way.
    writeFile(path("packs/Broken.zip"), "not an archive");
    window.openContentPack(path("packs/Broken.zip"), true);
    QVERIFY(!window.getActiveProjectDef());
    QVERIFY(!window.getActiveProjectArchive());
    window.openContentPack(QString(), false);
    QVERIFY(!window.getActiveProjectDef());
}

void TestActivePack::storyFileProblems()
{
    // A story with a typo keeps the pack's story and its project file as they are.
    const ruravor::ProjectDef project = projectDef(PackId, QStringLiteral("Harbour"), {}, true);
    writeFolderPack(path("packs/Pack"), project);
    // Replaces the valid story file that writeFolderPack wrote because the project has a story.
    writeFile(path("packs/Pack/data/stories/story.story.txt"), "id: \"story\"\nstartScene: oops\n");
    // Taken before the window exists, so a rewrite at any point of loading or opening would show
    // up as a difference.
    const QByteArray projectBytes = readFile(path("packs/Pack/project.cpack.txt"));
    writeSettings({}, { path("packs") });
    MainWindow window { QString() };
    window.openContentPack(path("packs/Pack"), false);
    QVERIFY(window.getActiveProjectDef());
    // No story is loaded, but has_story stays true: a file that cannot be parsed is treated
    // differently from one that is absent, as the second half shows.
    QVERIFY(!window.getActiveStory());
    QVERIFY(window.getActiveProjectDef()->has_story());
    QCOMPARE(readFile(path("packs/Pack/project.cpack.txt")), projectBytes);

    // A missing story file turns the pack into a data-only pack.
    writeFolderPack(path("packs/Other"),
                    projectDef(QStringLiteral("other001"), QStringLiteral("Other"), {}, true));
    QVERIFY(QFile::remove(path("packs/Other/data/stories/story.story.txt")));
    window.openContentPack(path("packs/Other"), false);
    QVERIFY(!window.getActiveProjectDef()->has_story());
    QVERIFY(readFile(path("packs/Other/project.cpack.txt")).contains("has_story: false"));
}

void TestActivePack::projectFileWrites()
{
    ruravor::ProjectDef project = projectDef(PackId, QStringLiteral("Harbour"), {}, true);
    project.set_read_only(true);
    writeFolderPack(path("packs/Pack"), project);
    // The same message with a comment line in front. Writing out a message cannot reproduce that
    // comment, so its presence shows that the file has not been rewritten.
    writeFile(path("packs/Pack/project.cpack.txt"), "# written by hand\n" + textOf(project));
    const ruravor::ProjectDef zipped =
        projectDef(QStringLiteral("zipped01"), QStringLiteral("Zipped"), {}, true);
    ruravor::StoryDef story;
    story.set_id("story");
    writeArchive(path("packs/Zipped.zip"),
                 { { "project.cpack.bytes", binaryOf(zipped) },
                   { "data/stories/story.story.bytes", binaryOf(story) } });
    const QByteArray archiveBytes = readFile(path("packs/Zipped.zip"));
    writeSettings({}, { path("packs") });
    MainWindow window { QString() };

    // Opening a pack whose project file says what the editor holds writes nothing; a change of
    // it is written, read-only or not.
    window.openContentPack(path("packs/Pack"), false);
    QVERIFY(window.getActiveStory());
    QVERIFY(readFile(path("packs/Pack/project.cpack.txt")).contains("# written by hand"));
    // Clears has_story, a real change to the project, so the file is written despite the read-only
    // flag and the handwritten line disappears.
    window.removeActiveStory();
    QVERIFY(!readFile(path("packs/Pack/project.cpack.txt")).contains("# written by hand"));
    QVERIFY(readFile(path("packs/Pack/project.cpack.txt")).contains("has_story: false"));

    // An archive pack is never written.
    window.openContentPack(path("packs/Zipped.zip"), true);
    QVERIFY(window.getActiveStory());
    // Asks for a save directly and then changes the project; neither may reach the disk, although
    // has_story does change in memory.
    window.saveProjectFile(window.getActiveProjectDef());
    window.removeActiveStory();
    QVERIFY(!window.getActiveProjectDef()->has_story());
    QCOMPARE(readFile(path("packs/Zipped.zip")), archiveBytes);
    // Searches the whole packs tree, so a project file or folder written beside the archive under
    // its name would be noticed as well.
    QCOMPARE(fileTree(path("packs")).filter(QStringLiteral("Zipped")),
             QStringList({ QStringLiteral("Zipped.zip") }));
}

void TestActivePack::removeActiveStoryDeletesBothTwins()
{
    writeFolderPack(path("packs/Pack"), projectDef(PackId, QStringLiteral("Harbour"), {}, true));
    ruravor::StoryDef story;
    story.set_id("story");
    // writeFolderPack has already written the text story; this adds the binary twin in the same
    // folder.
    writeMessage(path("packs/Pack/data/stories/story.story.bytes"), story, true);
    writeSettings({}, { path("packs") });
    MainWindow window { QString() };
    window.openContentPack(path("packs/Pack"), false);
    QVERIFY(window.getActiveStory());

    window.removeActiveStory();
    QVERIFY(!window.getActiveStory());
    // Only files are listed, so the emptied stories folder itself may remain.
    QVERIFY(fileTree(path("packs/Pack/data/stories"), QDir::Files).isEmpty());
    QVERIFY(readFile(path("packs/Pack/project.cpack.txt")).contains("has_story: false"));
}

void TestActivePack::unregisteredProjectIsNotWritten()
{
    writeSettings({}, {});
    MainWindow window { QString() };
    // Listed after the window is built, so files created during start-up are not mistaken for a
    // write by saveProjectFile.
    const QStringList before = fileTree(m_home.path(), QDir::Files);
    ruravor::ProjectDef stranger = projectDef(QStringLiteral("stranger"), QStringLiteral("S"));
    window.saveProjectFile(&stranger);
    QVERIFY(!isRegistered(QStringLiteral("stranger")));
    QCOMPARE(fileTree(m_home.path(), QDir::Files), before);
}

void TestActivePack::contentDirectoryCommand()
{
    // A pack in the working folder must stay out of reach of an empty directory entry.
    writeFolderPack(path("cwd/Stray"),
                    projectDef(QStringLiteral("stray001"), QStringLiteral("Stray")));
    // The current directory belongs to the whole process, so it is put back at the end. An empty
    // path means the current directory to QDir, which is how Stray could be picked up by accident.
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(path("cwd"));
    writeFolderPack(path("packs/Pack"), projectDef(PackId, QStringLiteral("Harbour")));
    writeFolderPack(path("packs/Base"), projectDef(BaseId, QStringLiteral("Base")));
    writeSettings({ { QStringLiteral("duskwirelDir"), path("packs/Pack") } }, { path("packs") });
    {
        // The inner scope destroys the window before the stored directories are read, so whatever
        // it writes on closing is covered too.
        MainWindow window { QString() };
        QAction *command = windowAction(window, "actionChoose_Content_Directories");
        QVERIFY(command);
        QVERIFY(isRegistered(BaseId));

        // Cancelling after Restore Defaults must leave both the registry and the working
        // directories as they were.
        answerDirectoryDialog(true, false);
        command->trigger();
        QVERIFY(isRegistered(BaseId));
        QVERIFY(window.getWorkingContentDirectories().contains(path("packs")));

        // OK after Restore Defaults: the pack folder is gone from the list, the active pack is
        // rescanned from its own path and opened again.
        answerDirectoryDialog(true, true);
        command->trigger();
        QCOMPARE(window.getWorkingContentDirectories(),
                 QStringList({ UserDataContentPackPath(), StreamingAssetsContentPackPath() }));
        // Base and Pack are neighbours in packs. Base going away shows that the registry is
        // rebuilt, not just added to, and Pack staying shows that the active pack does not depend
        // on the directory list.
        QVERIFY(!isRegistered(BaseId));
        QVERIFY(!isRegistered(QStringLiteral("stray001")));
        QVERIFY(isRegistered(PackId));
        QCOMPARE(window.getActiveProjectId(), PackId);
        QCOMPARE(packActionStates(window), QList<bool>(11, true));
    }
    QDir::setCurrent(oldCurrent);
    // The empty default is never stored.
    QVERIFY(readWorkingDirectories().isEmpty());
}

void TestActivePack::archiveReaderFollowsRescans()
{
    writeArchive(path("packs/Pack.zip"),
                 { { "project.cpack.bytes", binaryOf(projectDef(PackId, QStringLiteral("Z"))) } });
    writeSettings({ { QStringLiteral("duskwirelDir"), path("packs/Pack.zip") } },
                  { path("packs") });
    MainWindow window { QString() };
    QVERIFY(window.getActiveProjectArchive());
    // Compares pointers: the window must use the very reader the registry entry holds, not a
    // second one on the same file.
    QCOMPARE(window.getActiveProjectArchive(), entryOf(PackId).zip);

    // Accepts the dialog without changing the list, which still causes a rescan.
    answerDirectoryDialog(false, true);
    windowAction(window, "actionChoose_Content_Directories")->trigger();
    QVERIFY(window.getActiveProjectArchive());
    // The entry is fetched afresh because the rescan may have replaced its reader; a window still
    // holding the earlier pointer would fail here.
    QCOMPARE(window.getActiveProjectArchive(), entryOf(PackId).zip);
    QVERIFY(window.getActiveProjectArchive()->isOpen());
}

// Supplies main() with an application object for the widgets. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestActivePack)
#include "tst_activepack.moc"
