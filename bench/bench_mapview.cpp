// The map view against bare Qt and protobuf work over the same data:
//  - open: loading a map of N props into a view against reading and parsing the same file,
//    at N and at N / 4 (the ratio must stay flat as maps grow);
//  - repaint: a full 1600 x 1000 viewport at 100 % and 30 % against a bare view and scene of
//    plain pixmap items with the same pixmaps, offsets, positions, depths, transform and hints;
//  - hover: mouse moves from prop to prop with "Show Counts on Hover" on a map of N props
//    against one of N / 10;
//  - close: closing the window's map view of N props against opening it there.
//
//   bench_mapview [props, 20000 by default] [runs, 3 by default]
//   bench_mapview --hover [props] [runs], --close [props] [runs]: those figures alone
//   bench_mapview --scale [examples folder, ../../examples from the program by default]
//                         [runs of each size, 5 by default]
//
// Prints the medians and the ratios. Goals: open at most 4 at N and at N / 4 (and within 25 %
// of each other), repaint at most 1.3, hover at most 1.3, close at most 0.45 times the open.
// With --scale: the example map with 10,000, 30,000 and 100,000 extra props opened in the
// shown window, each in a process of its own; prints the time and the peak memory growth of
// each open and how both grow against the props (goal: in proportion, each ratio at most 1.25
// times the props' ratio, the processor time as the elapsed time) and the memory per placed prop
// (goal: at most 4 KB); each figure is the median of several opens of its size, taken in turns
// with the other sizes.
// Works in a temporary home; nothing else is touched.

