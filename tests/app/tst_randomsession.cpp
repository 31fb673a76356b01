// A seeded random session over the main window, as a user might have it: clicks, drags and
// drops on the map, keys on the map and on tool bars and docks, menu and tool-bar commands,
// edits in the property dock and openings from the Story Data dock, and the editors: the
// conversation editor (new, and opened from Story Data), the trigger editor in the Scene Data
// dock, the scene properties dialog with its popups, the character, prop, interaction, quest
// item and crew editors, and clicks on earlier or later rows of the Undo History view (jumps of
// many steps). The interaction, crew and prop editors and the Undo History view have steps of
// their own, frequent enough that a seed of a few hundred steps reaches each of them, unless it
// took away the packs they edit (a pack's dependencies or the content folders changed). Inside
// each editor and dialog the session clicks, types, picks and chooses from menus at random, and
// every question is answered at random by a timer. After
// each step the window must show and use nothing that went (the map's selection and hover
// item, the property dock's object, the Tags group's references); at the end the editors and
// the window are closed as a user quits, and every file the session saved must still load.
//
// The test run plays a few short seeds. By hand, for longer runs (also in the sanitizer build;
// scripts/test runs the seeds of .ci/sanitizer-session-seeds there):
//   build/tests/app_tst_randomsession --seed 17 --steps 3000
//   build/tests/app_tst_randomsession --seeds 1-40 --steps 500 --trace
//   build/tests/app_tst_randomsession --seeds 3,8,21 --steps 400
// --seed N or --seeds (a range A-B, or a list A,B,C) chooses the sessions, --steps M their
// length, --trace prints each step and each answer before it runs (the last lines before a
// crash name the step). Other arguments go to QtTest.
#include "appfixtures.h"
#include "commandcontext.h"
#include "contentfile.h"
#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "conversationeditor.h"
#include "errormessagebox.h"
#include "fileoperations.h"
#include "mainwindow.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "qtpropertybrowser.h"
#include "questitemeditor.h"
#include "randomanswerer.h"
#include "regiondata.h"
#include "regionitems.h"
#include "routedata.h"
#include "routenodeitems.h"
#include "ruravor.pb.h"
#include "scenedataview.h"
#include "scenedatawidget.h"
#include "scenedocument.h"
#include "scenetreeview.h"
#include "storydataview.h"
#include "testfiles.h"
#include "tile.h"

#include <cstdio>
#include <functional>
#include <google/protobuf/message.h>
#include <utility>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QDockWidget>
#include <QFileDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QImageReader>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSlider>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoView>
#include <QWidgetAction>
#include <QWizard>
#include <QtTest>

namespace {

struct Options
{
    QList<quint32> seeds { 1, 2, 3, 4 };
    int steps = 250;
};
Options g_options;

// Every file of a folder with its size and time, to tell the files a session wrote.
QHash<QString, QPair<qint64, QDateTime>> fileStamps(const QString &root)
{
    QHash<QString, QPair<qint64, QDateTime>> stamps;
    QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo info(files.next());
        stamps.insert(info.filePath(), { info.size(), info.lastModified() });
    }
    return stamps;
}

} // namespace

class TestRandomSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void session_data();
    void session();

private:
    QString examples() const { return m_work->path() + "/examples"; }
    QString story() const { return examples() + "/story"; }

    // One step of each kind; each says what it did.
    QString clickMap();
    QString dragOnMap();
    QString dropAsset();
    QString pressKey();
    QString runCommand();
    QString editInDock();
    QString openFromStoryData();
    QString moveDocks();
    QString openEditor();
    QString actInEditorWindow();
    QString actInDock();
    // Each of these opens its editor and has a few acts done inside it: the interaction editor of a
    // prop on the map, the crew editor of the pack's story, the prop editor of a definition of the
    // asset library.
    QString editInteractions();
    QString editCrews();
    QString editProp();
    // A click (or double-click) on a row of the Undo History view: a jump of many steps back
    // or forth at once.
    QString jumpInUndoHistory();
    // Opens the example story and its scene again, as a user would, when the session has left
    // them: through Recent Content Packs and Open Scene. What was done, or empty.
    QString reopenScene();

    // The editor windows open beside the main window (conversations, quest items).
    QList<QWidget *> editorWindows() const;
    QString openFromView(QAbstractItemView *view, QAction *edit, const QString &text);
    QString selectOnMap(bool actor);
    // Quits as a user does: the editor windows and the window are closed, their questions
    // answered; false when the window stays open after a few tries.
    bool quit();
    QString checkWindow() const;
    QPoint randomMapPoint();
    QList<QGraphicsItem *> objectItems() const;
    bool chance(int percent) { return ::chance(m_random, percent); }
    template<typename T> const T &pick(const QList<T> &list) { return pickFrom(m_random, list); }

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
    RandomAnswerer *m_answerer = nullptr;
    QRandomGenerator m_random;
};

void TestRandomSession::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestRandomSession::cleanup()
{
    m_window.reset();
    ContentPackDialogHooks::reset();
    ClearContentPackRegistry(ContentPackRegistry());
    removeSettings();
}

