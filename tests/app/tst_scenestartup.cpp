// The window's own scene steps: the scene of the last session reopened at start-up, and the
// pack commands that replace the scene (a recent pack, a new pack).
#include "appfixtures.h"
#include "commandcontext.h"
#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "modalwatcher.h"
#include "propinstance.h"
#include "scenedocument.h"
#include "testfiles.h"
#include "tile.h"

#include <QAction>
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

class TestSceneStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reopensLastScene_data();
    void reopensLastScene();
    void recentPackEmptiesPropClipboard();
    void newPackStartsUnsavedSceneWithMap();

private:
    QString examples() const { return m_work->path() + "/examples"; }
    QString story() const { return examples() + "/story"; }

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
};

void TestSceneStartup::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestSceneStartup::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", examples() + "/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));
}

void TestSceneStartup::cleanup()
{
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
    QTest::newRow("no scene remembered") << "NO SCENE" << QByteArray() << false << ""
                                         << "";
    QTest::newRow("scene gone") << "harbour" << QByteArray() << false
                                << "The scene \"harbour\" that was open last time is no longer "
                                   "in the content packs."
                                << "";
    QTest::newRow("scene unreadable")
        << "wreck" << QByteArray("characters { this is not a scene") << false << ""
        << "Scene Editor | The scene \"%1\" that was open last time could not be opened. A "
           "new scene is open instead.";
    // The map it links is missing: nothing of it may stay behind for Save to write.
    QTest::newRow("linked map missing")
        << "stray" << QByteArray("mapName: \"nowhere\"\nscene_title: \"Stray\"\n") << false << ""
        << "Scene Editor | The scene \"%1\" that was open last time could not be opened. A "
           "new scene is open instead.";
}

void TestSceneStartup::reopensLastScene()
{
    QFETCH(QString, remembered);
    QFETCH(QByteArray, brokenFile);
    QFETCH(bool, opens);
    QFETCH(QString, status);
    QFETCH(QString, box);

    const QString brokenPath = story() + "/data/scenes/" + remembered + ".qvt.txt";
    if (!brokenFile.isEmpty())
        QVERIFY(writeFile(brokenPath, brokenFile));
    writeSettings({ { "duskwirelDir", story() }, { "activeScene", remembered } }, { examples() });

    ModalWatcher watcher;
    MainWindow window { QString() };
    SceneDocument *scene = window.getActiveScene();
    QCOMPARE(window.getActiveProjectPath(), story());
    QCOMPARE(scene->sceneName, opens ? remembered : QStringLiteral("New Scene"));
    QCOMPARE(scene->neverSaved, !opens);
    QCOMPARE(window.getMapView() != nullptr, opens);
    // A scene that is gone stays remembered; one that failed to open is not the open scene.
    QCOMPARE(window.getActiveSceneName(),
             opens || brokenFile.isEmpty() ? remembered : QStringLiteral("NO SCENE"));
    QCOMPARE(scene->actorsGroup->rowCount(), opens ? 2 : 0);
    QVERIFY(!window.isWindowModified());
    QCOMPARE(window.statusBar()->currentMessage(), status);
    if (box.isEmpty())
        QCOMPARE(watcher.boxes, QStringList());
    else
        QCOMPARE(watcher.boxes.last(), box.arg(QDir::toNativeSeparators(brokenPath)));
    if (!brokenFile.isEmpty())
        QCOMPARE(readFile(brokenPath), brokenFile);
}

void TestSceneStartup::recentPackEmptiesPropClipboard()
{
    writeSettings({ { "duskwirelDir", story() }, { "activeScene", "dockside" } }, { examples() });
    MainWindow window { QString() };
    SceneDocument *scene = window.getActiveScene();
    QVERIFY(scene->mapView);
    PropInstance *guard = scene->getActorAt(1);
    QVERIFY(guard && guard->tile);
    QGraphicsItem *copy = CommandContext::detachedCopy(guard->tile);
    QVERIFY(copy);
    window.getPropClipboard()->append(copy);

    QMenu *recent = window.findChild<QMenu *>("menuRecent_Content_Packs");
    QAction *entry = recent->actions().constFirst();
    QCOMPARE(entry->data().toString(), story());
    entry->trigger();
    QVERIFY(window.getPropClipboard()->isEmpty());
    QCOMPARE(window.findChild<QUndoStack *>()->count(), 0);
    QCOMPARE(window.getActiveProjectPath(), story());
    QCOMPARE(scene->sceneName, QStringLiteral("New Scene"));
}

void TestSceneStartup::newPackStartsUnsavedSceneWithMap()
{
    writeSettings({ { "duskwirelDir", story() }, { "activeScene", "dockside" } }, { examples() });
    MainWindow window { QString() };
    SceneDocument *scene = window.getActiveScene();
    QVERIFY(scene->mapView);
    window.getPropClipboard()->append(CommandContext::detachedCopy(scene->getActorAt(1)->tile));

    ContentPackDialogHooks::pickFolder = [this](QWidget *, const QString &, const QString &) {
        return examples();
    };
    bool answered = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *wizard = qobject_cast<QWizard *>(QApplication::activeModalWidget());
        if (!wizard || answered)
            return;
        answered = true;
        QTest::mouseClick(wizard->findChild<QToolButton *>("directoryEditButton"), Qt::LeftButton);
        QTest::keyClicks(wizard->findChild<QLineEdit *>("contentPackNameBox"), "Harbour");
        wizard->next();
        wizard->next();
        QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
    });
    poll.start(5);
    windowAction(window, "actionNew_Project")->trigger();
    poll.stop();

    QVERIFY(answered);
    QCOMPARE(window.getActiveProjectPath(), examples() + "/Harbour");
    QCOMPARE(scene->sceneName, QStringLiteral("New Scene"));
    QVERIFY(scene->neverSaved);
    QCOMPARE(scene->actorsGroup->rowCount(), 0);
    QVERIFY(window.getMapView());
    QCOMPARE(scene->mapView, window.getMapView());
    QCOMPARE(window.getActiveMapPackId(), window.getActiveProjectId());
    QVERIFY(window.isWindowModified());
    QVERIFY(window.getPropClipboard()->isEmpty());
    QCOMPARE(window.findChild<QUndoStack *>()->count(), 0);
}

QTEST_MAIN(TestSceneStartup)
#include "tst_scenestartup.moc"
