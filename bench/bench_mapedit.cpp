// Map edits through the undo commands against the bare work on the same props:
//  - edit: select an area of about a quarter of the map, move it a cell, turn it, delete it,
//    undo the three; then paste the copied quarter (copied once, before the samples) and undo
//    the paste;
//  - bare: the same work on a plain scene of pixmap items with the map's pictures, offsets,
//    positions and depths, each item with its prop's message, kept as the editor keeps its
//    props, the items of one picture sharing its shape: the area lookup through that scene,
//    each item found marked for repaint (it shows as selected); then for each prop found its
//    cell, item and depth moved; its orientation set and its item given that orientation's
//    picture (made once per family and orientation); its item hidden and its message set
//    aside; each put back and shown again, turned back and moved back; a paste copies the
//    clipboard's messages and makes an item for each, and its undo hides them and sets them
//    aside, to be freed newest first in the next sample's move, the step whose push frees the
//    editor's undone paste. Nothing of the editor's own prop code runs on this side.
//
// Each step on either side is timed with the events it queued (the scenes' own index and
// repaint work, the docks' updates) and a paint of a 1600 x 1000 viewport on its scene after
// them, the window shown as a user has it.
//
// Then a jump through the history: thirty steps on the same selection (moves and turns in
// turn) undone in one jump and done again in one, each way timed alone (goal at most 250 ms
// each way).
//
//   bench_mapedit [props, 20000 by default] [samples, 7 by default]
//
// The two sides take turns, each going first in half the samples; prints for each step and for
// the whole the medians of both times and of their ratios (goal at most 2 for each) with the
// machine's load, and the same of the processor time each side's thread used: on a loaded
// machine the elapsed time also counts the time the thread waited for a processor. Works in a
// temporary home.

#include "benchsupport.h"
#include "commandcontext.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancemove.h"
#include "commandpropinstancerotate.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "processpairs.h"
#include "propinstance.h"
#include "propmappack.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "tile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <google/protobuf/text_format.h>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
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

// A plain pixmap item whose shape is made once for each picture and offset, as the editor's
// tiles share theirs: a pixmap item makes its mask again after every new picture.
class SharedShapeItem : public QGraphicsPixmapItem
{
public:
    using QGraphicsPixmapItem::QGraphicsPixmapItem;

    QPainterPath shape() const override
    {
        static std::map<std::tuple<qint64, double, double>, QPainterPath> shapes;
        const auto key = std::make_tuple(pixmap().cacheKey(), offset().x(), offset().y());
        auto found = shapes.find(key);
        if (found == shapes.end())
            found = shapes.emplace(key, QGraphicsPixmapItem::shape()).first;
        return found->second;
    }
};

SharedShapeItem *addItem(QGraphicsScene *scene, const QPixmap &picture)
{
    auto *item = new SharedShapeItem(picture);
    scene->addItem(item);
    return item;
}

