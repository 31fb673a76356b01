/*
 * Drives the map view of a real main window with synthetic mouse, key and drag events, and judges
 * the outcome mostly by the undo history, which describe() turns into text such as "Move
 * Props[Move,Move]". One window and one small content pack in a temporary home serve all tests;
 * init() opens the pack's map anew and cleanup() closes it, so m_view, m_props and the history
 * hold good for one test or one data row. The table tests take their gestures, keys or drops from
 * a matching _data function together with the expected text, an empty text meaning that no step
 * was pushed. BoxAnswerer has to be alive before an action that opens a modal box. The last two
 * tests run a longer session, walk the history back and forth, and read the saved map back with
 * protobuf.
 */
#include "appfixtures.h"
#include "assetlibraryview.h"
#include "commandpropinstanceadd.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancelocalpropertymodify.h"
#include "commandpropinstancelod.h"
#include "commandpropinstancemove.h"
#include "commandpropinstancepaste.h"
#include "commandpropinstancerotate.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapitemkeys.h"
#include "mapview.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenesettings.h"
#include "testfiles.h"
#include "tile.h"

#include <google/protobuf/text_format.h>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGraphicsSimpleTextItem>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

namespace {

// Asset ids in the tests are this id, two bars and the definition's name, as in
// "inputpack01||red".
const QString PackId = QStringLiteral("inputpack01");

// The one name serves as the display name and as the texture's file name, so initTestCase() has to
// write a matching image. With its single view a prop made from this has no other side to turn to,
// which the rows expecting no rotate step rely on.
ruravor::PropDef propDef(const QString &image, int layer)
{
    ruravor::PropDef def;
    def.set_ui_name(image.toStdString());
    def.set_ui_group("Test");
    def.set_maplayer(ruravor::MapLayer(layer));
    ruravor::PropView *view = def.add_views();
    view->set_orientation(ruravor::ORIENTATION_S);
    view->mutable_texture()->set_filename(("props/" + image + ".png").toStdString());
    view->mutable_grid_data()->set_width(1);
    view->mutable_grid_data()->set_depth(1);
    return def;
}

// The undo stack as the user's gestures built it: commands by kind, macros as text[children].
QString describe(const QUndoCommand *command)
{
    // The known kinds are tested first and return a bare word without their own text, so expected
    // strings do not depend on the wording of single commands.
    if (dynamic_cast<const CommandPropInstanceMove *>(command))
        return QStringLiteral("Move");
    if (dynamic_cast<const CommandPropInstanceRotate *>(command))
        return QStringLiteral("Rotate");
    if (dynamic_cast<const CommandPropInstanceDeleteActive *>(command))
        return QStringLiteral("Delete");
    if (dynamic_cast<const CommandPropInstanceAdd *>(command))
        return QStringLiteral("Add");
    if (dynamic_cast<const CommandPropInstancePaste *>(command))
        return QStringLiteral("Paste");
    if (dynamic_cast<const CommandPropInstanceLOD *>(command))
        return QStringLiteral("LOD");
    if (dynamic_cast<const CommandPropInstanceLocalPropertyModify *>(command))
        return QStringLiteral("Property");
    // Anything else is written as a macro: its text, then its children in order, nested macros
    // included. A command of an unlisted kind without children comes out as its text followed by
    // "[]", so it still shows up in a comparison.
    QStringList children;
    for (int i = 0; i < command->childCount(); ++i)
        children.append(describe(command->child(i)));
    return command->text() + QLatin1Char('[') + children.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString describe(const QUndoStack *stack)
{
    // An empty history gives an empty string. Commands that were undone but not yet dropped are
    // listed too, as count() includes them.
    QStringList commands;
    for (int i = 0; i < stack->count(); ++i)
        commands.append(describe(stack->command(i)));
    return commands.join(QLatin1Char(','));
}

// The window, counting how often the property dock is cleared.
class DockWatchingWindow : public MainWindow
{
public:
    using MainWindow::MainWindow;
    // Counts the call and passes it on, so the dock still behaves as in the plain window.
    void clearPropertyBrowser() override
    {
        ++cleared;
        MainWindow::clearPropertyBrowser();
    }
    // Runs on over the whole test run, as the window is shared; a test has to compare against the
    // value it had at its own start.
    int cleared = 0;
};

// Answers every modal box with one button while it lives, keeping the texts it saw.
class BoxAnswerer
{
public:
    // A modal box runs its own event loop inside the call that opened it, so the code after that
    // call can't answer it. The timer fires inside that loop and clicks from there, which is why
    // the object must exist before the action under test.
    explicit BoxAnswerer(QMessageBox::StandardButton answer)
    {
        // The connection has no context object; it ends with m_timer, its sender, which is a
        // member, so the lambda can't outlive the object it captures.
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // The box is closed in the same timeout that notes its text, so the size of the
                // list is the number of questions asked. A box without the wanted button is
                // rejected, as it would otherwise stay open and hang the test.
                texts.append(box->text());
                // Clicked, as the static boxes report the clicked button.
                if (QAbstractButton *button = box->button(answer))
                    button->click();
                else
                    box->reject();
            }
        });
        // An interval of zero fires whenever the event loop has nothing else to do, again and
        // again, so several boxes in a row are answered by one object.
        m_timer.start(0);
    }
    // Declared before the timer and so destroyed after it: no timeout can append to a list that is
    // gone.
    QStringList texts;

private:
    QTimer m_timer;
};

} // namespace

class TestMapViewInput : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once before and cleanupTestCase() once after all tests, and
    // init() and cleanup() around each test, for a table test around each of its rows. It finds a
    // table by the test's name with "_data" added.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void hoverStatusTextAndCounts();
    void mouseGestures_data();
    void mouseGestures();
    void keys_data();
    void keys();
    void rotateKeyCycles();
    void closingForgetsTheShownProp();
    void levelOfDetailAsksFirst_data();
    void levelOfDetailAsksFirst();
    void tabletToggle_data();
    void tabletToggle();
    void drops_data();
    void drops();
    void closeAsksToSave();
    void lightGetsNoOutline();
    void lightPreview_data();
    void lightPreview();
    void editUndoRedoSave();
    void keySession();

