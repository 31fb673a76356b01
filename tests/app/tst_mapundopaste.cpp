// Paste through the window: the copies land under the mouse, or beside the originals when the
// mouse is not over the map; a paste off the map asks to make the map larger, as a drop does,
// and the larger map is part of the paste's step. Selecting is no step.
#include "appfixtures.h"
#include "dialogscript.h"
#include "mainwindow.h"
#include "mapselection.h"
#include "mapview.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "tile.h"

#include <google/protobuf/text_format.h>

#include <QFile>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

namespace {

// The example map: x 1 to 9, z 1 to 8; two crates at (3, 4) and (4, 4).
const QRect ExampleExtent(1, 1, 9, 8);

QString cellText(const QVector3 &position)
{
    return QStringLiteral("(%1, %2)").arg(position.x).arg(position.z);
}

} // namespace

class TestMapUndoPaste : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void selectingIsNoStep();
    void pastePlacement_data();
    void pastePlacement();
    void pasteBesidePropsFarApart();

private:
    MapView *view() const { return m_window->getMapView(); }
    SceneDocument *scene() const { return m_window->getActiveScene(); }
    QUndoStack *stack() const { return scene()->undoStack(); }
    QPoint cellPoint(int x, int z) const
    {
        return view()->mapFromScene(QPointF(MapView::gridToScene(x, z)));
    }
    QList<PropInstance *> crates() const;
    void clickTile(const PropInstance *prop);
    // The cells of the selected props, in order.
    QStringList selectedCells() const;
    // The cells of the props the map file holds of that definition, and its extent.
    QStringList savedCells(const char *definition, QRect *extent) const;

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestMapUndoPaste::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestMapUndoPaste::cleanup()
{
    m_window.reset();
    resetWindowTestState();
}

QList<PropInstance *> TestMapUndoPaste::crates() const
{
    QList<PropInstance *> found;
    for (PropInstance *prop : view()->sceneMap()->propInstances()) {
        if (prop->propDefId().endsWith(QLatin1String("crate")))
            found.append(prop);
    }
    return found;
}

void TestMapUndoPaste::clickTile(const PropInstance *prop)
{
    const QPoint at = view()->mapFromScene(mapTileOf(prop)->sceneBoundingRect().center());
    QTest::mouseMove(view()->viewport(), at);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QStringList TestMapUndoPaste::selectedCells() const
{
    QStringList cells;
    for (const MapObjectRef &object : view()->selection()->objects()) {
        if (const PropInstance *prop = scene()->mapObjects().findPropInstanceByUniqueId(object.id))
            cells.append(cellText(prop->position()));
    }
    return cells;
}

QStringList TestMapUndoPaste::savedCells(const char *definition, QRect *extent) const
{
    QFile file(m_work->path() + "/examples/story/data/maps/dockside.qvm.txt");
    if (!file.open(QIODevice::ReadOnly))
        return { QStringLiteral("no map file") };
    ruravor::MapDef map;
    if (!google::protobuf::TextFormat::ParseFromString(file.readAll().toStdString(), &map))
        return { QStringLiteral("unreadable map file") };
    *extent = QRect(map.minx(), map.minz(), map.numx(), map.numz());
    QStringList cells;
    for (const ruravor::PropInstance &prop : map.props()) {
        if (prop.name() == definition)
            cells.append(
                QStringLiteral("(%1, %2)").arg(prop.gridpoint().x()).arg(prop.gridpoint().z()));
    }
    cells.sort();
    return cells;
}

void TestMapUndoPaste::selectingIsNoStep()
{
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window, QSize(1300, 900)));
    QSignalSpy changed(view()->selection(), &MapSelection::selectionChanged);
    const int index = stack()->index();
    const QList<PropInstance *> found = crates();
    QCOMPARE(found.size(), 2);

    // A click, a Shift click that adds, Select Similar, a click on the ground, Copy.
    clickTile(found.at(0));
    QCOMPARE(view()->selection()->objects().size(), 1);
    const QPoint second =
        view()->mapFromScene(mapTileOf(found.at(1))->sceneBoundingRect().center());
    QTest::mouseMove(view()->viewport(), second);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ShiftModifier, second);
    QCOMPARE(view()->selection()->objects().size(), 2);
    windowAction(*m_window, "actionCopy")->trigger();
    QVERIFY(!m_window->mapClipboard()->props().isEmpty());
    QTest::mouseMove(view()->viewport(), cellPoint(8, 1));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, cellPoint(8, 1));
    QVERIFY(view()->selection()->isEmpty());
    windowAction(*m_window, "actionSelect_Similar")->trigger();

    QVERIFY(changed.count() >= 3);
    QCOMPARE(stack()->index(), index);
    QVERIFY(!m_window->isWindowModified());
    QVERIFY(!windowAction(*m_window, "actionUndo")->isEnabled());
}