#include "benchsupport.h"
#include "contentfile.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "tile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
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
    for (PropInstance *instance : view.sceneMap()->propInstances()) {
        Tile *tile = view.tileOf(instance);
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
    const QList<PropInstance *> props = view.sceneMap()->propInstances().values();
    QWidget *viewport = view.viewport();
    QList<QPointF> points;
    for (int i = 0; i < HoverMoves; ++i) {
        const Tile *tile = view.tileOf(props.at(random.bounded(int(props.size()))));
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

double medianOf(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The processor time this thread has used so far, in milliseconds: on a loaded machine the
// elapsed time also counts the time the thread waited for a processor.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Opening and closing the map in the window, as the user does, against each other; the
// medians of the elapsed and of the processor times.
void closeRatio(MainWindow &window, const QString &path, int props, int runs)
{
    QList<double> opens, closes, openCpu, closeCpu;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        double cpu = threadCpuMs();
        if (!window.openMapWindow(path, PackId, false))
            std::fprintf(stderr, "the map did not open\n");
        QApplication::processEvents();
        opens.append(timer.nsecsElapsed() / 1e6);
        openCpu.append(threadCpuMs() - cpu);
        timer.restart();
        cpu = threadCpuMs();
        window.closeMapWindow();
        QApplication::processEvents();
        closes.append(timer.nsecsElapsed() / 1e6);
        closeCpu.append(threadCpuMs() - cpu);
    }
    const double open = medianOf(opens), close = medianOf(closes);
    const double openProcessor = medianOf(openCpu), closeProcessor = medianOf(closeCpu);
    std::printf("close %d props: %.1f ms, open %.1f ms, ratio %.2f; processor %.1f ms against "
                "%.1f ms, ratio %.2f (goal <= 0.45)\n",
                props, close, open, atMost(close / open, 0.45), closeProcessor, openProcessor,
                atMost(closeProcessor / openProcessor, 0.45));
}

// --- The example map at scale ---

// The process's resident memory now and at its peak, in kB.
void residentKb(qint64 *now, qint64 *peak)
{
    QFile status(QStringLiteral("/proc/self/status"));
    *now = *peak = 0;
    if (!status.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            *now = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        else if (line.startsWith("VmHWM:"))
            *peak = line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(source, target))
            return false;
    }
    return true;
}

// The processor time this process has used so far, in milliseconds: on a loaded machine the
// elapsed time also counts the time the process waited for a processor.
double cpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// One open of the example map with the extra props, in this process, below the home: prints
// "<milliseconds> <peak growth in kB> <processor milliseconds>".
int scaleOne(QTemporaryDir &home, const QString &examples, int extra)
{
    const QString packs = home.path() + QStringLiteral("/packs");
    if (!copyTree(examples + QStringLiteral("/base"), packs + QStringLiteral("/base"))
        || !copyTree(examples + QStringLiteral("/story"), packs + QStringLiteral("/story"))) {
        std::fprintf(stderr, "could not copy the examples from %s\n", qPrintable(examples));
        return 1;
    }
    const QString path = packs + QStringLiteral("/story/data/maps/dockside.qvm.txt");
    auto *map = static_cast<ruravor::MapDef *>(
        LoadProtobufFile(path, ruravor::MapDef::descriptor(), ContentPackLocation()));
    if (!map || map->props_size() == 0) {
        std::fprintf(stderr, "could not read the example map\n");
        return 1;
    }
    // Copies of the map's own props, each with its own number and id, spread over a square
    // that grows with them.
    const int originals = map->props_size();
    const int side = int(std::sqrt(double(extra))) + map->numx();
    QRandomGenerator random(5);
    int unique = 1000;
    for (int i = 0; i < extra; ++i) {
        ruravor::PropInstance *prop = map->add_props();
        prop->CopyFrom(map->props(random.bounded(originals)));
        prop->set_uniqueid(++unique);
        prop->mutable_idref()->set_id(
            QStringLiteral("%1").arg(unique, 24, 16, QLatin1Char('0')).toStdString());
        prop->mutable_gridpoint()->set_x(float(random.bounded(side)));
        prop->mutable_gridpoint()->set_z(float(random.bounded(side)));
    }
    map->set_numx(side);
    map->set_numz(side);
    const bool written = writeText(path, *map);
    delete map;
    if (!written)
        return 1;

    MainWindow window { packs + QStringLiteral("/story") };
    window.openContentPack(packs + QStringLiteral("/story"), false);
    window.resize(1600, 1000);
    window.show();
    QApplication::processEvents();
    qint64 before = 0, peak = 0;
    residentKb(&before, &peak);
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuMs();
    if (!window.openMapWindow(path, window.getActiveProjectId(), false)) {
        std::fprintf(stderr, "the map did not open\n");
        return 1;
    }
    QApplication::processEvents();
    const double ms = timer.nsecsElapsed() / 1e6;
    const double cpu = cpuMs() - cpuBefore;
    qint64 now = 0;
    residentKb(&now, &peak);
    std::printf("%.1f %lld %.1f\n", ms, peak - before, cpu);
    std::fflush(stdout);
    // The process ends here: what the close frees is not part of this figure. Its exit runs
    // no destructor, so the copies of the packs go first.
    home.remove();
    std::_Exit(0);
}

int scale(const QString &program, const QString &examples, int runs)
{
    const int sizes[] = { 10000, 30000, 100000 };
    QList<double> ms[3], kb[3], cpu[3];
    // The sizes in turns, so that each sees the same spells of load; one open's time varies
    // from run to run far more than the sizes' ratios may, so each figure is a median.
    for (int run = 0; run < runs; ++run) {
        for (int i = 0; i < 3; ++i) {
            QProcess child;
            child.start(program,
                        { QStringLiteral("--scale-one"), QString::number(sizes[i]), examples });
            child.waitForFinished(-1);
            const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
            if (child.exitCode() != 0 || fields.size() != 3) {
                std::fprintf(stderr, "the open of %d extra props failed: %s\n", sizes[i],
                             child.readAllStandardError().constData());
                return 1;
            }
            ms[i].append(fields.at(0).toDouble());
            kb[i].append(fields.at(1).toDouble());
            cpu[i].append(fields.at(2).toDouble());
        }
    }
    double medianMs[3], medianKb[3], medianCpu[3];
    for (int i = 0; i < 3; ++i) {
        medianMs[i] = medianOf(ms[i]);
        medianKb[i] = medianOf(kb[i]);
        medianCpu[i] = medianOf(cpu[i]);
        std::printf("example map with %d extra props, medians of %d opens: %.0f ms (processor "
                    "%.0f ms), peak memory growth %.1f MB\n",
                    sizes[i], runs, medianMs[i], medianCpu[i], medianKb[i] / 1024);
    }
    for (int i = 1; i < 3; ++i) {
        const double props = double(sizes[i]) / sizes[0];
        std::printf("%d against %d props (x%.0f): time x%.2f (processor x%.2f), memory x%.2f "
                    "(goal: time, processor and memory each <= x%.2f)\n",
                    sizes[i], sizes[0], props, atMost(medianMs[i] / medianMs[0], 1.25 * props),
                    atMost(medianCpu[i] / std::max(medianCpu[0], 1.0), 1.25 * props),
                    atMost(medianKb[i] / std::max(medianKb[0], 1.0), 1.25 * props), 1.25 * props);
    }
    std::printf("memory per placed prop between %d and %d extra props: %.2f KB (goal <= 4 KB)\n",
                sizes[0], sizes[2], atMost((medianKb[2] - medianKb[0]) / (sizes[2] - sizes[0]), 4));
    return goalsExitCode();
}

} // namespace

