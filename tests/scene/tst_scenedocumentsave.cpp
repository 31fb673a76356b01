/*
 * Drives a real MainWindow on a small content pack in a temporary folder and checks which files a
 * save leaves and what name, map and modified state the scene has afterwards. A test writes and
 * opens its pack with openPack, queues the user's answers in a DialogScript and then calls
 * saveScene or saveSceneAs, whose dialogs take those answers in order. The script has to exist
 * before the save call, because the dialogs come up while that call runs. Folder, window and pack
 * registry are renewed for each test; the temporary home is set once for the run.
 */
#include "appfixtures.h"
#include "contentindex.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenefixture.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenesettings.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>

#include <QtTest>

// Save and Save As through the real window, with its pack open, answered as a user would.
class TestSceneDocumentSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void saveAsNames_data();
    void saveAsNames();
    void mapQuestion_data();
    void mapQuestion();
    void cancelledOverwriteKeepsEverything();
    void saveAsOntoAnotherSourceOfItsOutput_data();
    void saveAsOntoAnotherSourceOfItsOutput();
    void saveRefusals_data();
    void saveRefusals();
    void newSceneHasNoFileUntilItsFirstSave();

private:
    QString path(const QString &relative) const { return m_work->path() + "/" + relative; }
    // Ends in a slash so that file names can be appended directly; comparisons with a path from
    // the document go through cleanPath, which drops it.
    QString scenes() const { return path("Pack/data/scenes/"); }
    void openPack(bool binary, bool readOnly = false);
    // One step that gives the scene that title.
    void editTitle(const QString &title);

    QTemporaryDir m_home;
    // Declared before the window: members are destroyed in reverse order, so the window is gone
    // before its folder is deleted.
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
    // The scene the window shows: each scene opened is a document of its own.
    SceneDocument *shownScene() const { return m_window->getActiveScene(); }
};

void TestSceneDocumentSave::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

void TestSceneDocumentSave::init()
{
    // Replacing the pointer also deletes the previous test's folder; its window was already
    // destroyed in cleanup.
    m_work.reset(new QTemporaryDir);
    m_window.reset(new MainWindow(QString()));
}

void TestSceneDocumentSave::cleanup()
{
    // The window goes first, so it never runs on with packs that are no longer registered.
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

// Both forms of the project file come from the same text, so a binary pack differs from a text one
// in its storage alone. The checks in here return from this helper and not from the test that
// called it, which would go on after a failure.
void TestSceneDocumentSave::openPack(bool binary, bool readOnly)
{
    QByteArray project = "project_id: \"pack\"\nproject_name: \"Pack\"\nproject_version: \"1\"\n";
    if (readOnly)
        project += "read_only: true\n";
    if (binary) {
        // The binary form is made by parsing the text into a ProjectDef and serialising that, so
        // it needs no second description of the pack.
        ruravor::ProjectDef def;
        QVERIFY(google::protobuf::TextFormat::ParseFromString(project.toStdString(), &def));
        writeFile(path("Pack/project.cpack.bytes"),
                  QByteArray::fromStdString(def.SerializeAsString()));
    } else {
        writeFile(path("Pack/project.cpack.txt"), project);
    }
    // Made up front, so a listing of the scenes folder starts from an existing, empty folder even
    // where the save is refused.
    QDir().mkpath(scenes());
    m_window->openContentPack(path("Pack"), false);
    // The id comes from the project file just written; tests that link a map pass the same "pack"
    // as its owner.
    QCOMPARE(m_window->getActiveProjectId(), QStringLiteral("pack"));
    shownScene()->newScene();
}

void TestSceneDocumentSave::editTitle(const QString &title)
{
    editSceneSettings(shownScene(),
                      [&title](SceneSettings &settings) { settings.sceneTitle = title; });
}

// The rows fix how a typed name becomes a file name: known suffixes are dropped, also from the
// middle, and the pack's own are added. So "a.txt.b" becomes the scene "a.b" in "a.b.qvt.txt", and
// "Docks.qvt.txt" typed in a binary pack is written as "Docks.qvt.bytes".
void TestSceneDocumentSave::saveAsNames_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written"); // empty: refused, nothing written
    QTest::addColumn<QString>("sceneName");

    QTest::newRow("plain") << false << "Docks"
                           << "Docks.qvt.txt"
                           << "Docks";
    QTest::newRow("suffixes typed, binary pack") << true << "Docks.qvt.txt"
                                                 << "Docks.qvt.bytes"
                                                 << "Docks";
    QTest::newRow("inner suffix") << false << "a.txt.b"
                                  << "a.b.qvt.txt"
                                  << "a.b";
    // Refused although the folder "old" exists, so the refusal is about the separator and not
    // about a missing folder.
    QTest::newRow("folder part") << false << "old/Docks"
                                 << ""
                                 << "New Scene";
    // Outside Windows a backslash is a legal character in a file name, yet it is expected to be
    // refused like a slash.
    QTest::newRow("backslash") << false << "old\\Docks"
                               << ""
                               << "New Scene";
    // Nothing is left once the suffixes are dropped, and a scene needs a name.
    QTest::newRow("only suffixes") << false << ".qvt.txt"
                                   << ""
                                   << "New Scene";
}