void TestRandomSession::session_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : std::as_const(g_options.seeds))
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestRandomSession::session()
{
    QFETCH(quint32, seed);
    m_random.seed(seed);
    m_work.reset(new QTemporaryDir);
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", examples() + "/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));
    writeSettings({ { "duskwirelDir", story() }, { "activeScene", "dockside" } }, { examples() });
    // Folder pickers of the pack commands answer "none".
    ContentPackDialogHooks::pickFolder = [](QWidget *, const QString &, const QString &) {
        return QString();
    };
    ContentPackDialogHooks::pickFile = [](QWidget *, const QString &, const QString &,
                                          const QString &) { return QString(); };

    RandomAnswerer answerer(seed ^ 0x5eed5eedu);
    m_answerer = &answerer;
    m_window.reset(new MainWindow(QString()));
    m_window->resize(1300, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    // Opening the pack rewrote its project and story files: what changes from here on is the
    // session's.
    const auto before = fileStamps(examples());

    QStringList recent;
    const QList<QPair<int, std::function<QString()>>> kinds = {
        { 16, [this] { return clickMap(); } },
        { 6, [this] { return dragOnMap(); } },
        { 6, [this] { return dropAsset(); } },
        { 10, [this] { return pressKey(); } },
        { 16, [this] { return runCommand(); } },
        { 10, [this] { return editInDock(); } },
        { 3, [this] { return openFromStoryData(); } },
        { 4, [this] { return moveDocks(); } },
        { 9, [this] { return openEditor(); } },
        { 12, [this] { return actInEditorWindow(); } },
        { 10, [this] { return actInDock(); } },
        { 4, [this] { return editInteractions(); } },
        { 4, [this] { return editCrews(); } },
        { 4, [this] { return editProp(); } },
        { 6, [this] { return jumpInUndoHistory(); } },
    };
    int total = 0;
    for (const auto &kind : kinds)
        total += kind.first;
    for (int step = 0; step < g_options.steps; ++step) {
        int roll = int(m_random.bounded(total));
        int k = 0;
        while (roll >= kinds.at(k).first)
            roll -= kinds.at(k++).first;
        trace(QStringLiteral("seed %1 step %2 kind %3").arg(seed).arg(step).arg(k));
        const QString done = kinds.at(k).second();
        trace(QStringLiteral("  %1").arg(done));
        recent.append(QStringLiteral("%1: %2").arg(step).arg(done));
        if (recent.size() > 12)
            recent.removeFirst();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString problem = checkWindow();
        QVERIFY2(problem.isEmpty(),
                 qPrintable(QStringLiteral("seed %1 after step %2: %3\nlast steps:\n%4")
                                .arg(seed)
                                .arg(step)
                                .arg(problem, recent.join('\n'))));
    }

    // The session's end: the scene saved as the dialogs answer, then the user quits.
    trace(QStringLiteral("seed %1 quits").arg(seed));
    if (QAction *save = m_window->findChild<QAction *>("actionSave"); save && save->isEnabled())
        save->trigger();
    QCoreApplication::processEvents();
    quit();
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_answerer = nullptr;
    QVERIFY2(answerer.stuck.isEmpty(),
             qPrintable(QStringLiteral("seed %1: dialogs that would not close: %2")
                            .arg(seed)
                            .arg(answerer.stuck.join(", "))));

    // Every file the session wrote loads again, and every content file of the packs parses.
    int checked = 0;
    QDirIterator files(examples(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QFileInfo info(path);
        const auto stamp = before.value(path);
        const bool written = !before.contains(path) || stamp.first != info.size()
            || stamp.second != info.lastModified();
        const google::protobuf::Descriptor *type = ProjectFileIndex::instance()->getFileType(
            WithoutContentFileExtensions(info.fileName()));
        if (!type) {
            if (written && path.endsWith(QLatin1String(".png")))
                QVERIFY2(QImageReader(path).canRead(),
                         qPrintable(QStringLiteral("seed %1: the image %2 it wrote does not load")
                                        .arg(seed)
                                        .arg(path)));
            continue;
        }
        ContentPackLocation location;
        location.binary = path.endsWith(QLatin1String(".bytes"));
        const std::unique_ptr<google::protobuf::Message> message(
            LoadProtobufFile(path, type, location, false));
        QVERIFY2(
            message,
            qPrintable(QStringLiteral("seed %1: %2%3 does not load: %4")
                           .arg(seed)
                           .arg(path, written ? QStringLiteral(", which it wrote,") : QString(),
                                LastParseError())));
        ++checked;
    }
    QVERIFY(checked >= 10);
}

bool TestRandomSession::quit()
{
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (m_window->close())
            return true;
        QCoreApplication::processEvents();
    }
    return false;
}

// --- Steps ---

