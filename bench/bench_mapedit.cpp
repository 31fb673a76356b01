// Map edits through the undo commands against the bare work on the same props:
//  - edit: select an area of about a quarter of the map, move it a cell, delete it, undo both;
//  - bare: the same area lookup through the scene, then for the props it finds setPosition
//    twice, clone, removePropInstance and addPropInstance of the clone, each step over all
//    props as the commands take them.
//
//   bench_mapedit [props, 20000 by default]
//
// Prints both times and their ratio (target at most 2). Works in a temporary home.

#include "benchsupport.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancemove.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propinstance.h"
#include "propmappack.h"
#include "ruravor.pb.h"

#include <cstdio>
#include <google/protobuf/text_format.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QImage>
#include <QRandomGenerator>
#include <QSet>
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    const int props = argc > 1 ? qMax(100, atoi(argv[1])) : 20000;

    QTemporaryDir home;
    useBenchHome(home.path());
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
    // As in the window, the event loop runs between the open and the first edit.
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    view->finishAreaSelection();
    const int selected = view->selectedItems.size();
    window.pushUndoCommand(new CommandPropInstanceMove(QVector3(1, 0, 0), false));
    window.pushUndoCommand(new CommandPropInstanceDeleteActive);
    stack->undo();
    stack->undo();
    const double editMs = timer.nsecsElapsed() / 1e6;

    // The bare work, timed from the same point: the same area lookup through the scene (one
    // prop per item found, as the selection keeps it), then every prop moves, is copied and
    // taken off, every copy goes back, and every prop moves back.
    view->selectedItems.clear();
    QGraphicsScene *scene = view->scene();
    const QPolygonF area = view->areaPolygon->polygon();
    timer.restart();
    QList<PropInstance *> picked;
    QSet<PropInstance *> seen;
    for (QGraphicsItem *item : scene->items(area, Qt::IntersectsItemShape)) {
        auto *prop = static_cast<PropInstance *>(item->data(34).value<void *>());
        if (prop && !seen.contains(prop)) {
            seen.insert(prop);
            picked.append(prop);
        }
    }
    QList<QVector3> places;
    for (PropInstance *prop : std::as_const(picked)) {
        const QVector3 at = prop->position;
        places.append(at);
        prop->setPosition(QVector3(at.x + 1, at.y, at.z), false);
    }
    QList<PropInstance *> copies;
    for (PropInstance *prop : std::as_const(picked)) {
        copies.append(prop->clone(true, false));
        view->removePropInstance(prop);
        delete prop;
    }
    for (PropInstance *copy : std::as_const(copies))
        view->addPropInstance(copy, copy->position, copy->orientation);
    for (int i = 0; i < copies.size(); ++i)
        copies.at(i)->setPosition(places.at(i), false);
    const double bareMs = timer.nsecsElapsed() / 1e6;

    if (picked.size() != selected)
        std::fprintf(stderr, "the bare lookup found %d props, the selection %d\n",
                     int(picked.size()), selected);
    std::printf("%d props, %d selected: edit %.1f ms, bare %.1f ms, ratio %.2f (target <= 2)\n",
                props, selected, editMs, bareMs, bareMs > 0 ? editMs / bareMs : 0.0);
    window.closeMapWindow();
    ClearContentPackRegistry(ContentPackRegistry());
    return 0;
}