private:
    QString packPath(const QString &relative) const
    {
        return m_home.path() + QStringLiteral("/packs/Quay/") + relative;
    }
    // The viewport point over the centre of a grid cell.
    QPoint cellPoint(int x, int z) const
    {
        // The result depends on the view's present zoom and scroll position, so it has to be asked
        // for again after centerOn() or setZoom().
        return m_view->mapFromScene(QPointF(MapView::gridToScene(x, z)));
    }
    QPoint propPoint(int index) const
    {
        // Read from the tile as it lies now, so the point follows a prop that has been moved. The
        // index is into m_props.
        return m_view->mapFromScene(
            m_view->tileOf(m_props.at(index))->sceneBoundingRect().center());
    }
    QList<QGraphicsItem *> tilesOf(const QList<int> &indices) const
    {
        // Keeps the order of the indices. They count in m_props as it is now, so taking an entry
        // out of that list shifts the ones after it.
        QList<QGraphicsItem *> tiles;
        for (int index : indices)
            tiles.append(m_view->tileOf(m_props.at(index)));
        return tiles;
    }

    // Declared before the window, so the directory is removed only after the window is gone.
    QTemporaryDir m_home;
    std::unique_ptr<DockWatchingWindow> m_window;
    // The history of the scene shown: each scene opened has one of its own.
    QUndoStack *history() const { return m_window->sceneDocument()->undoStack(); }
    // A QPointer, as the view can be deleted under the test: closeAsksToSave() waits for it to
    // turn null.
    QPointer<MapView> m_view;
    // The map's props in file order: red at (4,0,4), red at (8,0,8) level 2, lamp at (2,0,9).
    QList<PropInstance *> m_props;
};

void TestMapViewInput::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Comes before the window is made, so that the window starts out with the temporary home.
    useTemporaryHome(m_home.path());
    writeFile(packPath("project.cpack.txt"), textOf(packProject(PackId, "Quay")));
    // The fourth definition, "hollow", gets no image, as it has no view to show one.
    for (const char *name : { "red", "lamp", "turn" }) {
        // The lamp's icon is clear, so that its glow alone shows.
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(QByteArray(name) == "lamp" ? QColor(Qt::transparent) : QColor(Qt::red));
        QDir().mkpath(packPath("art/props"));
        QVERIFY(image.save(packPath(QStringLiteral("art/props/%1.png").arg(name))));
    }
    writeFile(packPath("data/props/red.pb.txt"), textOf(propDef("red", ruravor::MAPLAYER_PROPS)));
    // Four views, so that every turn shows.
    ruravor::PropDef turn = propDef("turn", ruravor::MAPLAYER_PROPS);
    // propDef() already made the view for ORIENTATION_S, which is 2, so 0, 1 and 3 complete the
    // four sides.
    for (int o : { 0, 1, 3 }) {
        // The new view is appended first and then overwritten with a copy of view 0, for its
        // texture and grid size. The orientation has to be set after the copy, which would
        // otherwise bring back the one of view 0.
        ruravor::PropView *view = turn.add_views();
        *view = turn.views(0);
        view->set_orientation(ruravor::Orientation(o));
    }
    writeFile(packPath("data/props/turn.pb.txt"), textOf(turn));
    writeFile(packPath("data/props/lamp.pb.txt"),
              textOf(propDef("lamp", ruravor::MAPLAYER_LIGHTS)));
    // A definition with a name but no views: a drop of it must place nothing.
    ruravor::PropDef hollow;
    hollow.set_ui_name("hollow");
    writeFile(packPath("data/props/hollow.pb.txt"), textOf(hollow));

    ruravor::MapDef map;
    // Two reds at levels 0 and 2 and one lamp at level 0. The usage counts, the property indices
    // and the positions in the tests below all rest on these rows and their order.
    const struct
    {
        const char *name;
        int x, z, lod;
    } placed[] = { { "red", 4, 4, 0 }, { "red", 8, 8, 2 }, { "lamp", 2, 9, 0 } };
    for (const auto &p : placed) {
        ruravor::PropInstance *prop = map.add_props();
        prop->set_name(p.name);
        prop->set_orientation(ruravor::ORIENTATION_S);
        prop->set_lod(p.lod);
        // Only x and z are written; y keeps its default of 0, which is why positions are compared
        // with vectors such as (4, 0, 4).
        prop->mutable_gridpoint()->set_x(float(p.x));
        prop->mutable_gridpoint()->set_z(float(p.z));
    }
    writeFile(packPath("data/maps/quay.qvm.txt"), textOf(map));

    // Made once the pack's files are on disk, since the next line opens the pack from them.
    m_window.reset(new DockWatchingWindow(QString()));
    m_window->openContentPack(m_home.path() + QStringLiteral("/packs/Quay"), false);
    // Stops the run here if the pack did not open, before tests fail for less obvious reasons.
    QCOMPARE(m_window->getActiveProjectId(), PackId);
}

void TestMapViewInput::init()
{
    // The window's own map view, whose steps go on the scene's history.
    m_window->resize(1300, 900);
    m_window->show();
    // The tests send events to the viewport and grab its pixels, so the window has to be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_window->openMapWindow(packPath("data/maps/quay.qvm.txt"), PackId));
    m_view = m_window->getMapView();
    QVERIFY(m_view);
    // These pointers are borrowed from the map's scene and are good only for this opening of the
    // map, so the list is filled here and emptied in cleanup().
    m_props = m_view->sceneMap()->propInstances().values();
    QCOMPARE(m_props.size(), 3);
    // Brings the first prop's cell to the middle, so that the cells the gestures use lie inside
    // the viewport. cellPoint() and propPoint() are asked only after this.
    m_view->centerOn(QPointF(MapView::gridToScene(4, 4)));
    // Each test starts at an empty history without the modified mark, so the strings and
    // isWindowModified() tell of its own steps alone.
    history()->clear();
    m_window->sceneDocument()->undoStack()->setClean();
}

void TestMapViewInput::cleanup()
{
    // A map with unsaved changes asks to save when its view closes, as closeAsksToSave() shows,
    // and no BoxAnswerer lives here to answer. So the steps and the modified mark go first, then
    // the map.
    history()->clear();
    m_window->sceneDocument()->undoStack()->setClean();
    m_window->closeMapWindow();
    m_props.clear();
}

