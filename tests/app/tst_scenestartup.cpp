// The window's own scene steps: the scene of the last session reopened at start-up, File >
// Open Scene (a scene that cannot open says why), and the pack commands that replace the
// scene (a recent pack, a new pack).
#include "appfixtures.h"
#include "commandcontext.h"
#include "contentfile.h"
#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "dialogscript.h"
#include "heldmapobjects.h"
#include "mainwindow.h"
#include "mapview.h"
#include "modalwatcher.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenetreeview.h"
#include "testfiles.h"
#include "tile.h"

#include <memory>

#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItem>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUndoStack>
#include <QWizard>
#include <QtTest>

// Runs whole-window checks on what happens to the open scene, its map view, the prop clipboard and
// the undo stack when a scene is reopened, opened or replaced. Each test works on a fresh copy of
// the example packs and, before it builds its own MainWindow, writes the settings that name the
// pack and the last scene, since the window acts on them while it is constructed. Modal dialogs
// are answered by helpers set up before the action that raises them. The two data-driven tests
// share failureText(), which completes the expected box text with the paths and the reader's own
// error.
class TestSceneStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reopensLastScene_data();
    void reopensLastScene();
    void openSceneSaysWhy_data();
    void openSceneSaysWhy();
    void recentPackEmptiesPropClipboard();
    void newPackStartsUnsavedSceneWithMap();

private:
    // The box text of a failed open: %1 the file's path, %2 the reader's reason for the file
    // at that path below the story pack.
    QString failureText(QString text, const QString &path, const QString &unreadable) const;
    QString examples() const { return m_work->path() + "/examples"; }
    QString story() const { return examples() + "/story"; }

    // One home directory serves the whole run, while m_work is replaced by init() before each test
    // and each data row.
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
};

void TestSceneStartup::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    // Registers the "editor" resources explicitly, as Qt requires when they are linked in from a
    // static library.
    Q_INIT_RESOURCE(editor);
}

void TestSceneStartup::init()
{
    // Resetting the pointer deletes the previous copy, so a wreck.qvt.txt or a new pack written by
    // one row cannot be found by the next.
    m_work.reset(new QTemporaryDir);
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", examples() + "/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));
}

void TestSceneStartup::cleanup()
{
    // This runs even after a failed check has returned early from a test. The window is a local of
    // the test function, so it is already destroyed when the hooks, the registry and the settings
    // are cleared. The folder hook captures the test object and must not carry over into the next
    // test.
    ContentPackDialogHooks::reset();
    ClearContentPackRegistry(ContentPackRegistry());
    removeSettings();
}

void TestSceneStartup::reopensLastScene_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QByteArray>("brokenFile"); // written as "<remembered>.qvt.txt" when set
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("box");

    QTest::newRow("scene of the pack") << "dockside" << QByteArray() << true << "File loaded"
                                       << "";
    // "NO SCENE" is also what getActiveSceneName() gives when no scene is open. Here it is an
    // ordinary state, so neither a status message nor a box is expected, unlike the row below,
    // where a named scene has gone.
    QTest::newRow("no scene remembered") << "NO SCENE" << QByteArray() << false << ""
                                         << "";
    QTest::newRow("scene gone") << "harbour" << QByteArray() << false
                                << "The scene \"harbour\" that was open last time is no longer "
                                   "in the content packs."
                                << "";
    // Each says why, as File > Open Scene does.
    QTest::newRow("scene unreadable")
        << "wreck" << QByteArray("characters { this is not a scene") << false << ""
        << "Scene Editor | The scene \"%1\" that was open last time could not be opened. A "
           "new scene is open instead.\n\nThe scene file %1 is not a valid scene file:\n%2";
    // The map it links is missing: nothing of it may stay behind for Save to write.
    QTest::newRow("linked map missing")
        << "stray" << QByteArray("mapName: \"nowhere\"\nscene_title: \"Stray\"\n") << false << ""
        << "Scene Editor | The scene \"%1\" that was open last time could not be opened. A "
           "new scene is open instead.\n\nThe scene %1 cannot be opened: its map \"nowhere\" is "
           "in none of the content packs in use.";
}

