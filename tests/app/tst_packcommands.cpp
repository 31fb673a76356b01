/*
 * Drives the window's content-pack commands (rebuild, validate, clear temporary data, publish,
 * unpack, extract localization) and checks the boxes they show and the files they leave or spare.
 * A test writes small packs into a fresh work folder, opens them in a MainWindow, triggers an
 * action and compares the results with file contents, folder trees and message texts. Since the
 * commands open modal dialogs, a ModalWatcher or a DialogScript has to exist before the action is
 * triggered. The user's content-pack folder, the editor's temporary folder and the list of
 * recorded builds are shared between tests, so init resets them before a test and cleanup clears
 * the pack registry after it.
 */
#include "appfixtures.h"
#include "contentfile.h"
#include "contentpackregistry.h"
#include "dialogscript.h"
#include "mainwindow.h"
#include "modalwatcher.h"
#include "qspelltextedit.h"
#include "qspelltextsyntaxhighlighter.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "spellchecker.h"
#include "standardfolders.h"
#include "testfiles.h"
#include "zip/unzip.h"

#include <fcntl.h>
#include <google/protobuf/text_format.h>
#include <unistd.h>

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

// Debug lines of the builds, to tell which packs were built in which order.
QStringList g_builtSources;
// The handler that was installed before recordBuilds. It is set once in initTestCase, used to pass
// messages on, and put back in cleanupTestCase.
QtMessageHandler g_previousHandler = nullptr;

// Picks the source folder out of a build's debug line by taking the text between the first two
// double quotes: building ContentPack for: "/w/packs/Pack" adds /w/packs/Pack. The prefix has to
// match the debug line to the letter, or nothing is recorded.
void recordBuilds(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("building ContentPack for:")))
        g_builtSources.append(message.section(QLatin1Char('"'), 1, 1));
    // Other messages, and the recorded ones too, still go to the earlier handler; without this
    // call they would vanish from the test output.
    g_previousHandler(type, context, message);
}

// Makes a library entry with just a name and the game version that introduced it, which is what
// the version tests look up. The caller owns the result and moves it into a library.
std::unique_ptr<ruravor::TsFunction> libraryFunction(const char *name, float version)
{
    auto function = std::make_unique<ruravor::TsFunction>();
    function->set_name(name);
    function->set_game_version_added(version);
    return function;
}

// Picks the format by the file's ending: .bytes is parsed as binary protobuf, other names as
// protobuf text. A parse failure is not reported here; it shows as missing fields in the returned
// message, so callers compare fields they expect to be set.
ruravor::ProjectDef readProject(const QString &path)
{
    ruravor::ProjectDef project;
    const QByteArray bytes = readFile(path);
    if (path.endsWith(QLatin1String(".bytes")))
        project.ParseFromArray(bytes.constData(), int(bytes.size()));
    else
        google::protobuf::TextFormat::ParseFromString(bytes.toStdString(), &project);
    return project;
}

// An archive's entry names and its project file.
struct ArchiveContents
{
    QStringList names;
    ruravor::ProjectDef project;
};

// Opens the archive and parses the one entry named as the project file. An archive that does not
// open gives an empty name list, and an entry that cannot be extracted leaves the project at its
// defaults, so a caller should check that names is not empty before looping over it.
ArchiveContents readArchive(const QString &path, const QString &projectEntry)
{
    ArchiveContents contents;
    UnZip zip;
    if (zip.openArchive(path) != UnZip::Ok)
        return contents;
    contents.names = zip.fileList();
    // The entry is unpacked into memory, so reading an archive leaves no extra files in the
    // folders whose trees the tests compare.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (zip.extractFile(projectEntry, &buffer) == UnZip::Ok)
        contents.project.ParseFromArray(buffer.data().constData(), int(buffer.data().size()));
    return contents;
}

} // namespace

// Qt Test runs the private slots as tests, in the order declared, with init and cleanup around
// each test function and each of its data rows. A slot ending in _data supplies the rows for the
// slot of the same name and is not a test itself.
class TestPackCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void rebuildBuildsEveryLoadedPack();
    void rebuildSkipsPacksItWouldDestroy();
    void rebuildWithoutPackDoesNothing();
    void validate_data();
    void validate();
    void clearTemporaryData_data();
    void clearTemporaryData();
    void requiredGameVersion_data();
    void requiredGameVersion();
    void publishLocally();
    void publishStopsBeforeChangingAnything_data();
    void publishStopsBeforeChangingAnything();
    void publishToChosenFile();
    void publishOfFailingBuild();
    void unpack_data();
    void unpack();
    void localization();
    void windowSharesOneSpellChecker();

private:
    // Makes an absolute path inside the current work folder: "packs/Pack" becomes the folder's
    // path, a slash, then packs/Pack. The argument must not start with a slash, and the result
    // goes stale when init replaces the folder.
    QString path(const QString &relative) const
    {
        return m_work->path() + QLatin1Char('/') + relative;
    }
    // A folder pack with a preview image, ready to publish.
    void writePublishablePack(const QString &folder, const ruravor::ProjectDef &project);

    // Stands in for the home folder during the whole run. QTemporaryDir deletes its folder when
    // destroyed, so this has to live as long as the test object.
    QTemporaryDir m_home;
    // The folder for one test or one data row. It is a pointer so that init can swap it for a new
    // one, which deletes the old folder with its files.
    QScopedPointer<QTemporaryDir> m_work;
};

// Runs once before the first test. If the temporary folder could not be made, the check fails here
// and no test runs.
void TestPackCommands::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Has to come before the first init, which deletes the user's content-pack folder and the
    // editor's temporary folder wherever those paths then lead.
    useTemporaryHome(m_home.path());
    g_previousHandler = qInstallMessageHandler(recordBuilds);
}

// Puts the earlier handler back after the last test, so no message reaches recordBuilds once the
// tests are over.
void TestPackCommands::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
}