void TestMapViewInput::cleanupTestCase()
{
    // The window goes first, while the registry it worked with is still filled; then an empty
    // registry takes its place.
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

void TestMapViewInput::hoverStatusTextAndCounts()
{
    QWidget *viewport = m_view->viewport();
    // No prop of the map stands on (3,-2), so the view has a cell to report but nothing to
    // highlight.
    QTest::mouseMove(viewport, cellPoint(3, -2));
    QCOMPARE(m_window->getStatusBar()->currentMessage(), QStringLiteral("(3,-2)"));
    QVERIFY(!m_view->hoverItem());
    QVERIFY(!m_view->hoverText()->isVisible());

    auto *counts = m_window->findChild<QAction *>(QStringLiteral("actionShow_Counts_on_Hover"));
    QVERIFY(counts);
    counts->setChecked(true);
    QTest::mouseMove(viewport, propPoint(0));
    QCOMPARE(m_view->hoverItem(), m_view->tileOf(m_props.at(0)));
    QVERIFY(m_view->hoverText()->isVisible());
    // The two reds stand at levels 0 and 2, so the line reads two uses in all, then one each in
    // the slots of levels 0 and 2.
    QVERIFY(m_view->hoverText()->text().endsWith(QStringLiteral("\nUses: 2 [1, 0, 1, 0]")));
    QCOMPARE(m_view->tileOf(m_props.at(0))->highlightState(), 1);

    // Back on empty ground: the highlight and the text go.
    QTest::mouseMove(viewport, cellPoint(3, -2));
    QVERIFY(!m_view->hoverItem());
    QVERIFY(!m_view->hoverText()->isVisible());
    QCOMPARE(m_view->tileOf(m_props.at(0))->highlightState(), 0);

    // A delete of several families at once leaves the counts of what stays; its undo and redo
    // give each back.
    const auto usesOfFirst = [&] {
        // The mouse leaves the prop and comes back, so that the hover starts afresh and the text
        // is made from the present counts. The last line of the text is returned.
        QTest::mouseMove(viewport, cellPoint(3, -2));
        QTest::mouseMove(viewport, propPoint(0));
        const QString text = m_view->hoverText()->text();
        return text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
    };
    // Index 1 is the red at level 2 and index 2 the lamp. Without them one red at level 0 is left,
    // hence "1 [1, 0, 0, 0]".
    m_view->selectItems(tilesOf({ 1, 2 }));
    QTest::keyClick(m_view, Qt::Key_Delete);
    QCOMPARE(usesOfFirst(), QStringLiteral("Uses: 1 [1, 0, 0, 0]"));
    history()->undo();
    QCOMPARE(usesOfFirst(), QStringLiteral("Uses: 2 [1, 0, 1, 0]"));
    history()->redo();
    QCOMPARE(usesOfFirst(), QStringLiteral("Uses: 1 [1, 0, 0, 0]"));
    // Brings both props back, as the part below still uses the entry at index 1. The history is
    // then emptied, so no command is left that could refer to the prop deleted further down.
    history()->undo();
    history()->clear();
    QTest::mouseMove(viewport, cellPoint(3, -2));

    // The counts follow removals and level changes.
    PropInstance *removed = m_props.takeAt(1);
    // Returns true for a prop that is on the map and false for one that is not, so a second
    // removal changes nothing.
    QVERIFY(m_view->removePropInstance(removed));
    QVERIFY(!m_view->removePropInstance(removed));
    // The view gives the prop up without deleting it, so it belongs to the test now.
    delete removed;
    // writeLod() is called on the prop directly, without a command, so the view has to be told
    // through propLodChanged() before its counts can follow. The one red left moves from slot 0 to
    // slot 3.
    m_props.at(0)->writeLod(3);
    m_view->propLodChanged(m_props.at(0));
    QTest::mouseMove(viewport, propPoint(0));
    QVERIFY(m_view->hoverText()->text().endsWith(QStringLiteral("\nUses: 1 [0, 0, 0, 1]")));
    // The action belongs to the window, which the later tests share, so it is switched back.
    counts->setChecked(false);
}

void TestMapViewInput::mouseGestures_data()
{
    // Steps: "press", "release", "move" take a cell offset from the first prop's cell, or
    // "@x,z" an absolute cell; a "+Shift"/"+Control" suffix holds that key for the step.
    QTest::addColumn<bool>("preselected");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("stack");
    // How often the property dock is cleared: when the selection it shows empties (a press on
    // the ground, a duplicate's deselection).
    QTest::addColumn<int>("dockCleared");
    // Selecting is no step: a click leaves the stack as it was.
    QTest::newRow("click on empty ground")
        << false << QStringList { "press @0,-6", "release @0,-6" } << "" << 0;
    // Pressing and releasing without a move leaves no empty macro behind.
    QTest::newRow("click on a selected prop")
        << true << QStringList { "press 0,0", "release 0,0" } << "" << 0;
    // Each move event that reaches another cell pushes a Move of its own; the macro around them
    // makes the drag one step for the user.
    QTest::newRow("drag one cell at a time")
        << true << QStringList { "press 0,0", "move 1,0", "move 2,0", "release 2,0" }
        << "Move Props[Move,Move]" << 0;
    // Two cells along both axes in a single mouse event: the Moves count events that changed the
    // cell, not cells crossed.
    QTest::newRow("jump over cells is one step")
        << true << QStringList { "press 0,0", "move 2,2", "release 2,2" } << "Move Props[Move]"
        << 0;
    // Control at the press puts a Paste at the head of the macro, so undoing the drag takes the
    // copy away too. Letting go of Control after the first move does not end the drag.
    QTest::newRow("control drag duplicates first")
        << true
        << QStringList { "press+Control 0,0", "move+Control 1,0", "move 2,0", "release 2,0" }
        << "Move Props[Paste,Move,Move]" << 1;
    // The drag runs towards smaller x and larger z, so the area's corners have to be sorted; the
    // test checks them for this row by its name.
    QTest::newRow("shift drag selects the area")
        << false
        << QStringList { "press+Shift @0,-6", "move+Shift @-1,-5", "move+Shift @-2,-3",
                         "release+Shift @-2,-3" }
        << "" << 0;
    // The move made with Shift adds no Move, so only the first one is in the macro. The release
    // has to close the macro although Shift is held.
    QTest::newRow("shift pressed mid-drag closes the macro at release")
        << true << QStringList { "press 0,0", "move 1,0", "move+Shift 2,0", "release+Shift 2,0" }
        << "Move Props[Move]" << 1;
}

// Plays the steps of a row one by one and then compares the history as a whole. QUndoStack refuses
// to undo while a macro is open, so the check of canUndo() fails for a gesture that leaves its
// macro open.
void TestMapViewInput::mouseGestures()
{
    QFETCH(bool, preselected);
    QFETCH(QStringList, steps);
    QFETCH(QString, stack);
    QFETCH(int, dockCleared);
    if (preselected)
        m_view->selectItems(tilesOf({ 0 }));
    // The window's count runs on from earlier rows, so only the difference belongs to this
    // gesture.
    const int clearedBefore = m_window->cleared;
    QWidget *viewport = m_view->viewport();
    for (const QString &step : std::as_const(steps)) {
        // "move+Control 1,0" splits at the blank into the action "move+Control" and the place
        // "1,0".
        const QString action = step.section(QLatin1Char(' '), 0, 0);
        QString where = step.section(QLatin1Char(' '), 1);
        Qt::KeyboardModifiers held;
        if (action.endsWith(QStringLiteral("+Shift")))
            held = Qt::ShiftModifier;
        if (action.endsWith(QStringLiteral("+Control")))
            held = Qt::ControlModifier;
        const bool absolute = where.startsWith(QLatin1Char('@'));
        where.remove(QLatin1Char('@'));
        int x = where.section(QLatin1Char(','), 0, 0).toInt();
        int z = where.section(QLatin1Char(','), 1).toInt();
        QPoint point;
        // With a leading "@" the numbers name a cell of the map; otherwise they are turned into
        // pixels from the prop's point. "1,0" gives (-40, 20) and "2,2" gives (0, 80).
        if (absolute) {
            point = cellPoint(x, z);
        } else {
            // Offsets from the pressed point on the prop, a cell being (-40, +20) along x and
            // (+40, +20) along z.
            point = propPoint(0) + QPoint(40 * (z - x), 20 * (x + z));
        }
        // Only the start of the word is compared, as a modifier may follow it. Moves go through
        // mouseEvent() because QTest::mouseMove() takes no modifiers.
        if (action.startsWith(QStringLiteral("press")))
            QTest::mousePress(viewport, Qt::LeftButton, held, point);
        else if (action.startsWith(QStringLiteral("release")))
            QTest::mouseRelease(viewport, Qt::LeftButton, held, point);
        else
            QTest::mouseEvent(QTest::MouseMove, viewport, Qt::NoButton, held, point);
    }
    QCOMPARE(describe(history()), stack);
    QCOMPARE(m_window->cleared - clearedBefore, dockCleared);
    // Every macro is closed again: the whole gesture undoes.
    QCOMPARE(history()->canUndo(), !stack.isEmpty());
    // The view must have noticed the release, whichever modifiers came with it, since keys do
    // nothing while it thinks the button is down.
    QVERIFY(!m_view->leftButtonDown());
    // The drag went from (0,-6) to (-2,-3): the smaller x and z make the start, the larger ones
    // the end. The rubber band is hidden once the button is up.
    if (QByteArray(QTest::currentDataTag()) == "shift drag selects the area") {
        // The area's corners come ordered, whichever way the drag went.
        QCOMPARE(m_view->areaStart(), QVector3(-2, 0, -6));
        QCOMPARE(m_view->areaEnd(), QVector3(0, 0, -3));
        QVERIFY(!m_view->areaPolygon()->isVisible());
    }
}

void TestMapViewInput::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("dragging");
    // The props selected first, by index.
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<QString>("stack");
    QTest::addColumn<bool>("modified");
    // A duplicate is a Paste wrapped in a macro of its own, with or without Alt.
    const QString duplicate = QStringLiteral("Duplicate[Paste]");
    const int shift = Qt::ShiftModifier, control = Qt::ControlModifier, alt = Qt::AltModifier;
    // Index 0 is the red at level 0 with a single view, which the rows about rotation and level of
    // detail depend on.
    const QList<int> red { 0 };
    QTest::newRow("up moves") << int(Qt::Key_Up) << 0 << false << red << "Move" << true;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << 0 << false << red << "Move" << true;
    QTest::newRow("alt page down")
        << int(Qt::Key_PageDown) << alt << false << red << "Move" << true;
    QTest::newRow("shift alt left")
        << int(Qt::Key_Left) << (shift | alt) << false << red << "Move" << true;
    QTest::newRow("delete") << int(Qt::Key_Delete) << 0 << false << red << "Delete" << true;
    // Shift with an arrow turns a prop to a side; this one has a single view, so nothing is pushed
    // and the map stays unmodified.
    QTest::newRow("shift up on a prop of one view")
        << int(Qt::Key_Up) << shift << false << red << "" << false;
    QTest::newRow("control D") << int(Qt::Key_D) << control << false << red << duplicate << true;
    QTest::newRow("control alt D")
        << int(Qt::Key_D) << (control | alt) << false << red << duplicate << true;
    // The modifiers have to match: Shift added to Control and D makes it another key, and no copy
    // is made.
    QTest::newRow("shift control D")
        << int(Qt::Key_D) << (shift | control) << false << red << "" << false;
    QTest::newRow("control up") << int(Qt::Key_Up) << control << false << red << "" << false;
    QTest::newRow("unlisted key") << int(Qt::Key_X) << 0 << false << red << "" << false;
    // Up would push a Move here, but a key pressed while the left button is down is ignored.
    QTest::newRow("during a drag") << int(Qt::Key_Up) << 0 << true << red << "" << false;
    // A step that would change nothing is none: no row in the history, no modified mark.
    QTest::newRow("move, nothing selected")
        << int(Qt::Key_Up) << 0 << false << QList<int>() << "" << false;
    QTest::newRow("level of detail, nothing selected")
        << int(Qt::Key_2) << alt << false << QList<int>() << "" << false;
    // Alt with 1 stands for level 0, which the first red already has.
    QTest::newRow("level of detail it has") << int(Qt::Key_1) << alt << false << red << "" << false;
    QTest::newRow("rotate a prop of one view")
        << int(Qt::Key_R) << 0 << false << red << "" << false;
    // Index 2 is the lamp, whose definition has one view just like the red's.
    QTest::newRow("rotate a light")
        << int(Qt::Key_Up) << shift << false << QList<int> { 2 } << "" << false;
}