void TestMapUndoPaste::pastePlacement_data()
{
    QTest::addColumn<int>("copied"); // how many crates are copied
    QTest::addColumn<bool>("mouseOnView");
    QTest::addColumn<QPoint>("mouseCell");
    QTest::addColumn<QString>("answer"); // the button pressed on the Make Map Larger box
    QTest::addColumn<QStringList>("landed"); // the copies' cells, empty: nothing pasted
    QTest::addColumn<QRect>("extent");
    QTest::addColumn<QPoint>("secondMoved"); // cells the second crate is moved along x and z first

    QTest::newRow("mouse inside") << 1 << true << QPoint(6, 2) << QString()
                                  << QStringList { "(6, 2)" } << ExampleExtent << QPoint();
    QTest::newRow("mouse on the far corner")
        << 1 << true << QPoint(9, 8) << QString() << QStringList { "(9, 8)" } << ExampleExtent
        << QPoint();
    QTest::newRow("two crates, the first under the mouse")
        << 2 << true << QPoint(1, 1) << QString() << QStringList { "(1, 1)", "(2, 1)" }
        << ExampleExtent << QPoint();
    QTest::newRow("mouse outside, made larger")
        << 1 << true << QPoint(11, 3) << QStringLiteral("Make Map Larger")
        << QStringList { "(11, 3)" } << QRect(1, 1, 11, 8) << QPoint();
    QTest::newRow("the second beyond the edge, made larger")
        << 2 << true << QPoint(9, 6) << QStringLiteral("Make Map Larger")
        << QStringList { "(9, 6)", "(10, 6)" } << QRect(1, 1, 10, 8) << QPoint();
    QTest::newRow("mouse outside, refused")
        << 1 << true << QPoint(11, 3) << QStringLiteral("Cancel") << QStringList() << ExampleExtent
        << QPoint();
    // Not over the map: beside the originals, never on them.
    QTest::newRow("mouse off the map") << 1 << false << QPoint() << QString()
                                       << QStringList { "(4, 4)" } << ExampleExtent << QPoint();
    QTest::newRow("two crates, mouse off the map")
        << 2 << false << QPoint() << QString() << QStringList { "(3, 5)", "(4, 5)" }
        << ExampleExtent << QPoint();
    // The second on the map's last column: no copy may go past it, the nearest shift back does.
    QTest::newRow("two crates, one on the map's edge, mouse off the map")
        << 2 << false << QPoint() << QString() << QStringList { "(2, 4)", "(8, 4)" }
        << ExampleExtent << QPoint(5, 0);
    // Spread over the map both ways: no shift by their whole width or depth fits, the nearest
    // shift clear of them does.
    QTest::newRow("spread crates, mouse off the map")
        << 2 << false << QPoint() << QString() << QStringList { "(2, 4)", "(8, 8)" }
        << ExampleExtent << QPoint(5, 4);
}