QList<QGraphicsItem *> TestRandomSession::objectItems() const
{
    QList<QGraphicsItem *> items;
    MapView *view = m_window->getMapView();
    SceneDocument *scene = m_window->getActiveScene();
    if (!view)
        return items;
    for (PropInstance *prop : std::as_const(view->sceneMap()->propInstances()))
        items.append(mapTileOf(prop));
    for (int row = 0; row < scene->actors().actorCount(); ++row) {
        if (PropInstance *actor = scene->actors().getActorAt(row); actor && mapTileOf(actor))
            items.append(mapTileOf(actor));
    }
    for (int row = 0; row < scene->mapObjects().regionCount(); ++row) {
        const RegionData *region = scene->mapObjects().getRegionAt(row);
        if (const RegionItems *drawn = region ? view->regionItems(region->uniqueId()) : nullptr)
            items.append(drawn->iconItem);
    }
    for (int row = 0; row < scene->mapObjects().patrolRouteCount(); ++row) {
        if (RouteData *route = scene->mapObjects().getPatrolRouteAt(row)) {
            for (RouteNodeData *node : std::as_const(route->nodes)) {
                if (const RouteNodeItems *drawn = view->routeNodeItems(node->uniqueId()))
                    items.append(drawn->iconItem);
            }
        }
    }
    return items;
}

QPoint TestRandomSession::randomMapPoint()
{
    MapView *view = m_window->getMapView();
    const QList<QGraphicsItem *> items = objectItems();
    if (!items.isEmpty() && chance(65)) {
        const QRectF rect = pick(items)->sceneBoundingRect();
        return view->mapFromScene(
            QPointF(rect.left() + rect.width() * (0.3 + 0.4 * m_random.generateDouble()),
                    rect.top() + rect.height() * (0.4 + 0.5 * m_random.generateDouble())));
    }
    return view->mapFromScene(QPointF(
        MapView::gridToScene(int(m_random.bounded(-2, 15)), int(m_random.bounded(-2, 15)))));
}

QString TestRandomSession::clickMap()
{
    MapView *view = m_window->getMapView();
    if (!view)
        return QStringLiteral("click: no map");
    const QPoint at = randomMapPoint();
    const Qt::KeyboardModifiers modifiers =
        chance(15) ? Qt::ShiftModifier : Qt::KeyboardModifiers();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at);
    return QStringLiteral("click at %1,%2 modifiers %3")
        .arg(at.x())
        .arg(at.y())
        .arg(int(modifiers));
}