// Gives a test or data row a known start: a new work folder, no settings, and two empty output
// folders. The folders are made again after removal because some tests compare their trees with an
// empty list or write straight into them.
void TestPackCommands::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(m_work->isValid());
    removeSettings();
    QDir(UserDataContentPackPath()).removeRecursively();
    QDir().mkpath(UserDataContentPackPath());
    QDir(EditorDataTestPath()).removeRecursively();
    QDir().mkpath(EditorDataTestPath());
    // Builds recorded by an earlier test would otherwise break the checks for an exact build order
    // or for no build at all.
    g_builtSources.clear();
    SetErrorLog(QString());
}

// Runs after a test even when it failed. The test's window is a local variable and so is already
// destroyed here. The tests reuse ids such as abc and def for different folders, so packs
// registered by one must not be found by the next.
void TestPackCommands::cleanup()
{
    ClearContentPackRegistry(ContentPackRegistry());
}

// Writes the image file but does not touch the project: the caller has to set preview_image as
// well, since publishing refuses a pack that lacks either. The file holds just the text png,
// because the tests need it to exist, not to be drawn.
void TestPackCommands::writePublishablePack(const QString &folder,
                                            const ruravor::ProjectDef &project)
{
    writeFolderPack(folder, project);
    writeFile(folder + QStringLiteral("/preview.png"), "png");
}

// Loads a pack and its dependency, rebuilds twice, and checks build order, output folders and the
// status message.
void TestPackCommands::rebuildBuildsEveryLoadedPack()
{
    writeFolderPack(path("packs/Pack"), projectDef("abc", "Pack", { "def" }));
    writeFolderPack(path("packs/def_base"), projectDef("def", "Base"));
    MainWindow window { path("packs/def_base") };
    // The second argument tells how the pack is stored: false for a folder, true for a zip
    // archive.
    window.openContentPack(path("packs/Pack"), false);

    ModalWatcher watcher;
    windowAction(window, "actionRebuild_Content_Pack")->trigger();
    // The dependency has to be built before the pack that names it, so def_base comes first and
    // Pack, which depends on def, second.
    QCOMPARE(g_builtSources, QStringList({ path("packs/def_base"), path("packs/Pack") }));
    // The output folder is named after the id and the source folder: id abc in folder Pack gives
    // abc-Pack. The folder def_base already contains its id def, so its output below keeps the
    // name def_base.
    const QString output = UserDataContentPackPath() + QStringLiteral("/abc-Pack");
    QCOMPARE(readProject(output + QStringLiteral("/project.cpack.bytes")).project_id(), "abc");
    QVERIFY(QFileInfo::exists(UserDataContentPackPath()
                              + QStringLiteral("/def_base/project.cpack.bytes")));
    QCOMPARE(window.getStatusBar()->currentMessage(), QStringLiteral("BUILD SUCCEEDED!"));

    // A second run starts from an empty output folder.
    writeFile(output + QStringLiteral("/stray.txt"), "left from before");
    windowAction(window, "actionRebuild_Content_Pack")->trigger();
    QVERIFY(!QFileInfo::exists(output + QStringLiteral("/stray.txt")));
    QVERIFY(QFileInfo::exists(output + QStringLiteral("/project.cpack.bytes")));
    // A rebuild that succeeds reports in the status bar alone; a box at this point would mean a
    // failure or a needless interruption.
    QVERIFY2(watcher.boxes.isEmpty(), qPrintable(watcher.boxes.join('\n')));
}

// Sets up three packs that cannot be rebuilt, each for a different reason, and checks that they
// are named in one box while no file changes.
void TestPackCommands::rebuildSkipsPacksItWouldDestroy()
{
    // The pack lives in the user's content-pack folder under its own output name; its
    // dependency is missing, and another pack's sources sit at the third pack's output name.
    const QString own = UserDataContentPackPath() + QStringLiteral("/Pack_abc");
    // The folder name Pack_abc contains the id abc, so the build's output would be this very
    // folder. A rebuild empties its output first, which would delete these sources and notes.txt
    // with them.
    writeFolderPack(own, projectDef("abc", "Pack", { "ghost", "def" }));
    writeFile(own + QStringLiteral("/notes.txt"), "mine");
    writeFolderPack(path("packs/Other"), projectDef("def", "Other"));
    writeFolderPack(UserDataContentPackPath() + QStringLiteral("/def-Other"),
                    projectDef("zzz", "Squatter"));
    MainWindow window { path("packs/Other") };
    window.openContentPack(own, false);
    // Taken after the packs are opened, so that the later comparison covers the rebuild command
    // and nothing that opening them may have written.
    const QStringList before = fileTree(UserDataContentPackPath());

    ModalWatcher watcher;
    windowAction(window, "actionRebuild_Content_Pack")->trigger();
    // QTRY_COMPARE keeps the event loop running until the value fits or time runs out, so the box
    // may also appear after trigger() has returned.
    QTRY_COMPARE(watcher.boxes.size(), 1);
    QVERIFY(watcher.boxes.at(0).startsWith(QLatin1String("Content Packs Not Rebuilt | ")));
    for (const char *id : { "ghost:", "def:", "abc:" })
        QVERIFY2(watcher.boxes.at(0).contains(QLatin1String(id)), id);
    QVERIFY(g_builtSources.isEmpty());
    QCOMPARE(fileTree(UserDataContentPackPath()), before);
}

// Triggers the rebuild with no pack open and expects neither a box nor a build.
void TestPackCommands::rebuildWithoutPackDoesNothing()
{
    MainWindow window { QString() };
    ModalWatcher watcher;
    windowAction(window, "actionRebuild_Content_Pack")->trigger();
    // Waiting for something not to happen has no condition to poll, so a box that comes late gets
    // a fixed 30 ms to show up.
    QTest::qWait(30);
    QVERIFY(watcher.boxes.isEmpty());
    QVERIFY(g_builtSources.isEmpty());
}