void TestMapUndoPaste::pastePlacement()
{
    QFETCH(int, copied);
    QFETCH(bool, mouseOnView);
    QFETCH(QPoint, mouseCell);
    QFETCH(QString, answer);
    QFETCH(QStringList, landed);
    QFETCH(QRect, extent);
    QFETCH(QPoint, secondMoved);
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window, QSize(1300, 900)));
    const QList<PropInstance *> found = crates();
    QCOMPARE(found.size(), 2);
    // The map has the keyboard, as after a click on it.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    view()->setFocus();
    if (!secondMoved.isNull()) {
        // Down is along x, Right along z; saved, so that the file holds the originals.
        view()->selectItems({ mapTileOf(found.at(1)) });
        for (int i = 0; i < secondMoved.x(); ++i)
            QTest::keyClick(view(), Qt::Key_Down);
        for (int i = 0; i < secondMoved.y(); ++i)
            QTest::keyClick(view(), Qt::Key_Right);
        windowAction(*m_window, "actionSave")->trigger();
    }
    view()->selectItems({ mapTileOf(found.at(0)) });
    if (copied == 2)
        view()->addToSelection(mapTileOf(found.at(1)));
    windowAction(*m_window, "actionCopy")->trigger();
    QCOMPARE(m_window->mapClipboard()->props().size(), copied);
    QRect savedExtent;
    const QStringList before = savedCells("crate", &savedExtent);
    QCOMPARE(savedExtent, ExampleExtent);

    if (mouseOnView)
        QTest::mouseMove(view()->viewport(), cellPoint(mouseCell.x(), mouseCell.y()));
    else
        QTest::mouseMove(m_window->statusBar(), m_window->statusBar()->rect().center());
    const int index = stack()->index();
    {
        DialogScript script(answer.isEmpty()
                                ? QList<DialogScript::Step>()
                                : QList<DialogScript::Step> { DialogScript::press(answer) });
        QTest::keyClick(m_window.data(), Qt::Key_V, Qt::ControlModifier);
        QVERIFY2(script.done(), qPrintable(script.texts().join(QLatin1Char('\n'))));
    }
    QCOMPARE(view()->sceneMap()->extent(), extent);
    if (landed.isEmpty()) {
        // Refused: no step, nothing marked.
        QCOMPARE(stack()->index(), index);
        QVERIFY(!m_window->isWindowModified());
        return;
    }
    // One step; the copies come selected where they landed.
    QCOMPARE(stack()->index(), index + 1);
    QCOMPARE(selectedCells(), landed);

    windowAction(*m_window, "actionSave")->trigger();
    QVERIFY(!m_window->isWindowModified());
    QRect written;
    QStringList expected = before + landed;
    expected.sort();
    QCOMPARE(savedCells("crate", &written), expected);
    QCOMPARE(written, extent);

    // Undo takes the copies and the larger map away together.
    stack()->undo();
    QCOMPARE(view()->sceneMap()->extent(), ExampleExtent);
    QCOMPARE(crates().size(), 2);
    windowAction(*m_window, "actionSave")->trigger();
    QCOMPARE(savedCells("crate", &written), before);
    QCOMPARE(written, ExampleExtent);
}

// On a map without an extent, copies of props thousands of cells apart still land beside
// them, never on them.
void TestMapUndoPaste::pasteBesidePropsFarApart()
{
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window, QSize(1300, 900)));
    const QList<PropInstance *> found = crates();
    QCOMPARE(found.size(), 2);
    PropInstance *far = nullptr;
    for (PropInstance *prop : view()->sceneMap()->propInstances()) {
        if (!found.contains(prop))
            far = prop;
    }
    QVERIFY(far);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    view()->setFocus();
    view()->sceneMap()->setExtent(QRect());
    far->setPosition(QVector3(5000, 0, 5000));
    view()->selectItems({ mapTileOf(found.at(0)), mapTileOf(found.at(1)), mapTileOf(far) });
    windowAction(*m_window, "actionCopy")->trigger();
    QCOMPARE(m_window->mapClipboard()->props().size(), 3);

    QTest::mouseMove(m_window->statusBar(), m_window->statusBar()->rect().center());
    const int index = stack()->index();
    QTest::keyClick(m_window.data(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(stack()->index(), index + 1);
    // Along x each crate would land on the other.
    QStringList landed = selectedCells();
    landed.sort();
    QCOMPARE(landed, QStringList({ "(3, 5)", "(4, 5)", "(5000, 5001)" }));
}

QTEST_MAIN(TestMapUndoPaste)
#include "tst_mapundopaste.moc"