void TestMapViewInput::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, dragging);
    QFETCH(QList<int>, selection);
    QFETCH(QString, stack);
    QFETCH(bool, modified);
    // A drag under way: the left button held down over the view's corner.
    const QPoint corner(1, 1);
    // The press comes before the selection is made, because a press on the ground empties the
    // selection.
    if (dragging)
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, corner);
    m_view->selectItems(tilesOf(selection));
    // Makes sure that the view sees the drag, or its absence, before the key is sent; otherwise
    // the row "during a drag" could pass for the wrong reason.
    QCOMPARE(m_view->leftButtonDown(), dragging);
    QTest::keyClick(m_view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Released where it was pressed, so the drag itself adds no step to the history.
    if (dragging)
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, corner);
    QCOMPARE(describe(history()), stack);
    QCOMPARE(m_window->isWindowModified(), modified);
}

void TestMapViewInput::rotateKeyCycles()
{
    // A dropped prop with four views turns at each press; the map's props have one view.
    std::unique_ptr<QMimeData> data(AssetLibraryView::createMimeData(PackId + "||turn"));
    const QPoint point = cellPoint(5, -1);
    // A drop needs the whole sequence of enter, move and drop, as the view takes the target cell
    // from the last drag move. The events only point at the mime data, which has to outlive them.
    QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &enter);
    QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &move);
    QDropEvent drop(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view->viewport(), &drop);
    // Takes the drop's own step away, so that the history compared at the end holds rotations
    // only.
    history()->clear();
    // Looked up by family name, as m_props was filled before the drop and does not contain it.
    PropInstance *turn = nullptr;
    for (PropInstance *prop : std::as_const(m_view->sceneMap()->propInstances()))
        if (prop->familyName() == QLatin1String("turn"))
            turn = prop;
    QVERIFY(turn);
    m_view->selectItems({ m_view->tileOf(turn) });
    QList<int> orientations;
    // The prop starts at 2, the S side. Each press adds one and wraps after 3, giving 3, 0, 1, 2,
    // so the fourth press ends where it began.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(m_view, Qt::Key_R);
        orientations.append(m_view->rotateKeyOrientation());
    }
    QCOMPARE(orientations, (QList<int> { 3, 0, 1, 2 }));
    QCOMPARE(turn->orientation(), 2);
    // Shift and an arrow turn it to that side; to the side it faces is no step.
    QTest::keyClick(m_view, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(turn->orientation(), 0);
    QTest::keyClick(m_view, Qt::Key_Up, Qt::ShiftModifier);
    // Four presses of R and the first Shift+Up make five entries: rotations are not merged, and
    // the second Shift+Up adds none.
    QCOMPARE(describe(history()), QStringLiteral("Rotate,Rotate,Rotate,Rotate,Rotate"));
}