void TestSceneDocumentSave::saveAsNames()
{
    QFETCH(bool, binary);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QString, sceneName);

    openPack(binary);
    QDir().mkpath(scenes() + "old");
    DialogScript script({ DialogScript::typeAndAccept(typed) });
    const bool saved = m_window->saveSceneAs();
    // An empty "written" stands for a refusal, so the same column decides the expected return
    // value and the expected files.
    QCOMPARE(saved, !written.isEmpty());
    QCOMPARE(shownScene()->sceneName(), sceneName);
    QStringList expected = { "old" };
    if (!written.isEmpty())
        expected.append(written);
    // The sort goes by character code, so "Docks.qvt.txt" with its capital comes before "old".
    expected.sort();
    // Compares the whole folder and not just the new file, so a leftover temporary file or a
    // second form of the scene would fail the test too.
    QCOMPARE(fileTree(scenes(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), expected);
    if (saved) {
        QCOMPARE(shownScene()->mapName(), sceneName); // a new scene without a map takes its name
        QVERIFY(!shownScene()->filePath().isEmpty());
        QVERIFY(!m_window->isWindowModified());
    }
}

// A saved scene that has a map is asked whether the new scene shares it or gets a copy. Without a
// map there is nothing to ask and the scene takes its new name as map name, while a scene never
// saved keeps the map it was linked to.
void TestSceneDocumentSave::mapQuestion_data()
{
    QTest::addColumn<bool>("neverSaved");
    QTest::addColumn<QString>("map");
    QTest::addColumn<QString>("answer"); // empty: no question expected
    QTest::addColumn<QString>("mapAfter");

    QTest::newRow("saved, duplicate") << false << "Docks"
                                      << "Duplicate Map"
                                      << "Docks2";
    QTest::newRow("saved, existing") << false << "Docks"
                                     << "Use Existing Map"
                                     << "Docks";
    QTest::newRow("saved, no map") << false << "NO MAP"
                                   << ""
                                   << "Docks2";
    QTest::newRow("new, linked map") << true << "Harbour"
                                     << ""
                                     << "Harbour";
}

void TestSceneDocumentSave::mapQuestion()
{
    QFETCH(bool, neverSaved);
    QFETCH(QString, map);
    QFETCH(QString, answer);
    QFETCH(QString, mapAfter);

    openPack(false);
    // Saved through the document with a full path, which needs no dialog, so the script below
    // covers Save As alone.
    if (!neverSaved)
        QVERIFY(shownScene()->save(scenes() + "Docks.qvt.txt"));
    // As the Story Data dock links a map, or the window's "NO MAP".
    shownScene()->linkMap(map, false, QStringLiteral("pack"));
    // The name is asked first and the map second; the steps must stand in that order.
    QList<DialogScript::Step> steps = { DialogScript::typeAndAccept("Docks2") };
    if (!answer.isEmpty())
        steps.append(DialogScript::press(answer));
    DialogScript script(steps);
    QVERIFY(m_window->saveSceneAs());
    // Holds both ways: two dialogs where an answer is given, one where no question is expected.
    QCOMPARE(script.shown(), steps.size());
    QCOMPARE(shownScene()->mapName(), mapAfter);
    // The window's own map name is held to the new value in the rows where the save changes the
    // map, those that end at "Docks2".
    QCOMPARE(m_window->getActiveMapName(),
             mapAfter == map ? m_window->getActiveMapName() : mapAfter);
    QVERIFY(QFile::exists(scenes() + "Docks2.qvt.txt"));
}