// The layout column names the files that validate sets up. The box column is the dialog's title,
// followed by a colon and the text where it is a message box.
void TestPackCommands::validate_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("box");
    // An icon of -1 means that the dialog is not a QMessageBox: validate starts from -1 and
    // changes the value only when it meets one. The failure rows therefore expect another kind of
    // dialog, known by its title.
    QTest::addColumn<int>("icon");

    const QString missing =
        QStringLiteral("No active Content Pack: You must have a Content Pack selected in order "
                       "to validate it!");
    const QString success =
        QStringLiteral("Content Pack Validation: Content Pack dependency validation successful!");
    // Qt Test demands that a streamed value has exactly the column's type, so the enum values are
    // turned into int first.
    const int warning = QMessageBox::Warning, information = QMessageBox::Information;
    QTest::newRow("no pack") << "none" << missing << warning;
    QTest::newRow("folder gone since opening") << "vanished" << missing << warning;
    QTest::newRow("folder pack") << "folder" << success << information;
    QTest::newRow("archive pack") << "archive" << success << information;
    // The scenes' scripts are checked against the trigger libraries, as on the command line.
    QTest::newRow("scene calling an unknown function")
        << "script" << QStringLiteral("Content Pack Validation Failed") << -1;
    // Read through the archive's one handle, not on the checks' threads.
    QTest::newRow("archive's scene calling an unknown function")
        << "archive script" << QStringLiteral("Content Pack Validation Failed") << -1;
    // A conversation the scene's actor starts names a variable the scene does not have.
    QTest::newRow("scene's conversation naming a variable gone")
        << "conversation" << QStringLiteral("Content Pack Validation Failed") << -1;
    // Without any library the scripts cannot be checked: no error, but the box says so.
    QTest::newRow("scene of a pack without trigger libraries") << "script, no library"
                                                               << success
            + QStringLiteral("\n\nNote: the scenes' scripts were not checked: none of the content "
                             "packs the validation reaches holds a trigger library "
                             "(data/misc/*.tlib.*).") << information;
}

// Builds the pack for the row, opens it, runs the validation and reads the dialog's texts before
// closing it. Rows with a script or conversation fault also look for the exact fault message.
void TestPackCommands::validate()
{
    QFETCH(QString, layout);
    QFETCH(QString, box);
    QFETCH(int, icon);

    const ruravor::ProjectDef project = projectDef("abc", "Pack");
    MainWindow window { QString() };
    // A library that lacks the function the scene calls.
    ruravor::TsLibrary library;
    // The library knows Wait but not Nope. The script rows therefore fail on the function's name,
    // while the conversation row may call Wait and fail on its variable instead.
    library.add_functions()->set_name("Wait");
    // True for "script" and "script, no library" but not for "archive script", which begins
    // differently and is handled in the archive branch.
    const bool scripted = layout.startsWith(QLatin1String("script"));
    const bool conversation = layout == QLatin1String("conversation");
    if (layout == QLatin1String("folder") || layout == QLatin1String("vanished") || scripted
        || conversation) {
        writeFolderPack(path("Pack"), project);
        if (conversation) {
            // The scene declares the variable doorOpen, and its actor starts the conversation
            // Talk, which asks for doorShut. The validation has to follow the actor to the
            // conversation file to notice the mismatch.
            writeFile(path("Pack") + QStringLiteral("/data/scenes/Intro.qvt.txt"),
                      "variables { bool_value: false variableref_value { scope: "
                      "TsVariableScope_Scene name: \"doorOpen\" } }\n"
                      "characters { name: \"guard\" gridPoint { x: 1 } orientation: "
                      "ORIENTATION_S displayName: \"Guard\" interactionRoot { isEnabled: true "
                      "conversationPoint { conversationID: \"Talk\" } } }\n");
            writeFile(path("Pack") + QStringLiteral("/data/props/guard.pb.txt"),
                      "ui_name: \"Guard\"\n");
            // The file name matches the conversationID in the scene. The missing variable sits one
            // call deep: argument 1 of Wait is a call to Get Variable (bool), whose own argument 1
            // is doorShut. The expected message spells out the same path.
            writeFile(path("Pack") + QStringLiteral("/data/convos/Talk.convo.txt"),
                      "idRef { id: \"aaaaaaaaaaaaaaaaaaaa0101\" } ui_name: \"Talk\" nodes { idRef "
                      "{ id: \"aaaaaaaaaaaaaaaaaaaa0102\" } index: 0 actions { ops { "
                      "functionName: \"Wait\" args { call_value { functionName: \"Get Variable "
                      "(bool)\" args { string_value: \"doorShut\" } } } } } }\n");
            writeFile(path("Pack") + QStringLiteral("/data/misc/pack.tlib.txt"), textOf(library));
        }
        if (scripted)
            writeFile(path("Pack") + QStringLiteral("/data/scenes/Intro.qvt.txt"),
                      "triggers { name: \"Start\" actions { ops { functionName: \"Nope\" } } }\n");
        // An exact comparison here, unlike above, so that the row "script, no library" gets the
        // faulty scene but nothing to check it against.
        if (layout == QLatin1String("script"))
            writeFile(path("Pack") + QStringLiteral("/data/misc/pack.tlib.txt"), textOf(library));
        window.openContentPack(path("Pack"), false);
        // The folder is removed only after opening, so the window still holds an active pack whose
        // files are gone.
        if (layout == QLatin1String("vanished"))
            QVERIFY(QDir(path("Pack")).removeRecursively());
    } else if (layout == QLatin1String("archive") || layout == QLatin1String("archive script")) {
        // The archive holds binary .bytes entries, so its scene is built as a message and
        // serialized instead of being written as text. It has the same trigger Start and the same
        // unknown call Nope as the text scene.
        QList<QPair<QString, QByteArray>> entries { { "project.cpack.bytes", binaryOf(project) } };
        if (layout == QLatin1String("archive script")) {
            ruravor::SceneDef scene;
            ruravor::TsTriggerDef *trigger = scene.add_triggers();
            trigger->set_name("Start");
            trigger->mutable_actions()->add_ops()->set_functionname("Nope");
            entries.append({ "data/scenes/Intro.qvt.bytes", binaryOf(scene) });
            entries.append({ "data/misc/pack.tlib.bytes", binaryOf(library) });
        }
        writeArchive(path("Pack.zip"), entries);
        window.openContentPack(path("Pack.zip"), true);
        // Makes sure that the pack was really opened as an archive; otherwise the row would not
        // test reading through one.
        QVERIFY(window.getActiveProjectArchive());
    }

    int shown = -1;
    QString said; // every text the box shows, its details included
    // This step runs while the dialog is open. The texts are gathered from labels, plain-text
    // edits and rich-text edits, as the faults may be shown in any of these, and this has to
    // happen before OK closes the dialog.
    DialogScript script({ [&shown, &said](QWidget *dialog) {
        if (auto *message = qobject_cast<QMessageBox *>(dialog))
            shown = message->icon();
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            said += label->text() + QLatin1Char('\n');
        for (const QPlainTextEdit *edit : dialog->findChildren<QPlainTextEdit *>())
            said += edit->toPlainText() + QLatin1Char('\n');
        for (const QTextEdit *edit : dialog->findChildren<QTextEdit *>())
            said += edit->toPlainText() + QLatin1Char('\n');
        DialogScript::press("OK")(dialog);
    } });
    windowAction(window, "actionValidate_Project_Dependencies")->trigger();
    // Checked straight after the trigger without waiting: the dialog runs inside the command, so
    // the script must have finished by the time the action returns.
    QVERIFY(script.done());
    QCOMPARE(script.texts(), QStringList { box });
    QCOMPARE(shown, icon);
    if (layout == QLatin1String("script")) {
        // Messages count from 1, so the first op of the trigger's actions is "actions 1".
        const QString fault = QStringLiteral("Scene script fault in ") + path("Pack")
            + QStringLiteral("/data/scenes/Intro.qvt.txt: Trigger \"Start\", actions 1 \"Nope\": "
                             "\"Nope\" is no function of the trigger libraries");
        QVERIFY2(said.contains(fault), qPrintable(said));
    } else if (conversation) {
        // The node is stored with index 0 but reported as node 1, in line with the other positions
        // in the message.
        const QString fault = QStringLiteral("Scene script fault in ") + path("Pack")
            + QStringLiteral("/data/scenes/Intro.qvt.txt: Conversation \"Talk\" (") + path("Pack")
            + QStringLiteral("/data/convos/Talk.convo.txt), node 1 actions 1 \"Wait\", argument "
                             "1 \"Get Variable (bool)\", argument 1: the variable \"doorShut\" "
                             "is not in the scene");
        QVERIFY2(said.contains(fault), qPrintable(said));
    } else if (layout == QLatin1String("archive script")) {
        // For an archive only the end of the path is compared, from the scene's file name on.
        QVERIFY2(said.contains(QStringLiteral("Intro.qvt.bytes: Trigger \"Start\", actions 1 "
                                              "\"Nope\": \"Nope\" is no function of the "
                                              "trigger libraries")),
                 qPrintable(said));
    }
}