void TestMapViewInput::closingForgetsTheShownProp()
{
    // A step made on the map queues a refresh of the Properties dock; the map closes before
    // it runs.
    m_view->selectItems(tilesOf({ 0 }));
    // The dock has to show the prop before the step, as the test is about what it still holds once
    // the prop's map has closed.
    m_window->showPropInstanceProperties(m_props.at(0));
    QTest::keyClick(m_view, Qt::Key_Up);
    QCOMPARE(describe(history()), QStringLiteral("Move"));
    // Emptied and marked saved by hand, as in cleanup(), so that closing the map has no changes to
    // ask about.
    history()->clear();
    m_window->sceneDocument()->undoStack()->setClean();
    m_window->closeMapWindow();
    m_props.clear();
    // Runs the queued refresh now, when the map is already closed. It must not bring the prop back
    // into the dock.
    QCoreApplication::processEvents();
    auto *browser = m_window->findChild<PropertyBrowser *>();
    QVERIFY(browser);
    QVERIFY(!browser->selectedPropInstance());
    // Opens the map again and refills m_props, as the test closed the map itself.
    init();
}

void TestMapViewInput::levelOfDetailAsksFirst_data()
{
    // Alt with a number key sets the level one below that number: 1 gives level 0 and 4 gives
    // level 3. Only a level above 0 leads to a question, and only for props with an interaction.
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<QList<int>>("interactive");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("stack");
    const int no = QMessageBox::No, yes = QMessageBox::Yes;
    QTest::newRow("level 0 on interactive props asks nothing")
        << int(Qt::Key_1) << QList<int> { 0, 1 } << QList<int> { 0, 1 } << no << 0 << "LOD";
    // Prop 0 is refused and left out, while the others go into one command; the lamp goes from
    // level 0 to 2.
    QTest::newRow("one interactive prop answered no")
        << int(Qt::Key_3) << QList<int> { 0, 1, 2 } << QList<int> { 0 } << no << 1 << "LOD";
    QTest::newRow("one interactive prop answered yes")
        << int(Qt::Key_3) << QList<int> { 0, 1, 2 } << QList<int> { 0 } << yes << 1 << "LOD";
    // Two questions and two refusals leave no prop to change, so no empty command may be pushed.
    QTest::newRow("every prop refused")
        << int(Qt::Key_4) << QList<int> { 0, 2 } << QList<int> { 0, 2 } << no << 2 << "";
    QTest::newRow("plain props, lights included")
        << int(Qt::Key_2) << QList<int> { 1, 2 } << QList<int> {} << no << 0 << "LOD";
}

void TestMapViewInput::levelOfDetailAsksFirst()
{
    QFETCH(int, key);
    QFETCH(QList<int>, selection);
    QFETCH(QList<int>, interactive);
    QFETCH(int, answer);
    QFETCH(int, questions);
    QFETCH(QString, stack);
    // An interaction makes a prop one the flags ask about, as an actor is.
    for (int index : std::as_const(interactive))
        m_props.at(index)->instanceData()->mutable_interactionroot();
    m_view->selectItems(tilesOf(selection));
    // Made before the key is sent: the questions come up inside keyClick(), which does not return
    // until they are answered.
    BoxAnswerer boxes { QMessageBox::StandardButton(answer) };
    QTest::keyClick(m_view, Qt::Key(key), Qt::AltModifier);
    QCOMPARE(boxes.texts.size(), questions);
    for (const QString &text : std::as_const(boxes.texts))
        QVERIFY2(text.startsWith(QStringLiteral("The prop \"")) && !text.contains('['),
                 qPrintable(text));
    // The answers decide before anything is pushed: one command for the accepted props.
    QCOMPARE(describe(history()), stack);
}

void TestMapViewInput::tabletToggle_data()
{
    QTest::addColumn<bool>("firstHidden");
    QTest::addColumn<QList<int>>("interactive");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("stack");
    const QString macro = QStringLiteral("Toggle Tablet Optional[%1]");
    // Prop 0 has the flag, so the toggle clears it on the whole selection. There are three
    // Property commands, although props 1 and 2 did not have the flag.
    QTest::newRow("clearing asks nothing") << true << QList<int> { 0, 1 } << int(QMessageBox::No)
                                           << 0 << macro.arg("Property,Property,Property");
    // Prop 1 is refused and skipped, so two of the three props get a command.
    QTest::newRow("setting asks per interactive prop, no skips it")
        << false << QList<int> { 1 } << int(QMessageBox::No) << 1 << macro.arg("Property,Property");
    // With nothing accepted the macro must not be opened at all, or an empty "Toggle Tablet
    // Optional[]" would show up in the history.
    QTest::newRow("every answer no pushes no step")
        << false << QList<int> { 0, 1, 2 } << int(QMessageBox::No) << 3 << "";
    QTest::newRow("yes") << false << QList<int> { 0 } << int(QMessageBox::Yes) << 1
                         << macro.arg("Property,Property,Property");
}

void TestMapViewInput::tabletToggle()
{
    QFETCH(bool, firstHidden);
    QFETCH(QList<int>, interactive);
    QFETCH(int, answer);
    QFETCH(int, questions);
    QFETCH(QString, stack);
    // Written straight into the prop's data, past the history, so the toggle's own step is the
    // only one compared later.
    m_props.at(0)->instanceData()->set_tablet_optional(firstHidden);
    // An interaction makes a prop one the flags ask about, as an actor is.
    for (int index : std::as_const(interactive))
        m_props.at(index)->instanceData()->mutable_interactionroot();
    m_view->selectItems(tilesOf({ 0, 1, 2 }));
    BoxAnswerer boxes { QMessageBox::StandardButton(answer) };
    m_view->toggleTabletOptional();
    QCOMPARE(boxes.texts.size(), questions);
    QCOMPARE(describe(history()), stack);
    QCOMPARE(m_window->isWindowModified(), !stack.isEmpty());

    // With nothing selected the toggle must push nothing, not even an empty macro.
    history()->clear();
    m_view->clearSelection();
    m_view->toggleTabletOptional();
    QCOMPARE(history()->count(), 0);
}