void TestSceneDocumentSave::cancelledOverwriteKeepsEverything()
{
    openPack(false);
    // The typed "Docks" meets this file only after the suffix is added, so the check for an
    // existing file has to use the completed name.
    writeFile(scenes() + "Docks.qvt.txt", "old bytes");
    DialogScript script({ DialogScript::typeAndAccept("Docks"), DialogScript::press("Cancel") });
    QVERIFY(!m_window->saveSceneAs());
    QCOMPARE(script.shown(), 2);
    // Index 0 is the name dialog, index 1 the question about the existing file.
    QVERIFY(script.texts().at(1).startsWith("Overwrite Existing File"));
    QCOMPARE(shownScene()->sceneName(), QStringLiteral("New Scene"));
    QVERIFY(shownScene()->filePath().isEmpty());
    QCOMPARE(readFile(scenes() + "Docks.qvt.txt"), QByteArray("old bytes"));
}

// Each planted file matches "Bay" once its folder and letter case are set aside, which makes it a
// second source of the same output: old/bay.qvt.txt and BAY.qvt.txt for the scene,
// maps/old/Bay.qvm.txt for the duplicated map.
void TestSceneDocumentSave::saveAsOntoAnotherSourceOfItsOutput_data()
{
    QTest::addColumn<QString>("other"); // below the pack; builds to what Save As writes
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("duplicateMap");
    QTest::newRow("scene in a sub-folder, Cancel") << "data/scenes/old/bay.qvt.txt"
                                                   << "Cancel" << false;
    QTest::newRow("scene in a sub-folder, Replace") << "data/scenes/old/bay.qvt.txt"
                                                    << "Replace" << false;
    QTest::newRow("scene in another letter case, Replace") << "data/scenes/BAY.qvt.txt"
                                                           << "Replace" << false;
    QTest::newRow("duplicated map onto a map in a sub-folder, Cancel")
        << "data/maps/old/Bay.qvm.txt"
        << "Cancel" << true;
    QTest::newRow("duplicated map onto a map in a sub-folder, Replace")
        << "data/maps/old/Bay.qvm.txt"
        << "Replace" << true;
}

void TestSceneDocumentSave::saveAsOntoAnotherSourceOfItsOutput()
{
    QFETCH(QString, other);
    QFETCH(QString, answer);
    QFETCH(bool, duplicateMap);
    // A saved scene with its own map open, so that Save As offers to duplicate it.
    writeFile(path("Pack/data/maps/Docks.qvm.txt"), "numX: 2\nnumZ: 2\n");
    // The map file is written before the pack is opened, so it is already there when the pack is
    // read.
    openPack(false);
    QVERIFY(m_window->openMapWindow(path("Pack/data/maps/Docks.qvm.txt"), "pack", false));
    QVERIFY(m_window->getMapView());
    // The scene is asked for again here, as opening the map can replace the document the window
    // shows.
    shownScene()->linkMap(path("Pack/data/maps/Docks.qvm.txt"), false, QStringLiteral("pack"));
    QVERIFY(shownScene()->save(scenes() + "Docks.qvt.txt"));
    QCOMPARE(shownScene()->sceneName(), QStringLiteral("Docks"));
    writeFile(path("Pack/" + other), "");
    // The file was added after the pack opened, so the index is told of it directly instead of
    // waiting for it to be noticed.
    ContentIndex::instance()->updateFile(path("Pack/" + other));
    // Taken after the other source is planted, so that after Cancel it must still be listed.
    const QStringList before = fileTree(path("Pack"));

    // The name and the map's are asked first, then what the files would replace.
    DialogScript script({ DialogScript::typeAndAccept("Bay"),
                          DialogScript::press(duplicateMap ? "Duplicate Map" : "Use Existing Map"),
                          DialogScript::press(answer) });
    const bool saved = m_window->saveSceneAs();
    if (answer == "Cancel") {
        // The question came, named the other file, and nothing changed.
        QCOMPARE(script.shown(), 3);
        const QString question = script.texts().at(2);
        QVERIFY2(question.startsWith("Overwrite Existing File") && question.contains(other),
                 qPrintable(question));
        QVERIFY(!saved);
        QCOMPARE(shownScene()->sceneName(), QStringLiteral("Docks"));
        // Cancel at the last question also takes back the answer given to the map question before
        // it.
        QCOMPARE(shownScene()->mapName(), QStringLiteral("Docks"));
        QCOMPARE(fileTree(path("Pack")), before);
        return;
    }
    QVERIFY(script.done());
    QVERIFY(saved);
    QCOMPARE(shownScene()->sceneName(), QStringLiteral("Bay"));
    // The other source of the output is gone; what Save As wrote is the one left.
    QVERIFY(!QFileInfo::exists(path("Pack/" + other)));
    // The index must drop the file as well, or the next save would still count it as a source of
    // that output.
    QVERIFY(!ContentIndex::instance()->entryForPath(path("Pack/" + other)).isValid());
    QVERIFY(QFileInfo::exists(scenes() + "Bay.qvt.txt"));
    if (duplicateMap)
        QVERIFY(QFileInfo::exists(path("Pack/data/maps/Bay.qvm.txt")));
}