// A full paint of the view's viewport, as the window draws it after a step.
void paintViewport(QGraphicsView *view, QImage *target)
{
    QPainter painter(target);
    view->viewport()->render(&painter);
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
    window.resize(1600, 1000);
    window.show();
    if (!window.openMapWindow(mapPath, PackId)) {
        std::fprintf(stderr, "could not open the map\n");
        return 1;
    }
    MapView *view = window.getMapView();
    auto *stack = window.findChild<QUndoStack *>();

    // The area: a quarter of the map, picked as the area selection picks it.
    view->setSelectionArea(QVector3(0, 0, 0), QVector3(Cells / 2, 0, Cells / 2));
    view->showSelectionArea();
    const QPolygonF area = view->areaPolygon()->polygon();

    // The bare scene: one plain pixmap item per prop, as the map shows it, and each prop's
    // message, made before the timing; each family's picture of each orientation, as the pack
    // holds them.
    QGraphicsScene bare;
    bare.setSceneRect(view->scene()->sceneRect());
    struct BareProp
    {
        QGraphicsPixmapItem *item = nullptr;
        std::unique_ptr<ruravor::PropInstance> message;
        int family = 0;
    };
    std::vector<BareProp> bareProps;
    QPixmap pictures[Families][4];
    for (int family = 0; family < Families; ++family) {
        for (int orientation = 0; orientation < 4; ++orientation)
            pictures[family][orientation] = QPixmap::fromImage(QImage(
                root + QStringLiteral("/art/props/family%1_%2.png").arg(family).arg(orientation)));
    }
    for (PropInstance *prop : std::as_const(view->sceneMap()->propInstances())) {
        const Tile *tile = view->tileOf(prop);
        auto *item = addItem(&bare, tile->pixmap());
        item->setOffset(tile->offset());
        item->setPos(tile->pos());
        item->setZValue(tile->zValue());
        item->setData(0, int(bareProps.size()));
        const int family = QString::fromStdString(prop->instanceData()->name()).mid(6).toInt();
        bareProps.push_back(
            { item, std::make_unique<ruravor::PropInstance>(*prop->instanceData()), family });
    }
    // The clipboard of both sides: the area's props, copied once.
    view->finishAreaSelection();
    view->copyTiles();
    const QList<QGraphicsItem *> copied = bare.items(area, Qt::IntersectsItemShape);
    std::vector<BareProp> bareClipboard;
    for (QGraphicsItem *item : copied) {
        const BareProp &prop = bareProps[std::size_t(item->data(0).toInt())];
        bareClipboard.push_back(
            { nullptr, std::make_unique<ruravor::PropInstance>(*prop.message), prop.family });
    }
    const QVector3 pasteOffset = CommandContext::clipboardOffset();
    const QPointF pasteShift =
        MapView::cellOrigin(pasteOffset) - MapView::cellOrigin(QVector3(0, 0, 0));
    // As in the window, the event loop runs between the open and the first edit; the bare
    // scene's item index is built there too, as the map's was.
    QApplication::processEvents();

    // The bare view: the map view's size, zoom, centre and drawing hints, on the bare scene.
    QGraphicsView bareView(&bare);
    bareView.setRenderHints(view->renderHints());
    bareView.setOptimizationFlags(view->optimizationFlags());
    bareView.setViewportUpdateMode(view->viewportUpdateMode());
    bareView.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bareView.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bareView.setSceneRect(view->sceneRect());
    bareView.resize(view->viewport()->size());
    bareView.setTransform(view->transform());
    bareView.show();
    bareView.centerOn(view->mapToScene(view->viewport()->rect().center()));
    QImage editTarget(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QImage bareTarget(bareView.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QApplication::processEvents();

    // The editor's side of each step.
    int selected = 0;
    const int turnedTo = ruravor::ORIENTATION_N;
    const std::vector<std::pair<const char *, std::function<void()>>> editSteps {
        { "select",
          [&] {
              view->finishAreaSelection();
              selected = view->selectedItems().size();
          } },
        { "move",
          [&] {
              window.pushUndoCommand(new CommandPropInstanceMove(
                  window.getActiveScene(), view->selectedObjects(), QVector3(1, 0, 0), false));
          } },
        { "rotate",
          [&] {
              window.pushUndoCommand(new CommandPropInstanceRotate(
                  window.getActiveScene(), view->selectedObjects(), turnedTo));
          } },
        { "delete",
          [&] {
              window.pushUndoCommand(new CommandPropInstanceDeleteActive(window.getActiveScene(),
                                                                         view->selectedObjects()));
          } },
        { "undo delete", [&] { stack->undo(); } },
        { "undo rotate", [&] { stack->undo(); } },
        { "undo move", [&] { stack->undo(); } },
        { "paste", [&] { view->pasteTiles(); } },
        { "undo paste", [&] { stack->undo(); } },
    };

    // The bare side of each step, on the items the lookup found.
    QList<QGraphicsItem *> found;
    std::vector<int> turnedFrom;
    std::vector<std::unique_ptr<ruravor::PropInstance>> setAside;
    std::vector<BareProp> pasted;
    std::vector<BareProp> undonePaste;
    // A cell along x is this far in the scene, and this much farther in depth (the tiles'
    // distance to the viewing plane, whose normal's x is -0.6123726, on a cell edge of 44.721).
    const QPointF step(-40, 20);
    const double depthStep = double(44.721f * 0.6123726f);
    const auto moveBy = [&](QGraphicsItem *item, int cells) {
        ruravor::PropInstance *message =
            bareProps[std::size_t(item->data(0).toInt())].message.get();
        message->mutable_gridpoint()->set_x(message->gridpoint().x() + float(cells));
        item->setPos(item->pos() + cells * step);
        item->setZValue(std::trunc(item->zValue() + cells * depthStep));
    };
    qsizetype picked = 0;
    const std::vector<std::function<void()>> bareSteps {
        [&] {
            found = bare.items(area, Qt::IntersectsItemShape);
            picked = found.size();
            // Selected, each shows its highlight.
            for (QGraphicsItem *item : std::as_const(found))
                item->update();
        },
        [&] {
            // The undone paste of the last sample goes as the next step comes, as the editor's
            // goes when the move is pushed.
            // Newest first, as the editor frees them: the scene finds its last item at once.
            for (auto prop = undonePaste.rbegin(); prop != undonePaste.rend(); ++prop)
                delete prop->item;
            undonePaste.clear();
            for (QGraphicsItem *item : std::as_const(found))
                moveBy(item, 1);
        },
        [&] {
            turnedFrom.clear();
            for (QGraphicsItem *item : std::as_const(found)) {
                BareProp &prop = bareProps[std::size_t(item->data(0).toInt())];
                turnedFrom.push_back(prop.message->orientation());
                prop.message->set_orientation(ruravor::Orientation(turnedTo));
                prop.item->setPixmap(pictures[prop.family][turnedTo]);
            }
        },
        [&] {
            for (QGraphicsItem *item : std::as_const(found)) {
                BareProp &prop = bareProps[std::size_t(item->data(0).toInt())];
                item->hide();
                setAside.push_back(std::move(prop.message));
            }
        },
        [&] {
            std::size_t next = 0;
            for (QGraphicsItem *item : std::as_const(found)) {
                BareProp &prop = bareProps[std::size_t(item->data(0).toInt())];
                prop.message = std::move(setAside[next++]);
                item->show();
            }
            setAside.clear();
        },
        [&] {
            std::size_t next = 0;
            for (QGraphicsItem *item : std::as_const(found)) {
                BareProp &prop = bareProps[std::size_t(item->data(0).toInt())];
                const int orientation = turnedFrom[next++];
                prop.message->set_orientation(ruravor::Orientation(orientation));
                prop.item->setPixmap(pictures[prop.family][orientation]);
            }
        },
        [&] {
            for (QGraphicsItem *item : std::as_const(found))
                moveBy(item, -1);
        },
        [&] {
            std::size_t next = 0;
            for (const BareProp &copy : bareClipboard) {
                const QGraphicsPixmapItem *original =
                    static_cast<QGraphicsPixmapItem *>(copied[qsizetype(next++)]);
                auto message = std::make_unique<ruravor::PropInstance>(*copy.message);
                message->mutable_gridpoint()->set_x(message->gridpoint().x()
                                                    + float(pasteOffset.x));
                message->mutable_gridpoint()->set_z(message->gridpoint().z()
                                                    + float(pasteOffset.z));
                auto *item = addItem(&bare, pictures[copy.family][message->orientation()]);
                item->setOffset(original->offset());
                item->setPos(original->pos() + pasteShift);
                item->setZValue(original->zValue());
                pasted.push_back({ item, std::move(message), copy.family });
            }
        },
        [&] {
            for (BareProp &prop : pasted)
                prop.item->hide();
            undonePaste = std::move(pasted);
            pasted.clear();
        },
    };

    // In turns, each side first in half of them, the events of one run before the next.
    const std::size_t steps = editSteps.size();
    std::vector<QList<double>> editMs(steps + 1), bareMs(steps + 1), ratios(steps + 1);
    QList<double> editCpu, bareCpu, cpuRatios;
    const auto runSide = [&](bool editor, std::vector<SampleTime> *times) {
        times->assign(steps + 1, SampleTime());
        for (std::size_t i = 0; i < steps; ++i) {
            const SampleTime time = timed([&] {
                if (editor)
                    editSteps[i].second();
                else
                    bareSteps[i]();
                QApplication::processEvents();
                if (editor)
                    paintViewport(view, &editTarget);
                else
                    paintViewport(&bareView, &bareTarget);
            });
            (*times)[i] = time;
            (*times)[steps].ms += time.ms;
            (*times)[steps].cpuMs += time.cpuMs;
        }
    };
    for (int sample = 0; sample < samples; ++sample) {
        std::vector<SampleTime> editTimes, bareTimes;
        if (sample % 2 == 0) {
            runSide(true, &editTimes);
            settleEvents();
            runSide(false, &bareTimes);
        } else {
            runSide(false, &bareTimes);
            settleEvents();
            runSide(true, &editTimes);
        }
        settleEvents();
        for (std::size_t i = 0; i <= steps; ++i) {
            editMs[i] << editTimes[i].ms;
            bareMs[i] << bareTimes[i].ms;
            ratios[i] << (bareTimes[i].ms > 0 ? editTimes[i].ms / bareTimes[i].ms : 0.0);
        }
        editCpu << editTimes[steps].cpuMs;
        bareCpu << bareTimes[steps].cpuMs;
        cpuRatios << (bareTimes[steps].cpuMs > 0 ? editTimes[steps].cpuMs / bareTimes[steps].cpuMs
                                                 : 0.0);
    }

    if (picked != selected)
        std::fprintf(stderr, "the bare lookup found %d items, the selection %d props\n",
                     int(picked), selected);
    std::printf("%d props, %d selected, medians of %d samples in turns; load %s\n", props, selected,
                samples, qPrintable(machineLoad()));
    for (std::size_t i = 0; i <= steps; ++i) {
        std::printf("  %-12s edit %7.1f ms, bare %7.1f ms, ratio %5.2f (goal <= 2; %.2f to %.2f)\n",
                    i < steps ? editSteps[i].first : "whole edit", medianOf(editMs[i]),
                    medianOf(bareMs[i]), atMost(medianOf(ratios[i]), 2),
                    *std::min_element(ratios[i].cbegin(), ratios[i].cend()),
                    *std::max_element(ratios[i].cbegin(), ratios[i].cend()));
    }
    std::printf("processor time of the whole edit: edit %.1f ms, bare %.1f ms, ratio %.2f (%.2f to "
                "%.2f)\n",
                medianOf(editCpu), medianOf(bareCpu), medianOf(cpuRatios),
                *std::min_element(cpuRatios.cbegin(), cpuRatios.cend()),
                *std::max_element(cpuRatios.cbegin(), cpuRatios.cend()));

    // The jump: thirty steps on the area's selection, moves and turns in turn, so that each
    // step's tiles change place or picture.
    view->finishAreaSelection();
    const int jumpSelected = int(view->selectedItems().size());
    constexpr int JumpSteps = 30;
    for (int i = 0; i < JumpSteps; ++i) {
        if (i % 2 == 0)
            window.pushUndoCommand(
                new CommandPropInstanceMove(window.getActiveScene(), view->selectedObjects(),
                                            QVector3(i % 4 == 0 ? 1 : -1, 0, 1), false));
        else
            window.pushUndoCommand(new CommandPropInstanceRotate(
                window.getActiveScene(), view->selectedObjects(), (i / 2) % 4));
    }
    settleEvents();
    const int top = stack->index();
    QList<double> backMs, forwardMs, backCpu, forwardCpu;
    for (int sample = 0; sample < samples; ++sample) {
        const SampleTime back = timed([&] {
            window.getActiveScene()->goToStep(top - JumpSteps);
            QApplication::processEvents();
        });
        settleEvents();
        const SampleTime forward = timed([&] {
            window.getActiveScene()->goToStep(top);
            QApplication::processEvents();
        });
        settleEvents();
        backMs << back.ms;
        forwardMs << forward.ms;
        backCpu << back.cpuMs;
        forwardCpu << forward.cpuMs;
    }
    std::printf("a jump of %d steps with %d selected: back %.1f ms (processor %.1f ms), forward "
                "%.1f ms (processor %.1f ms) (goal <= 250 ms each)\n",
                JumpSteps, jumpSelected, atMost(medianOf(backMs), 250), medianOf(backCpu),
                atMost(medianOf(forwardMs), 250), medianOf(forwardCpu));

    for (auto prop = undonePaste.rbegin(); prop != undonePaste.rend(); ++prop)
        delete prop->item;
    window.closeMapWindow();
    ClearContentPackRegistry(ContentPackRegistry());
    return goalsExitCode();
}