QString TestRandomSession::dragOnMap()
{
    MapView *view = m_window->getMapView();
    if (!view)
        return QStringLiteral("drag: no map");
    const QPoint from = randomMapPoint();
    const QPoint to =
        from + QPoint(int(m_random.bounded(-200, 200)), int(m_random.bounded(-120, 120)));
    const Qt::KeyboardModifiers modifiers = chance(20) ? Qt::ShiftModifier
        : chance(10)                                   ? Qt::ControlModifier
                                                       : Qt::KeyboardModifiers();
    QWidget *viewport = view->viewport();
    QTest::mouseMove(viewport, from);
    QTest::mousePress(viewport, Qt::LeftButton, modifiers, from);
    for (int i = 1; i <= 3; ++i) {
        QMouseEvent move(QEvent::MouseMove, from + (to - from) * i / 3,
                         viewport->mapToGlobal(from + (to - from) * i / 3), Qt::NoButton,
                         Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, to);
    return QStringLiteral("drag %1,%2 to %3,%4 modifiers %5")
        .arg(from.x())
        .arg(from.y())
        .arg(to.x())
        .arg(to.y())
        .arg(int(modifiers));
}

QString TestRandomSession::dropAsset()
{
    MapView *view = m_window->getMapView();
    if (!view)
        return QStringLiteral("drop: no map");
    static const QStringList families = { "crate", "barrel", "street_lamp", "dock_guard" };
    const QString family = pick(families);
    const QString file = family == "dock_guard" ? family + ".ch_inst" : family + ".pb";
    const QString id = ProjectFileIndex::instance()->getProjectFile(file).packId + "||" + family;
    const QPoint point = randomMapPoint();
    ::dropAsset(view->viewport(), id, point);
    return QStringLiteral("drop %1 at %2,%3").arg(id).arg(point.x()).arg(point.y());
}

QString TestRandomSession::pressKey()
{
    static const QList<int> keys = { Qt::Key_Delete, Qt::Key_R,        Qt::Key_Up,
                                     Qt::Key_Down,   Qt::Key_Left,     Qt::Key_Right,
                                     Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_1,
                                     Qt::Key_3,      Qt::Key_D };
    const int key = pick(keys);
    Qt::KeyboardModifiers modifiers;
    if (key == Qt::Key_1 || key == Qt::Key_3)
        modifiers = Qt::AltModifier;
    else if (key == Qt::Key_D)
        modifiers = Qt::ControlModifier;
    else if (chance(20))
        modifiers = chance(50) ? Qt::ShiftModifier : Qt::AltModifier;
    // The map, or a widget that leaves the key to the window.
    QList<QWidget *> targets;
    if (MapView *view = m_window->getMapView())
        targets.append(view);
    for (QToolBar *toolbar : m_window->findChildren<QToolBar *>())
        targets.append(toolbar);
    for (QDockWidget *dock : m_window->findChildren<QDockWidget *>()) {
        if (dock->isVisible())
            targets.append(dock);
    }
    QWidget *target = pick(targets);
    QTest::keyClick(target, Qt::Key(key), modifiers);
    return QStringLiteral("key %1 modifiers %2 on %3")
        .arg(key)
        .arg(int(modifiers))
        .arg(target->objectName());
}

QString TestRandomSession::runCommand()
{
    static const QStringList commands = {
        "actionUndo",
        "actionUndo",
        "actionRedo",
        "actionCopy",
        "actionCut",
        "actionPaste",
        "actionSelect_Similar",
        "actionSave",
        "actionSave_As",
        "actionNew_Scene",
        "actionOpen_Scene",
        "actionLink_Map_to_Scene",
        "actionClear_Scene_Data",
        "actionEdit_Project_Properties",
        "actionEdit_Scene_Properties",
        "actionNew_Conversation",
        "actionNew_Quest_Item",
        "actionEdit_Project_Dependencies",
        "actionChoose_Content_Directories",
        "actionOpen_Project",
        "actionValidate_Project_Dependencies",
        "actionExtract_Content_Pack_Localization",
        "actionEdit_Active_Prop",
        "actionToggle_Props_Layer",
        "actionToggle_Actor_Layer",
        "actionToggle_Light_Layer",
        "actionToggle_Ground_Layer",
        "actionToggleLOD",
        "actionToggleCover",
        "actionOverdraw_Mode",
        "actionToggle_Selected_Bounding_Box",
        "actionToggle_Compass",
        "actionToggle_File_Info",
        "actionShow_Counts_on_Hover",
        "actionCenter_Map_View",
        "actionIncrease_Zoom",
        "actionDecrease_Zoom",
        "actionProperties_Browser",
        "actionStory_Data",
        "actionScene_Contents",
    };
    const QString name = pick(commands);
    QAction *action = m_window->findChild<QAction *>(name);
    if (!action)
        return QStringLiteral("command %1: none").arg(name);
    action->trigger();
    return QStringLiteral("command %1").arg(name);
}

QString TestRandomSession::editInDock()
{
    auto *dock = m_window->findChild<PropertyBrowser *>();
    auto *sheet = dock->findChild<QtTreePropertyBrowser *>();
    QTreeWidget *tree = sheet->treeWidget();
    QList<QTreeWidgetItem *> rows;
    std::function<void(QTreeWidgetItem *)> collect = [&](QTreeWidgetItem *item) {
        if (!item->isHidden())
            rows.append(item);
        for (int i = 0; i < item->childCount(); ++i)
            collect(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        collect(tree->topLevelItem(i));
    if (rows.isEmpty() || !tree->isVisible())
        return QStringLiteral("dock: nothing shown");
    QTreeWidgetItem *row = pick(rows);
    const QString name = row->text(0);
    tree->scrollToItem(row);
    const QRect rect = tree->visualItemRect(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(tree->header()->sectionViewportPosition(1) + 15, rect.center().y()));
    QWidget *editor = tree->itemWidget(row, 1);
    QString typed;
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        static const QStringList texts = { "Gate", "crate_1", "", "tag, other", "1e30" };
        typed = pick(texts);
        line->selectAll();
        QTest::keyClicks(line, typed);
    } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor)) {
        static const QStringList numbers = { "0", "3", "-2", "12.5", "99999" };
        typed = pick(numbers);
        spin->selectAll();
        QTest::keyClicks(spin, typed);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->count() > 0)
            combo->setCurrentIndex(int(m_random.bounded(combo->count())));
        typed = combo->currentText();
    } else if (auto *check = editor ? editor->findChild<QCheckBox *>() : nullptr) {
        check->click();
        typed = QStringLiteral("toggled");
    }
    if (editor && QPointer<QWidget>(editor)) {
        // Ended as a user ends an edit: Return, another row, or the dock hidden with it open.
        const int how = int(m_random.bounded(4));
        if (how == 0)
            QTest::keyClick(editor, Qt::Key_Return);
        else if (how == 1)
            QTest::keyClick(editor, Qt::Key_Escape);
        else if (how == 2 && rows.size() > 1)
            tree->setCurrentItem(pick(rows));
        else if (QAction *toggle = m_window->findChild<QAction *>("actionProperties_Browser"))
            toggle->trigger();
    }
    return QStringLiteral("dock row %1 typed '%2'").arg(name, typed);
}

QString TestRandomSession::openFromStoryData()
{
    auto *storyData = m_window->findChild<StoryDataView *>();
    auto *tree = storyData ? storyData->findChild<QTreeView *>() : nullptr;
    if (!tree || !tree->model() || tree->model()->rowCount() == 0)
        return QStringLiteral("story data: empty");
    const QModelIndex index =
        tree->model()->index(int(m_random.bounded(tree->model()->rowCount())), 2);
    const QString name = index.data().toString();
    tree->setCurrentIndex(index);
    // The model may be refreshed under the command (a save): the index is not read after.
    if (QAction *edit = storyData->findChild<QAction *>("actionEdit_Asset"))
        edit->trigger();
    return QStringLiteral("story data opens %1").arg(name);
}