int main(int argc, char **argv)
{
    // Before the application: it would make its runtime folder in the temporary folder.
    QTemporaryDir home;
    useBenchHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("--scale") || mode == QLatin1String("--scale-one")) {
        const int pathArg = mode == QLatin1String("--scale") ? 2 : 3;
        const QString examples = argc > pathArg
            ? QString::fromLocal8Bit(argv[pathArg])
            : QCoreApplication::applicationDirPath() + QStringLiteral("/../../examples");
        if (mode == QLatin1String("--scale"))
            return scale(QCoreApplication::applicationFilePath(), QDir(examples).absolutePath(),
                         argc > 3 ? qMax(1, atoi(argv[3])) : 5);
        return scaleOne(home, examples, argc > 2 ? atoi(argv[2]) : 10000);
    }
    // --hover, --close: only those figures, for profiling.
    const bool hoverOnly = mode == QLatin1String("--hover");
    const bool closeOnly = mode == QLatin1String("--close");
    const int first = hoverOnly || closeOnly ? 2 : 1;
    const int props = argc > first ? qMax(100, atoi(argv[first])) : 20000;
    const int runs = argc > first + 1 ? qMax(1, atoi(argv[first + 1])) : 3;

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
    if (closeOnly) {
        closeRatio(window, large, props, runs);
        ClearContentPackRegistry(ContentPackRegistry());
        return goalsExitCode();
    }

    if (!hoverOnly) {
        double openMs = 0, parseMs = 0, openQuarterMs = 0, parseQuarterMs = 0;
        const double open = openRatio(large, runs, &openMs, &parseMs);
        const double openQuarter = openRatio(quarter, runs, &openQuarterMs, &parseQuarterMs);
        std::printf("open %d props: %.1f ms, parse %.1f ms, ratio %.2f (goal <= 4)\n", props,
                    openMs, parseMs, atMost(open, 4));
        std::printf(
            "open %d props: %.1f ms, parse %.1f ms, ratio %.2f (goal <= 4; within 25 %%: %s)\n",
            props / 4, openQuarterMs, parseQuarterMs, atMost(openQuarter, 4),
            checkGoal(qAbs(open - openQuarter) <= 0.25 * openQuarter) ? "yes" : "no");

        // Before the views below, whose props hold references in the same scene document.
        closeRatio(window, large, props, runs);
    }

    MapView view;
    view.loadMap(large, PackId);
    const QPointF centre = MapView::gridToScene(Cells / 2, Cells / 2);
    // Shown, so that the viewport has its size and really paints.
    view.resize(1600, 1000);
    view.show();
    QApplication::processEvents();
    if (!hoverOnly) {
        std::unique_ptr<QGraphicsScene> scene = bareScene(view);
        QGraphicsView bare(scene.get());
        bare.setRenderHints(view.renderHints());
        bare.setOptimizationFlags(view.optimizationFlags());
        bare.setSceneRect(view.sceneRect());
        bare.resize(1600, 1000);
        bare.show();
        QApplication::processEvents();
        for (const int percent : { 100, 30 }) {
            view.resize(1600, 1000);
            view.setZoom(percent);
            view.centerOn(centre);
            prepare(bare, percent / 100.0, centre);
            const double mapMs = repaintMs(view, runs);
            const double bareMs = repaintMs(bare, runs);
            std::printf("repaint at %d %%: %.2f ms, bare %.2f ms, ratio %.2f (goal <= 1.3)\n",
                        percent, mapMs, bareMs, atMost(mapMs / bareMs, 1.3));
        }
    }

    if (auto *counts = window.findChild<QAction *>(QStringLiteral("actionShow_Counts_on_Hover")))
        counts->setChecked(true);
    view.setZoom(100);
    view.centerOn(centre);
    MapView small;
    small.loadMap(tenth, PackId);
    small.resize(1600, 1000);
    small.setZoom(100);
    small.centerOn(centre);
    // Shown as the large one is, so that both pay the same for what the hover repaints.
    small.show();
    // As in the window, the event loop runs between the load and the first move.
    QApplication::processEvents();
    // In turns, so that both see the same spells of load; the medians.
    QList<double> largeHovers, smallHovers;
    for (int run = 0; run < runs; ++run) {
        largeHovers.append(hoverMs(view));
        smallHovers.append(hoverMs(small));
    }
    const double largeHover = medianOf(largeHovers);
    const double smallHover = medianOf(smallHovers);
    std::printf("hover %d moves, medians of %d runs: %d props %.1f ms, %d props %.1f ms, ratio "
                "%.2f (goal <= 1.3)\n",
                HoverMoves, runs, props, largeHover, props / 10, smallHover,
                atMost(largeHover / smallHover, 1.3));

    ClearContentPackRegistry(ContentPackRegistry());
    return goalsExitCode();
}
