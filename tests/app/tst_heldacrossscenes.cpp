// Keys and drags that find nothing to act on push no step (Duplicate with nothing selected, a
// prop's turn or level of detail with a region or node selected), and a copy taken in one scene
// pasted into the scene opened after it.
#include "appfixtures.h"
#include "commandcontext.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propinstance.h"
#include "regiondata.h"
#include "routedata.h"
#include "scenecontentsview.h"
#include "scenedocument.h"
#include "scenemap.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

class TestHeldAcrossScenes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void duplicateOfNothingIsNoStep_data();
    void duplicateOfNothingIsNoStep();
    void copyPastedIntoTheNextScene();
    void propKeysOnARegionOrNodeAreNoStep_data();
    void propKeysOnARegionOrNodeAreNoStep();

private:
    MapView *view() const { return m_window->getMapView(); }
    SceneDocument *scene() const { return m_window->getActiveScene(); }
    QUndoStack *stack() const { return scene()->undoStack(); }
    QList<PropInstance *> crates() const;
    // Copies the dockside crate at (3, 0, 4), then selects nothing: the clipboard holds it.
    void copyTheCrate();
    // The mouse over that cell, then Paste.
    void pasteOver(int x, int z);

    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestHeldAcrossScenes::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(useExamplePacks(DUSKWIREL_SOURCE_DIR, m_work->path() + QStringLiteral("/examples")));
    const QString scenes = m_work->path() + QStringLiteral("/examples/story/data/scenes/");
    QVERIFY(QFile::copy(scenes + "dockside.qvt.txt", scenes + "harbour.qvt.txt"));
    m_window.reset(new MainWindow(QString()));
    m_window->resize(1300, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    QVERIFY(view());
}

void TestHeldAcrossScenes::cleanup()
{
    m_window.reset();
    resetWindowTestState();
    m_work.reset();
}

QList<PropInstance *> TestHeldAcrossScenes::crates() const
{
    QList<PropInstance *> found;
    for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances()))
        if (prop->familyName() == QLatin1String("crate"))
            found.append(prop);
    return found;
}

void TestHeldAcrossScenes::copyTheCrate()
{
    PropInstance *crate = nullptr;
    for (PropInstance *prop : crates())
        if (prop->position() == QVector3(3, 0, 4))
            crate = prop;
    QVERIFY(crate);
    CommandContext::selectSceneObject(SceneObjectKind::PlacedObject, crate->uniqueId());
    QCOMPARE(view()->selectedObjects().size(), 1);
    view()->setFocus();
    windowAction(*m_window, "actionCopy")->trigger();
    view()->clearSelection();
    QVERIFY(view()->selectedObjects().isEmpty());
}

void TestHeldAcrossScenes::pasteOver(int x, int z)
{
    view()->setFocus();
    QTest::mouseMove(view()->viewport(), view()->mapFromScene(QPointF(MapView::gridToScene(x, z))));
    windowAction(*m_window, "actionPaste")->trigger();
}

void TestHeldAcrossScenes::duplicateOfNothingIsNoStep_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Duplicate by its key, the first step of a drag begun with Control held, and Cut.
    QTest::newRow("Ctrl+D") << int(Qt::Key_D) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Alt+D") << int(Qt::Key_D) << int(Qt::ControlModifier | Qt::AltModifier);
    QTest::newRow("Ctrl+drag on bare ground") << 0 << -1;
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier);
}