void TestSceneStartup::reopensLastScene()
{
    QFETCH(QString, remembered);
    QFETCH(QByteArray, brokenFile);
    QFETCH(bool, opens);
    QFETCH(QString, status);
    QFETCH(QString, box);

    // The path is built for every row, but a file is written there only when the row brings
    // content. For "harbour" nothing exists at it, which is what makes that scene gone.
    const QString brokenPath = story() + "/data/scenes/" + remembered + ".qvt.txt";
    if (!brokenFile.isEmpty())
        QVERIFY(writeFile(brokenPath, brokenFile));
    writeSettings({ { "duskwirelDir", story() }, { "activeScene", remembered } }, { examples() });

    // The watcher has to exist before the window, because the boxes under test come up inside the
    // MainWindow constructor.
    ModalWatcher watcher;
    MainWindow window { QString() };
    SceneDocument *scene = window.getActiveScene();
    QCOMPARE(window.getActiveProjectPath(), story());
    QCOMPARE(scene->sceneName(), opens ? remembered : QStringLiteral("New Scene"));
    QCOMPARE(scene->filePath().isEmpty(), !opens);
    // A map view exists only together with an opened scene, so the fallback "New Scene" is
    // expected to have none.
    QCOMPARE(window.getMapView() != nullptr, opens);
    // A scene that is gone stays remembered; one that failed to open is not the open scene.
    QCOMPARE(window.getActiveSceneName(),
             opens || brokenFile.isEmpty() ? remembered : QStringLiteral("NO SCENE"));
    // The actor rows show whether content was really loaded: dockside has two, and a scene that
    // failed to open must leave none behind in the new one.
    QCOMPARE(sceneGroup(scene, SceneDataKind::Actor)->rowCount(), opens ? 2 : 0);
    QVERIFY(!window.isWindowModified());
    QCOMPARE(window.statusBar()->currentMessage(), status);
    if (box.isEmpty())
        QCOMPARE(watcher.boxes, QStringList());
    else
        QCOMPARE(watcher.boxes.last(), failureText(box, brokenPath, brokenPath));
    // A failed open must leave the broken file byte for byte as it was.
    if (!brokenFile.isEmpty())
        QCOMPARE(readFile(brokenPath), brokenFile);
}

QString TestSceneStartup::failureText(QString text, const QString &path,
                                      const QString &unreadable) const
{
    // The reader's reason is not written out in the test data. The same file is parsed again here
    // and LastParseError() supplies the wording, with the message type picked by ".qvm" in the
    // path: a map for wreck.qvm.txt, a scene for wreck.qvt.txt.
    if (text.contains(QLatin1String("%2"))) {
        const std::unique_ptr<google::protobuf::Message> parsed(LoadProtobufFile(
            unreadable,
            unreadable.contains(QLatin1String(".qvm")) ? ruravor::MapDef::descriptor()
                                                       : ruravor::SceneDef::descriptor(),
            ContentPackLocation(), false));
        // If the file parses after all, or no reason was recorded, the returned text matches no
        // box, so the caller's comparison fails and shows which file was at fault.
        if (parsed || LastParseError().isEmpty())
            return QStringLiteral("(%1 parses)").arg(unreadable);
        text.replace(QLatin1String("%2"), LastParseError());
    }
    // Replaces every %1, which matters for the start-up texts that name the scene file twice.
    return text.replace(QLatin1String("%1"), QDir::toNativeSeparators(path));
}

