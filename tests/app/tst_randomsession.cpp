// A seeded random session over the main window, as a user might have it: clicks, drags and
// drops on the map, keys on the map and on tool bars and docks, menu and tool-bar commands,
// edits in the property dock and openings from the Story Data dock, with every dialog answered
// at random by a timer. After each step the window must show and use nothing that went (the
// map's selection and hover item, the property dock's object, the Tags group's references);
// at the end the scene is saved and every content file of the packs must still parse.
//
// The test run plays a few short seeds. By hand, for longer runs (also in the sanitizer build):
//   build/tests/app_tst_randomsession --seed 17 --steps 3000
//   build/tests/app_tst_randomsession --seeds 1-40 --steps 500 --trace
// --seed N or --seeds A-B chooses the sessions, --steps M their length, --trace prints each step
// before it runs (the last line before a crash names the step). Other arguments go to QtTest.
#include "appfixtures.h"
#include "contentfile.h"
#include "contentpackdialoghooks.h"
#include "contentpackregistry.h"
#include "errormessagebox.h"
#include "mainwindow.h"
#include "mapview.h"
#include "patrolroute.h"
#include "patrolroutenode.h"
#include "projectfileindex.h"
#include "propertybrowser.h"
#include "propertybrowser/qtpropertybrowser.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneregion.h"
#include "storydataview.h"
#include "testfiles.h"
#include "tile.h"

#include <cstdio>
#include <functional>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QWizard>
#include <QtTest>

namespace {

struct Options
{
    QList<quint32> seeds { 1, 2, 3, 4 };
    int steps = 250;
    bool trace = false;
};
Options g_options;

// Answers every modal dialog at random while it lives; progress dialogs are left to finish.
class RandomAnswerer : public QObject
{
public:
    explicit RandomAnswerer(quint32 seed)
        : m_random(seed)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(2);
    }

private:
    void poll()
    {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_answering
            || qobject_cast<QProgressDialog *>(modal))
            return;
        m_answering = modal;
        QTimer::singleShot(0, modal, [this, modal] { answer(modal); });
    }

    bool chance(int percent) { return int(m_random.bounded(100)) < percent; }

    void answer(QWidget *modal)
    {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            const QList<QAbstractButton *> buttons = box->buttons();
            if (!buttons.isEmpty())
                QTest::mouseClick(buttons.at(int(m_random.bounded(qsizetype(buttons.size())))),
                                  Qt::LeftButton);
            return;
        }
        // Never written outside the session's folders; a new pack is not made here.
        if (qobject_cast<QFileDialog *>(modal) || qobject_cast<QWizard *>(modal) || !dialog) {
            if (dialog)
                dialog->reject();
            else
                modal->close();
            return;
        }
        if (qobject_cast<ErrorMessageBox *>(modal)) {
            dialog->accept();
            return;
        }
        if (auto *input = modal->findChild<QLineEdit *>(QStringLiteral("inputBox"));
            input && chance(80)) {
            static const char *const names[] = { "harbour", "pier", "Docks..v2", "dockside" };
            input->selectAll();
            QTest::keyClicks(input, QLatin1String(names[m_random.bounded(4)]));
        }
        if (auto *name = modal->findChild<QLineEdit *>(QStringLiteral("projectBox0Name"));
            name && chance(50))
            QTest::keyClicks(name, QStringLiteral(" x"));
        // A picker: some entry chosen.
        if (auto *view = modal->findChild<QAbstractItemView *>(); view && view->model()) {
            const int rows = view->model()->rowCount();
            if (rows > 0)
                view->setCurrentIndex(view->model()->index(int(m_random.bounded(rows)), 0));
        }
        if (chance(65)) {
            auto *buttons = modal->findChild<QDialogButtonBox *>();
            QAbstractButton *ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
            if (!ok && buttons)
                ok = buttons->button(QDialogButtonBox::Save);
            if (ok && ok->isEnabled())
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                dialog->accept();
        } else {
            dialog->reject();
        }
    }

    QRandomGenerator m_random;
    QTimer m_timer;
    QPointer<QWidget> m_answering;
};