void TestPackCommands::clearTemporaryData_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("answer");
    // Tells whether the temporary folder should be gone afterwards. A folder that was missing from
    // the start counts as cleared, so that row expects success too.
    QTest::addColumn<bool>("cleared");

    QTest::newRow("builds to clear") << "files"
                                     << "Clear" << true;
    QTest::newRow("nothing to clear") << "none"
                                      << "Clear" << true;
    QTest::newRow("an entry that cannot be deleted") << "stuck"
                                                     << "Clear" << false;
    QTest::newRow("cancelled") << "files"
                               << "Cancel" << false;
}

// Fills the temporary folder as the row asks, answers the question and then the result box, and
// compares texts, icons and the folder's fate.
void TestPackCommands::clearTemporaryData()
{
    QFETCH(QString, layout);
    QFETCH(QString, answer);
    QFETCH(bool, cleared);

    const QString temp = EditorDataTestPath();
    QByteArray stuck;
    if (layout == QLatin1String("none")) {
        // The folder was made by init, so the case with nothing to clear has to remove it first.
        QVERIFY(QDir(temp).removeRecursively());
    } else {
        writeFile(temp + QStringLiteral("/abc-Pack/data/a.bytes"), "built");
        if (layout == QLatin1String("stuck")) {
            // A name that is not valid in the file-name encoding cannot be named back through
            // it, so it cannot be deleted, whoever runs the test.
            stuck = QFile::encodeName(temp) + "/abc-Pack/\xff\xfe stuck";
            // The raw bytes go directly to the system call, as a QString could not carry this name
            // unchanged. The descriptor is closed at once because the file only has to exist.
            const int fd = ::open(stuck.constData(), O_CREAT | O_WRONLY, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
    }

    MainWindow window { QString() };
    QList<QMessageBox::Icon> icons;
    // Wraps a dialog step so that the box's icon is noted before the step closes the box. The
    // inner lambda copies the step, because the script calls it after the reference passed in here
    // may have ended.
    const auto seen = [&icons](const DialogScript::Step &then) {
        return [&icons, then](QWidget *dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(dialog))
                icons << box->icon();
            then(dialog);
        };
    };
    // Cancel ends the command after the question, so the script then has one step. Clear leads to
    // a second box with the result, which needs a step that presses OK.
    const bool asked = answer == QLatin1String("Clear");
    QList<DialogScript::Step> steps { seen(DialogScript::press(answer)) };
    if (asked)
        steps << seen(DialogScript::press("OK"));
    DialogScript script(steps);
    windowAction(window, "actionClear_Temp_Data")->trigger();
    QVERIFY(script.done());
    // Asked first; a success is told as information, a failure as a warning.
    QStringList expected { QStringLiteral("Clear Temporary Data: Delete the editor's temporary "
                                          "data in \"%1\"?\nIt holds the content packs the "
                                          "editor builds to test scenes and to publish; they are "
                                          "built again when needed.")
                               .arg(temp) };
    QList<QMessageBox::Icon> expectedIcons { QMessageBox::Question };
    if (asked && cleared) {
        expected << QStringLiteral(
            "Clearing Temporary Editor Data: Editor temporary data cleared!");
        expectedIcons << QMessageBox::Information;
    } else if (asked) {
        expected << QStringLiteral("Clearing Temporary Editor Data Failed!: There was an error in "
                                   "attempting to clear your temporary data. Please navigate to "
                                   "\"%1\" to view the temporary contents.")
                        .arg(temp);
        expectedIcons << QMessageBox::Warning;
    }
    QCOMPARE(script.texts(), expected);
    QCOMPARE(icons, expectedIcons);
    // Success removes the folder itself, not just what is in it; after a failure or a cancel it is
    // still there.
    QCOMPARE(QFileInfo(temp).isDir(), !cleared);
    // The odd name has to be removed with the same raw bytes, or the recursive removal in the next
    // init would stumble over it as the command did.
    if (!stuck.isEmpty())
        ::unlink(stuck.constData());
}

// The file column is a path in the pack and text its content; "dependency" is a special value for
// a required pack. The expected versions follow from the three functions the test adds: NewAction
// 1.5, NewCheck 1.25 and Old 1.0.
void TestPackCommands::requiredGameVersion_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<float>("version");

    // A character whose prerequisites call NewCheck. The snippet is used both for a scene's
    // characters and for a map's props, so both rows expect 1.25.
    const QByteArray character =
        "name: \"guard\" gridPoint { } orientation: ORIENTATION_N interactionRoot { isEnabled: "
        "true prerequisites { ops { functionName: \"NewCheck\" } } }";
    // 1.0 is the result when nothing in the pack asks for more.
    QTest::newRow("nothing calls anything") << "" << QByteArray() << 1.0f;
    QTest::newRow("dependency requires 2") << "dependency" << QByteArray() << 2.0f;
    QTest::newRow("scene trigger action")
        << "data/scenes/intro.qvt.txt"
        << QByteArray("triggers { actions { ops { functionName: \"NewAction\" } } }") << 1.5f;
    QTest::newRow("scene else actions")
        << "data/scenes/intro.qvt.txt"
        << QByteArray("triggers { elseActions { ops { functionName: \"NewAction\" } } }") << 1.5f;
    QTest::newRow("scene character prerequisites")
        << "data/scenes/intro.qvt.txt" << QByteArray("characters { " + character + " }") << 1.25f;
    // Function names are matched with case: newaction is not NewAction, so the call adds nothing
    // and the result stays at 1.0.
    QTest::newRow("unknown function")
        << "data/scenes/intro.qvt.txt"
        << QByteArray("triggers { actions { ops { functionName: \"newaction\" } } }") << 1.0f;
    // Calls nested in arguments do not count: Old is from 1.0, and NewAction from 1.5 appears just
    // as its argument, so 1.0 is expected.
    QTest::newRow("call only as an argument")
        << "data/scenes/intro.qvt.txt"
        << QByteArray("triggers { actions { ops { functionName: \"Old\" args { call_value { "
                      "functionName: \"NewAction\" } } } } }")
        << 1.0f;
    QTest::newRow("conversation root condition")
        << "data/convos/talk.convo.txt"
        << QByteArray("idRef { id: \"c\" } roots { conditions { ops { functionName: \"NewCheck\" "
                      "} } }")
        << 1.25f;
    QTest::newRow("conversation node action")
        << "data/convos/talk.convo.txt"
        << QByteArray("idRef { id: \"c\" } nodes { idRef { id: \"n\" } index: 0 actions { ops { "
                      "functionName: \"NewAction\" } } }")
        << 1.5f;
    // Actions on a branch do not count either, while the same call in the node's own actions, in
    // the row before, gives 1.5.
    QTest::newRow("conversation branch only")
        << "data/convos/talk.convo.txt"
        << QByteArray("idRef { id: \"c\" } nodes { idRef { id: \"n\" } index: 0 branches { "
                      "actions { ops { functionName: \"NewAction\" } } } }")
        << 1.0f;
    QTest::newRow("map prop prerequisites")
        << "data/maps/yard.qvm.txt" << QByteArray("props { " + character + " }") << 1.25f;
    // The braces are never closed, so the scene does not parse. It is passed over and the version
    // stays at 1.0.
    QTest::newRow("unreadable scene")
        << "data/scenes/intro.qvt.txt" << QByteArray("triggers { actions {") << 1.0f;
}