void TestSceneStartup::openSceneSaysWhy_data()
{
    QTest::addColumn<QByteArray>("scene"); // written as "wreck.qvt.txt"
    QTest::addColumn<QByteArray>("map"); // written as "wreck.qvm.txt" when set
    // Only a scene file that does not parse leaves the open scene alone. In the other rows the
    // scene file itself can be read and the trouble lies with its map, and by then the old scene
    // has been given up.
    QTest::addColumn<bool>("sceneStays"); // the scene that was open stays open
    QTest::addColumn<QString>("box");

    QTest::newRow("does not parse")
        << QByteArray("characters { this is not a scene") << QByteArray() << true
        << "Scene Editor | The scene file %1 is not a valid scene file:\n%2";
    QTest::newRow("no map link")
        << QByteArray("scene_title: \"Wreck\"\n") << QByteArray() << false
        << "Scene Editor | The scene %1 cannot be opened: it links no map. A scene opens with "
           "the map it is linked to.";
    QTest::newRow("map missing")
        << QByteArray("mapName: \"nowhere\"\n") << QByteArray() << false
        << "Scene Editor | The scene %1 cannot be opened: its map \"nowhere\" is in none of "
           "the content packs in use.";
    // The doubled backslash puts the four characters \000 into the file, an octal escape that the
    // text format reads as one NUL byte. The box has to show that byte as the visible text \x00
    // instead of cutting the name short at "dock".
    QTest::newRow("map name holding NUL")
        << QByteArray("mapName: \"dock\\000side\"\n") << QByteArray() << false
        << "Scene Editor | The scene %1 cannot be opened: its map \"dock\\x00side\" is in none "
           "of the content packs in use.";
    // %3 stands for the map file's path and is filled in by the test itself, since failureText()
    // knows only %1 and %2. Here %1 is the scene's path while %2 is the reason for the map.
    QTest::newRow("map does not parse")
        << QByteArray("mapName: \"wreck\"\n") << QByteArray("props { this is not a map") << false
        << "Scene Editor | The scene %1 cannot be opened: its map file " + QString("%3")
            + " cannot be read.\n%2";
}

void TestSceneStartup::openSceneSaysWhy()
{
    QFETCH(QByteArray, scene);
    QFETCH(QByteArray, map);
    QFETCH(bool, sceneStays);
    QFETCH(QString, box);

    const QString scenePath = story() + "/data/scenes/wreck.qvt.txt";
    const QString mapPath = story() + "/data/maps/wreck.qvm.txt";
    QVERIFY(writeFile(scenePath, scene));
    if (!map.isEmpty())
        QVERIFY(writeFile(mapPath, map));
    writeSettings({ { "duskwirelDir", story() }, { "activeScene", "dockside" } }, { examples() });
    MainWindow window { QString() };
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // dockside must be open with its map first, otherwise the checks below could not tell a scene
    // that stayed from one that was dropped.
    QVERIFY(window.getMapView());

    SeenBox seen;
    // The steps are queued before the action is triggered, because trigger() does not return until
    // the dialogs are closed. The first picks wreck in the file picker, the second records the box
    // and presses OK, and done() then confirms that both were used.
    DialogScript script({
        [](QWidget *picker) {
            auto *files = picker->findChild<QComboBox *>("fileDropdown");
            QVERIFY(files);
            const int wreck = files->findText(QStringLiteral("wreck"), Qt::MatchContains);
            QVERIFY(wreck >= 0);
            files->setCurrentIndex(wreck);
            qobject_cast<QDialog *>(picker)->accept();
        },
        answerBox(&seen, QStringLiteral("OK")),
    });
    windowAction(window, "actionOpen_Scene")->trigger();
    QVERIFY(script.done());
    box.replace(QLatin1String("%3"), QDir::toNativeSeparators(mapPath));
    // The last argument names the file whose parse error is quoted: the map when the row wrote
    // one, otherwise the scene. It has no effect on texts without %2.
    QCOMPARE(seen.title + " | " + seen.text,
             failureText(box, scenePath, map.isEmpty() ? scenePath : mapPath));

    SceneDocument *document = window.getActiveScene();
    if (sceneStays) {
        QCOMPARE(document->sceneName(), QStringLiteral("dockside"));
        QCOMPARE(window.getActiveSceneName(), QStringLiteral("dockside"));
        QVERIFY(window.getMapView());
    } else {
        // The scene that was open has gone: the window shows the new scene the document is.
        QCOMPARE(document->sceneName(), QStringLiteral("New Scene"));
        QCOMPARE(window.getActiveSceneName(), QStringLiteral("NO SCENE"));
        QVERIFY(!window.getMapView());
    }
    QVERIFY(!window.isWindowModified());
    QCOMPARE(readFile(scenePath), scene);
}

