#include "appfixtures.h"
#include "commandcontext.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancelod.h"
#include "commandpropinstancemove.h"
#include "commandpropinstancerotate.h"
#include "contentpackregistry.h"
#include "heldmapobjects.h"
#include "mainwindow.h"
#include "maphighlight.h"
#include "mapitemkeys.h"
#include "mapobjectedits.h"
#include "mapview.h"
#include "propinstance.h"
#include "regiondata.h"
#include "routedata.h"
#include "routenodeitems.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "testfiles.h"
#include "tile.h"

#include <memory>

#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

namespace {

const QString PackId = QStringLiteral("hoverpack01");

// Families of different footprints and heights, a picture per orientation, each with a
// transparent corner so that the shape test matters.
struct Family
{
    const char *name;
    int layer;
    int width;
    int depth;
    int height;
};
const Family Families[] = {
    { "crate", ruravor::MAPLAYER_PROPS, 1, 1, 40 },
    { "tower", ruravor::MAPLAYER_WALLS, 1, 1, 200 },
    { "wagon", ruravor::MAPLAYER_PROPS, 2, 1, 70 },
    { "floor", ruravor::MAPLAYER_GROUND, 1, 1, 40 },
};

void writePicture(const QString &path, const QSize &size, int hue)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv(hue, 200, 200));
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, size.width() / 3, size.height() / 4), Qt::transparent);
    painter.end();
    QVERIFY(image.save(path));
}

} // namespace

// The hover picks through the map view's grid of items: it must pick exactly what the scene's
// own lookup picks, on a crowded map and through every kind of change.
class TestMapHover : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hoverMatchesTheSceneThroughEdits();
    void highlightsLeaveNoItemInTheIndex_data();
    void highlightsLeaveNoItemInTheIndex();

private:
    QString packPath(const QString &relative) const
    {
        return m_home.path() + QStringLiteral("/packs/Crowd/") + relative;
    }
    MapView *view() const { return m_window->getMapView(); }
    SceneDocument *scene() const { return m_window->getActiveScene(); }
    void select(const QList<QGraphicsItem *> &items);
    // Compares the pick with the scene's at many points, fractional ones and the edges of
    // every item among them; then moves the mouse and compares what the user sees.
    void comparePicks(const char *stage);

    QTemporaryDir m_home;
    std::unique_ptr<MainWindow> m_window;
    // The history of the scene shown: each scene opened has one of its own.
    QUndoStack *stack() const { return m_window->sceneDocument()->undoStack(); }
    QRandomGenerator m_random { 42 };
};

void TestMapHover::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    writeFile(packPath("project.cpack.txt"), textOf(packProject(PackId, "Crowd")));
    int hue = 0;
    for (const Family &family : Families) {
        ruravor::PropDef def;
        def.set_ui_name(family.name);
        def.set_maplayer(ruravor::MapLayer(family.layer));
        for (int orientation = 0; orientation < 4; ++orientation) {
            // Turned a quarter, the footprint and the picture turn too.
            const bool turned = orientation % 2 == 1;
            const int w = turned ? family.depth : family.width;
            const int d = turned ? family.width : family.depth;
            const QString image =
                QStringLiteral("props/%1_%2.png").arg(family.name).arg(orientation);
            ruravor::PropView *view = def.add_views();
            view->set_orientation(ruravor::Orientation(orientation));
            view->mutable_texture()->set_filename(image.toStdString());
            view->mutable_grid_data()->set_width(w);
            view->mutable_grid_data()->set_depth(d);
            writePicture(packPath("art/" + image), QSize(40 * (w + d), family.height + 20 * w),
                         (hue += 37) % 360);
        }
        writeFile(packPath(QStringLiteral("data/props/%1.pb.txt").arg(family.name)), textOf(def));
    }

    // Four hundred props on a 12 x 12 patch: most points lie on several of them, and some
    // stand on the same cell as another of their family, at the same depth.
    ruravor::MapDef map;
    for (int i = 0; i < 400; ++i) {
        const Family &family = Families[m_random.bounded(4)];
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name(family.name);
        prop->set_orientation(ruravor::Orientation(m_random.bounded(4)));
        const int cell = i % 7 == 0 ? 5 : m_random.bounded(12);
        prop->mutable_gridpoint()->set_x(float(cell));
        prop->mutable_gridpoint()->set_z(float(i % 7 == 0 ? 6 : m_random.bounded(12)));
        prop->set_lod(m_random.bounded(4));
    }
    writeFile(packPath("data/maps/crowd.qvm.txt"), textOf(map));

    m_window.reset(new MainWindow(QString()));
    m_window->openContentPack(packPath(QString()).chopped(1), false);
    QCOMPARE(m_window->getActiveProjectId(), PackId);
    QVERIFY(m_window->openMapWindow(packPath("data/maps/crowd.qvm.txt"), PackId));
    QCOMPARE(view()->sceneMap()->propInstances().size(), 400);
    view()->resize(900, 700);
}