// Writes the row's file into a pack, adds known functions to the active scene's libraries and
// compares the computed version.
void TestPackCommands::requiredGameVersion()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(float, version);

    // The dependency ghost exists nowhere, so a missing pack must not disturb the result in any
    // row.
    ruravor::ProjectDef project = projectDef("abc", "Pack", { "ghost" });
    if (file == QLatin1String("dependency")) {
        project.add_content_pack_dependencies()->set_package_id("def");
        // Index 1 is the dependency def just added; index 0 is ghost from projectDef.
        project.mutable_content_pack_dependencies(1)->set_package_version("1.0");
        ruravor::ProjectDef base = projectDef("def", "Base");
        base.set_game_version_required(2.0f);
        writeFolderPack(path("packs/Base"), base);
    } else if (!file.isEmpty()) {
        writeFile(path("packs/Pack/") + file, text);
    }
    writeFolderPack(path("packs/Pack"), project);
    MainWindow window { path("packs/Pack") };
    window.openContentPack(path("packs/Pack"), false);
    SceneDocument *document = window.getActiveScene();
    SceneEditorLibraries *libraries = document->editorLibraries();
    // The pack has no library file, so the functions are put straight into the libraries of the
    // active scene. This has to happen before the version is computed, or the calls would be
    // unknown and count for nothing.
    libraries->insertFunction(libraryFunction("NewAction", 1.5f));
    libraries->insertFunction(libraryFunction("NewCheck", 1.25f));
    libraries->insertFunction(libraryFunction("Old", 1.0f));

    QCOMPARE(window.computeRequiredGameVersion(), version);
}

