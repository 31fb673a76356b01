// Map edits through the undo commands against the bare work on the same props:
//  - edit: select an area of about a quarter of the map, move it a cell, delete it, undo both;
//  - bare: the same work on a plain scene of pixmap items with the map's pictures, offsets,
//    positions and depths, each item with a copy of its prop's message: the area lookup
//    through that scene, then for each prop found its cell and item moved, its message and
//    item copied, the item taken out and deleted, every copy put back and moved back. Nothing
//    of the editor's own prop code runs on this side.
//
//   bench_mapedit [props, 20000 by default] [samples, 7 by default]
//
// The two sides take turns, each going first in half the samples; prints the medians of both
// times and of their ratios (goal at most 2) with the machine's load, and the same of the
// processor time each side's thread used: on a loaded machine the elapsed time also counts
// the time the thread waited for a processor. Works in a temporary home.

#include "benchsupport.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancemove.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "processpairs.h"
#include "propinstance.h"
#include "propmappack.h"
#include "ruravor.pb.h"
#include "tile.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <google/protobuf/text_format.h>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QImage>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

const QString PackId = QStringLiteral("editbench");

constexpr int Families = 50;
constexpr int Cells = 300;

QString writePack(const QString &root, int props)
{
    return writePropMapPack(root, PackId, "Edit Bench", props, Families, Cells);
}

// The processor time this thread has used so far, in milliseconds.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Elapsed and processor milliseconds of one sample.
struct SampleTime
{
    double ms = 0;
    double cpuMs = 0;
};

// Runs the work and times it both ways.
template<typename F> SampleTime timed(F &&work)
{
    QElapsedTimer timer;
    const double cpu = threadCpuMs();
    timer.start();
    work();
    return { timer.nsecsElapsed() / 1e6, threadCpuMs() - cpu };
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
    const int props = argc > 1 ? qMax(100, atoi(argv[1])) : 20000;
    const int samples = argc > 2 ? qMax(1, atoi(argv[2])) : 7;

    const QString root = home.path() + QStringLiteral("/packs/EditBench");
    const QString mapPath = writePack(root, props);
    if (mapPath.isEmpty()) {
        std::fprintf(stderr, "could not write the pack\n");
        return 1;
    }
    MainWindow window { QString() };
    window.openContentPack(root, false);
    if (!window.openMapWindow(mapPath, PackId)) {
        std::fprintf(stderr, "could not open the map\n");
        return 1;
    }
    MapView *view = window.getMapView();
    auto *stack = window.findChild<QUndoStack *>();

    // The area: a quarter of the map, picked as the area selection picks it.
    view->areaStart = QVector3(0, 0, 0);
    view->areaEnd = QVector3(Cells / 2, 0, Cells / 2);
    view->showSelectionArea();
    const QPolygonF area = view->areaPolygon->polygon();

    // The bare scene: one plain pixmap item per prop, as the map shows it, and a copy of each
    // prop's message, made before the timing.
    QGraphicsScene bare;
    bare.setSceneRect(view->scene()->sceneRect());
    std::vector<std::unique_ptr<ruravor::PropInstance>> messages;
    for (PropInstance *prop : std::as_const(view->sceneMap()->propInstances)) {
        const Tile *tile = view->tileOf(prop);
        auto *item = bare.addPixmap(tile->pixmap());
        item->setOffset(tile->offset());
        item->setPos(tile->pos());
        item->setZValue(tile->zValue());
        item->setData(0, int(messages.size()));
        messages.push_back(std::make_unique<ruravor::PropInstance>(*prop->instanceData));
    }
    // As in the window, the event loop runs between the open and the first edit; the bare
    // scene's item index is built there too, as the map's was.
    QApplication::processEvents();

    // One sample of each side; both leave their scene as they found it, so the samples repeat.
    int selected = 0;
    const auto edit = [&] {
        view->finishAreaSelection();
        selected = view->selectedItems.size();
        window.pushUndoCommand(new CommandPropInstanceMove(QVector3(1, 0, 0), false));
        window.pushUndoCommand(new CommandPropInstanceDeleteActive);
        stack->undo();
        stack->undo();
    };
    // A cell along x is this far in the scene.
    const QPointF step(-40, 20);
    const auto moveBy = [&](QGraphicsItem *item, int cells) {
        ruravor::PropInstance *message = messages[std::size_t(item->data(0).toInt())].get();
        message->mutable_gridpoint()->set_x(message->gridpoint().x() + float(cells));
        item->setPos(item->pos() + cells * step);
    };
    qsizetype picked = 0;
    const auto bareWork = [&] {
        const QList<QGraphicsItem *> found = bare.items(area, Qt::IntersectsItemShape);
        for (QGraphicsItem *item : found)
            moveBy(item, 1);
        QList<QGraphicsItem *> copies;
        for (QGraphicsItem *item : found) {
            auto *original = static_cast<QGraphicsPixmapItem *>(item);
            auto *copy = new QGraphicsPixmapItem(original->pixmap());
            copy->setOffset(original->offset());
            copy->setPos(original->pos());
            copy->setZValue(original->zValue());
            copy->setData(0, int(messages.size()));
            messages.push_back(std::make_unique<ruravor::PropInstance>(
                *messages[std::size_t(original->data(0).toInt())]));
            copies.append(copy);
            bare.removeItem(original);
            delete original;
        }
        for (QGraphicsItem *copy : std::as_const(copies))
            bare.addItem(copy);
        for (QGraphicsItem *copy : std::as_const(copies))
            moveBy(copy, -1);
        picked = found.size();
    };

    // In turns, each side first in half of them, the events of one run before the next.
    QList<double> editMs, bareMs, ratios, editCpu, bareCpu, cpuRatios;
    for (int sample = 0; sample < samples; ++sample) {
        SampleTime editTime, bareTime;
        if (sample % 2 == 0) {
            editTime = timed(edit);
            settleEvents();
            bareTime = timed(bareWork);
        } else {
            bareTime = timed(bareWork);
            settleEvents();
            editTime = timed(edit);
        }
        settleEvents();
        editMs << editTime.ms;
        bareMs << bareTime.ms;
        ratios << (bareTime.ms > 0 ? editTime.ms / bareTime.ms : 0.0);
        editCpu << editTime.cpuMs;
        bareCpu << bareTime.cpuMs;
        cpuRatios << (bareTime.cpuMs > 0 ? editTime.cpuMs / bareTime.cpuMs : 0.0);
    }

    if (picked != selected)
        std::fprintf(stderr, "the bare lookup found %d items, the selection %d props\n",
                     int(picked), selected);
    std::printf("%d props, %d selected, medians of %d samples in turns: edit %.1f ms, bare %.1f "
                "ms, ratio %.2f (goal <= 2; %.2f to %.2f); load %s\n",
                props, selected, samples, medianOf(editMs), medianOf(bareMs), medianOf(ratios),
                *std::min_element(ratios.cbegin(), ratios.cend()),
                *std::max_element(ratios.cbegin(), ratios.cend()), qPrintable(machineLoad()));
    std::printf("processor time: edit %.1f ms, bare %.1f ms, ratio %.2f (%.2f to %.2f)\n",
                medianOf(editCpu), medianOf(bareCpu), medianOf(cpuRatios),
                *std::min_element(cpuRatios.cbegin(), cpuRatios.cend()),
                *std::max_element(cpuRatios.cbegin(), cpuRatios.cend()));
    window.closeMapWindow();
    ClearContentPackRegistry(ContentPackRegistry());
    return 0;
}
