// A prop whose footprint the map accepts (each side up to the map's) is selected without the
// outline growing with its cells: a 4096 x 4096 barrel selected in the window took more than
// 9 GB within a minute.
#include "appfixtures.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propgrid.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "testfiles.h"
#include "tile.h"

#include <memory>

#include <QElapsedTimer>
#include <QGraphicsLineItem>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

namespace {

const QString PackId = QStringLiteral("footpack001");

} // namespace

class TestLargeFootprint : public QObject
{
    Q_OBJECT

private slots:
    void selectedOutlineStaysBounded_data();
    void selectedOutlineStaysBounded();
};

void TestLargeFootprint::selectedOutlineStaysBounded_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("depth");
    QTest::newRow("one cell") << 1 << 1;
    QTest::newRow("3 x 2") << 3 << 2;
    // Small enough to finish on the current code (about 90 000 line items); the map's own
    // limit, 4096 x 4096, makes 67 million.
    QTest::newRow("150 x 150") << 150 << 150;
}

void TestLargeFootprint::selectedOutlineStaysBounded()
{
    QFETCH(int, width);
    QFETCH(int, depth);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    useTemporaryHome(home.path());
    const QString pack = home.path() + QStringLiteral("/packs/Yard/");
    writeFile(pack + "project.cpack.txt", textOf(packProject(PackId, "Yard")));
    QDir().mkpath(pack + "art/props");
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(pack + "art/props/barrel.png"));
    ruravor::PropDef def;
    def.set_ui_name("Barrel");
    def.set_maplayer(ruravor::MAPLAYER_PROPS);
    for (int o : { 0, 1, 2, 3 }) {
        ruravor::PropView *view = def.add_views();
        view->set_orientation(ruravor::Orientation(o));
        view->mutable_texture()->set_filename("props/barrel.png");
        view->mutable_grid_data()->set_width(width);
        view->mutable_grid_data()->set_depth(depth);
    }
    // The guard lets it through: the map holds it.
    QVERIFY(PropGridFault(def).isEmpty());
    writeFile(pack + "data/props/barrel.pb.txt", textOf(def));
    ruravor::MapDef map;
    ruravor::PropInstance *prop = map.add_props();
    prop->set_name("barrel");
    prop->set_orientation(ruravor::ORIENTATION_S);
    prop->mutable_gridpoint()->set_x(2);
    prop->mutable_gridpoint()->set_z(2);
    prop->mutable_idref()->set_id(QByteArray(24, 'b').toStdString());
    writeFile(pack + "data/maps/yard.qvm.txt", textOf(map));

    auto window = std::make_unique<MainWindow>(QString());
    window->openContentPack(pack.chopped(1), false);
    QCOMPARE(window->getActiveProjectId(), PackId);
    QVERIFY(window->openMapWindow(pack + "data/maps/yard.qvm.txt", PackId));
    MapView *view = window->getMapView();
    QCOMPARE(view->sceneMap()->propInstances().size(), 1);
    Tile *tile = mapTileOf(view->sceneMap()->propInstances().first());
    QVERIFY(tile);
    QElapsedTimer clock;
    clock.start();
    window->beginUndoMacro(QStringLiteral("Add Selected"));
    view->clearSelection();
    view->addToSelection(tile);
    window->endUndoMacro();
    // The outline of a footprint is its edges, not four lines per cell, and drawn at once.
    const qsizetype outlines = view->selectionOutlines().size();
    QVERIFY2(outlines > 0, "the selected prop is outlined");
    QVERIFY2(outlines <= 4 * (width + depth) + 32, qPrintable(QString::number(outlines)));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    window->sceneDocument()->undoStack()->setClean();
    window->closeMapWindow();
    window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

QTEST_MAIN(TestLargeFootprint)
#include "tst_largefootprint.moc"
