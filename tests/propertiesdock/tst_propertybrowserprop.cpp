/*
 * Drives the property dock of a real main window with simulated mouse and keyboard input, then
 * checks the result in the protobuf message behind the object, on the map, in the undo stack and
 * after saving. Before a test or data row runs, init writes a known content pack to a temporary
 * folder, opens a window on it and empties the history. A test then puts an object in the dock,
 * enters values into rows found by their label, and counts undo steps. The expected values rest on
 * the order and numbers the fixture writes, so fixture and tests have to change together.
 */
#include "appfixtures.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "mapitemkeys.h"
#include "mapview.h"
#include "projectfileindex.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "qtpropertybrowser.h"
#include "ruravor.pb.h"
#include "sceneanalysisview.h"
#include "scenecontentsmodel.h"
#include "scenedocument.h"
#include "scenetreeview.h"
#include "testfiles.h"
#include "tile.h"

#include <functional>
#include <google/protobuf/text_format.h>
#include <limits>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItem>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

namespace {

// The returned pointer stays owned by the map; callers use it to fill in more fields. The idref is
// one digit repeated 24 times, so id 3 gives twenty-four 3s, and ids must stay within 0 to 9 for
// that. The prop faces south unless the caller changes it afterwards.
ruravor::PropInstance *placeProp(ruravor::MapDef &map, const char *name, int id, int x, int z)
{
    ruravor::PropInstance *prop = map.add_props();
    prop->set_name(name);
    prop->mutable_gridpoint()->set_x(float(x));
    prop->mutable_gridpoint()->set_z(float(z));
    prop->set_orientation(ruravor::ORIENTATION_S);
    prop->set_uniqueid(id);
    prop->mutable_idref()->set_id(QByteArray(24, char('0' + id)).toStdString());
    return prop;
}

// The type held by the variant picks the value field: 3 goes to int_value, 1.5 to float_value, and
// a QString ends up in string_value as UTF-8. Ids may repeat, since a new entry is appended
// without looking for an old one.
void addCustom(ruravor::PropInstance *prop, const char *id, const QVariant &value)
{
    ruravor::CustomProperty *custom = prop->add_properties();
    custom->set_property_id(id);
    if (value.typeId() == QMetaType::Int)
        custom->set_int_value(value.toInt());
    else if (value.typeId() == QMetaType::Double)
        custom->set_float_value(value.toFloat());
    else
        custom->set_string_value(value.toString().toStdString());
}

// Runs an action on the next modal dialog from inside its event loop.
void onNextModal(std::function<void(QWidget *)> action)
{
    // On the heap and without a parent, because the timer has to outlive this call; it deletes
    // itself once it has found a dialog.
    auto *timer = new QTimer;
    timer->setInterval(20);
    // The action is captured by value, since the caller's argument is gone by the time the timer
    // fires. With no dialog up yet, the timer simply tries again 20 ms later.
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // Stopped before the action runs, so that an event loop inside the action cannot fire
            // it a second time. deleteLater is needed because this code runs inside the timer's
            // own signal.
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    // Call this before the step that opens the dialog: that step blocks in the dialog's event
    // loop, and the timer is what gets control there.
    timer->start();
}

} // namespace

// The Properties dock of the main window on a scene the test writes: what selecting an object
// shows, and what editing its rows as a user does to the object, the undo stack and the files.
class TestPropertyBrowserProp : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once at the start, and init and cleanup around each test
    // function, including each row of its _data function. Tests therefore share no scene and no
    // window.
    void initTestCase();
    void init();
    void cleanup();
    void propPageShowsRowsAndPushesNothing();
    void actorPages_data();
    void actorPages();
    void editActivePropShowsTheActor();
    void propNameAndUndo();
    void propEdits_data();
    void propEdits();
    void orientationTurnsTheSelection();
    void readOnlyShowsTheActorSection();
    void customRowsEditTheirOwnProperty();
    void actorEdits_data();
    void actorEdits();
    void analysisFollowsActorEdits_data();
    void analysisFollowsActorEdits();
    void addCustomProperty_data();
    void addCustomProperty();
    void removeCustomPropertyAndUndo();
    void deletedPropUndoneAndEdited();
    void outOfRangeLightValuesSaturate();

private:
    QString story() const { return m_work->path() + "/examples/story"; }
    QString base() const { return m_work->path() + "/examples/base"; }
    PropertyBrowser *dock() const { return m_window->findChild<PropertyBrowser *>(); }
    QTreeWidget *tree() const
    {
        return dock()->findChild<QtTreePropertyBrowser *>("propertyBrowser")->treeWidget();
    }
    QToolButton *button(const char *name) const { return dock()->findChild<QToolButton *>(name); }
    // The fixture's props by number, found where the map places them.
    PropInstance *prop(int number) const
    {
        // Cells in the order of the ids writeFixture gives, so prop(1) is the lamp at x 9, z 1.
        // The lookup goes by current position: a prop that was moved or deleted is no longer found
        // and the result is null.
        static const QList<QPoint> cells { { 9, 1 }, { 1, 9 }, { 9, 9 }, { 5, 1 } };
        const QPoint cell = cells.value(number - 1);
        for (PropInstance *prop :
             std::as_const(m_window->getMapView()->sceneMap()->propInstances()))
            if (int(prop->position().x) == cell.x() && int(prop->position().z) == cell.y())
                return prop;
        return nullptr;
    }
    void writeFixture();
    void openScene();
    void clickOnMap(PropInstance *prop, Qt::KeyboardModifiers held = Qt::NoModifier);
    QStringList rowNames() const;
    QTreeWidgetItem *row(const QString &name) const;
    // A missing row reads as "?", so that a comparison fails with a readable text instead of a
    // null access.
    QString value(const QString &name) const { return row(name) ? row(name)->text(1) : "?"; }
    QWidget *openEditor(const QString &name);
    void type(const QString &name, const QString &text);
    void choose(const QString &name, int index);
    // Types the text, chooses entry n for "#n", or clicks a check box for "click".
    void enter(const QString &name, const QString &input);
    // The rows the analysis dock shows under its actors, in order.
    QStringList analysisActorRows() const;

    // The home folder serves the whole run, while m_work is replaced for each test. m_window is
    // declared after both, so it is destroyed before the folders it works in.
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
    // The history of the scene shown: each scene opened has one of its own.
    QUndoStack *stack() const { return m_window->sceneDocument()->undoStack(); }
};