void TestMapHover::cleanupTestCase()
{
    stack()->clear();
    m_window->sceneDocument()->undoStack()->setClean();
    m_window->closeMapWindow();
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

void TestMapHover::select(const QList<QGraphicsItem *> &items)
{
    m_window->beginUndoMacro(QStringLiteral("Add Selected"));
    m_window->getMapView()->clearSelection();
    for (QGraphicsItem *item : items)
        m_window->getMapView()->addToSelection(item);
    m_window->endUndoMacro();
}

void TestMapHover::comparePicks(const char *stage)
{
    MapView *map = view();
    // Points over the whole crowd, and on and beside the edges of every item.
    QList<QPointF> points;
    const QRectF area = map->mapScene()->itemsBoundingRect();
    for (int i = 0; i < 3000; ++i)
        points.append(QPointF(area.left() + m_random.bounded(area.width()),
                              area.top() + m_random.bounded(area.height())));
    const QList<QGraphicsItem *> items = map->mapScene()->items();
    for (QGraphicsItem *item : items) {
        if (!MapItemKeys::owner(item))
            continue;
        const QRectF rect = item->sceneBoundingRect();
        for (const QPointF &corner : { rect.topLeft(), rect.bottomRight(), rect.center() }) {
            points.append(corner);
            points.append(corner - QPointF(1, 1));
            points.append(corner - QPointF(0.5, 0.25));
            points.append(corner + QPointF(0.999, 0));
        }
    }
    int picked = 0;
    for (const QPointF &point : std::as_const(points)) {
        QGraphicsItem *expected = map->sceneItemAt(point);
        QGraphicsItem *actual = map->itemAtScenePoint(point);
        if (actual != expected)
            QFAIL(qPrintable(
                QStringLiteral("%1: at (%2, %3) the hover picks %4, the scene %5")
                    .arg(QLatin1String(stage))
                    .arg(point.x(), 0, 'f', 4)
                    .arg(point.y(), 0, 'f', 4)
                    .arg(MapItemKeys::hoverText(actual), MapItemKeys::hoverText(expected))));
        picked += actual ? 1 : 0;
    }
    // The crowd is there to be picked: most points lie on something.
    QVERIFY2(picked > points.size() / 2, stage);

    // The mouse over the map, as the user moves it: the hovered item, its highlight and its
    // text are the scene's pick.
    map->centerOn(area.center());
    QWidget *viewport = map->viewport();
    QGraphicsItem *previous = map->hoverItem();
    for (int i = 0; i < 150; ++i) {
        const QPoint position(m_random.bounded(viewport->width()),
                              m_random.bounded(viewport->height()));
        QMouseEvent move(QEvent::MouseMove, position, viewport->mapToGlobal(position), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QGraphicsItem *expected = map->sceneItemAt(map->mapToScene(position));
        QCOMPARE(map->hoverItem(), expected);
        QCOMPARE(map->hoverText()->isVisible(), expected != nullptr);
        if (expected) {
            QVERIFY(map->hoverText()->text().startsWith(MapItemKeys::hoverText(expected)));
            // A tile draws its highlight itself; region outlines and lines recolour.
            if (expected->type() == MapView::TileType)
                QVERIFY(HighlightStateOf(expected) != 0);
        }
        // The tile left behind loses its hover colour (unless the pointer is on its own
        // badge): none, or the selection's.
        if (previous && previous->type() == MapView::TileType
            && MapItemKeys::owner(previous) != MapItemKeys::owner(expected)) {
            QVERIFY2(HighlightStateOf(previous)
                         == (map->selectedItems().contains(previous) ? 2 : 0),
                     stage);
        }
        previous = expected;
    }
}

void TestMapHover::hoverMatchesTheSceneThroughEdits()
{
    comparePicks("loaded");
    if (QTest::currentTestFailed())
        return;

    // Regions and a route among the props, with a warning badge on some props.
    const auto addRegion = [this](const QVector3 &anchor, const QVector3 &size, bool camera) {
        RegionData *region = scene()->mapObjects().addRegion(anchor, nullptr, false);
        region->isCamera = camera;
        region->size = size;
        region->placeFarCorner();
        region->tellChanged();
        return region;
    };
    RegionData *region = addRegion(QVector3(3, 0, 3), QVector3(4, 0, 3), false);
    const RegionData *camera = addRegion(QVector3(8, 0, 1), QVector3(2, 0, 5), true);
    // One wider than the grid takes in its cells.
    addRegion(QVector3(-1, 0, 0), QVector3(13, 0, 12), false);
    ruravor::PathRoute stored;
    for (int i = 0; i < 4; ++i) {
        ruravor::PathNode *node = stored.add_nodes();
        node->set_index(i);
        node->mutable_position()->set_x(float(2 + 3 * i));
        node->mutable_position()->set_z(float(9 - 2 * i));
    }
    RouteData *route = scene()->mapObjects().addPatrolRoute(&stored);
    QCOMPARE(route->nodes.size(), 4);
    const QList<PropInstance *> props = view()->sceneMap()->propInstances().values();
    for (int i = 0; i < props.size(); i += 9)
        mapTileOf(props.at(i))->setWarningBadgeVisible(true);
    comparePicks("regions, route and badges");
    if (QTest::currentTestFailed())
        return;

    // Move, turn and hide with the level of detail a third of the props, as the user does.
    QList<QGraphicsItem *> chosen;
    for (int i = 0; i < props.size(); i += 3)
        chosen.append(mapTileOf(props.at(i)));
    select(chosen);
    m_window->beginUndoMacro(QStringLiteral("Move Props"));
    m_window->pushUndoCommand(new CommandPropInstanceMove(
        scene(), CommandContext::selectedMapObjects(), QVector3(2, 0, -1), false));
    m_window->endUndoMacro();
    comparePicks("moved");
    if (QTest::currentTestFailed())
        return;
    m_window->pushUndoCommand(
        new CommandPropInstanceRotate(scene(), CommandContext::selectedMapObjects(), 1));
    comparePicks("turned");
    if (QTest::currentTestFailed())
        return;
    m_window->pushUndoCommand(
        new CommandPropInstanceLOD(scene(), CommandContext::selectedMapObjects(), 2));
    view()->cycleLodMode();
    view()->cycleLodMode();
    comparePicks("level of detail");
    if (QTest::currentTestFailed())
        return;

    // Regions and route nodes move too.
    MapObjectEdits::place(
        scene()->sceneModel(),
        { { { SceneObjectKind::Region, region->uniqueId() }, QVector3(9, 0, 9) } }, true);
    MapObjectEdits::place(
        scene()->sceneModel(),
        { { { SceneObjectKind::RouteNode, route->nodes.at(1)->uniqueId() }, QVector3(6, 0, 2) } },
        false);
    m_window->pushUndoCommand(new CommandPropInstanceMove(
        scene(), { { SceneObjectKind::RouteNode, route->nodes.at(2)->uniqueId() } },
        QVector3(1, 0, 1), false, false));
    comparePicks("regions and nodes moved");
    if (QTest::currentTestFailed())
        return;

    // Copy and paste, delete, then undo and redo all of it.
    // The Edit menu acts on the map the user works in.
    view()->setFocus();
    m_window->findChild<QAction *>(QStringLiteral("actionCopy"))->trigger();
    view()->centerOn(QPointF(MapView::gridToScene(4, 3)));
    // The Edit menu acts on the map the user works in.
    view()->setFocus();
    m_window->findChild<QAction *>(QStringLiteral("actionPaste"))->trigger();
    QVERIFY(view()->sceneMap()->propInstances().size() > 400);
    comparePicks("pasted");
    if (QTest::currentTestFailed())
        return;
    m_window->pushUndoCommand(
        new CommandPropInstanceDeleteActive(scene(), CommandContext::selectedMapObjects()));
    comparePicks("deleted");
    if (QTest::currentTestFailed())
        return;
    const int steps = stack()->index();
    for (int i = 0; i < steps; ++i)
        stack()->undo();
    QCOMPARE(view()->sceneMap()->propInstances().size(), 400);
    comparePicks("all undone");
    if (QTest::currentTestFailed())
        return;
    for (int i = 0; i < steps; ++i)
        stack()->redo();
    comparePicks("all redone");
    if (QTest::currentTestFailed())
        return;

    // Hidden layers, the overdraw tint and another zoom.
    view()->toggleLayerVisibility(ruravor::MAPLAYER_WALLS);
    view()->toggleLayerVisibility(ruravor::MAPLAYER_REGIONS);
    comparePicks("layers hidden");
    if (QTest::currentTestFailed())
        return;
    view()->toggleLayerVisibility(ruravor::MAPLAYER_WALLS);
    view()->toggleLayerVisibility(ruravor::MAPLAYER_REGIONS);
    view()->setOverdrawMode(true);
    view()->setZoom(37);
    comparePicks("overdraw at 37 %");
    if (QTest::currentTestFailed())
        return;
    view()->setOverdrawMode(false);
    view()->setZoom(100);

    // Removed objects leave the pick.
    QList<MapObjectRef> removed { { SceneObjectKind::Region, camera->uniqueId() },
                                  { SceneObjectKind::RouteNode, route->nodes.at(0)->uniqueId() } };
    const QList<PropInstance *> left = view()->sceneMap()->propInstances().values();
    for (int i = 1; i < 60; i += 2)
        removed.append({ SceneObjectKind::PlacedObject, left.at(i)->uniqueId() });
    scene()->mapObjects().takeMapObjects(removed);
    comparePicks("removed");
}

QTEST_MAIN(TestMapHover)
#include "tst_maphover.moc"

void TestMapHover::highlightsLeaveNoItemInTheIndex_data()
{
    QTest::addColumn<double>("zoomAfterIndexing");
    QTest::newRow("highlight taken off") << 0.0;
    QTest::newRow("zoomed in while highlighted") << 1.6;
}

// A highlighted item is indexed under its bounds rounded out to the view's pixels. Taking the
// highlight off (after a zoom, too) must leave none of its index cells behind: an item removed
// from the scene afterwards is found nowhere in it (a deleted one would be read by the paint).
void TestMapHover::highlightsLeaveNoItemInTheIndex()
{
    QFETCH(double, zoomAfterIndexing);
    QGraphicsScene scene;
    scene.setSceneRect(0, 0, 1000, 1000);
    scene.setBspTreeDepth(8);
    QGraphicsView view(&scene);
    view.scale(0.37, 0.37);
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::red);
    // Right and bottom edges just short of the index's cell edges (every 62.5 units at this
    // depth), by less than one pixel of the view.
    QList<QGraphicsPixmapItem *> items;
    for (int cell = 1; cell < 16; ++cell) {
        for (int step = 1; step < 12; ++step) {
            auto *item = scene.addPixmap(pixmap);
            const double edge = cell * 62.5 - step * 0.23;
            item->setPos(edge - 10, edge - 10);
            items << item;
        }
    }
    const auto index = [&] { scene.items(QRectF(0, 0, 1, 1)); };
    for (QGraphicsPixmapItem *item : std::as_const(items))
        ApplyHighlightEffect(item, 2);
    index();
    if (zoomAfterIndexing > 0) {
        ReleaseHighlightsFromIndex(&scene);
        view.setTransform(QTransform::fromScale(zoomAfterIndexing, zoomAfterIndexing));
        index();
    }
    for (QGraphicsPixmapItem *item : std::as_const(items))
        ApplyHighlightEffect(item, 0);
    index();
    for (QGraphicsPixmapItem *item : std::as_const(items))
        scene.removeItem(item);
    const QList<QGraphicsItem *> left = scene.items(scene.sceneRect());
    qDeleteAll(items);
    QCOMPARE(left.size(), 0);
}