QString TestRandomSession::moveDocks()
{
    const QList<QDockWidget *> docks = m_window->findChildren<QDockWidget *>();
    QDockWidget *dock = pick(docks);
    if (chance(50)) {
        dock->setFloating(!dock->isFloating());
        return QStringLiteral("dock %1 floating %2")
            .arg(dock->objectName())
            .arg(dock->isFloating());
    }
    dock->setVisible(!dock->isVisible());
    return QStringLiteral("dock %1 visible %2").arg(dock->objectName()).arg(dock->isVisible());
}

// --- Editors ---

QList<QWidget *> TestRandomSession::editorWindows() const
{
    QList<QWidget *> windows;
    for (QWidget *widget : m_window->findChildren<ConversationEditor *>()) {
        if (widget->isVisible())
            windows.append(widget);
    }
    for (QWidget *widget : m_window->findChildren<QuestItemEditor *>()) {
        if (widget->isVisible())
            windows.append(widget);
    }
    return windows;
}

// The row of the view that shows text, opened as a user does: a double-click when the dock
// is shown, else the dock's Edit command on the current row.
QString TestRandomSession::openFromView(QAbstractItemView *view, QAction *edit, const QString &text)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return QStringLiteral("no view for %1").arg(text);
    // Listed by its file name or by its shown name ("dock_guard" or "Dock Guard").
    QString shown = text;
    shown.replace(QLatin1Char('_'), QLatin1Char(' '));
    QModelIndex found;
    for (const QString &name : { text, shown }) {
        for (int column = 0; column < model->columnCount() && !found.isValid(); ++column) {
            const QModelIndexList matches =
                model->match(model->index(0, column), Qt::DisplayRole, name, 1,
                             Qt::MatchContains | Qt::MatchRecursive);
            if (!matches.isEmpty())
                found = matches.constFirst();
        }
    }
    if (!found.isValid())
        return QStringLiteral("%1 is not listed").arg(text);
    view->setCurrentIndex(found);
    view->scrollTo(found);
    const QRect rect = view->visualRect(found);
    if (view->isVisible() && !rect.isEmpty() && chance(60)) {
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        return QStringLiteral("double-click %1").arg(text);
    }
    if (edit)
        edit->trigger();
    return QStringLiteral("edit %1").arg(text);
}

// Selects a random prop (or actor) of the map with a click; what was clicked.
QString TestRandomSession::selectOnMap(bool actor)
{
    MapView *view = m_window->getMapView();
    SceneDocument *scene = m_window->getActiveScene();
    if (!view)
        return QString();
    QList<QGraphicsItem *> tiles;
    if (actor) {
        for (int row = 0; row < scene->actors().actorCount(); ++row) {
            if (PropInstance *prop = scene->actors().getActorAt(row); prop && mapTileOf(prop))
                tiles.append(mapTileOf(prop));
        }
    } else {
        for (PropInstance *prop : std::as_const(view->sceneMap()->propInstances())) {
            if (mapTileOf(prop))
                tiles.append(mapTileOf(prop));
        }
    }
    if (tiles.isEmpty())
        return QString();
    QGraphicsItem *tile = pick(tiles);
    const QPoint at = view->mapFromScene(tile->sceneBoundingRect().center());
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    view->setFocus();
    return QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
}