// The temporary home is set here, before init builds the first window.
void TestPropertyBrowserProp::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

// Needs m_work in place and has to finish before the window opens the pack. The example packs are
// copied first and then partly overwritten, so edits and saves reach the copies and not the source
// tree.
void TestPropertyBrowserProp::writeFixture()
{
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", base()));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));

    // Sheets whose ids sort as Abe, bob, guard, zed; a prefab library of two entries.
    for (const char *id : { "zed.ch_sht", "Abe.ch_sht.txt", "bob" }) {
        // The ids come with a long suffix, a short one and none, and the file names get an extra x
        // (zedx, Abex, bobx). A test that expects "bob" thus tells the sheet's id from its file
        // name.
        ruravor::Character sheet;
        sheet.set_unique_id(id);
        writeFile(base() + "/data/chars/" + QString(id).section('.', 0, 0) + "x.ch_sht.txt",
                  textOf(sheet));
    }
    // A prop that can face all four ways.
    ruravor::PropDef box;
    box.set_ui_name("Box");
    box.set_maplayer(ruravor::MAPLAYER_PROPS);
    // One view per orientation value from 0 to 3, each covering a single cell. The orientation
    // test relies on them, as it turns three of these boxes at once.
    for (int orientation = 0; orientation < 4; ++orientation) {
        ruravor::PropView *view = box.add_views();
        view->set_orientation(ruravor::Orientation(orientation));
        view->mutable_texture()->set_filename("props/crate.png");
        view->mutable_grid_data()->set_width(1);
        view->mutable_grid_data()->set_depth(1);
    }
    writeFile(base() + "/data/props/box.pb.txt", textOf(box));

    ruravor::CharacterPrefabLibrary library;
    // The two entries differ in bundle group and in name. The actor tests read them back as
    // Core/HumanFemale and Harrowmere:Core/HumanMale, and choose the first by its index.
    for (const char *bundle : { "", "Harrowmere" }) {
        ruravor::CharacterPrefabData *entry = library.add_entries();
        entry->set_bundle_group(bundle);
        entry->set_prefab_group("Core");
        entry->set_prefab_name(*bundle ? "HumanMale" : "HumanFemale");
        entry->set_prefab_race("Human");
        entry->set_prefab_gender("x");
    }
    writeFile(base() + "/data/misc/people.pflib.txt", textOf(library));

    ruravor::MapDef map;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(story() + "/data/maps/dockside.qvm.txt").toStdString(), &map));
    // The shipped map keeps its other content, but its props go, so that the four placed below are
    // the ones prop() can meet on its cells.
    map.clear_props();
    ruravor::PropInstance *lamp = placeProp(map, "box", 1, 9, 1);
    lamp->set_displayname("Lamp");
    lamp->add_generaltags("dock");
    lamp->set_lod(2);
    // West, unlike the south of the other boxes, so that undoing a turn of several props shows
    // whether each got its own orientation back.
    lamp->set_orientation(ruravor::ORIENTATION_W);
    ruravor::Light *light = lamp->mutable_light();
    // Deliberately not a whole number: the radius row displays 8, while the message must keep 7.5
    // until someone edits the row.
    light->set_range(7.5f);
    light->set_intensity(1.25f);
    light->mutable_color()->set_r(0.5f);
    light->mutable_color()->set_g(1.0f);
    light->mutable_color()->set_b(0.0f);
    // Tests address these by index: 0 speed, 1 Orientation, 2 Tags, 3 note, 4 the second speed. A
    // row whose name is already taken gets a number, so the dock lists them as speed,
    // Orientation_1, Tags_1, note and speed_1. Inserting or reordering entries breaks both kinds
    // of check.
    addCustom(lamp, "speed", 3);
    addCustom(lamp, "Orientation", 1.5);
    addCustom(lamp, "Tags", QStringLiteral("loose"));
    addCustom(lamp, "note", QStringLiteral("café"));
    addCustom(lamp, "speed", 9); // a later duplicate: the commands reach only the first
    placeProp(map, "box", 2, 1, 9);
    placeProp(map, "box", 3, 9, 9);
    // Three properties with equal values, so that the removal test can follow the order of the ids
    // alone.
    ruravor::PropInstance *abc = placeProp(map, "box", 4, 5, 1);
    for (const char *id : { "A", "B", "C" })
        addCustom(abc, id, 1);
    writeFile(story() + "/data/maps/dockside.qvm.txt", textOf(map));

    ruravor::SceneDef scene;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(story() + "/data/scenes/dockside.qvt.txt").toStdString(), &scene));
    // Neither Default nor South, the two dimensions the actor tests choose, so that both choices
    // are real changes that push a command.
    scene.mutable_characters(1)->mutable_character_instance()->set_dimension_name("North");
    // The order of the names below matters, because actorEdits chooses list entries by index: #1
    // is the team Crew, #2 the dimension South. The route Beat is expected at #1 although it is
    // added first, so one other entry precedes it in its list.
    for (const char *team : { "Guards", "Crew" })
        scene.add_team_affiliations()->set_team_name(team);
    for (const char *dimension : { "Default", "North", "South" })
        scene.add_scene_dimensions()->set_dimension_name(dimension);
    ruravor::RegionDef *region = scene.add_regions();
    region->set_name("Region Name");
    region->mutable_position()->set_x(11);
    region->mutable_position()->set_y(6);
    region->mutable_position()->set_width(1);
    region->mutable_position()->set_height(1);
    for (const char *name : { "Beat", "Loop" }) {
        ruravor::PathRoute *route = scene.add_patrolroutes();
        route->set_name(name);
        // Two nodes per route, at z 2 and z 3 of the same column, with the index following the
        // order in the list.
        for (int i = 0; i < 2; ++i) {
            ruravor::PathNode *node = route->add_nodes();
            node->mutable_position()->set_x(11);
            node->mutable_position()->set_z(float(2 + i));
            node->set_index(i);
        }
    }
    writeFile(story() + "/data/scenes/dockside.qvt.txt", textOf(scene));
}