void TestSceneStartup::recentPackEmptiesPropClipboard()
{
    writeSettings({ { "duskwirelDir", story() }, { "activeScene", "dockside" } }, { examples() });
    MainWindow window { QString() };
    SceneDocument *scene = window.getActiveScene();
    QVERIFY(CommandContext::sceneMapView(scene));
    PropInstance *guard = scene->actors().getActorAt(1);
    // The actor must stand on a map tile, as it is copied below as a placed object of the map.
    QVERIFY(guard && mapTileOf(guard));
    window.mapClipboard()->props().append(scene->mapObjects().copyMapObjects(
        { { SceneObjectKind::PlacedObject, guard->uniqueId() } }));
    QCOMPARE(window.mapClipboard()->props().size(), 1);

    QMenu *recent = window.findChild<QMenu *>("menuRecent_Content_Packs");
    // The first recent entry is the pack already in use, so the path is the same before and after.
    // The scene must still be replaced and the clipboard emptied, without relying on a change of
    // path.
    QAction *entry = recent->actions().constFirst();
    QCOMPARE(entry->data().toString(), story());
    entry->trigger();
    QVERIFY(window.mapClipboard()->props().isEmpty());
    QCOMPARE(window.sceneDocument()->undoStack()->count(), 0);
    QCOMPARE(window.getActiveProjectPath(), story());
    // Another pack's scene is another document.
    QCOMPARE(window.getActiveScene()->sceneName(), QStringLiteral("New Scene"));
}

void TestSceneStartup::newPackStartsUnsavedSceneWithMap()
{
    writeSettings({ { "duskwirelDir", story() }, { "activeScene", "dockside" } }, { examples() });
    MainWindow window { QString() };
    SceneDocument *scene = window.getActiveScene();
    QVERIFY(CommandContext::sceneMapView(scene));
    window.mapClipboard()->props().append(scene->mapObjects().copyMapObjects(
        { { SceneObjectKind::PlacedObject, scene->actors().getActorAt(1)->uniqueId() } }));

    // Stands in for the folder dialog, so the button click below returns at once with the examples
    // folder and no second dialog has to be answered.
    ContentPackDialogHooks::pickFolder = [this](QWidget *, const QString &, const QString &) {
        return examples();
    };
    bool answered = false;
    QTimer poll;
    // The wizard blocks inside trigger(), so it is driven from a timer that fires in its event
    // loop. Ticks before the wizard is the active modal widget do nothing.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *wizard = qobject_cast<QWizard *>(QApplication::activeModalWidget());
        if (!wizard || answered)
            return;
        // Set before the clicks, so that a further tick during them or while the wizard is still
        // open does not fill it in again.
        answered = true;
        QTest::mouseClick(wizard->findChild<QToolButton *>("directoryEditButton"), Qt::LeftButton);
        QTest::keyClicks(wizard->findChild<QLineEdit *>("contentPackNameBox"), "Harbour");
        // QWizard leaves a page only when it validates, so the folder and the name are entered
        // before moving on.
        wizard->next();
        wizard->next();
        QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
    });
    poll.start(5);
    windowAction(window, "actionNew_Project")->trigger();
    poll.stop();

    QVERIFY(answered);
    // The pack's folder is the chosen folder plus the typed name: examples() and "Harbour" give
    // examples/Harbour.
    QCOMPARE(window.getActiveProjectPath(), examples() + "/Harbour");
    // The new pack's scene is a document of its own.
    scene = window.getActiveScene();
    QCOMPARE(scene->sceneName(), QStringLiteral("New Scene"));
    QVERIFY(scene->filePath().isEmpty());
    QCOMPARE(sceneGroup(scene, SceneDataKind::Actor)->rowCount(), 0);
    QVERIFY(window.getMapView());
    QCOMPARE(CommandContext::sceneMapView(scene), window.getMapView());
    // The map on view belongs to the new pack, not to the story pack that was open before.
    QCOMPARE(window.getActiveMapPackId(), window.getActiveProjectId());
    // Unlike the "New Scene" left by a failed open, this one counts as modified. The undo stack is
    // empty all the same, so the unsaved state does not come from an undoable command.
    QVERIFY(window.isWindowModified());
    QVERIFY(window.mapClipboard()->props().isEmpty());
    QCOMPARE(window.sceneDocument()->undoStack()->count(), 0);
}

QTEST_MAIN(TestSceneStartup)
#include "tst_scenestartup.moc"