void TestMapViewInput::drops_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("stack");
    const QString library = AssetLibraryView::MimeType;
    QTest::newRow("prop") << library << PackId + "||red"
                          << "Drop Prop[Add]";
    QTest::newRow("light") << library << PackId + "||lamp"
                           << "Drop Prop[Add]";
    // The id is well formed but names no definition of the pack, so the drag is accepted and the
    // drop is not.
    QTest::newRow("unknown asset") << library << PackId + "||nothing"
                                   << "";
    QTest::newRow("definition without views") << library << PackId + "||hollow"
                                              << "";
    // The id is a good one, but it comes under another format, so already the drag enter is
    // refused.
    QTest::newRow("other data") << "text/plain" << PackId + "||red"
                                << "";
}

void TestMapViewInput::drops()
{
    QFETCH(QString, format);
    QFETCH(QString, id);
    QFETCH(QString, stack);
    std::unique_ptr<QMimeData> data(AssetLibraryView::createMimeData(id));
    // For a foreign format the library's data is replaced by the bare id under that format.
    if (format != AssetLibraryView::MimeType) {
        data.reset(new QMimeData);
        data->setData(format, id.toUtf8());
    }
    QWidget *viewport = m_view->viewport();
    const QPoint point = cellPoint(5, -1);
    QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);

    const bool placed = !stack.isEmpty();
    // The drag enter is judged by the format alone, so an unknown asset still gets in. Whether it
    // can be placed is settled at the drop, which the next check covers.
    QCOMPARE(enter.isAccepted(), format == AssetLibraryView::MimeType);
    QCOMPARE(drop.isAccepted(), placed);
    QCOMPARE(describe(history()), stack);
    QCOMPARE(m_window->isWindowModified(), placed);
    if (placed) {
        // The new prop goes to the cell of the last drag move.
        QCOMPARE(m_view->cursorCell(), QVector3(5, 0, -1));
        QVERIFY(!m_view->outsideDragActive());
    }
}

void TestMapViewInput::closeAsksToSave()
{
    {
        // A change to the scene's settings, with no prop touched, is enough to count as unsaved.
        editSceneSettings(m_window->getActiveScene(), [](SceneSettings &settings) {
            settings.sceneTitle = QStringLiteral("Edited");
        });
    }
    QVERIFY(m_window->isWindowModified());
    {
        // The scope ends this answerer before the next one is made; two of them alive at once
        // would compete for the same box with different answers.
        BoxAnswerer boxes(QMessageBox::Cancel);
        QVERIFY(!m_view->close());
        QCOMPARE(boxes.texts.size(), 1);
    }
    // A view that is closing may be deleted through a posted event. Forcing such events out now
    // shows that the cancelled close posted none, so the two checks below mean something.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_view);
    QVERIFY(m_view->isVisible());

    BoxAnswerer boxes(QMessageBox::Discard);
    m_view->close();
    // The deletion may happen only once events are processed, so the check is repeated until the
    // QPointer is null.
    QTRY_VERIFY(!m_view);
}

void TestMapViewInput::lightGetsNoOutline()
{
    PropInstance *red = m_props.at(0);
    PropInstance *lamp = m_props.at(2);
    QCOMPARE(lamp->mapLayer(), int(ruravor::MAPLAYER_LIGHTS));
    m_view->setShowBoundingBox(true);
    // With the lamp first in the list nothing is outlined, not even the red selected with it. With
    // the red first, below, the outlines appear, so the order given to selectItems() matters.
    m_view->selectItems({ m_view->tileOf(lamp), m_view->tileOf(red) });
    m_view->updateSelectionBoxes(true);
    QVERIFY(m_view->selectionOutlines().isEmpty());
    m_view->selectItems({ m_view->tileOf(red), m_view->tileOf(lamp) });
    m_view->updateSelectionBoxes(true);
    QCOMPARE(m_view->selectionOutlines().size(), 4 + 12);
}

void TestMapViewInput::lightPreview_data()
{
    QTest::addColumn<int>("zoom");
    QTest::addColumn<float>("range");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<double>("opacity");
    // Which channels the glow raises at the light's point, and how far right and down of it
    // the outline reaches in pixels (0: not measured).
    QTest::addColumn<QString>("raised");
    QTest::addColumn<int>("across");
    QTest::addColumn<int>("down");
    QTest::newRow("range 1") << 100 << 1.0f << "" << 1.0 << "rgb" << 58 << 29;
    // A range is rounded up to whole cells: 2.3 counts as 3, and the reach of 175 by 88 pixels is
    // about three times the 58 by 29 of range 1.
    QTest::newRow("range 2.3 is three cells") << 100 << 2.3f << "" << 1.0 << "rgb" << 175 << 88;
    // 50 is the largest range that still gives a glow in these rows; 51 and 0 give none.
    QTest::newRow("range 50") << 100 << 50.0f << "" << 1.0 << "rgb" << 0 << 0;
    QTest::newRow("range 51") << 100 << 51.0f << "" << 1.0 << "" << 0 << 0;
    QTest::newRow("range 0") << 100 << 0.0f << "" << 1.0 << "" << 0 << 0;
    // The test sets all three channels to 1, so a glow that raises red alone shows that the hex
    // value wins.
    QTest::newRow("hex over the channels") << 100 << 2.0f << "#ff0000" << 1.0 << "r" << 0 << 0;
    // The glow is drawn from a zoom of 30 upwards; the next row, at 29, sees none.
    QTest::newRow("zoom 30") << 30 << 2.0f << "" << 1.0 << "rgb" << 0 << 0;
    QTest::newRow("zoom 29") << 29 << 2.0f << "" << 1.0 << "" << 0 << 0;
    QTest::newRow("invisible tile") << 100 << 2.0f << "" << 0.0 << "" << 0 << 0;
}