// Also used in the middle of a test to load a saved scene again. Pointers to props and messages
// taken before the call belong to the earlier load and must be fetched anew.
void TestPropertyBrowserProp::openScene()
{
    SceneDocument *scene = m_window->getActiveScene();
    // The index is asked for the name without the .txt ending that the file has on disk. The pack
    // has to be open by now, which init sees to.
    QVERIFY(scene->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    QVERIFY(m_window->getMapView());
    // A fixed size gives the map clicks a viewport that does not depend on the platform's window
    // layout.
    m_window->getMapView()->resize(900, 700);
    // Tests count undo steps from zero, so whatever opening the scene may have left in the history
    // is dropped before the window is checked to be unmodified.
    stack()->clear();
    QVERIFY(!m_window->isWindowModified());
}

// The order counts: files first, then the window and its pack, and the scene last. The window must
// be exposed before the tests send mouse events to it.
void TestPropertyBrowserProp::init()
{
    m_work.reset(new QTemporaryDir);
    writeFixture();
    m_window.reset(new MainWindow(story()));
    m_window->openContentPack(story(), false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    openScene();
}

// The window goes first, while the registry and the temporary folder are still there. Clearing the
// registry then keeps this test's packs out of the next one, which works in a new folder.
void TestPropertyBrowserProp::cleanup()
{
    m_window.reset();
    ClearContentPackRegistry(ContentPackRegistry());
}

// Clicks the middle of the prop's tile; holding Shift adds the prop to the selection. The click
// also empties the undo history, so a test that wants to undo an earlier step has to do so before
// clicking again.
void TestPropertyBrowserProp::clickOnMap(PropInstance *prop, Qt::KeyboardModifiers held)
{
    MapView *view = m_window->getMapView();
    view->centerOn(mapTileOf(prop)->sceneBoundingRect().center());
    // Mapped after centring, because scrolling the view changes where the tile lies in the
    // viewport. Mouse events go to the viewport, the widget that receives them in a graphics view.
    const QPoint point = view->mapFromScene(mapTileOf(prop)->sceneBoundingRect().center());
    QTest::mousePress(view->viewport(), Qt::LeftButton, held, point);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, held, point);
    // Only what the dock pushes counts from here.
    stack()->clear();
}

// Lists a parent before its children and siblings from top to bottom, which is how the page reads
// on screen. Collapsed rows are included, since the walk follows the items and not what is
// visible.
QStringList TestPropertyBrowserProp::rowNames() const
{
    QStringList names;
    // A std::function rather than auto, as the lambda has to call itself by name.
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        names.append(item->text(0));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        walk(tree()->topLevelItem(i));
    return names;
}

// Searches all levels, since most rows sit inside a group. The match is exact, so "Orientation"
// does not find "Orientation_1"; with several hits the first wins, and null means there is no such
// row.
QTreeWidgetItem *TestPropertyBrowserProp::row(const QString &name) const
{
    const QList<QTreeWidgetItem *> found =
        tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// Clicks the row's value as a user would; the editor opens there with the focus.
QWidget *TestPropertyBrowserProp::openEditor(const QString &name)
{
    QTreeWidgetItem *item = row(name);
    if (!item)
        return nullptr;
    // Scrolling comes first, because the rectangle read next is relative to the viewport and would
    // lie outside it for a row out of view.
    tree()->scrollToItem(item);
    const QRect rect = tree()->visualItemRect(item);
    // Five pixels into the value column, at the row's middle height. A click on the name column
    // would select the row but not aim at its value.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(tree()->columnViewportPosition(1) + 5, rect.center().y()));
    // Null if no editor opened, for instance on a group row. Some tests ignore the result and call
    // this just to make a row current.
    return tree()->itemWidget(item, 1);
}

// Replaces the whole value of a row by typing, and finishes with Return. Key by key input matters
// here: the tests expect one undo step for an entry such as "12", not one for each digit.
void TestPropertyBrowserProp::type(const QString &name, const QString &text)
{
    QWidget *editor = openEditor(name);
    QVERIFY2(editor, qPrintable(name));
    // Spin boxes and line edits take the keys themselves. With any other editor the keys go to the
    // line edit inside it, and the check fails if it has none.
    QWidget *target = editor;
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor)) {
        spin->selectAll();
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->selectAll();
    } else {
        target = editor->findChild<QLineEdit *>();
        QVERIFY(target);
    }
    target->setFocus();
    // Selects the old text once the editor has the focus, so that the first character replaces it
    // instead of being added to it.
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    // Characters travel as the text of the event, with no key code. That lets letters such as the
    // è of "crème" through unchanged.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(target, Qt::Key_Return);
}

// Picks the entry through the open list, because setCurrentIndex would not send the signals that a
// user's choice does. The index counts from 0, and a row whose editor is not a combo box fails the
// test by name.
void TestPropertyBrowserProp::choose(const QString &name, int index)
{
    auto *combo = qobject_cast<QComboBox *>(openEditor(name));
    QVERIFY2(combo, qPrintable(name));
    QVERIFY(index < combo->count());
    // Open the list and click the entry.
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    // The popup may take a few turns of the event loop to appear, and an entry's rectangle is of
    // use once the list is laid out.
    QTRY_VERIFY(list->isVisible());
    const QRect rect = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    // Waits for the list to close, so that the caller's checks do not run while the choice is
    // still being handled.
    QTRY_VERIFY(!list->isVisible());
}

// The prefixes are tested before plain text: "#2" chooses the third entry, "click" toggles a box,
// and the rest is typed. Neither form can therefore be used as text to type.
void TestPropertyBrowserProp::enter(const QString &name, const QString &input)
{
    if (input.startsWith('#')) {
        choose(name, input.mid(1).toInt());
    } else if (input == "click") {
        auto *box = qobject_cast<QCheckBox *>(openEditor(name));
        QVERIFY2(box, qPrintable(name));
        // Aims near the left edge, where the indicator is. The editor may be stretched across the
        // column, and a check box does not react to clicks far right of its label.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, box->height() / 2));
    } else {
        type(name, input);
    }
}

QStringList TestPropertyBrowserProp::analysisActorRows() const
{
    const QStandardItem *actors = m_window->getSceneAnalysisView()->sceneActorsItem;
    QStringList rows;
    for (int row = 0; row < actors->rowCount(); ++row)
        rows.append(actors->child(row)->text());
    // Sorted by text, so that comparisons depend on which actors are listed and not on where the
    // dock puts them after an edit.
    rows.sort();
    return rows;
}