QString TestRandomSession::openEditor()
{
    auto *storyData = m_window->findChild<StoryDataView *>();
    auto *assets = m_window->findChild<QDockWidget *>("assetLibraryDockWidget");
    QAbstractItemView *storyTree = storyData ? storyData->findChild<QTreeView *>() : nullptr;
    QAbstractItemView *assetTree = assets ? assets->findChild<QTreeView *>() : nullptr;
    QAction *storyEdit = storyData ? storyData->findChild<QAction *>("actionEdit_Asset") : nullptr;
    QAction *assetEdit = assets ? assets->findChild<QAction *>("actionEdit_Asset") : nullptr;
    // Not more than a few editor windows at once, as a user keeps them.
    if (editorWindows().size() >= 4)
        return actInEditorWindow();
    switch (m_random.bounded(11)) {
    case 0:
        windowAction(*m_window, "actionNew_Conversation")->trigger();
        return QStringLiteral("new conversation");
    case 1:
        return QStringLiteral("story data: ")
            + openFromView(storyTree, storyEdit, QStringLiteral("dock_guard_greeting"));
    case 2:
        windowAction(*m_window, "actionNew_Quest_Item")->trigger();
        return QStringLiteral("new quest item");
    case 3:
        return QStringLiteral("story data: ")
            + openFromView(storyTree, storyEdit, QStringLiteral("harbor_pass"));
    case 4: {
        static const QStringList popups = { "hiringPrerequisitesButton", "hiringContentPacksButton",
                                            "hiringRosterButton",        "hiringOverridesButton",
                                            "DimensionAddButton",        "addForcedHiringButton" };
        if (chance(60))
            m_answerer->clickFirst({ pick(popups) });
        windowAction(*m_window, "actionEdit_Scene_Properties")->trigger();
        return QStringLiteral("scene properties");
    }
    case 5:
        return QStringLiteral("asset library: ")
            + openFromView(assetTree, assetEdit, QStringLiteral("dock_guard"));
    case 6: {
        // Edit Active Prop on an actor opens the character editor, on a prop the prop editor.
        const bool actor = chance(50);
        const QString at = selectOnMap(actor);
        if (at.isEmpty())
            return QStringLiteral("edit active prop: no map");
        QTest::keyClick(m_window.data(), Qt::Key_B, Qt::ControlModifier);
        return QStringLiteral("edit active %1 at %2").arg(actor ? "actor" : "prop", at);
    }
    case 7: {
        static const QStringList props = { "crate", "barrel", "street_lamp" };
        return QStringLiteral("asset library: ") + openFromView(assetTree, assetEdit, pick(props));
    }
    case 8:
    case 9: {
        // The property dock's own editors: the interactions of a prop, the character of an
        // actor.
        const bool actor = m_random.bounded(2) == 1;
        const QString at = selectOnMap(actor);
        if (at.isEmpty())
            return QStringLiteral("property dock: no map");
        // The dock is shown again first when it was hidden.
        if (auto *frame = m_window->findChild<QDockWidget *>("propertyBrowserDockWidget");
            frame && !frame->isVisible())
            windowAction(*m_window, "actionProperties_Browser")->trigger();
        auto *dock = m_window->findChild<PropertyBrowser *>();
        const QString buttonName =
            actor ? QStringLiteral("editChar") : QStringLiteral("editInteractions");
        auto *button = dock ? dock->findChild<QToolButton *>(buttonName) : nullptr;
        if (!button || !button->isVisible() || !button->isEnabled())
            return QStringLiteral("property dock: %1 not offered").arg(buttonName);
        QTest::mouseClick(button, Qt::LeftButton);
        return QStringLiteral("%1 at %2").arg(buttonName, at);
    }
    default:
        // The crew editor, through the pack's properties.
        m_answerer->clickFirst({ QStringLiteral("crewButton") });
        windowAction(*m_window, "actionEdit_Project_Properties")->trigger();
        return QStringLiteral("crews of the pack's properties");
    }
}

QString TestRandomSession::actInEditorWindow()
{
    const QList<QWidget *> windows = editorWindows();
    if (windows.isEmpty())
        return openEditor();
    QWidget *window = pick(windows);
    const QString name = describe(window);
    if (chance(12)) {
        window->close();
        return QStringLiteral("close %1").arg(name);
    }
    const QString done = pokeInside(window, m_random);
    return QStringLiteral("in %1: %2").arg(name, done.isEmpty() ? QStringLiteral("nothing") : done);
}

QString TestRandomSession::actInDock()
{
    static const QStringList names = { "sceneDataDockWidget",     "sceneDataDockWidget",
                                       "sceneContentsDockWidget", "storyDataDockWidget",
                                       "assetLibraryDockWidget",  "propertyBrowserDockWidget" };
    const QString name = pick(names);
    auto *dock = m_window->findChild<QDockWidget *>(name);
    if (dock && !dock->isVisible() && chance(50))
        dock->setVisible(true);
    if (!dock || !dock->isVisible())
        return QStringLiteral("dock %1 hidden").arg(name);
    QWidget *root = dock;
    QString chosen;
    // In the Scene Data dock a row is chosen first, so that its editor shows beside the tree;
    // a trigger is made now and then, so that there is one to edit.
    if (auto *data = dock->findChild<SceneDataView *>(); data && chance(70)) {
        // The search and the group filter left by earlier steps are cleared now and then.
        if (auto *search = data->findChild<QLineEdit *>("searchBox"); search && chance(60)) {
            search->selectAll();
            QTest::keyClick(search, Qt::Key_Backspace);
        }
        if (auto *groups = data->findChild<QComboBox *>("prefixComboBox"); groups && chance(40)) {
            for (int i = 0; i < 20 && groups->currentIndex() > 0; ++i)
                QTest::keyClick(groups, Qt::Key_Up);
        }
        if (QAction *create = data->findChild<QAction *>("actionCreate_Trigger");
            create && chance(20))
            create->trigger();
        auto *tree = data->findChild<QTreeView *>();
        if (tree) {
            tree->expandAll();
            QList<QModelIndex> rows = reachableIndexes(tree);
            // Mostly a trigger, whose editor has the most to do.
            QList<QModelIndex> triggers;
            for (const QModelIndex &row : std::as_const(rows)) {
                if (row.parent().data().toString() == QLatin1String("Triggers"))
                    triggers.append(row);
            }
            if (!triggers.isEmpty() && chance(60))
                rows = triggers;
            if (!rows.isEmpty()) {
                const QModelIndex row = pick(rows);
                tree->scrollTo(row);
                const QRect rect = tree->visualRect(row);
                chosen = row.data().toString();
                if (!rect.isEmpty())
                    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      rect.center());
            }
        }
        for (SceneDataWidget *editor : data->findChildren<SceneDataWidget *>()) {
            if (editor->isVisible() && chance(75))
                root = editor;
        }
    }
    const QString done = pokeInside(root, m_random);
    return QStringLiteral("in %1 (row '%2'): %3")
        .arg(describe(root), chosen, done.isEmpty() ? QStringLiteral("nothing") : done);
}

