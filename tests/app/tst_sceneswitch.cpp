// Two scenes opened one after the other in the window: each is a document of its own, and
// nothing of the first reaches the second.
#include "appfixtures.h"
#include "commandcontext.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propertybrowser.h"
#include "recoverystore.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenesettings.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QUndoView>
#include <QtTest>

class TestSceneSwitch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachOpenedSceneIsItsOwnDocument_data();
    void eachOpenedSceneIsItsOwnDocument();
    void sceneThatDoesNotOpenLeavesTheOneShown();

private:
    // Open Scene, picking the scene of that name; a question about unsaved work is answered
    // with answer.
    void openScene(const QString &name, QMessageBox::StandardButton answer = QMessageBox::Discard);
    // One step on the scene: its title.
    void retitle(SceneDocument *scene, const QString &title);

    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

// The window on the example packs, with a second scene "harbour" on the same map.
void TestSceneSwitch::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(useExamplePacks(DUSKWIREL_SOURCE_DIR, m_work->path() + QStringLiteral("/examples")));
    const QString scenes = m_work->path() + QStringLiteral("/examples/story/data/scenes/");
    QVERIFY(QFile::copy(scenes + "dockside.qvt.txt", scenes + "harbour.qvt.txt"));
    m_window.reset(new MainWindow(QString()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    QVERIFY(m_window->getMapView());
}

void TestSceneSwitch::cleanup()
{
    m_window.reset();
    resetWindowTestState();
    m_work.reset();
}

void TestSceneSwitch::openScene(const QString &name, QMessageBox::StandardButton answer)
{
    // The question about unsaved work, if any, then the file picker, then a box that says why
    // the scene did not open: each answered as it comes.
    QTimer answerer;
    answerer.setInterval(10);
    connect(&answerer, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            QAbstractButton *button = box->button(answer);
            QTest::mouseClick(button ? button : box->buttons().first(), Qt::LeftButton);
            return;
        }
        auto *dialog = qobject_cast<QDialog *>(modal);
        auto *files = dialog ? dialog->findChild<QComboBox *>("fileDropdown") : nullptr;
        if (!files)
            return;
        const int row = files->findText(name, Qt::MatchContains);
        if (row < 0) {
            dialog->reject();
            return;
        }
        files->setCurrentIndex(row);
        dialog->accept();
    });
    answerer.start();
    windowAction(*m_window, "actionOpen_Scene")->trigger();
}

void TestSceneSwitch::retitle(SceneDocument *scene, const QString &title)
{
    SceneRecordEdit step(scene, QStringLiteral("Edit Scene Properties"));
    step.watchSettings();
    scene->sceneModel()->editSettings(
        [&](SceneSettings &settings) { settings.sceneTitle = title; });
}

void TestSceneSwitch::eachOpenedSceneIsItsOwnDocument_data()
{
    QTest::addColumn<QString>("second");
    // Another scene, and the same scene again: either is a new document.
    QTest::newRow("another scene") << QStringLiteral("harbour");
    QTest::newRow("the same scene") << QStringLiteral("dockside");
}

void TestSceneSwitch::eachOpenedSceneIsItsOwnDocument()
{
    QFETCH(QString, second);
    auto *history = m_window->findChild<QUndoView *>(QStringLiteral("undoHistoryView"));
    QVERIFY(history);
    m_window->findChild<QDockWidget *>(QStringLiteral("undoHistoryDockWidget"))->show();
    m_window->setFocus();

    QPointer<SceneDocument> first = m_window->sceneDocument();
    QPointer<QUndoStack> firstSteps = first->undoStack();
    const QString title = first->sceneModel()->settings().sceneTitle;
    retitle(first, QStringLiteral("First's edit"));
    QCOMPARE(history->model()->rowCount(), 2);
    first->recovery()->writeNow();
    RecoveryStore::instance()->flush();
    const QString firstCopy = first->recovery()->copyPath();
    QVERIFY(QFile::exists(firstCopy));
    QPointer<MapView> firstView = m_window->getMapView();

    openScene(second);

    // The first document went with its steps, its copy and its map view.
    QTRY_VERIFY(!first);
    QVERIFY(!firstSteps);
    QVERIFY(!firstView);
    RecoveryStore::instance()->flush();
    QVERIFY(!QFile::exists(firstCopy));
    SceneDocument *now = m_window->sceneDocument();
    QVERIFY(now);
    QCOMPARE(now->sceneName(), second);
    QCOMPARE(now->sceneModel()->settings().sceneTitle, title);
    QCOMPARE(now->undoStack()->count(), 0);
    QVERIFY(!m_window->isWindowModified());

    // The map view, the docks and the history show the new scene alone.
    MapView *view = m_window->getMapView();
    QVERIFY(view);
    QCOMPARE(view->sceneMap(), now->sceneMap());
    QCOMPARE(CommandContext::sceneMapView(now), view);
    QCOMPARE(m_window->findChild<PropertyBrowser *>()->scene(), now);
    QCOMPARE(history->stack(), now->undoStack());
    QCOMPARE(history->model()->rowCount(), 1);

    // Undo takes back nothing of the first in the new scene; its own step is its own.
    QAction *undo = windowAction(*m_window, "actionUndo");
    QVERIFY(!undo->isEnabled());
    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(now->sceneModel()->settings().sceneTitle, title);
    retitle(now, QStringLiteral("Second's edit"));
    QCOMPARE(history->model()->rowCount(), 2);
    QTRY_VERIFY(undo->isEnabled());
    undo->trigger();
    QCOMPARE(now->sceneModel()->settings().sceneTitle, title);
    QVERIFY(!undo->isEnabled());
}

void TestSceneSwitch::sceneThatDoesNotOpenLeavesTheOneShown()
{
    const QString scenes = m_work->path() + QStringLiteral("/examples/story/data/scenes/");
    QFile broken(scenes + "harbour.qvt.txt");
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("this is { not a scene");
    broken.close();
    SceneDocument *shown = m_window->sceneDocument();
    MapView *view = m_window->getMapView();

    openScene(QStringLiteral("harbour"), QMessageBox::Ok);

    // The box said why; the scene and its map view are the ones shown before.
    QCOMPARE(m_window->sceneDocument(), shown);
    QCOMPARE(m_window->getMapView(), view);
    QCOMPARE(shown->sceneName(), QStringLiteral("dockside"));
}

QTEST_MAIN(TestSceneSwitch)
#include "tst_sceneswitch.moc"