void TestPropertyBrowserProp::propPageShowsRowsAndPushesNothing()
{
    // Reset at start: nothing shown, buttons off.
    QVERIFY(!button("addProperty")->isEnabled());
    clickOnMap(prop(1));
    QCOMPARE(dock()->selectedPropInstance(), prop(1));
    // Headed by the definition's name, not by its image's.
    QCOMPARE(rowNames(),
             QStringList({ "Box",
                           "Prop Name",
                           "Grid Position",
                           "X",
                           "Y",
                           "Z",
                           "Orientation",
                           "Level of Detail",
                           "Tags",
                           "Point Light",
                           "Light Color",
                           "Red",
                           "Green",
                           "Blue",
                           "Alpha",
                           "Light Radius",
                           "Light Intensity",
                           "Dynamic Properties",
                           "speed",
                           "Orientation_1",
                           "Tags_1",
                           "note",
                           "speed_1" }));
    QCOMPARE(value("Prop Name"), QString("Lamp"));
    QCOMPARE(value("Orientation"), QString("West"));
    QCOMPARE(value("Level of Detail"), QString("2"));
    QCOMPARE(value("Tags"), QString("dock"));
    // 0.5 of 255 is 127.5, and the row shows the whole part. The radius below is rounded instead,
    // from 7.5 to 8.
    QCOMPARE(value("Red"), QString("127"));
    QCOMPARE(value("Light Radius"), QString("8"));
    QCOMPARE(value("Light Intensity"), QString("1.25"));
    QCOMPARE(value("note"), QString::fromUtf8("café"));
    // A custom property that only the object's own row name could address is shown disabled.
    QVERIFY(row("Orientation_1")->flags() & Qt::ItemIsEnabled);
    QVERIFY(!(row("Tags_1")->flags() & Qt::ItemIsEnabled));
    // speed_1 is the second property with the id "speed". An edit goes by id and would land on the
    // first one, so the row offers none.
    QVERIFY(!(row("speed_1")->flags() & Qt::ItemIsEnabled));
    // Clicking a disabled row must not make its property removable.
    openEditor("speed_1");
    QVERIFY(!button("removeProperty")->isEnabled());
    QVERIFY(button("addProperty")->isEnabled() && button("addProperty")->isVisibleTo(dock()));
    QVERIFY(!button("removeProperty")->isEnabled());
    QVERIFY(!button("editChar")->isEnabled());
    QVERIFY(button("editInteractions")->isEnabled());

    // Showing it again, as every undo does, adds nothing either.
    dock()->refreshSelectedItem();
    // Filling the rows sets values in the editors. If that were taken for user input, merely
    // selecting an object would push commands and mark the scene as modified.
    QCOMPARE(stack()->count(), 0);
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(prop(1)->instanceData()->properties_size(), 5);
}

// The numbers are positions in the scene's actor list: 0 is the player spawner and 1 the guard.
// The texts are row names that must, or must not, be on the page.
void TestPropertyBrowserProp::actorPages_data()
{
    QTest::addColumn<int>("actorRow");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<bool>("editChar");
    QTest::newRow("actor") << 1 << QStringList { "Spawn at Map Start", "Prefab",
                                                 "Character Sheet",    "Current Equipment",
                                                 "AI Patrol Route",    "Crew ID" }
                           << QStringList { "PC Spawn Slot", "Point Light" } << true;
    QTest::newRow("player spawner")
        << 0 << QStringList { "PC Spawn Slot", "Team", "Tags" }
        << QStringList { "Spawn at Map Start", "Prefab", "Character Sheet", "AI Patrol Route" }
        << false;
}

void TestPropertyBrowserProp::actorPages()
{
    QFETCH(int, actorRow);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(bool, editChar);
    PropInstance *actor = m_window->getActiveScene()->actors().getActorAt(actorRow);
    QVERIFY(actor && mapTileOf(actor));
    // Shown directly rather than by a map click, so the history is not emptied on the way and the
    // check for zero commands at the end covers everything since init.
    m_window->showItemProperties(mapTileOf(actor));
    const QStringList names = rowNames();
    QVERIFY(names.contains("Actor Properties"));
    for (const QString &name : present)
        QVERIFY2(names.contains(name), qPrintable(name));
    for (const QString &name : absent)
        QVERIFY2(!names.contains(name), qPrintable(name));
    QCOMPARE(button("editChar")->isEnabled(), editChar);
    // On an actor these two buttons are hidden, not merely disabled as removeProperty is on a prop
    // without a removable row selected.
    QVERIFY(!button("addProperty")->isVisibleTo(dock()));
    QVERIFY(!button("removeProperty")->isVisibleTo(dock()));
    if (actorRow == 1) {
        QCOMPARE(value("Team"), QString("Guards"));
        QCOMPARE(value("Actor Name"), QString("Dock Guard"));
        QCOMPARE(value("Character Sheet"), QString("guard"));
        // The scene has two routes, but this actor follows none, and the row says so in words.
        QCOMPARE(value("AI Patrol Route"), QString("None"));
        QCOMPARE(value("Prefab"), QString("Harrowmere:Core/HumanMale"));
        QCOMPARE(value("Current Equipment"), QString("pistol")); // from the guard's kit
        // The page is headed by the actor, not by the editor's name for its icon.
        QVERIFY2(names.contains("Actor \"Dock Guard\""), qPrintable(names.join(", ")));
        QVERIFY(!names.contains("playerIcon"));
        // In a narrow dock the labels read whole, and the sheet needs no sideways scrolling.
        m_window->resizeDocks({ m_window->findChild<QDockWidget *>("propertyBrowserDockWidget") },
                              { 210 }, Qt::Horizontal);
        // Collects what does not fit, so that a failure names the labels: a label counts as cut if
        // its row is narrower than the text plus 4 pixels. An empty list means that everything
        // fits.
        const auto cut = [this] {
            QStringList labels;
            for (const char *label :
                 { "Spawn at Map Start", "Scene Dimension", "Character Sheet" }) {
                const QRect place = tree()->visualItemRect(row(label));
                if (place.width() < tree()->fontMetrics().horizontalAdvance(label) + 4)
                    labels << label;
            }
            if (tree()->horizontalScrollBar()->isVisible())
                labels << "scroll bar";
            return labels;
        };
        // Tried repeatedly, since the new dock width takes effect through the event loop; each try
        // measures again.
        QTRY_COMPARE(cut(), QStringList());
    } else {
        // A spawn nobody gave a character goes by the name it was given, as in the lists.
        QVERIFY2(names.contains("Player Spawn \"Player 1\""), qPrintable(names.join(", ")));
    }
    QCOMPARE(stack()->count(), 0);
    QVERIFY(!m_window->isWindowModified());
}

