// The waits a user meets in the window on a map of many props, each from the action until the
// events it queued ran and the window painted what they changed:
//  - open: the map opened into the shown window (goal at most 500 ms);
//  - select all: a Shift drag from the map's top corner to its bottom one, at the zoom that
//    shows the whole map; the steps below are taken at 100 %;
//  - delete all: Delete on the map view with everything selected; its undo and redo (Ctrl+Z,
//    Ctrl+Shift+Z);
//  - a jump of thirty steps (moves and turns of the selection) by a click on the Undo History's
//    row, back and forward;
//  - save: Ctrl+S with one unsaved move (the map opened alone is a new scene, named first by
//    an untimed Save As);
//  - rename: Rename... of a prop definition the map places about props / 20 times, from the
//    Asset Library's row, from the confirmation's Yes until the window has shown it.
// Each but the open at most 100 ms. Each figure is the median of several samples, with the
// machine's load; exits 1 on a miss.
//
//   bench_windowwaits [props, 20000 by default] [samples, 5 by default]
//
// Works in a temporary home; nothing else is touched.

#include "assetlibraryview.h"
#include "benchsupport.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "processpairs.h"
#include "propmappack.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>
#include <QUndoView>

namespace {

const QString PackId = QStringLiteral("waitbench");

constexpr int Families = 20;
constexpr int Cells = 300;

// The events a step queued, run until none is left; the window paints what changed among them.
void runQueued()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Milliseconds from the action until its queued events ran.
double waitMs(const std::function<void()> &action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    runQueued();
    return timer.nsecsElapsed() / 1e6;
}

// A click, a press or a key as the window system hands it on: the keyboard modifiers the map
// view reads follow it.
QPoint inWindow(QWidget *widget, const QPoint &point, QWidget *window)
{
    return widget->mapTo(window, point);
}

// A move of the pointer with Shift held, as the area selection's drag takes it.
void shiftMove(QWindow *window, const QPoint &to)
{
    QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, Qt::ShiftModifier, to);
}

// The viewport point of a cell's centre.
QPoint cellPoint(MapView *view, int x, int z)
{
    return view->mapFromScene(QPointF(MapView::gridToScene(x, z)));
}

// Answers the rename's boxes: the new name, then Yes, noting when Yes was pressed.
class RenameAnswers : public QObject
{
public:
    RenameAnswers(const QString &name, QElapsedTimer *yes)
        : m_name(name)
        , m_yes(yes)
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, &RenameAnswers::answer);
        m_timer.start();
    }
    int answered = 0;

private:
    void answer()
    {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || !box->isVisible() || box == m_last)
            return;
        if (auto *input = box->findChild<QLineEdit *>(QStringLiteral("inputBox"))) {
            m_last = box;
            input->setText(m_name);
            ++answered;
            qobject_cast<QDialog *>(box)->accept();
            return;
        }
        for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
            if (button->text().remove(QLatin1Char('&')) == QLatin1String("Yes")) {
                m_last = box;
                ++answered;
                m_yes->start();
                button->click();
                return;
            }
        }
    }
    QString m_name;
    QElapsedTimer *m_yes;
    QWidget *m_last = nullptr;
    QTimer m_timer;
};

QModelIndex assetRow(ContentBrowserView *dock, const QString &path)
{
    auto *tree = dock->findChild<QTreeView *>(QStringLiteral("treeView"));
    auto *proxy = tree ? qobject_cast<QSortFilterProxyModel *>(tree->model()) : nullptr;
    for (int row = 0; proxy && row < proxy->rowCount(); ++row) {
        const QModelIndex index = proxy->index(row, 0);
        ContentPackItem *item =
            dock->getContentPackModel()->itemFromIndex(proxy->mapToSource(index));
        if (item && item->getFilePath() == path)
            return index;
    }
    return QModelIndex();
}