void TestSceneDocumentSave::saveRefusals_data()
{
    QTest::addColumn<QString>("pack"); // "none", "read-only"
    QTest::addColumn<QString>("box");

    QTest::newRow("no pack") << "none"
                             << "No active Content Pack!";
    QTest::newRow("read-only pack") << "read-only"
                                    << "Read-Only Content Pack";
}

void TestSceneDocumentSave::saveRefusals()
{
    QFETCH(QString, pack);
    QFETCH(QString, box);

    // In the "none" row the window stays as init made it, with no pack opened.
    if (pack == "read-only")
        openPack(false, true);
    SceneDocument *scene = shownScene();
    DialogScript script({ DialogScript::press("OK") });
    QVERIFY(!m_window->saveScene());
    QCOMPARE(script.shown(), 1); // once, although a new scene goes on as Save As
    QVERIFY(script.texts().first().startsWith(box));
    // Without a pack openPack never made the scenes folder, so there is nothing to list.
    if (pack != "none")
        QCOMPARE(fileTree(scenes()), QStringList());
}

// A new scene has no file: untouched it is not unsaved and goes without a question; its first
// Save asks for its name, and from then on it is known by the file written.
void TestSceneDocumentSave::newSceneHasNoFileUntilItsFirstSave()
{
    openPack(false);
    m_window->resetScene();
    QVERIFY(shownScene()->filePath().isEmpty());
    QCOMPARE(shownScene()->sceneName(), QStringLiteral("New Scene"));
    QVERIFY(!shownScene()->isModified());
    QVERIFY(!m_window->isWindowModified());
    {
        // An empty script expects silence. Each script lives in a block of its own, so it ends
        // before the next one starts answering.
        DialogScript none({});
        QVERIFY(m_window->maybeSaveScene());
        QCOMPARE(none.shown(), 0);
    }

    editTitle(QStringLiteral("Pier at dawn"));
    QVERIFY(m_window->isWindowModified());
    {
        DialogScript named({ DialogScript::typeAndAccept("Pier") });
        QVERIFY(m_window->saveScene());
        QCOMPARE(named.shown(), 1);
    }
    QCOMPARE(shownScene()->filePath(), QDir::cleanPath(scenes() + "Pier.qvt.txt"));
    QCOMPARE(shownScene()->sceneName(), QStringLiteral("Pier"));
    // cleanPath removes the trailing slash of scenes(), which the document's folder does not have.
    QCOMPARE(shownScene()->scenesFolder(), QDir::cleanPath(scenes()));
    QVERIFY(!m_window->isWindowModified());
    // Title and file name are separate: the name typed in the dialog leaves the edited title as it
    // was.
    QVERIFY(readFile(scenes() + "Pier.qvt.txt").contains("scene_title: \"Pier at dawn\""));

    // Saved once, Save writes that file without asking.
    editTitle(QStringLiteral("Pier at noon"));
    {
        DialogScript none({});
        QVERIFY(m_window->saveScene());
        QCOMPARE(none.shown(), 0);
    }
    QVERIFY(readFile(scenes() + "Pier.qvt.txt").contains("scene_title: \"Pier at noon\""));
    // The second save replaced the first file and left no other beside it.
    QCOMPARE(fileTree(scenes()), QStringList { "Pier.qvt.txt" });

    // A new scene after it has no file again.
    m_window->resetScene();
    QVERIFY(shownScene()->filePath().isEmpty());
    QCOMPARE(shownScene()->sceneName(), QStringLiteral("New Scene"));
    QVERIFY(!m_window->isWindowModified());
}

QTEST_MAIN(TestSceneDocumentSave)
#include "tst_scenedocumentsave.moc"