void TestPropertyBrowserProp::editActivePropShowsTheActor()
{
    PropInstance *actor = m_window->getActiveScene()->actors().getActorAt(1);
    clickOnMap(actor);
    // Moves the dock to another prop while the actor stays selected on the map. Without this step
    // the later check that the dock shows the actor would pass even if the action left the dock
    // alone.
    m_window->showPropInstanceProperties(prop(1));
    m_window->activateWindow();
    m_window->getMapView()->setFocus();
    // Activation is asynchronous, and the action is tried with the map holding the focus, so the
    // test waits for that.
    QTRY_COMPARE(QApplication::focusWidget(), m_window->getMapView());
    auto *action = m_window->findChild<QAction *>("actionEdit_Active_Prop");
    QVERIFY(action);
    // The character editor opens on the actor; cancelled, it changes nothing.
    QString opened;
    // Prepared before the trigger, which returns after the dialog has closed. Capturing a local by
    // reference works for the same reason.
    onNextModal([&opened](QWidget *modal) {
        opened = QString::fromLatin1(modal->metaObject()->className());
        static_cast<QDialog *>(modal)->reject();
    });
    action->trigger();
    QCOMPARE(opened, QStringLiteral("CharEditor"));
    QCOMPARE(dock()->selectedPropInstance(), actor);
    QCOMPARE(stack()->count(), 0);
}

void TestPropertyBrowserProp::propNameAndUndo()
{
    clickOnMap(prop(1));
    type("Prop Name", "Beacon");
    QCOMPARE(prop(1)->displayName(), QString("Beacon"));
    // The display name lives both in the object and in its message, and the map tile has a text
    // built from it. An edit has to reach all three.
    QCOMPARE(QString::fromStdString(prop(1)->instanceData()->displayname()), QString("Beacon"));
    QCOMPARE(mapTileOf(prop(1))->data(38).toString(), QString("Beacon [Dockside Base]"));
    QCOMPARE(stack()->count(), 1);
    QVERIFY(m_window->isWindowModified());
    // The dock is not refreshed by hand here: undo itself has to bring the row back to the old
    // name.
    stack()->undo();
    QCOMPARE(prop(1)->displayName(), QString("Lamp"));
    QCOMPARE(value("Prop Name"), QString("Lamp"));
    stack()->redo();
    QCOMPARE(prop(1)->displayName(), QString("Beacon"));
}