QString TestRandomSession::reopenScene()
{
    QString done;
    if (m_window->getActiveProjectPath() != story()) {
        const QList<QAction *> recent =
            m_window->findChild<QMenu *>("menuRecent_Content_Packs")->actions();
        for (QAction *action : recent) {
            if (action->isVisible() && action->data().toString() == story()) {
                action->trigger();
                done = QStringLiteral("reopened the story pack, ");
                break;
            }
        }
    }
    if (m_window->getMapView())
        return done;
    m_answerer->answerNext("FileDropdownDialog", [](QDialog *dialog) {
        auto *files = dialog->findChild<QComboBox *>("fileDropdown");
        const int row = files ? files->findText("dockside", Qt::MatchContains) : -1;
        if (row < 0) {
            dialog->reject();
            return;
        }
        files->setCurrentIndex(row);
        dialog->accept();
    });
    windowAction(*m_window, "actionOpen_Scene")->trigger();
    return done + QStringLiteral("opened the scene, ");
}

QString TestRandomSession::editInteractions()
{
    const QString reopened = m_window->getMapView() ? QString() : reopenScene();
    MapView *view = m_window->getMapView();
    if (!view)
        return QStringLiteral("interactions: %1no map").arg(reopened);
    // A map whose props went gets one first, as a user would place one to edit.
    QString dropped = reopened;
    if (view->sceneMap()->propInstances().isEmpty()) {
        const QString id = ProjectFileIndex::instance()->getProjectFile("crate.pb").packId
            + QStringLiteral("||crate");
        ::dropAsset(view->viewport(), id, randomMapPoint());
        dropped += QStringLiteral("dropped a crate, ");
    }
    const QString at = selectOnMap(false);
    if (at.isEmpty())
        return QStringLiteral("interactions: %1no prop").arg(dropped);
    if (auto *frame = m_window->findChild<QDockWidget *>("propertyBrowserDockWidget");
        frame && !frame->isVisible())
        windowAction(*m_window, "actionProperties_Browser")->trigger();
    auto *dock = m_window->findChild<PropertyBrowser *>();
    auto *button = dock ? dock->findChild<QToolButton *>("editInteractions") : nullptr;
    if (!button || !button->isVisible() || !button->isEnabled())
        return QStringLiteral("interactions: %1not offered at %2").arg(dropped, at);
    m_answerer->actInNext("InteractionEditor", int(m_random.bounded(3, 12)));
    QTest::mouseClick(button, Qt::LeftButton);
    return QStringLiteral("interactions: %1edited at %2").arg(dropped, at);
}

QString TestRandomSession::editCrews()
{
    // The crew editor is offered once the story uses crew advancement.
    m_answerer->clickFirst({ QStringLiteral("crewCheckBox"), QStringLiteral("crewButton") });
    m_answerer->actInNext("crewdialog", int(m_random.bounded(3, 12)));
    windowAction(*m_window, "actionEdit_Project_Properties")->trigger();
    return QStringLiteral("crews of the pack's properties");
}

QString TestRandomSession::editProp()
{
    auto *assets = m_window->findChild<QDockWidget *>("assetLibraryDockWidget");
    QAbstractItemView *tree = assets ? assets->findChild<QTreeView *>() : nullptr;
    QAction *edit = assets ? assets->findChild<QAction *>("actionEdit_Asset") : nullptr;
    // The search and the group filter left by earlier steps are cleared first.
    if (auto *search = assets ? assets->findChild<QLineEdit *>("filterLineEdit") : nullptr) {
        search->selectAll();
        QTest::keyClick(search, Qt::Key_Backspace);
    }
    if (auto *groups = assets ? assets->findChild<QComboBox *>("prefixComboBox") : nullptr) {
        for (int i = 0; i < 20 && groups->currentIndex() > 0; ++i)
            QTest::keyClick(groups, Qt::Key_Up);
    }
    static const QStringList props = { "crate", "barrel", "street_lamp" };
    m_answerer->actInNext("PropEditor", int(m_random.bounded(3, 12)));
    return QStringLiteral("prop editor: ") + openFromView(tree, edit, pick(props));
}