// Publishes a pack twice into the user's folder. Checks the archive, the changes written back to
// the sources and the removal of the temporary build.
void TestPackCommands::publishLocally()
{
    ruravor::ProjectDef project = projectDef("a1b2", "Heist", { "def", "ghost" });
    project.set_preview_image("preview");
    writePublishablePack(path("packs/Heist"), project);
    writeFile(path("packs/Heist/data/scenes/intro.qvt.txt"),
              "triggers { actions { ops { functionName: \"NewAction\" } } }");
    ruravor::ProjectDef base = projectDef("def", "Base");
    base.set_project_version("2.0");
    writeFolderPack(path("packs/Base"), base);
    const QString source = path("packs/Heist/project.cpack.txt");
    // Presence matters here, not the value: an unset read_only also reads as false, so only
    // has_read_only can show that publishing later writes the field out.
    QVERIFY(!readProject(source).has_read_only());

    MainWindow window { path("packs/Heist") };
    window.openContentPack(path("packs/Heist"), false);
    window.getActiveScene()->editorLibraries()->insertFunction(libraryFunction("NewAction", 1.5f));
    ModalWatcher watcher;
    windowAction(window, "actionPublish_Locally")->trigger();
    const QString archive = UserDataContentPackPath() + QStringLiteral("/a1b2-Heist.zip");
    // Good news, with where the pack went.
    QTRY_COMPARE(watcher.boxes,
                 QStringList { "Content Pack Publish Complete | Content Pack Publish was "
                               "successful!\n\nThe Content Pack was saved to:\n"
                               + archive });
    QCOMPARE(watcher.icons, QList<int> { int(QMessageBox::Information) });

    const ArchiveContents contents =
        readArchive(archive, QStringLiteral("a1b2-Heist/project.cpack.bytes"));
    QVERIFY(!contents.names.isEmpty());
    // The entries have to sit under one folder named like the build, a1b2-Heist, so that unpacking
    // the archive gives the pack's folder.
    for (const QString &name : contents.names)
        QVERIFY2(name.startsWith(QLatin1String("a1b2-Heist/")), qPrintable(name));
    QVERIFY(contents.names.contains(QStringLiteral("a1b2-Heist/data/scenes/intro.qvt.bytes")));
    // The published copy is read-only although the sources are not: the flag belongs to the build
    // and must not leak back into the source project, as is checked below.
    QVERIFY(contents.project.read_only());
    QCOMPARE(contents.project.game_version_required(), 1.5f);
    // The pack is first built in the editor's temporary folder; once it is zipped, that build must
    // be gone.
    QVERIFY(!QFileInfo::exists(EditorDataTestPath() + QStringLiteral("/a1b2-Heist")));

    // The sources keep their setting, now written out, and the new versions.
    const ruravor::ProjectDef written = readProject(source);
    QVERIFY(written.has_read_only());
    QVERIFY(!written.read_only());
    QCOMPARE(written.game_version_required(), 1.5f);
    // The dependency def was found with project version 2.0, so its entry is updated. The missing
    // ghost in the next line keeps the 1.0 it started with.
    QCOMPARE(written.content_pack_dependencies(0).package_version(), "2.0");
    QCOMPARE(written.content_pack_dependencies(1).package_version(), "1.0");
    // The project held by the open window must match the file, or a later save could write the old
    // version back.
    QCOMPARE(window.getActiveProjectDef()->game_version_required(), 1.5f);

    // A second publish replaces the archive, with the pack as it now is on disk: a file added
    // since the pack was opened is published without a refresh.
    writeFile(path("packs/Heist/data/scenes/later.qvt.txt"), "");
    // Cleared so that the count of one below can only come from the second publish.
    watcher.boxes.clear();
    windowAction(window, "actionPublish_Locally")->trigger();
    QTRY_COMPARE(watcher.boxes.size(), 1);
    QVERIFY(readArchive(archive, QString())
                .names.contains(QStringLiteral("a1b2-Heist/data/scenes/later.qvt.bytes")));
}

// The box column holds a title and a text joined by " | ", the form in which the ModalWatcher
// collects them.
void TestPackCommands::publishStopsBeforeChangingAnything_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("box");

    const QString preview = QStringLiteral(
        "Content Pack Missing Preview Image! | Your Content Pack must have a preview image in "
        "order to publish. Please assign one in the Content Pack Properties.");
    QTest::newRow("no pack") << "none"
                             << "No active Content Pack! | You must have a Content Pack loaded "
                                "in order to publish it.";
    QTest::newRow("preview image not set") << "no field" << preview;
    QTest::newRow("preview.png missing") << "no file" << preview;
    // This archive does contain preview.png and its project names a preview, yet the same refusal
    // is expected as for a folder without one.
    QTest::newRow("archive pack") << "archive" << preview;
    // The id becomes part of the build folder's and the archive's names, so slashes in it would
    // point to some other folder.
    QTest::newRow("id that names a path")
        << "bad id"
        << "Content Pack Publish Failed | The Content Pack id \"../../x\" cannot name a file or "
           "folder. Please give the Content Pack a plain id without slashes.";
}

// Runs the publish command on packs that it must refuse, then checks that the work folder, the
// project file and both output folders are as they were.
void TestPackCommands::publishStopsBeforeChangingAnything()
{
    QFETCH(QString, layout);
    QFETCH(QString, box);

    ruravor::ProjectDef project =
        projectDef(layout == QLatin1String("bad id") ? "../../x" : "abc", "Pack");
    if (layout != QLatin1String("no field"))
        project.set_preview_image("preview");
    MainWindow window { QString() };
    if (layout == QLatin1String("archive")) {
        writeArchive(path("Pack.zip"),
                     { { "project.cpack.bytes", binaryOf(project) }, { "preview.png", "png" } });
        window.openContentPack(path("Pack.zip"), true);
    } else if (layout != QLatin1String("none")) {
        writePublishablePack(path("Pack"), project);
        if (layout == QLatin1String("no file"))
            QFile::remove(path("Pack/preview.png"));
        window.openContentPack(path("Pack"), false);
    }
    // Taken after the pack is opened and its image possibly removed, so the comparison below
    // covers the command alone.
    const QStringList before = fileTree(m_work->path());

    ModalWatcher watcher;
    // Without a pack the action is disabled; the command still refuses.
    QMetaObject::invokeMethod(&window, "on_actionPublish_Locally_triggered");
    QTRY_COMPARE(watcher.boxes, QStringList { box });
    QCOMPARE(fileTree(m_work->path()), before);
    // File trees show names, not changed contents, so the project's text is compared as well. The
    // rows without a pack or with an archive have no such text file.
    if (layout != QLatin1String("none") && layout != QLatin1String("archive"))
        QCOMPARE(readFile(path("Pack/project.cpack.txt")), textOf(project));
    QCOMPARE(fileTree(UserDataContentPackPath()), QStringList());
    QCOMPARE(fileTree(EditorDataTestPath()), QStringList());
}

