// The map view against bare Qt and protobuf work over the same data:
//  - open: loading a map of N props into a view against reading and parsing the same file,
//    at N and at N / 4 (the ratio must stay flat as maps grow);
//  - repaint: a full 1600 x 1000 viewport at 100 % and 30 % against a bare view and scene of
//    plain pixmap items with the same pixmaps, offsets, positions, depths, transform and hints;
//  - hover: mouse moves from prop to prop with "Show Counts on Hover" on a map of N props
//    against one of N / 10.
//
//   bench_mapview [props, 20000 by default] [runs, 3 by default]
//
// Prints the medians and the ratios. Goals: open at most 4 at N and at N / 4 (and within 25 %
// of each other), repaint at most 1.3, hover at most 1.3. Works in a temporary home; nothing else is
// touched.

#include "benchsupport.h"
#include "contentfile.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "tile.h"

#include <algorithm>
#include <cstdio>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString PackId = QStringLiteral("mapbench");
constexpr int Families = 50;
constexpr int Cells = 300;
constexpr int HoverMoves = 10000;

bool writePack(const QString &root)
{
    ruravor::ProjectDef project;
    project.set_project_id(PackId.toStdString());
    project.set_project_name("Map Bench");
    project.set_project_version("1.0");
    if (!writeText(root + QStringLiteral("/project.cpack.txt"), project))
        return false;
    for (int f = 0; f < Families; ++f) {
        const QString name = QStringLiteral("family%1").arg(f);
        ruravor::PropDef def;
        def.set_ui_name(name.toStdString());
        def.set_ui_group("Bench");
        // Ground, ground decoration, walls, wall decoration and props, in turn.
        def.set_maplayer(ruravor::MapLayer(f % 5));
        const int width = 1 + f % 2, depth = 1 + (f / 2) % 2;
        for (int orientation = 0; orientation < 4; ++orientation) {
            ruravor::PropView *view = def.add_views();
            view->set_orientation(ruravor::Orientation(orientation));
            const QString image = QStringLiteral("props/%1_%2.png").arg(name).arg(orientation);
            view->mutable_texture()->set_filename(image.toStdString());
            view->mutable_grid_data()->set_width(width);
            view->mutable_grid_data()->set_depth(depth);
            QImage pixels(40 * (width + depth), 20 * (width + depth) + 40, QImage::Format_ARGB32);
            pixels.fill(QColor::fromHsv((f * 7) % 360, 200, 200, 230));
            QDir().mkpath(root + QStringLiteral("/art/props"));
            if (!pixels.save(root + QStringLiteral("/art/") + image))
                return false;
        }
        if (!writeText(root + QStringLiteral("/data/props/%1.pb.txt").arg(name), def))
            return false;
    }
    return true;
}

QString writeMap(const QString &root, int props)
{
    ruravor::MapDef map;
    map.set_name("Bench");
    QRandomGenerator random(7);
    for (int i = 0; i < props; ++i) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name(QStringLiteral("family%1").arg(random.bounded(Families)).toStdString());
        prop->set_orientation(ruravor::Orientation(random.bounded(4)));
        prop->mutable_gridpoint()->set_x(float(random.bounded(Cells)));
        prop->mutable_gridpoint()->set_z(float(random.bounded(Cells)));
        prop->set_lod(random.bounded(4));
        if (i % 5 == 0)
            prop->add_generaltags(QStringLiteral("tag%1").arg(i % 40).toStdString());
    }
    const QString path = root + QStringLiteral("/data/maps/bench%1.qvm.txt").arg(props);
    return writeText(path, map) ? path : QString();
}