void TestMapViewInput::lightPreview()
{
    QFETCH(int, zoom);
    QFETCH(float, range);
    QFETCH(QString, hex);
    QFETCH(double, opacity);
    QFETCH(QString, raised);
    QFETCH(int, across);
    QFETCH(int, down);
    PropInstance *lamp = m_props.at(2);
    ruravor::Light *light = lamp->instanceData()->mutable_light();
    light->set_range(range);
    // White in the channels, so that without a hex value red, green and blue all rise.
    light->mutable_color()->set_r(1);
    light->mutable_color()->set_g(1);
    light->mutable_color()->set_b(1);
    if (!hex.isEmpty())
        light->mutable_color()->set_hex(hex.toStdString());
    m_view->tileOf(lamp)->setOpacity(opacity);
    // The zoom is set before the view is centred and the point is mapped, because both depend on
    // it.
    m_view->setZoom(zoom);
    m_view->centerOn(QPointF(MapView::gridToScene(2, 9)));
    const QPoint centre = m_view->mapFromScene(QPointF(MapView::gridToScene(2, 9)));

    SceneDocument *document = m_window->getActiveScene();
    QVERIFY(document);
    // Taken before the lamp is registered, so the two pictures differ by the light alone and the
    // background cancels out.
    const QImage dark = m_view->viewport()->grab().toImage();
    // The view draws the lights the scene lists: registered, the lamp is listed.
    document->mapObjects().registerPlacedProp(lamp);
    const QImage lit = m_view->viewport()->grab().toImage();
    // Undoes the registration made for the picture, and the next line checks that the scene no
    // longer lists the lamp.
    document->mapObjects().forgetPlacedProps({ lamp });
    QVERIFY(!document->actors().lightProps().contains(lamp));

    const QColor before = dark.pixelColor(centre), after = lit.pixelColor(centre);
    // The letters are added in the order r, g, b, as the table writes them. An empty string means
    // that the light changed nothing at its centre.
    QString channels;
    if (after.red() > before.red())
        channels += QLatin1Char('r');
    if (after.green() > before.green())
        channels += QLatin1Char('g');
    if (after.blue() > before.blue())
        channels += QLatin1Char('b');
    QCOMPARE(channels, raised);
    if (!raised.isEmpty())
        QVERIFY(after.red() >= before.red());

    // The outline's reach: the last pixel the light changed along each axis.
    auto reach = [&](const QPoint &direction) {
        // Stays 0 if no pixel changed. An unchanged pixel does not end the search, so gaps inside
        // the glow do no harm; only the viewport's edge or 400 pixels do.
        int last = 0;
        for (int i = 1; i < 400; ++i) {
            const QPoint p = centre + direction * i;
            if (!lit.rect().contains(p))
                break;
            if (lit.pixelColor(p) != dark.pixelColor(p))
                last = i;
        }
        return last;
    };
    // Two pixels either way are allowed: for 58 a reach from 56 to 60 passes.
    if (across) {
        QVERIFY2(qAbs(reach(QPoint(1, 0)) - across) <= 2,
                 qPrintable(QString::number(reach(QPoint(1, 0)))));
        QVERIFY2(qAbs(reach(QPoint(0, 1)) - down) <= 2,
                 qPrintable(QString::number(reach(QPoint(0, 1)))));
    }
}

void TestMapViewInput::editUndoRedoSave()
{
    // The window's own map view, which the commands act on.
    const QString path = packPath("data/maps/quay.qvm.txt");
    // Kept to show at the end that saving under another name left the opened file as it was.
    const QByteArray original = readFile(path);
    // The map is opened again after init(), so the test looks up its own view and prop and does
    // not use m_view and m_props.
    QVERIFY(m_window->openMapWindow(path, PackId));
    MapView *view = m_window->getMapView();
    QVERIFY(view);
    view->resize(900, 700);
    view->centerOn(QPointF(MapView::gridToScene(4, 4)));
    history()->clear();
    // Found by its cell. The coordinates are whole numbers, so comparing them exactly is fine.
    PropInstance *red = nullptr;
    for (PropInstance *prop : std::as_const(view->sceneMap()->propInstances()))
        if (prop->position().x == 4 && prop->position().z == 4)
            red = prop;
    QVERIFY(red);
    QWidget *viewport = view->viewport();
    const QPoint onRed = view->mapFromScene(mapTileOf(red)->sceneBoundingRect().center());

    // Click and drag the prop one cell along x, then nudge it along z.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, onRed);
    // The press alone already selects the prop; the drag needs that.
    QCOMPARE(view->selectedItems(), QList<QGraphicsItem *>({ mapTileOf(red) }));
    // (-40, +20) pixels is one cell along x, so the prop goes from (4,0,4) to (5,0,4). Key_Right
    // then adds one to z.
    QTest::mouseEvent(QTest::MouseMove, viewport, Qt::NoButton, Qt::NoModifier,
                      onRed + QPoint(-40, 20));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, onRed + QPoint(-40, 20));
    QCOMPARE(red->position(), QVector3(5, 0, 4));
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(red->position(), QVector3(5, 0, 5));

    // Drops of a prop and a light at the cell of the last drag move.
    for (const QString &id : { PackId + "||red", PackId + "||lamp" }) {
        std::unique_ptr<QMimeData> data(AssetLibraryView::createMimeData(id));
        const QPoint point = view->mapFromScene(QPointF(MapView::gridToScene(6, -1)));
        QDragEnterEvent enter(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(point, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
    }
    QCOMPARE(view->sceneMap()->propInstances().size(), 5);
    // The lamp in the map file was written without a light, so it is not counted; a dropped lamp
    // gets one with a range of 5. That makes 1 after the drops.
    auto lights = [view] {
        int count = 0;
        for (PropInstance *prop : std::as_const(view->sceneMap()->propInstances()))
            if (prop->instanceData()->has_light() && prop->instanceData()->light().range() == 5.0f)
                ++count;
        return count;
    };
    QCOMPARE(lights(), 1);

    // The index is remembered, so that after undoing and redoing everything the test can tell that
    // no step was lost or added.
    const int steps = history()->index();
    while (history()->canUndo())
        history()->undo();
    QCOMPARE(view->sceneMap()->propInstances().size(), 3);
    QCOMPARE(red->position(), QVector3(4, 0, 4));
    // The mouse rests on empty ground: the click's selection comes back as it was made.
    const QPoint away = view->mapFromScene(QPointF(MapView::gridToScene(0, -6)));
    QTest::mouseEvent(QTest::MouseMove, viewport, Qt::NoButton, Qt::NoModifier, away);
    while (history()->canRedo())
        history()->redo();
    QCOMPARE(history()->index(), steps);
    QCOMPARE(view->sceneMap()->propInstances().size(), 5);
    QCOMPARE(red->position(), QVector3(5, 0, 5));
    QCOMPARE(lights(), 1);

    // Saved as a new scene of its own, whose name the map opened on its own takes.
    QVERIFY(saveScene(m_window->sceneDocument(), packPath("data/scenes/edited.qvt.txt")));
    // Read with protobuf's own text parser and not through the map view, so the check does not
    // depend on the application's loading code.
    ruravor::MapDef written;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(packPath("data/maps/edited.qvm.txt")).toStdString(), &written));
    QCOMPARE(readFile(path), original);
    QCOMPARE(written.props_size(), 5);
    int lit = 0;
    // Each comparison adds 1 or 0, so the sum is the number of lit props in the file.
    for (const ruravor::PropInstance &prop : written.props())
        lit += prop.has_light() && prop.light().range() == 5.0f;
    QCOMPARE(lit, 1);

    history()->clear();
    m_window->sceneDocument()->undoStack()->setClean();
    m_window->closeMapWindow();
}