// "before" and "after" are the stored values as actual() prints them, not what the row shows. The
// radius starts at 7.5 though its row reads 8, so undo must restore the exact number. For the
// tags, "a, ,b c" is split at the commas, the blank piece is dropped and the inner space stays,
// which gives a and b c.
void TestPropertyBrowserProp::propEdits_data()
{
    QTest::addColumn<QString>("rowName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("level of detail") << "Level of Detail"
                                     << "1"
                                     << "2"
                                     << "1";
    QTest::newRow("radius") << "Light Radius"
                            << "12"
                            << "7.5"
                            << "12";
    QTest::newRow("intensity") << "Light Intensity"
                               << "2.5"
                               << "1.25"
                               << "2.5";
    QTest::newRow("tags") << "Tags"
                          << "a, ,b c"
                          << "dock"
                          << "a|b c";
    QTest::newRow("int custom") << "speed"
                                << "7"
                                << "3"
                                << "7";
}

void TestPropertyBrowserProp::propEdits()
{
    QFETCH(QString, rowName);
    QFETCH(QString, typed);
    QFETCH(QString, before);
    QFETCH(QString, after);
    PropInstance *lamp = prop(1);
    // Reads the message again on each call, so the same lambda serves before the edit, after it,
    // and after undo and redo.
    auto actual = [&] {
        const ruravor::PropInstance &message = *lamp->instanceData();
        if (rowName == "Level of Detail")
            return QString::number(message.lod());
        if (rowName == "Light Radius")
            return QString::number(message.light().range());
        if (rowName == "Light Intensity")
            return QString::number(message.light().intensity());
        if (rowName == "Tags") {
            QStringList tags;
            for (const std::string &tag : message.generaltags())
                tags << QString::fromStdString(tag);
            return tags.join('|');
        }
        // The first "speed", and the later duplicate that keeps its value.
        return QStringLiteral("%1").arg(message.properties(0).int_value())
            + (message.properties(4).int_value() == 9 ? "" : " and the duplicate");
    };
    clickOnMap(lamp);
    // Checked after the click, so it also shows that displaying the prop did not write a rounded
    // value back.
    QCOMPARE(actual(), before);
    type(rowName, typed);
    QCOMPARE(actual(), after);
    QCOMPARE(stack()->count(), 1);
    QVERIFY(m_window->isWindowModified());
    stack()->undo();
    QCOMPARE(actual(), before);
    stack()->redo();
    QCOMPARE(actual(), after);
}

void TestPropertyBrowserProp::orientationTurnsTheSelection()
{
    clickOnMap(prop(1));
    clickOnMap(prop(3), Qt::ShiftModifier);
    clickOnMap(prop(2), Qt::ShiftModifier);
    QCOMPARE(m_window->getMapView()->selectedItems().size(), 3);
    // The dock shows the first object selected, and a click on a selected prop keeps it.
    QCOMPARE(dock()->selectedPropInstance(), prop(1));
    // Without Shift, yet the selection stays at three because prop 2 is already part of it.
    clickOnMap(prop(2));
    QCOMPARE(m_window->getMapView()->selectedItems().size(), 3);
    QCOMPARE(dock()->selectedPropInstance(), prop(1));
    // Entry 1 is East. The three props start as west, south and south, so each of them changes,
    // but the whole turn is one undo step.
    choose("Orientation", 1);
    for (int id : { 1, 2, 3 })
        QCOMPARE(prop(id)->orientation(), int(ruravor::ORIENTATION_E));
    QCOMPARE(stack()->count(), 1);
    // The name is the shown object's alone.
    type("Prop Name", "Only");
    QCOMPARE(prop(1)->displayName(), QString("Only"));
    QVERIFY(prop(2)->displayName() != "Only" && prop(3)->displayName() != "Only");
    // Two steps: first the name, then the turn. Afterwards each prop must have its own former
    // orientation, not a common one.
    stack()->undo();
    stack()->undo();
    QCOMPARE(prop(1)->orientation(), int(ruravor::ORIENTATION_W));
    QCOMPARE(prop(2)->orientation(), int(ruravor::ORIENTATION_S));

    // A position puts every selected object on that cell, in one step.
    const QList<PropInstance *> selected { prop(1), prop(2), prop(3) };
    stack()->clear();
    // The dock shows prop 1 at x 9, z 1. Changing X to 4 makes its position (4, 0, 1), and the
    // whole position is applied to the others: prop 2 goes from (1, 0, 9) to (4, 0, 1), so its z
    // changes too.
    type("X", "4");
    // Goes through the stored pointers, because prop() searches the starting cells and would find
    // none of the three now.
    for (PropInstance *object : selected)
        QCOMPARE(object->position(), QVector3(4, 0, 1));
    QCOMPARE(stack()->count(), 1);
    stack()->undo();
    QCOMPARE(selected.at(1)->position(), QVector3(1, 0, 9));
}

void TestPropertyBrowserProp::readOnlyShowsTheActorSection()
{
    clickOnMap(prop(1));
    dock()->setReadOnly(true);
    // The refresh rebuilds the page for the new mode. What remains are two groups, and the button
    // for editing a character while those that change a prop are hidden.
    dock()->refreshSelectedItem();
    QStringList groups;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        groups << tree()->topLevelItem(i)->text(0);
    QCOMPARE(groups, QStringList({ "Actor Properties", "Dynamic Properties" }));
    QVERIFY(!button("editInteractions")->isVisibleTo(dock()));
    QVERIFY(!button("addProperty")->isVisibleTo(dock()));
    QVERIFY(button("editChar")->isVisibleTo(dock()));
    dock()->setReadOnly(false);

    // A null object is allowed and empties the dock.
    m_window->showPropInstanceProperties(nullptr);
    QVERIFY(rowNames().isEmpty());
    QCOMPARE(dock()->pageKind(), int(PropertyBrowser::NoPage));
}

// The number in a row name belongs to the display. Editing Orientation_1 must write to the
// property whose id is still "Orientation", and must leave the prop's real orientation at west.
void TestPropertyBrowserProp::customRowsEditTheirOwnProperty()
{
    clickOnMap(prop(1));
    type("Orientation_1", "2.5");
    const ruravor::PropInstance &message = *prop(1)->instanceData();
    QCOMPARE(message.properties(1).property_id(), std::string("Orientation"));
    QCOMPARE(message.properties(1).float_value(), 2.5f);
    QCOMPARE(prop(1)->orientation(), int(ruravor::ORIENTATION_W));
    QCOMPARE(stack()->count(), 1);

    type("note", QString::fromUtf8("crème"));
    QCOMPARE(QString::fromStdString(message.properties(3).string_value()),
             QString::fromUtf8("crème"));
    stack()->undo();
    QCOMPARE(QString::fromStdString(prop(1)->instanceData()->properties(3).string_value()),
             QString::fromUtf8("café"));
    // Brings "crème" back, so that this is the text that gets saved.
    stack()->redo();

    // Saved and opened again: ids and text come back as they were typed.
    QVERIFY(m_window->getActiveScene()->save());
    openScene();
    // Taken from a fresh lookup, since the reload replaced the objects; the reference used above
    // is not valid for this scene.
    const ruravor::PropInstance &reloaded = *prop(1)->instanceData();
    // The duplicate "speed" has to survive saving as well, so the count stays at five and the
    // indexes keep their meaning.
    QCOMPARE(reloaded.properties_size(), 5);
    QCOMPARE(reloaded.properties(1).property_id(), std::string("Orientation"));
    QCOMPARE(reloaded.properties(1).float_value(), 2.5f);
    QCOMPARE(QString::fromStdString(reloaded.properties(3).string_value()),
             QString::fromUtf8("crème"));
    QCOMPARE(reloaded.properties(2).property_id(), std::string("Tags"));
}

// "field" is the protobuf name of the field to read back, and "pushed" the number of undo steps.
// In the tags row the text splits into guard, an empty piece, night shift with extra spaces, and
// alarm; the empty piece goes and the spaces shrink to one, leaving guard|night shift|alarm. For
// the sheet, #1 is bob, since Abe sorts before it.
void TestPropertyBrowserProp::actorEdits_data()
{
    QTest::addColumn<QString>("rowName");
    QTest::addColumn<QString>("input"); // typed text, or "#n" to choose entry n
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("pushed");
    QTest::newRow("team") << "Team"
                          << "#1"
                          << "team_id"
                          << "Crew" << 1;
    QTest::newRow("tags") << "Tags"
                          << "guard,,  night  shift ,alarm"
                          << "GeneralTags"
                          << "guard|night shift|alarm" << 2;
    QTest::newRow("sheet") << "Character Sheet"
                           << "#1"
                           << "character_sheet_id"
                           << "bob" << 1;
    QTest::newRow("dimension 0 is Default") << "Scene Dimension"
                                            << "#0"
                                            << "dimension_name"
                                            << "Default" << 1;
    QTest::newRow("dimension") << "Scene Dimension"
                               << "#2"
                               << "dimension_name"
                               << "South" << 1;
    QTest::newRow("route") << "AI Patrol Route"
                           << "#1"
                           << "patrolRoute"
                           << "Beat" << 1;
    QTest::newRow("prefab") << "Prefab"
                            << "#0"
                            << "prefab_name"
                            << "Core/HumanFemale" << 1;
    // A flag is one step: only "Tags" also writes the object's own field.
    QTest::newRow("flag") << "AI Ignores Actor"
                          << "click"
                          << "ai_ignores"
                          << "true" << 1;
    QTest::newRow("name") << "Actor Name"
                          << "Rex"
                          << "char_name"
                          << "Rex" << 1;
    QTest::newRow("crew") << "Crew ID"
                          << "Night"
                          << "crew_id"
                          << "Night" << 1;
}

void TestPropertyBrowserProp::actorEdits()
{
    QFETCH(QString, rowName);
    QFETCH(QString, input);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QFETCH(int, pushed);
    PropInstance *actor = m_window->getActiveScene()->actors().getActorAt(1);
    clickOnMap(actor);
    QCOMPARE(dock()->selectedPropInstance(), actor);
    // A copy and not a reference, because the edit changes the message in place and the old value
    // is needed after undo.
    const ruravor::CharacterInstance before = actor->instanceData()->character_instance();
    const QString hoverBefore = MapItemKeys::hoverText(mapTileOf(actor));
    enter(rowName, input);

    // Looks the field up by name through reflection, so one reader serves all data rows. It
    // handles repeated strings, joined with a bar, bools and single strings; a new row whose field
    // has another type needs a branch here.
    auto read = [&](const ruravor::CharacterInstance &character) {
        const auto *descriptor = character.GetDescriptor()->FindFieldByName(field.toStdString());
        const auto *reflection = character.GetReflection();
        if (descriptor->is_repeated()) {
            QStringList parts;
            for (int i = 0; i < reflection->FieldSize(character, descriptor); ++i)
                parts << QString::fromStdString(
                    reflection->GetRepeatedString(character, descriptor, i));
            return parts.join('|');
        }
        if (descriptor->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_BOOL)
            return QString(reflection->GetBool(character, descriptor) ? "true" : "false");
        return QString::fromStdString(reflection->GetString(character, descriptor));
    };
    QCOMPARE(read(actor->instanceData()->character_instance()), expected);
    QCOMPARE(stack()->count(), pushed);
    QVERIFY(m_window->isWindowModified());
    // The tile text has three lines. This edit changes the last one, from Guards to Crew, and a
    // new actor name changes the second.
    if (rowName == "Team") {
        QCOMPARE(mapTileOf(actor)->data(38).toString(), QString("Dock Guard\nDock Guard\nCrew"));
    }
    if (rowName == "Actor Name") {
        QCOMPARE(contentsRows(m_window->getActiveScene())
                     ->row(SceneDataKind::Actor, actor->uniqueId())
                     ->text(),
                 QString("Rex : Dock Guard"));
        QCOMPARE(mapTileOf(actor)->data(38).toString(), QString("Dock Guard\nRex\nGuards"));
    }
    if (rowName == "Tags") {
        // The placed object's own tags follow through the second command.
        QCOMPARE(QStringList({ QString::fromStdString(actor->instanceData()->generaltags(0)),
                               QString::fromStdString(actor->instanceData()->generaltags(2)) }),
                 QStringList({ "guard", "alarm" }));
    }
    // The tile and its badge show the hover text of the data, through undo and redo.
    const QString hoverAfter = MapItemKeys::hoverText(mapTileOf(actor));
    // Fetches the tile on each call instead of keeping a pointer across undo and redo. A tile
    // without a badge passes on its own text.
    const auto hoverShown = [actor](const QString &text) {
        Tile *tile = mapTileOf(actor);
        return MapItemKeys::hoverText(tile) == text
            && (!tile->getBadge() || MapItemKeys::hoverText(tile->getBadge()) == text);
    };
    // hoverAfter was read from the tile itself, so what this adds is that the badge, if there is
    // one, shows the same text.
    QVERIFY(hoverShown(hoverAfter));
    // Loops because the number of steps differs: editing the tags takes two commands, the other
    // rows one.
    while (stack()->canUndo())
        stack()->undo();
    QCOMPARE(read(actor->instanceData()->character_instance()), read(before));
    QVERIFY(hoverShown(hoverBefore));
    while (stack()->canRedo())
        stack()->redo();
    QCOMPARE(read(actor->instanceData()->character_instance()), expected);
    QVERIFY(hoverShown(hoverAfter));
}

void TestPropertyBrowserProp::analysisFollowsActorEdits_data()
{
    QTest::addColumn<QString>("rowName");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown"); // the actor's analysis row after the edit; empty: none
    QTest::newRow("renamed") << "Actor Name"
                             << "Rex"
                             << "Rex";
    QTest::newRow("not spawned at start") << "Spawn at Map Start"
                                          << "click" << QString();
}

// The analysis dock rates the actors again after an edit from the actor's page, its undo and
// its redo, from the scene's notices alone.
void TestPropertyBrowserProp::analysisFollowsActorEdits()
{
    QFETCH(QString, rowName);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    PropInstance *actor = m_window->getActiveScene()->actors().getActorAt(1);
    clickOnMap(actor);
    QCOMPARE(dock()->selectedPropInstance(), actor);
    // Taken before the edit and compared again after undo, so actors other than the edited one are
    // covered too.
    const QStringList before = analysisActorRows();
    QVERIFY(before.contains("Dock Guard"));

    enter(rowName, input);
    QCOMPARE(stack()->count(), 1);
    // Builds the expected list from the old one: the guard's row goes, and the new name comes in
    // if the actor is still rated. Sorting matches what analysisActorRows returns.
    QStringList after = before;
    after.removeOne("Dock Guard");
    if (!shown.isEmpty())
        after.append(shown);
    after.sort();
    // The dock catches up through the event loop, so the test waits. It does not ask for a
    // refresh, as the point is that the dock follows by itself.
    QTRY_COMPARE(analysisActorRows(), after);
    stack()->undo();
    QTRY_COMPARE(analysisActorRows(), before);
    stack()->redo();
    QTRY_COMPARE(analysisActorRows(), after);
}

// A new property takes the first name that no row has yet. Prop 2 has a Tags row of its own, so a
// property "Tags" becomes Tags_1. On prop 1 a custom property already holds that name, which leads
// to Tags_2, and speed and speed_1 lead to speed_2.
void TestPropertyBrowserProp::addCustomProperty_data()
{
    QTest::addColumn<int>("propId");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expectedName");
    QTest::newRow("float on a prop without any") << 2 << "speed"
                                                 << "speed";
    QTest::newRow("name of a row") << 2 << "Tags"
                                   << "Tags_1";
    QTest::newRow("name of a row and a custom property") << 1 << "Tags"
                                                         << "Tags_2";
    QTest::newRow("name of two custom properties") << 1 << "speed"
                                                   << "speed_2";
}

void TestPropertyBrowserProp::addCustomProperty()
{
    QFETCH(int, propId);
    QFETCH(QString, typed);
    QFETCH(QString, expectedName);
    clickOnMap(prop(propId));
    // The old count is also the index at which the new property is expected.
    const int before = prop(propId)->instanceData()->properties_size();
    // Has to come before the click on the button, which returns once the dialog is closed. The
    // type is chosen by its text, so the order of the list does not matter.
    onNextModal([&](QWidget *modal) {
        QTest::keyClicks(modal->findChild<QLineEdit *>("nameLineEdit"), typed);
        auto *combo = modal->findChild<QComboBox *>("typeComboBox");
        combo->setCurrentIndex(combo->findText("Float"));
        auto *box = modal->findChild<QDialogButtonBox *>();
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(button("addProperty"), Qt::LeftButton);

    const ruravor::PropInstance &message = *prop(propId)->instanceData();
    QCOMPARE(message.properties_size(), before + 1);
    const ruravor::CustomProperty &added = message.properties(before);
    // Unlike the numbered rows of the fixture, the number here becomes part of the stored id, so
    // the new property can be addressed without ambiguity.
    QCOMPARE(QString::fromStdString(added.property_id()), expectedName);
    QVERIFY(added.has_float_value());
    QCOMPARE(stack()->count(), 1);
    QVERIFY(m_window->isWindowModified());
    QCOMPARE(rowNames().last(), expectedName);
    QCOMPARE(row(expectedName)->parent()->text(0), QString("Dynamic Properties"));
    QCOMPARE(value(expectedName), QString("0.00"));

    // The new row edits its own property.
    type(expectedName, "4.5");
    QCOMPARE(prop(propId)->instanceData()->properties(before).float_value(), 4.5f);
    // Two steps back: the first undoes the new value, the second takes the property out again.
    stack()->undo();
    stack()->undo();
    QCOMPARE(prop(propId)->instanceData()->properties_size(), before);
}

void TestPropertyBrowserProp::removeCustomPropertyAndUndo()
{
    clickOnMap(prop(4));
    // Clicking a row makes it the current one, and the button follows: off for one of the prop's
    // own rows and for the group heading, on for a custom property.
    openEditor("Prop Name");
    QVERIFY(!button("removeProperty")->isEnabled());
    openEditor("Dynamic Properties");
    QVERIFY(!button("removeProperty")->isEnabled());
    openEditor("A");
    QVERIFY(button("removeProperty")->isEnabled());
    QTest::mouseClick(button("removeProperty"), Qt::LeftButton);
    QVERIFY(!row("A"));
    // The rows keep their order B, C, because the page loses one row and is not rebuilt.
    QCOMPARE(rowNames().mid(rowNames().indexOf("Dynamic Properties") + 1),
             QStringList({ "B", "C" }));
    auto ids = [&] {
        QStringList list;
        for (const ruravor::CustomProperty &custom : prop(4)->instanceData()->properties())
            list << QString::fromStdString(custom.property_id());
        return list;
    };
    // In the message the last property moves into the gap, so A, B, C becomes C, B. Undo puts A
    // back at the end, which gives C, B, A, and the rows then follow the order of the message.
    QCOMPARE(ids(), QStringList({ "C", "B" }));
    QCOMPARE(stack()->count(), 1);
    stack()->undo();
    QCOMPARE(ids(), QStringList({ "C", "B", "A" }));
    QCOMPARE(rowNames().mid(rowNames().indexOf("Dynamic Properties") + 1),
             QStringList({ "C", "B", "A" }));

    // The last row takes its group along.
    clickOnMap(prop(4));
    for (const char *name : { "C", "B", "A" }) {
        openEditor(name);
        QTest::mouseClick(button("removeProperty"), Qt::LeftButton);
    }
    QVERIFY(!rowNames().contains("Dynamic Properties"));
    QCOMPARE(prop(4)->instanceData()->properties_size(), 0);
}

void TestPropertyBrowserProp::deletedPropUndoneAndEdited()
{
    clickOnMap(prop(2));
    // The key goes to the map view, so the deletion is the map's doing and the dock has to notice
    // it. It must empty itself rather than hold on to the deleted prop.
    QTest::keyClick(m_window->getMapView(), Qt::Key_Delete);
    QVERIFY(!prop(2));
    QCOMPARE(dock()->pageKind(), int(PropertyBrowser::NoPage));
    QVERIFY(rowNames().isEmpty());
    stack()->undo();
    QVERIFY(prop(2));
    // Undo comes before this click, which would otherwise empty the history the deletion is in.
    // The dock needs the click because it stopped showing the prop.
    clickOnMap(prop(2));
    type("Prop Name", "Back");
    QCOMPARE(prop(2)->displayName(), QString("Back"));
}

void TestPropertyBrowserProp::outOfRangeLightValuesSaturate()
{
    // A light's numbers come from the map file as any float; the rows show them in range.
    PropInstance *lamp = prop(1);
    // Written straight into the message, past rows and undo stack, as if it had been loaded like
    // this. The page must then be shown explicitly, because nothing announces the change.
    ruravor::Light *light = lamp->instanceData()->mutable_light();
    light->set_range(1e30f);
    light->mutable_color()->set_r(std::numeric_limits<float>::quiet_NaN());
    light->mutable_color()->set_g(1e30f);
    light->mutable_color()->set_b(-1e30f);
    m_window->showPropInstanceProperties(lamp);
    // Converting a float outside the int range is undefined in C++, so the value must be limited
    // first. The radius stops at the largest int; colours stop at 0 and 255, and a value that is
    // not a number reads as 0.
    QCOMPARE(value("Light Radius"), QString::number(std::numeric_limits<int>::max()));
    QCOMPARE(value("Red"), QString("0"));
    QCOMPARE(value("Green"), QString("255"));
    QCOMPARE(value("Blue"), QString("0"));
}

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestPropertyBrowserProp)
#include "tst_propertybrowserprop.moc"
