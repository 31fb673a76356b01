// Recovery copies of a large scene:
//  - serialise: the scene with its map made into messages and encoded, as a save does;
//  - write: the whole copy, from the snapshot on the main thread to the committed file on the
//    store's thread; also its main thread's share alone;
//  - typing: keys that move a selected prop in the map, one after another with the event loop
//    running between them, with copies written every second and with copies off: the longest
//    step of each, and how many copies were written meanwhile.
//
//   bench_recovery [props, 20000 by default]
//
// Prints the medians of the times, the ratio write / serialise (goal at most 1.2), the longest
// typing steps (goal: none over 16 ms) and the machine's load. Works in a temporary home.

#include "benchsupport.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propinstance.h"
#include "propmappack.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "tile.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

const QString PackId = QStringLiteral("recoverybench");
constexpr int Families = 50;
constexpr int Cells = 300;

// A pack with one scene whose map holds the props; the scene's path, or empty.
QString writePack(const QString &root, int props)
{
    if (writePropMapPack(root, PackId, "Recovery Bench", props, Families, Cells).isEmpty())
        return QString();
    ruravor::SceneDef scene;
    scene.set_mapname("bench");
    const QString path = root + QStringLiteral("/data/scenes/bench.qvt.txt");
    return writeText(path, scene) ? path : QString();
}

template<typename Run> double medianOf(int runs, Run run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(elapsedMs(run));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The longest step of keys that move the selection back and forth, the event loop running
// between them as it does between a user's key presses.
double longestTypingStep(MapView *view, int keys, const std::function<void()> &afterKey = {})
{
    double longest = 0;
    QElapsedTimer clock;
    for (int i = 0; i < keys; ++i) {
        clock.start();
        const int key = i % 2 ? Qt::Key_Left : Qt::Key_Right;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &release);
        QCoreApplication::processEvents();
        longest = std::max(longest, clock.nsecsElapsed() / 1e6);
        // A typist's pace: the timers of the copies come due in these gaps.
        clock.start();
        while (clock.elapsed() < 30) {
            QElapsedTimer step;
            step.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            longest = std::max(longest, step.nsecsElapsed() / 1e6);
        }
        if (afterKey)
            afterKey();
    }
    return longest;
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

    const QString root = home.path() + QStringLiteral("/packs/RecoveryBench");
    const QString scenePath = writePack(root, props);
    if (scenePath.isEmpty()) {
        std::fprintf(stderr, "could not write the pack\n");
        return 1;
    }
    MainWindow window { QString() };
    window.openContentPack(root, false);
    SceneDocument *scene = window.getActiveScene();
    ProjectFile record;
    record.path = scenePath;
    record.packId = PackId;
    if (!scene->openScene(record) || !window.getMapView()) {
        std::fprintf(stderr, "could not open the scene\n");
        return 1;
    }
    MapView *view = window.getMapView();
    RecoveryStore *store = RecoveryStore::instance();
    RecoverySource *source = window.findChild<RecoverySource *>();
    if (!store || !source) {
        std::fprintf(stderr, "no recovery store\n");
        return 1;
    }
    QApplication::processEvents();

    constexpr int Runs = 9;
    qint64 bytes = 0;
    const double serialiseMs = medianOf(Runs, [&] {
        std::unique_ptr<ruravor::SceneDef> sceneDef(scene->toSceneDef());
        ruravor::MapDef map;
        view->sceneMap()->writeMapDef(&map);
        bytes = qint64(sceneDef->SerializePartialAsString().size()
                       + map.SerializePartialAsString().size());
    });
    std::vector<double> mainThread;
    const double writeMs = medianOf(Runs, [&] {
        mainThread.push_back(elapsedMs([&] { source->writeNow(); }));
        store->flush();
    });
    std::sort(mainThread.begin(), mainThread.end());
    const double mainThreadMs = mainThread[mainThread.size() / 2];
    std::printf("%d props, copy of %.1f MiB: serialise %.1f ms, write %.1f ms (main thread "
                "%.1f ms), ratio %.2f (goal <= 1.2); medians of %d\n",
                props, bytes / 1048576.0, serialiseMs, writeMs, mainThreadMs,
                atMost(serialiseMs > 0 ? writeMs / serialiseMs : 0.0, 1.2), Runs);

    // One prop selected, as a click leaves it.
    PropInstance *prop = view->sceneMap()->propInstances().first();
    view->selectItems({ static_cast<QGraphicsItem *>(view->tileOf(prop)) });
    view->setFocus();
    constexpr int Keys = 150;
    store->setInterval(0);
    const double withoutCopies = longestTypingStep(view, Keys);
    store->setInterval(1);
    source->noteEdit();
    // The copies written while typing, told by their file's time: a copy put off for good
    // would make the steps short for nothing.
    int copies = 0;
    QDateTime lastCopy;
    const double withCopies = longestTypingStep(view, Keys, [&] {
        const QDateTime written = QFileInfo(source->copyPath()).lastModified();
        if (written.isValid() && written != lastCopy) {
            ++copies;
            lastCopy = written;
        }
    });
    store->flush();
    std::printf("typing %d keys: longest step %.1f ms without copies, %.1f ms with a copy every "
                "second, %d copies written (goal: no step over 16 ms)\n",
                Keys, withoutCopies, atMost(withCopies, 16), copies);
    std::printf("load average %s\n", qPrintable(loadAverage()));
    window.closeMapWindow();
    ClearContentPackRegistry(ContentPackRegistry());
    return goalsExitCode();
}