// The message type of a content file, by its name; null for files that are not messages.
const google::protobuf::Descriptor *messageTypeOf(const QString &fileName)
{
    static const QList<QPair<QString, const google::protobuf::Descriptor *>> suffixes = {
        { ".qvt.txt", ruravor::SceneDef::descriptor() },
        { ".qvm.txt", ruravor::MapDef::descriptor() },
        { ".story.txt", ruravor::StoryDef::descriptor() },
        { ".cpack.txt", ruravor::ProjectDef::descriptor() },
        { ".pb.txt", ruravor::PropDef::descriptor() },
        { ".ch_inst.txt", ruravor::CharacterInstance::descriptor() },
        { ".item.txt", ruravor::ItemDef::descriptor() },
    };
    for (const auto &entry : suffixes) {
        if (fileName.endsWith(entry.first))
            return entry.second;
    }
    return nullptr;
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

    QString checkWindow() const;
    QPoint randomMapPoint();
    QList<QGraphicsItem *> objectItems() const;
    bool chance(int percent) { return int(m_random.bounded(100)) < percent; }
    template<typename T> const T &pick(const QList<T> &list)
    {
        return list.at(int(m_random.bounded(qsizetype(list.size()))));
    }

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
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
    m_window.reset(new MainWindow(QString()));
    m_window->resize(1300, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));

    QStringList recent;
    const QList<QPair<int, std::function<QString()>>> kinds = {
        { 22, [this] { return clickMap(); } },         { 8, [this] { return dragOnMap(); } },
        { 8, [this] { return dropAsset(); } },         { 14, [this] { return pressKey(); } },
        { 22, [this] { return runCommand(); } },       { 16, [this] { return editInDock(); } },
        { 4, [this] { return openFromStoryData(); } }, { 6, [this] { return moveDocks(); } },
    };
    int total = 0;
    for (const auto &kind : kinds)
        total += kind.first;
    for (int step = 0; step < g_options.steps; ++step) {
        int roll = int(m_random.bounded(total));
        int k = 0;
        while (roll >= kinds.at(k).first)
            roll -= kinds.at(k++).first;
        if (g_options.trace)
            std::fprintf(stderr, "seed %u step %d kind %d\n", seed, step, k);
        const QString done = kinds.at(k).second();
        if (g_options.trace)
            std::fprintf(stderr, "  %s\n", qPrintable(done));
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

    // The session's end: the scene saved as the dialogs answer, then every file must parse.
    if (QAction *save = m_window->findChild<QAction *>("actionSave"); save && save->isEnabled())
        save->trigger();
    QCoreApplication::processEvents();
    m_window.reset();
    int parsed = 0;
    QDirIterator files(examples(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const google::protobuf::Descriptor *type = messageTypeOf(path);
        if (!type)
            continue;
        std::unique_ptr<google::protobuf::Message> message(
            google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
        QVERIFY(message);
        google::protobuf::TextFormat::Parser parser;
        QVERIFY2(parser.ParseFromString(readFile(path).toStdString(), message.get()),
                 qPrintable(QStringLiteral("seed %1: %2 does not parse").arg(seed).arg(path)));
        ++parsed;
    }
    QVERIFY(parsed >= 10);
}

// --- Steps ---

QList<QGraphicsItem *> TestRandomSession::objectItems() const
{
    QList<QGraphicsItem *> items;
    MapView *view = m_window->getMapView();
    SceneDocument *scene = m_window->getActiveScene();
    if (!view)
        return items;
    for (PropInstance *prop : std::as_const(view->propInstances))
        items.append(prop->tile);
    for (int row = 0; row < scene->actorsGroup->rowCount(); ++row) {
        if (PropInstance *actor = scene->getActorAt(row); actor && actor->tile)
            items.append(actor->tile);
    }
    for (int row = 0; row < scene->regionsGroup->rowCount(); ++row) {
        if (SceneRegion *region = scene->getRegionAt(row))
            items.append(region->iconItem);
    }
    for (int row = 0; row < scene->pathsGroup->rowCount(); ++row) {
        if (PatrolRoute *route = scene->getPatrolRouteAt(row)) {
            for (PatrolRouteNode *node : std::as_const(route->nodes))
                items.append(node->iconItem);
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

// --- What must hold after every step ---

QString TestRandomSession::checkWindow() const
{
    SceneDocument *scene = m_window->getActiveScene();
    MapView *view = m_window->getMapView();
    if (scene->mapView != view)
        return QStringLiteral("the scene's map view is not the window's");
    // Pointers are only compared here, never followed.
    QSet<const void *> live;
    QSet<const QStandardItem *> rows { scene->sceneItem };
    for (int row = 0; row < scene->actorsGroup->rowCount(); ++row) {
        PropInstance *actor = scene->getActorAt(row);
        live.insert(actor);
        rows.insert(scene->actorsGroup->child(row));
    }
    for (int row = 0; row < scene->regionsGroup->rowCount(); ++row)
        live.insert(scene->getRegionAt(row));
    for (int row = 0; row < scene->pathsGroup->rowCount(); ++row)
        live.insert(scene->getPatrolRouteAt(row));
    if (view) {
        const QList<QGraphicsItem *> items = view->mapScene->items();
        const QSet<QGraphicsItem *> onMap(items.cbegin(), items.cend());
        for (QGraphicsItem *selected : std::as_const(view->selectedItems)) {
            if (!onMap.contains(selected))
                return QStringLiteral("a selected item is no longer on the map");
        }
        if (view->hoverItem && !onMap.contains(view->hoverItem))
            return QStringLiteral("the hover item is no longer on the map");
        for (PropInstance *prop : std::as_const(view->propInstances)) {
            live.insert(prop);
            rows.insert(prop->contentsRow);
        }
    }
    const auto *dock = m_window->findChild<PropertyBrowser *>();
    for (const void *shown : { static_cast<const void *>(dock->selectedPropInstance),
                               static_cast<const void *>(dock->selectedRegion),
                               static_cast<const void *>(dock->activePatrolRoute) }) {
        if (shown && !live.contains(shown))
            return QStringLiteral("the property dock shows an object that went");
    }
    for (auto it = scene->tagRefCounts.cbegin(); it != scene->tagRefCounts.cend(); ++it) {
        if (!rows.contains(it.value()))
            return QStringLiteral("the tag \"%1\" is held by a row that went").arg(it.key());
    }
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
            g_options.seeds.clear();
            const QStringList range = value.split(QLatin1Char('-'));
            for (quint32 s = range.value(0).toUInt(); s <= range.value(1, range.value(0)).toUInt();
                 ++s)
                g_options.seeds.append(s);
            ++i;
        } else if (argument == QLatin1String("--steps")) {
            g_options.steps = value.toInt();
            ++i;
        } else if (argument == QLatin1String("--trace")) {
            g_options.trace = true;
        } else {
            passed.append(argument);
        }
    }
    TestRandomSession test;
    return QTest::qExec(&test, passed);
}

#include "tst_randomsession.moc"