// Runs the command once with the file dialog cancelled, to see the offered name, and once with a
// path typed in.
void TestPackCommands::publishToChosenFile()
{
    // The colon makes the name unfit as a file name on some systems; the offered archive replaces
    // it with an underscore, giving Harbour_ Nights.zip.
    ruravor::ProjectDef project = projectDef("abc", "Harbour: Nights");
    project.set_preview_image("preview");
    project.set_read_only(true);
    writePublishablePack(path("Pack"), project);
    MainWindow window { QString() };
    window.openContentPack(path("Pack"), false);

    ModalWatcher watcher;
    QString offered;
    watcher.fileAnswer = [&](QFileDialog *dialog) {
        offered = dialog->selectedFiles().value(0);
        dialog->reject();
    };
    windowAction(window, "actionPublish_To")->trigger();
    // The archive is offered under the pack's name, made a file name; the build inside it
    // keeps the pack's folder name.
    QTRY_COMPARE(offered,
                 DuskwirelDocumentsContentPackPath() + QStringLiteral("/Harbour_ Nights.zip"));
    QVERIFY(watcher.boxes.isEmpty());
    // Cancelling must not have written the new versions or flags that a finished publish stores in
    // the sources.
    QCOMPARE(readFile(path("Pack/project.cpack.txt")), textOf(project));

    // None of the folders out, new and folder exists yet, so the command has to create them before
    // it can save the archive.
    const QString chosen = path("out/new/folder/Mine.zip");
    // Types into the line edit of Qt's own file dialog, found by its object name, and accepts with
    // Return. A native platform dialog would have no such child.
    watcher.fileAnswer = [&](QFileDialog *dialog) {
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name->setText(chosen);
        QTest::keyClick(name, Qt::Key_Return);
    };
    windowAction(window, "actionPublish_To")->trigger();
    QTRY_COMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes.at(0),
             "Content Pack Publish Complete | Content Pack Publish was successful!\n\nThe "
             "Content Pack was saved to:\n"
                 + chosen);
    const ArchiveContents contents = readArchive(chosen, "abc-Pack/project.cpack.bytes");
    QVERIFY(contents.project.read_only());
    // A read-only pack stays read-only.
    QVERIFY(readProject(path("Pack/project.cpack.txt")).read_only());
}

// Publishes a pack with a scene that does not parse and expects one failure box, no archive and
// untouched flags in the sources.
void TestPackCommands::publishOfFailingBuild()
{
    ruravor::ProjectDef project = projectDef("abc", "Pack");
    project.set_preview_image("preview");
    writePublishablePack(path("Pack"), project);
    // The unclosed braces make this text unreadable, which is the single error that the box is
    // expected to count.
    writeFile(path("Pack/data/scenes/broken.qvt.txt"), "triggers { actions {");
    MainWindow window { QString() };
    window.openContentPack(path("Pack"), false);

    ModalWatcher watcher;
    windowAction(window, "actionPublish_Locally")->trigger();
    // The build's own box tells the failure, with the log; it is not told a second time.
    QCOMPARE(watcher.boxes.size(), 1);
    QVERIFY2(watcher.boxes.at(0).startsWith(QLatin1String("Content Pack Build Failed | The Content "
                                                          "Pack build process for ")
                                            + path("Pack") + QLatin1String(" failed with 1 error")),
             qPrintable(watcher.boxes.at(0)));
    QVERIFY(watcher.boxes.at(0).contains(QLatin1String("broken.qvt")));
    const QString archive = UserDataContentPackPath() + QStringLiteral("/abc-Pack.zip");
    QVERIFY(!QFileInfo::exists(archive));
    // However the build ended, the sources were never marked read-only.
    QVERIFY(!readProject(path("Pack/project.cpack.txt")).read_only());
}

// The boxes are compared by title, apart from the row without a pack, where the whole text is
// given.
void TestPackCommands::unpack_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("no pack") << "none"
                             << QStringList { "No active Content Pack! | You must have a Content "
                                              "Pack loaded in order to publish it." };
    QTest::newRow("into missing folders") << "good" << QStringList();
    // One bad file leads to two boxes in this order: the unpack's own message first, then the
    // build's with its log.
    QTest::newRow("a file fails") << "damaged"
                                  << QStringList { "Content Pack Unpack Failed",
                                                   "Content Pack Build Failed" };
    QTest::newRow("dialog cancelled") << "cancel" << QStringList();
}