QString TestRandomSession::jumpInUndoHistory()
{
    auto *dock = m_window->findChild<QDockWidget *>("undoHistoryDockWidget");
    auto *history = m_window->findChild<QUndoView *>("undoHistoryView");
    if (!dock || !history)
        return QStringLiteral("undo history: none");
    if (!dock->isVisible())
        dock->setVisible(true);
    // Row 0 is the state as opened; row n follows the n-th step.
    const int rows = history->model()->rowCount();
    const int current = history->currentIndex().row();
    if (rows < 2)
        return QStringLiteral("undo history: empty");
    int row = int(m_random.bounded(rows));
    // Mostly back, and mostly far.
    if (current > 0 && chance(70))
        row = int(m_random.bounded(qMax(1, current / 2)));
    const QModelIndex index = history->model()->index(row, 0);
    history->scrollTo(index);
    const QRect rect = history->visualRect(index);
    if (rect.isEmpty())
        return QStringLiteral("undo history: row %1 not shown").arg(row);
    const bool twice = chance(25);
    if (twice)
        QTest::mouseDClick(history->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    else
        QTest::mouseClick(history->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return QStringLiteral("undo history: %1 row %2 of %3 from row %4")
        .arg(twice ? QStringLiteral("double-click") : QStringLiteral("click"))
        .arg(row)
        .arg(rows)
        .arg(current);
}

// --- What must hold after every step ---

QString TestRandomSession::checkWindow() const
{
    SceneDocument *scene = m_window->getActiveScene();
    MapView *view = m_window->getMapView();
    if (CommandContext::sceneMapView(scene) != view)
        return QStringLiteral("the scene's map view is not the window's");
    // Pointers are only compared here, never followed.
    QSet<const void *> live;
    QSet<int> owners;
    for (int row = 0; row < scene->actors().actorCount(); ++row) {
        PropInstance *actor = scene->actors().getActorAt(row);
        live.insert(actor);
        owners.insert(actor->uniqueId());
    }
    for (int row = 0; row < scene->mapObjects().regionCount(); ++row)
        live.insert(scene->mapObjects().getRegionAt(row));
    for (int row = 0; row < scene->mapObjects().patrolRouteCount(); ++row)
        live.insert(scene->mapObjects().getPatrolRouteAt(row));
    if (view) {
        const QList<QGraphicsItem *> items = view->mapScene()->items();
        const QSet<QGraphicsItem *> onMap(items.cbegin(), items.cend());
        for (QGraphicsItem *selected : std::as_const(view->selectedItems())) {
            if (!onMap.contains(selected))
                return QStringLiteral("a selected item is no longer on the map");
        }
        if (view->hoverItem() && !onMap.contains(view->hoverItem()))
            return QStringLiteral("the hover item is no longer on the map");
        for (PropInstance *prop : std::as_const(view->sceneMap()->propInstances())) {
            live.insert(prop);
            owners.insert(prop->uniqueId());
        }
    }
    const auto *dock = m_window->findChild<PropertyBrowser *>();
    for (const void *shown : { static_cast<const void *>(dock->selectedPropInstance()),
                               static_cast<const void *>(dock->selectedRegion()),
                               static_cast<const void *>(dock->activePatrolRoute()) }) {
        if (shown && !live.contains(shown))
            return QStringLiteral("the property dock shows an object that went");
    }
    const SceneNameUses &uses = scene->sceneModel()->nameUses();
    for (const QString &tag : uses.names(SceneNameKind::Tag)) {
        for (const SceneNameUses::Use &use : uses.uses(SceneNameKind::Tag, tag)) {
            if (use.user.kind == SceneNameUser::Object && !owners.contains(use.user.number))
                return QStringLiteral("the tag \"%1\" is held by an object that went").arg(tag);
        }
    }
    // A tag is listed while it has a use, and its row shows it.
    QStringList listed = scene->names().tags();
    QStringList rows;
    for (int row = 0; row < sceneGroup(scene, SceneDataKind::Tag)->rowCount(); ++row)
        rows.append(sceneGroup(scene, SceneDataKind::Tag)->child(row)->text());
    if (rows != listed)
        return QStringLiteral("the Tags rows show %1, the scene's tags are %2")
            .arg(rows.join(QLatin1Char(',')), listed.join(QLatin1Char(',')));
    QStringList used = uses.names(SceneNameKind::Tag);
    listed.sort();
    used.sort();
    if (listed != used)
        return QStringLiteral("the scene's tags are %1, the used ones %2")
            .arg(listed.join(QLatin1Char(',')), used.join(QLatin1Char(',')));
    return QString();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList passed;
    const QStringList arguments = app.arguments();
    for (int i = 0; i < arguments.size(); ++i) {
        const QString argument = arguments.at(i);
        const QString value = arguments.value(i + 1);
        if (argument == QLatin1String("--seed")) {
            g_options.seeds = { value.toUInt() };
            ++i;
        } else if (argument == QLatin1String("--seeds")) {
            // Ranges and single seeds, separated by commas or blanks: "1-40", "3,8,21".
            g_options.seeds.clear();
            const QStringList parts =
                value.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
            for (const QString &part : parts) {
                const QStringList range = part.split(QLatin1Char('-'));
                for (quint32 s = range.value(0).toUInt();
                     s <= range.value(1, range.value(0)).toUInt(); ++s)
                    g_options.seeds.append(s);
            }
            ++i;
        } else if (argument == QLatin1String("--steps")) {
            g_options.steps = value.toInt();
            ++i;
        } else if (argument == QLatin1String("--trace")) {
            setPokeTrace(true);
        } else {
            passed.append(argument);
        }
    }
    TestRandomSession test;
    return QTest::qExec(&test, passed);
}

#include "tst_randomsession.moc"