struct Figure
{
    const char *what;
    QList<double> ms;
    double goal;
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quietMessages);
    const int props = argc > 1 ? qMax(100, atoi(argv[1])) : 20000;
    const int samples = argc > 2 ? qMax(1, atoi(argv[2])) : 5;

    const QString root = home.path() + QStringLiteral("/packs/WaitBench");
    const QString mapPath = writePropMapPack(root, PackId, "Wait Bench", props, Families, Cells);
    if (mapPath.isEmpty()) {
        std::fprintf(stderr, "could not write the pack\n");
        return 1;
    }
    MainWindow window { QString() };
    window.openContentPack(root, false);
    window.resize(1600, 1000);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "the window did not show\n");
        return 1;
    }
    runQueued();

    Figure open { "open", {}, 500 };
    Figure selectAll { "select all", {}, 100 };
    Figure deleteAll { "delete all", {}, 100 };
    Figure undoDelete { "its undo", {}, 100 };
    Figure redoDelete { "its redo", {}, 100 };
    Figure jumpBack { "history back 30", {}, 100 };
    Figure jumpForward { "history fwd 30", {}, 100 };
    Figure save { "save", {}, 100 };
    Figure rename { "rename", {}, 100 };

    QWindow *handle = window.windowHandle();
    for (int sample = 0; sample < samples; ++sample) {
        if (sample > 0) {
            window.closeMapWindow();
            runQueued();
        }
        bool opened = false;
        open.ms << waitMs([&] { opened = window.openMapWindow(mapPath, PackId, false); });
        MapView *view = window.getMapView();
        auto *stack = window.findChild<QUndoStack *>();
        if (!opened || !view || !stack) {
            std::fprintf(stderr, "the map did not open\n");
            return 1;
        }
        // The boxes of the sample before had the keyboard.
        window.activateWindow();
        QTest::qWaitForWindowActive(&window);
        view->setFocus();

        // The whole map in view, dragged over from corner to corner with Shift held.
        QWidget *viewport = view->viewport();
        // The map is 80 px a cell wide and 40 high at 100 %.
        const int fit = int(std::min(viewport->width() * 100.0 / (80.0 * Cells),
                                     viewport->height() * 100.0 / (40.0 * Cells)));
        if (fit < 1) {
            std::fprintf(stderr, "the map view is too small to show the whole map\n");
            return 1;
        }
        view->setZoom(fit);
        view->centerOn(QPointF(MapView::gridToScene(Cells / 2, Cells / 2)));
        runQueued();
        const QPoint from = inWindow(viewport, cellPoint(view, 0, 0), &window);
        const QPoint to = inWindow(viewport, cellPoint(view, Cells - 1, Cells - 1), &window);
        QTest::mouseMove(handle, from);
        QTest::mousePress(handle, Qt::LeftButton, Qt::ShiftModifier, from);
        shiftMove(handle, (from + to) / 2);
        shiftMove(handle, to);
        runQueued();
        selectAll.ms << waitMs(
            [&] { QTest::mouseRelease(handle, Qt::LeftButton, Qt::ShiftModifier, to); });
        const int selected = int(view->selectedItems().size());
        if (selected < props * 9 / 10) {
            std::fprintf(stderr,
                         "the drag from (%d, %d) to (%d, %d) in a view of %d x %d at %d %% "
                         "selected %d of %d props\n",
                         from.x(), from.y(), to.x(), to.y(), viewport->width(), viewport->height(),
                         fit, selected, props);
            return 1;
        }
        view->setZoom(100);
        runQueued();

        const int top = stack->index();
        deleteAll.ms << waitMs([&] { QTest::keyClick(view, Qt::Key_Delete); });
        const bool deleted =
            stack->index() == top + 1 && view->sceneMap()->propInstances().isEmpty();
        undoDelete.ms << waitMs([&] { QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier); });
        const bool undone = stack->index() == top && !view->sceneMap()->propInstances().isEmpty();
        redoDelete.ms << waitMs(
            [&] { QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); });
        if (!deleted || !undone || stack->index() != top + 1) {
            std::fprintf(stderr,
                         "sample %d: the delete (%s), its undo (%s) or its redo (%s) did not "
                         "happen\n",
                         sample + 1, deleted ? "done" : "not done", undone ? "done" : "not done",
                         stack->index() == top + 1 ? "done" : "not done");
            return 1;
        }
        // The props back, still selected, for the steps of the jump.
        stack->undo();
        runQueued();

        // Thirty steps of moves and turns of a quarter of the map.
        view->clearSelection();
        view->setZoom(fit);
        view->centerOn(QPointF(MapView::gridToScene(Cells / 2, Cells / 2)));
        runQueued();
        const QPoint mid = inWindow(viewport, cellPoint(view, Cells / 2, Cells / 2), &window);
        QTest::mouseMove(handle, from);
        QTest::mousePress(handle, Qt::LeftButton, Qt::ShiftModifier, from);
        shiftMove(handle, mid);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::ShiftModifier, mid);
        view->setZoom(100);
        runQueued();
        const int before = stack->index();
        for (int i = 0; i < 30; ++i) {
            if (i % 2 == 0)
                QTest::keyClick(view, i % 4 == 0 ? Qt::Key_Right : Qt::Key_Left);
            else
                QTest::keyClick(view, Qt::Key_R);
            runQueued();
        }
        if (stack->index() != before + 30) {
            std::fprintf(stderr, "the thirty steps made %d\n", stack->index() - before);
            return 1;
        }
        window.findChild<QAction *>(QStringLiteral("actionUndo_History"))->trigger();
        auto *history = window.findChild<QUndoView *>(QStringLiteral("undoHistoryView"));
        runQueued();
        const auto clickRow = [&](int row) {
            const QModelIndex index = history->model()->index(row, 0);
            history->scrollTo(index);
            runQueued();
            const QPoint at =
                history->viewport()->mapTo(&window, history->visualRect(index).center());
            return waitMs([&] { QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at); });
        };
        jumpBack.ms << clickRow(before);
        jumpForward.ms << clickRow(before + 30);
        if (stack->index() != before + 30) {
            std::fprintf(stderr, "the history's click went to step %d\n", stack->index());
            return 1;
        }
        history->parentWidget()->close();
        view->setFocus();

        // The map opened alone is a new scene: named once, untimed, as Save As asks; then a
        // move for the timed save to write.
        {
            QElapsedTimer named;
            RenameAnswers answers(QStringLiteral("waitbench%1").arg(sample), &named);
            const bool saved = window.saveSceneAs();
            window.activateWindow();
            QTest::qWaitForWindowActive(&window);
            runQueued();
            if (!saved) {
                std::fprintf(stderr, "the map could not be saved as a scene\n");
                return 1;
            }
        }
        QTest::keyClick(view, Qt::Key_Down);
        runQueued();
        if (window.isSceneModified() == false) {
            std::fprintf(stderr, "the move before the save made no change\n");
            return 1;
        }
        save.ms << waitMs([&] { QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier); });
        if (window.isSceneModified()) {
            std::fprintf(stderr, "the save left the map unsaved\n");
            return 1;
        }

        // Rename the definition to a name of this sample, from the Asset Library's row.
        auto *assets = window.findChild<AssetLibraryView *>(QStringLiteral("assetLibraryView"));
        const QString oldPath = root
            + (sample == 0 ? QStringLiteral("/data/props/family3.pb.txt")
                           : QStringLiteral("/data/props/renamed%1.pb.txt").arg(sample - 1));
        const QModelIndex row = assets ? assetRow(assets, oldPath) : QModelIndex();
        std::unique_ptr<QMenu> menu(row.isValid() ? assets->createContextMenu(row) : nullptr);
        QAction *entry = nullptr;
        for (QAction *candidate : menu ? menu->actions() : QList<QAction *>()) {
            if (candidate->objectName() == QLatin1String("actionRename"))
                entry = candidate;
        }
        if (!entry) {
            std::fprintf(stderr, "no Rename... on the row of %s\n", qPrintable(oldPath));
            return 1;
        }
        QElapsedTimer yes;
        {
            RenameAnswers answers(QStringLiteral("renamed%1").arg(sample), &yes);
            entry->trigger();
            runQueued();
            if (answers.answered != 2 || !yes.isValid()) {
                std::fprintf(stderr, "the rename asked %d boxes\n", answers.answered);
                return 1;
            }
        }
        rename.ms << yes.nsecsElapsed() / 1e6;
        if (!QFileInfo::exists(root + QStringLiteral("/data/props/renamed%1.pb.txt").arg(sample))) {
            std::fprintf(stderr, "the rename wrote no file\n");
            return 1;
        }
        // The rename is a step of the map: saved, so that the next open asks nothing.
        window.saveScene();
        runQueued();
    }

    std::printf("%d props, medians of %d samples; load %s\n", props, samples,
                qPrintable(machineLoad()));
    for (const Figure *figure : { &open, &selectAll, &deleteAll, &undoDelete, &redoDelete,
                                  &jumpBack, &jumpForward, &save, &rename }) {
        std::printf("  %-16s %7.1f ms (%.1f to %.1f; goal <= %.0f ms)\n", figure->what,
                    atMost(medianOf(figure->ms), figure->goal),
                    *std::min_element(figure->ms.cbegin(), figure->ms.cend()),
                    *std::max_element(figure->ms.cbegin(), figure->ms.cend()), figure->goal);
    }
    window.closeMapWindow();
    ClearContentPackRegistry(ContentPackRegistry());
    return goalsExitCode();
}