void TestMapViewInput::keySession()
{
    const QString path = packPath("data/maps/quay.qvm.txt");
    const QByteArray original = readFile(path);
    m_window->show();
    m_window->activateWindow();
    // The session uses key presses and focus, for which the window has to be the active one and
    // not merely visible.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(m_window->openMapWindow(path, PackId));
    MapView *view = m_window->getMapView();
    view->centerOn(QPointF(MapView::gridToScene(6, -1)));
    view->setFocus();
    history()->clear();
    QWidget *viewport = view->viewport();

    // What the user sees after each step: every prop's place, turn and level, and the
    // selection, by unique number.
    struct State
    {
        int index;
        QMap<int, QList<double>> props;
        QList<int> selection;
    };
    // Props are keyed by unique number and not by pointer, so that states can be compared even if
    // a prop comes back as another object.
    auto state = [&] {
        State now { history()->index(), {}, {} };
        for (PropInstance *prop : std::as_const(view->sceneMap()->propInstances()))
            now.props.insert(prop->uniqueId(),
                             { prop->position().x, prop->position().y, prop->position().z,
                               double(prop->orientation()), double(prop->lod()) });
        for (QGraphicsItem *item : std::as_const(view->selectedItems()))
            now.selection.append(MapItemKeys::uniqueId(item));
        return now;
    };
    // The first entry is the untouched map at index 0; from here on a state is added after each
    // action.
    QList<State> states { state() };

    std::unique_ptr<QMimeData> data(AssetLibraryView::createMimeData(PackId + "||turn"));
    const QPoint dropPoint = view->mapFromScene(QPointF(MapView::gridToScene(6, -1)));
    QDragEnterEvent enter(dropPoint, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(dropPoint, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(dropPoint, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    PropInstance *turn = nullptr;
    for (PropInstance *prop : std::as_const(view->sceneMap()->propInstances()))
        if (prop->familyName() == QLatin1String("turn"))
            turn = prop;
    QVERIFY(turn);
    states.append(state());

    // Click it and drag it two cells along x.
    const QPoint on = view->mapFromScene(mapTileOf(turn)->sceneBoundingRect().center());
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, on);
    // Two events of one cell each take the prop from x 6 to x 8.
    QTest::mouseEvent(QTest::MouseMove, viewport, Qt::NoButton, Qt::NoModifier,
                      on + QPoint(-40, 20));
    QTest::mouseEvent(QTest::MouseMove, viewport, Qt::NoButton, Qt::NoModifier,
                      on + QPoint(-80, 40));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, on + QPoint(-80, 40));
    QCOMPARE(turn->position(), QVector3(8, 0, -1));
    states.append(state());

    // Five presses from side 2 go once round and one further, ending at 3, the side the saved file
    // is checked for.
    QList<int> turns;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(view, Qt::Key_R);
        turns.append(turn->orientation());
        states.append(state());
    }
    QCOMPARE(turns, (QList<int> { 3, 0, 1, 2, 3 }));
    // Alt+3 gives level 2.
    QTest::keyClick(view, Qt::Key_3, Qt::AltModifier);
    QCOMPARE(turn->lod(), 2);
    states.append(state());

    // Copy and paste with the mouse away from the map: the copy lands beside the original.
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(m_window->mapClipboard()->props().size(), 1);
    states.append(state());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    // The paste selects the copy and nothing else, so the selection tells which prop is new.
    QCOMPARE(view->selectedItems().size(), 1);
    PropInstance *pasted = MapView::propInstanceOf(view->selectedItems().first());
    QVERIFY(pasted && pasted != turn);
    QCOMPARE(pasted->position(),
             QVector3(turn->position().x + 1, turn->position().y, turn->position().z));
    QCOMPARE(pasted->orientation(), 3);
    QCOMPARE(pasted->lod(), 2);
    states.append(state());
    // Noted before the delete, so that the check afterwards does not go through a pointer to a
    // removed prop.
    const int pastedId = pasted->uniqueId();
    QTest::keyClick(view, Qt::Key_Delete);
    QVERIFY(!view->sceneMap()->propInstances().contains(pastedId));
    states.append(state());

    QStringList texts;
    for (int i = 0; i < history()->count(); ++i)
        texts.append(history()->text(i));
    for (const char *text : { "Drop Prop", "Move Props", "Paste Props" })
        QVERIFY2(texts.contains(QLatin1String(text)), qPrintable(texts.join(',')));

    // Undo to each step and redo to each step: places, turns and levels return.
    auto check = [&](const State &expected) {
        // setIndex() undoes or redoes as many commands as it takes, so one call can cross several
        // steps.
        history()->setIndex(expected.index);
        const State now = state();
        // The selection is the view's: no step gives it back.
        QCOMPARE(now.props, expected.props);
    };
    // First from the last state back to the untouched map, then forward again. The forward pass
    // ends on the last state, so what is saved below is the map after the delete.
    for (int i = int(states.size()) - 1; i >= 0; --i)
        check(states.at(i));
    for (const State &expected : std::as_const(states))
        check(expected);

    // Saved as a new scene of its own, whose name the map opened on its own takes.
    QVERIFY(saveScene(m_window->sceneDocument(), packPath("data/scenes/keyed.qvt.txt")));
    ruravor::MapDef written;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(packPath("data/maps/keyed.qvm.txt")).toStdString(), &written));
    QCOMPARE(readFile(path), original);
    // The three props of the file and the dropped one; the pasted copy was deleted again.
    QCOMPARE(written.props_size(), 4);
    int found = 0;
    // Exactly one prop has to carry everything the session did to it: side W from five turns,
    // level 2 from Alt+3, and the cell (8,-1) from the drag.
    for (const ruravor::PropInstance &prop : written.props())
        found += prop.name() == "turn" && prop.orientation() == ruravor::ORIENTATION_W
            && prop.lod() == 2 && prop.gridpoint().x() == 8.0f && prop.gridpoint().z() == -1.0f;
    QCOMPARE(found, 1);

    history()->clear();
    m_window->sceneDocument()->undoStack()->setClean();
    m_window->closeMapWindow();
    // init() shows the window again if another test follows.
    m_window->hide();
}

// The moc output is included below because the class with Q_OBJECT is defined in a source file and
// not in a header.
QTEST_MAIN(TestMapViewInput)
#include "tst_mapviewinput.moc"