template<typename F> double medianMs(int runs, F &&work)
{
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

double openRatio(const QString &path, int runs, double *openMs, double *parseMs)
{
    const ContentPackLocation location = ContentPackRegistry()->value(PackId);
    *parseMs = medianMs(
        runs, [&] { delete LoadProtobufFile(path, ruravor::MapDef::descriptor(), location); });
    // The view is made before and destroyed after the timing, as the parse's message is.
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        MapView view;
        QElapsedTimer timer;
        timer.start();
        if (!view.loadMap(path, PackId))
            std::fprintf(stderr, "the map did not load\n");
        // What the load leaves to the event loop (the scene's item index) is part of the open.
        QApplication::processEvents();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    *openMs = times.at(times.size() / 2);
    return *openMs / *parseMs;
}

void prepare(QGraphicsView &view, double zoom, const QPointF &centre)
{
    view.resize(1600, 1000);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setTransform(QTransform::fromScale(zoom, zoom));
    view.centerOn(centre);
}

double repaintMs(QGraphicsView &view, int runs)
{
    QImage target(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    return medianMs(runs * 3, [&] {
        QPainter painter(&target);
        view.viewport()->render(&painter);
    });
}

// A bare scene of the map's tiles as plain pixmap items.
std::unique_ptr<QGraphicsScene> bareScene(const MapView &view)
{
    auto scene = std::make_unique<QGraphicsScene>();
    for (PropInstance *instance : view.propInstances) {
        Tile *tile = instance->tile;
        auto *item = scene->addPixmap(tile->pixmap());
        item->setOffset(tile->offset());
        item->setPos(tile->pos());
        item->setZValue(tile->zValue());
        item->setOpacity(tile->opacity());
    }
    return scene;
}

// Moves from prop to prop, so that every move picks and counts on either map.
double hoverMs(MapView &view)
{
    QRandomGenerator random(11);
    const QList<PropInstance *> props = view.propInstances.values();
    QWidget *viewport = view.viewport();
    QList<QPointF> points;
    for (int i = 0; i < HoverMoves; ++i) {
        const Tile *tile = props.at(random.bounded(int(props.size())))->tile;
        points.append(view.mapFromScene(tile->sceneBoundingRect().center()));
    }
    QElapsedTimer timer;
    timer.start();
    for (const QPointF &point : std::as_const(points)) {
        QMouseEvent move(QEvent::MouseMove, point, viewport->mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    const int props = argc > 1 ? qMax(100, atoi(argv[1])) : 20000;
    const int runs = argc > 2 ? qMax(1, atoi(argv[2])) : 3;

    QTemporaryDir home;
    useBenchHome(home.path());
    const QString root = home.path() + QStringLiteral("/packs/MapBench");
    const QString large = writePack(root) ? writeMap(root, props) : QString();
    const QString quarter = writeMap(root, props / 4);
    const QString tenth = writeMap(root, props / 10);
    if (large.isEmpty() || quarter.isEmpty() || tenth.isEmpty()) {
        std::fprintf(stderr, "could not write the pack\n");
        return 1;
    }
    MainWindow window { QString() };
    window.openContentPack(root, false);

    double openMs = 0, parseMs = 0, openQuarterMs = 0, parseQuarterMs = 0;
    const double open = openRatio(large, runs, &openMs, &parseMs);
    const double openQuarter = openRatio(quarter, runs, &openQuarterMs, &parseQuarterMs);
    std::printf("open %d props: %.1f ms, parse %.1f ms, ratio %.2f (goal <= 4)\n", props, openMs,
                parseMs, open);
    std::printf("open %d props: %.1f ms, parse %.1f ms, ratio %.2f (goal <= 4; within 25 %%: %s)\n",
                props / 4, openQuarterMs, parseQuarterMs, openQuarter,
                qAbs(open - openQuarter) <= 0.25 * openQuarter ? "yes" : "no");

    MapView view;
    view.loadMap(large, PackId);
    const QPointF centre = MapView::gridToScene(Cells / 2, Cells / 2);
    std::unique_ptr<QGraphicsScene> scene = bareScene(view);
    QGraphicsView bare(scene.get());
    bare.setRenderHints(view.renderHints());
    bare.setOptimizationFlags(view.optimizationFlags());
    bare.setSceneRect(view.sceneRect());
    // Shown, so that both viewports have their size and really paint.
    view.resize(1600, 1000);
    bare.resize(1600, 1000);
    view.show();
    bare.show();
    QApplication::processEvents();
    for (const int percent : { 100, 30 }) {
        view.resize(1600, 1000);
        view.setZoom(percent);
        view.centerOn(centre);
        prepare(bare, percent / 100.0, centre);
        const double mapMs = repaintMs(view, runs);
        const double bareMs = repaintMs(bare, runs);
        std::printf("repaint at %d %%: %.2f ms, bare %.2f ms, ratio %.2f (target <= 1.3)\n",
                    percent, mapMs, bareMs, mapMs / bareMs);
    }

    if (auto *counts = window.findChild<QAction *>(QStringLiteral("actionShow_Counts_on_Hover")))
        counts->setChecked(true);
    view.setZoom(100);
    view.centerOn(centre);
    MapView small;
    small.loadMap(tenth, PackId);
    small.resize(1600, 1000);
    small.centerOn(centre);
    // As in the window, the event loop runs between the load and the first move.
    QApplication::processEvents();
    const double largeHover = hoverMs(view);
    const double smallHover = hoverMs(small);
    std::printf("hover %d moves: %d props %.1f ms, %d props %.1f ms, ratio %.2f (goal <= 1.3)\n",
                HoverMoves, props, largeHover, props / 10, smallHover, largeHover / smallHover);

    ClearContentPackRegistry(ContentPackRegistry());
    return 0;
}