// Turns a built pack back into sources in a folder picked in a dialog, and checks the dialog's
// start folder, the boxes and the written files.
void TestPackCommands::unpack()
{
    QFETCH(QString, layout);
    QFETCH(QStringList, boxes);

    MainWindow window { QString() };
    ruravor::SceneDef scene;
    // Gives the scene some content, so that the text file compared at the end is not empty.
    scene.set_mapname("yard");
    if (layout != QLatin1String("none")) {
        writeFolderPack(path("Built"), projectDef("abc", "Pack"), true);
        writeMessage(path("Built/data/scenes/intro.qvt.bytes"), scene, true);
        // These bytes are no valid protobuf message: each has its continuation bit set, so the
        // first field tag never ends.
        if (layout == QLatin1String("damaged"))
            writeFile(path("Built/data/scenes/broken.qvt.bytes"), "\xff\xff\xff");
        window.openContentPack(path("Built"), false);
    }

    // Neither sources nor new nor Pack exists beforehand, so unpacking has to make the folders
    // itself.
    const QString destination = path("sources/new/Pack");
    ModalWatcher watcher;
    QString offered;
    watcher.fileAnswer = [&](QFileDialog *dialog) {
        offered = dialog->directory().absolutePath();
        if (layout == QLatin1String("cancel")) {
            dialog->reject();
            return;
        }
        // Platform folder dialogs can hand back a folder that does not exist yet; Qt's own
        // refuses one, so the answer is given past its check.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(destination);
        // QFileDialog keeps done() protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "done", Q_ARG(int, QDialog::Accepted));
    };
    windowAction(window, "actionSave_Project_As_Source")->trigger();
    // Two rows expect no box, so there is no count to wait for; a fixed wait gives a late box the
    // chance to appear.
    QTest::qWait(50);
    QStringList titles;
    for (const QString &box : std::as_const(watcher.boxes))
        titles.append(layout == QLatin1String("none") ? box
                                                      : box.section(QLatin1String(" | "), 0, 0));
    QCOMPARE(titles, boxes);
    if (layout == QLatin1String("none"))
        return;
    // The chooser starts beside the pack, never inside it.
    QCOMPARE(offered, QFileInfo(path("Built")).absolutePath());
    if (layout == QLatin1String("cancel")) {
        QVERIFY(!QFileInfo::exists(path("sources")));
        return;
    }
    // Also holds for the damaged row: the good scene is unpacked although another file in the pack
    // fails.
    QCOMPARE(readFile(destination + QStringLiteral("/data/scenes/intro.qvt.txt")), textOf(scene));
    if (layout == QLatin1String("damaged"))
        QVERIFY(watcher.boxes.at(1).contains(destination));
}

// Extracts the texts of a pack into a template in three situations: without a pack, twice with a
// folder pack, and with an archive pack.
void TestPackCommands::localization()
{
    MainWindow window { QString() };
    ModalWatcher watcher;
    windowAction(window, "actionExtract_Content_Pack_Localization")->trigger();
    QTRY_COMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes.at(0),
             QStringLiteral("No active Content Pack! | You must have a Content Pack loaded in "
                            "order to extract its localization."));

    // The command says where the template went and how many texts it holds, also when it
    // writes the template again.
    ruravor::ProjectDef project = projectDef("abc", "Pack");
    // The synopsis and the project name Pack are the two texts that the message counts.
    project.set_synopsis("Docks at night");
    writeFolderPack(path("Pack"), project);
    window.openContentPack(path("Pack"), false);
    const QString written =
        QStringLiteral(
            "Content Pack Localization | The localization template was written to %1 in the "
            "Content Pack.\nIt holds 2 texts.")
            .arg(QDir::toNativeSeparators("resources/locale/Strings.pot"));
    // The second run meets the template written by the first and has to replace it, with the same
    // message and count.
    for (int run = 0; run < 2; ++run) {
        watcher.boxes.clear();
        windowAction(window, "actionExtract_Content_Pack_Localization")->trigger();
        QTRY_COMPARE(watcher.boxes, QStringList { written });
    }
    const QByteArray pot = readFile(path("Pack/resources/locale/Strings.pot"));
    // The reference line above a text names the message and field it comes from, which tells a
    // translator where it is used.
    QVERIFY(pot.contains("#: /:ProjectDef:project_name\nmsgid \"Pack\"\n"));
    QCOMPARE(pot.count("\nmsgid \""), 2 + 1); // and the header's empty msgid

    // An archive pack cannot take the template: the command says so and writes nothing.
    writeArchive(path("Zipped.zip"),
                 { { "project.cpack.bytes", binaryOf(projectDef("zip", "Zipped")) } });
    window.openContentPack(path("Zipped.zip"), true);
    QVERIFY(window.getActiveProjectArchive());
    watcher.boxes.clear();
    windowAction(window, "actionExtract_Content_Pack_Localization")->trigger();
    QTRY_COMPARE(watcher.boxes.size(), 1);
    QVERIFY2(watcher.boxes.at(0).startsWith(
                 "Content Pack Localization | The localization template is written into the "
                 "Content Pack's folder, and "),
             qPrintable(watcher.boxes.at(0)));
    QVERIFY(!QFileInfo::exists(path("Zipped.zip/resources")));
}

// Checks that the window sets one default spell checker for both the edit and the highlighter
// class, and that a second window keeps it.
void TestPackCommands::windowSharesOneSpellChecker()
{
    // The default checkers are static and outlive a window, so one left by an earlier test has to
    // be cleared for the first window to set up its own.
    QSpellTextEdit::setDefaultChecker(nullptr);
    QSpellTextSyntaxHighlighter::setDefaultChecker(nullptr);
    MainWindow window { QString() };
    SpellChecker *checker = QSpellTextEdit::defaultChecker();
    // Without the system's en_US dictionary there is nothing to compare, so the test is skipped
    // instead of failing on such machines.
    if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/en_US.dic")))
        QSKIP("the en_US dictionary is not installed");
    QVERIFY(checker);
    QCOMPARE(QSpellTextSyntaxHighlighter::defaultChecker(), checker);
    QVERIFY(checker->suggest(QStringLiteral("helo")).contains(QStringLiteral("hello")));
    // A later window reuses the dictionary rather than opening another.
    MainWindow second { QString() };
    // Compares addresses while the first window is still alive, so an equal pointer means the same
    // object and not a new one at a reused address.
    QCOMPARE(QSpellTextEdit::defaultChecker(), checker);
}

// Makes the main function with a QApplication, which the widgets need. The class with Q_OBJECT is
// defined in this source file and not in a header, so the moc output has to be included after it.
QTEST_MAIN(TestPackCommands)
#include "tst_packcommands.moc"