// Duplicate or Cut with nothing selected does nothing: no step, no modified mark, and the
// clipboard keeps what was copied.
void TestHeldAcrossScenes::duplicateOfNothingIsNoStep()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    copyTheCrate();
    if (QTest::currentTestFailed())
        return;
    const int steps = stack()->count();
    if (modifiers < 0) {
        QWidget *viewport = view()->viewport();
        const auto at = [this](int x, int z) {
            return view()->mapFromScene(QPointF(MapView::gridToScene(x, z)));
        };
        QTest::mouseMove(viewport, at(1, 8));
        QTest::mousePress(viewport, Qt::LeftButton, Qt::ControlModifier, at(1, 8));
        QVERIFY(view()->selectedObjects().isEmpty());
        QTest::mouseMove(viewport, at(2, 8));
        QTest::mouseMove(viewport, at(3, 8));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ControlModifier, at(3, 8));
    } else {
        QTest::keyClick(view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    QVERIFY2(stack()->count() == steps,
             qPrintable("a step was pushed: " + stack()->text(stack()->count() - 1)));
    QVERIFY(!m_window->isWindowModified());
    const int crateCount = int(crates().size());
    pasteOver(6, 6);
    QCOMPARE(int(crates().size()), crateCount + 1);
}

// A crate copied in one scene and pasted into the next: it lands in the second scene, as one
// step of the second scene's history, and its Undo and Redo act there.
void TestHeldAcrossScenes::copyPastedIntoTheNextScene()
{
    copyTheCrate();
    if (QTest::currentTestFailed())
        return;
    const QPointer<SceneDocument> first = scene();
    openSceneThrough(*m_window, "harbour");
    QTRY_COMPARE(scene()->sceneName(), QStringLiteral("harbour"));
    QVERIFY(scene() != first.data());
    const int crateCount = int(crates().size());
    QCOMPARE(stack()->count(), 0);

    pasteOver(6, 6);
    QCOMPARE(stack()->count(), 1);
    QCOMPARE(int(crates().size()), crateCount + 1);
    QVERIFY(m_window->isWindowModified());
    PropInstance *pasted = nullptr;
    for (PropInstance *crate : crates())
        if (crate->position() == QVector3(6, 0, 6))
            pasted = crate;
    QVERIFY(pasted);
    QCOMPARE(pasted->sceneModel(), scene()->sceneModel());
    // Drawn on the second scene's map.
    QVERIFY(mapTileOf(pasted));

    stack()->undo();
    QCOMPARE(int(crates().size()), crateCount);
    stack()->redo();
    QCOMPARE(int(crates().size()), crateCount + 1);
    QVERIFY(saveScene(scene()));
    QVERIFY(!m_window->isWindowModified());
}

void TestHeldAcrossScenes::propKeysOnARegionOrNodeAreNoStep_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    for (const QString &what : { QStringLiteral("region"), QStringLiteral("node") }) {
        const QByteArray kind = what.toLatin1();
        QTest::newRow(kind + ", R") << what << int(Qt::Key_R) << 0;
        QTest::newRow(kind + ", Shift+Right")
            << what << int(Qt::Key_Right) << int(Qt::ShiftModifier);
        QTest::newRow(kind + ", Alt+2") << what << int(Qt::Key_2) << int(Qt::AltModifier);
    }
}

// A turn and a level of detail are a prop's: with only a region or a route node selected they
// change nothing, and push nothing.
void TestHeldAcrossScenes::propKeysOnARegionOrNodeAreNoStep()
{
    QFETCH(QString, what);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    auto *contents = m_window->findChild<SceneContentsView *>();
    QVERIFY(contents);
    QAction *create = contents->findChild<QAction *>(what == "region" ? "actionCreate_Region"
                                                                      : "actionCreate_Path_Route");
    QVERIFY(create);
    create->trigger();
    if (what == "region") {
        RegionData *region =
            scene()->mapObjects().getRegionAt(scene()->mapObjects().regionCount() - 1);
        QVERIFY(region);
        CommandContext::selectSceneObject(SceneObjectKind::Region, region->uniqueId());
    } else {
        const QList<RouteData *> routes = scene()->mapObjects().patrolRoutes();
        QVERIFY(!routes.isEmpty());
        CommandContext::selectSceneObject(SceneObjectKind::Route, routes.last()->uniqueId());
    }
    QVERIFY(!view()->selectedObjects().isEmpty());
    const int steps = stack()->count();
    QTest::keyClick(view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY2(stack()->count() == steps,
             qPrintable("a step was pushed: " + stack()->text(stack()->count() - 1)));
}

QTEST_MAIN(TestHeldAcrossScenes)
#include "tst_heldacrossscenes.moc"
