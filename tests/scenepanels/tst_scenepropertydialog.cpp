/*
 * Drives the scene properties dialog with mouse and key events, the way a user would, then checks
 * what the scene model, the undo history and the saved file hold. One main window serves the whole
 * run on a pack written to a temporary home; before each test the scene file is written afresh and
 * reopened. A test passes its steps to runDialog(), which triggers the window's action and runs
 * them while the modal dialog is open, so the steps have to close it with OK or Cancel. A further
 * modal box or menu blocks the click that opens it, so its driver object must exist before that
 * click. The helpers reach widgets by object name and table cells by row and column.
 */
#include "appfixtures.h"
#include "contentpackdependencies.h"
#include "mainwindow.h"
#include "modaldriver.h"
#include "popupdriver.h"
#include "projectfileindex.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "qtproperty.h"
#include "qtvariantpropertymanager.h"
#include "rosteritemdelegate.h"
#include "rosteroverridetable.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "sceneeditorlibraries.h"
#include "scenemodel.h"
#include "scenenameusesdialog.h"
#include "scenepropertydialog.h"
#include "scenepropsfixture.h"
#include "scenesettings.h"
#include "scenetreeview.h"
#include "stringconversion.h"
#include "testfiles.h"
#include "triggereditorpopup.h"
#include "triggermodel.h"
#include "triggerviews.h"

#include <google/protobuf/text_format.h>
#include <memory>
#include <optional>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

namespace {

using Steps = std::function<void(ScenePropertyDialog *)>;

// One user edit, carried out by makeChange(). The cancel test, the OK and undo test and the actor
// page test share these values through their data tables.
enum class Change {
    None,
    Title,
    // Typed and then deleted again, so the dialog ends with the values it opened with; the tests
    // expect the same outcome as for None.
    TitleTakenBack,
    Relation,
    TeamAdded,
    TeamRemoved,
    TeamRenamed,
    DisguiseAdded,
    DisguiseRemoved,
    DimensionAdded,
    DimensionEdited,
    ForcedHireAdded,
    ForcedHireRemoved,
    LevelChosen,
    SlotCount,
};

// Searches the whole tree below parent, so a widget is found on whichever tab it sits. Returns
// null after a warning that names the widget; callers do not test for null, so after a rename in
// the form look for that warning first.
template<typename T> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning() << "no widget" << name;
    return found;
}

// Brings the widgets to rest between two steps: queued events first, then the objects waiting in
// deleteLater().
void settle()
{
    QCoreApplication::processEvents();
    // Deferred deletes normally wait until control returns to the event loop, which does not
    // happen in the middle of a step. Asking for them by type removes closed cell editors now,
    // before the next lookup of a cell's editor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void click(QWidget *parent, const char *button)
{
    QTest::mouseClick(child<QAbstractButton>(parent, button), Qt::LeftButton);
}

// Press and release are two calls with a lookup each, so the release goes to the button that bears
// the name once the press has been handled.
void press(QWidget *parent, const char *button)
{
    QTest::mousePress(child<QAbstractButton>(parent, button), Qt::LeftButton);
    QTest::mouseRelease(child<QAbstractButton>(parent, button), Qt::LeftButton);
}

// Brings a page to the front by its object name. Steps do this before they click, because cell and
// item positions are taken from the widgets as they are laid out on screen.
void showTab(ScenePropertyDialog *dialog, const char *page)
{
    auto *tabs = child<QTabWidget>(dialog, "tabWidget");
    tabs->setCurrentWidget(child<QWidget>(dialog, page));
}

// Rows and columns are those of the view's model. The click goes to the viewport, because item
// views take their mouse events there and visualRect() is given in its coordinates.
void clickCell(QTableView *view, int row, int column)
{
    const QRect rect = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
}

// Types into the editor the click opened and commits it.
void typeIntoCell(QTableView *view, int row, int column, const QString &text)
{
    clickCell(view, row, column);
    QWidget *editor = view->indexWidget(view->model()->index(row, column));
    // A failed check in a helper returns from the helper alone: the failure is recorded, and the
    // calling step goes on.
    QVERIFY(editor);
    // The old content is selected so that the typed text replaces it. Without this, typing
    // "Syndicate" over "Gangers" could leave both. Line edits and spin boxes share no selectAll(),
    // hence the two casts.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
        spin->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor has to be gone before the next step asks the same view for a cell's widget.
    settle();
}

// Sets how the team of the row regards the team of the column. Relation is the position in the
// combo box that the click opens; teams() finds position 1 stored as the value 1.
void chooseRelation(QTableView *view, int row, int column, int relation)
{
    clickCell(view, row, column);
    auto *combo = qobject_cast<QComboBox *>(view->indexWidget(view->model()->index(row, column)));
    QVERIFY(combo);
    combo->setCurrentIndex(relation);
    // A click on another cell leaves the combo box, so the choice is settled before the caller
    // goes on. Cell (0, 0) belongs to no pair of teams.
    clickCell(view, 0, 0);
    settle();
}

// Answers the removal question that the action brings up with the button, recording the box.
void answerRemoval(const std::function<void()> &action, QMessageBox::StandardButton button,
                   QString *seen)
{
    // Tells "no question came" apart from "the question was answered", which the caller could not
    // see from the action alone.
    bool asked = false;
    // Must exist before action() runs: the box keeps action() from returning until something
    // answers it from inside.
    ModalDriver answer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        asked = true;
        *seen = box->windowTitle() + ": " + box->text();
        // The box must offer the requested button; the callers use Yes and Cancel.
        box->button(button)->click();
    });
    action();
    QVERIFY(asked);
}

// Row 0 and column 0 of this table hold the team names, so team n, counted from 0, is at row n +
// 1: "Gangers", the second team, is row 2. Some steps call this just to bring the tab forward.
QTableView *teamTable(ScenePropertyDialog *dialog)
{
    showTab(dialog, "sceneTeamsTab");
    return child<QTableView>(dialog, "TeamRelationTable");
}

// Unlike the team table this one has no heading row in its model: row 0 is the dimension
// "Default". Column 0 is the name and column 2 the starting heat, which is left without a value
// when unset.
QTableView *dimensionTable(ScenePropertyDialog *dialog)
{
    showTab(dialog, "sceneDimensionsTab");
    return child<QTableView>(dialog, "DimensionTableView");
}

// Picks a disguise from the add button's menu with the keyboard, as a user would.
void addDisguise(ScenePropertyDialog *dialog, const QString &id)
{
    showTab(dialog, "sceneSocialTab");
    // Filled by the driver while the click below is held up by the open menu, and read after it.
    QStringList offered;
    PopupDriver driver([&](QMenu *menu) {
        // Down marks the first entry and Right opens its submenu, which then becomes the active
        // popup.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Right);
        auto *sub = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // If no submenu opened, the list of offers stays empty and the check at the end fails.
        if (!sub || sub == menu)
            return;
        for (QAction *action : sub->actions()) {
            // Names are noted up to the match, or to the end without one, so a failure message
            // shows what the menu did offer.
            offered.append(action->text());
            if (action->text() == id) {
                // Return triggers the active action, so the match is made active first instead of
                // counting Down presses.
                sub->setActiveAction(action);
                QTest::keyClick(sub, Qt::Key_Return);
                return;
            }
        }
    });
    click(dialog, "disguiseAdd");
    QVERIFY2(offered.contains(id), qPrintable(offered.join(", ")));
}

QStringList listTexts(QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// Reads the menu without opening it. It expects a single entry with a submenu; a menu of another
// shape gives an empty list, which is also what disguises() expects once everything has been
// taken.
QStringList offeredDisguises(ScenePropertyDialog *dialog)
{
    QStringList ids;
    const QList<QAction *> actions = dialog->disguiseMenu()->actions();
    if (actions.size() == 1 && actions.first()->menu()) {
        for (QAction *action : actions.first()->menu()->actions())
            ids.append(action->text());
    }
    return ids;
}

// The button box creates its standard buttons itself, so they are asked for by kind and not by
// object name.
QAbstractButton *dialogButton(ScenePropertyDialog *dialog, QDialogButtonBox::StandardButton which)
{
    return child<QDialogButtonBox>(dialog, "buttonBox")->button(which);
}

// Presses Cancel and answers "Confirm Discard", if it comes, with answer; the box's title and
// text, or nothing.
QString cancelAnswering(ScenePropertyDialog *dialog, QMessageBox::StandardButton answer)
{
    // Stays empty when no message box came, which callers read as "closed without a question".
    QString asked;
    ModalDriver driver([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        // The text is taken before the click, since the click closes the box.
        asked = box->windowTitle() + " | " + box->text();
        QTest::mouseClick(box->button(answer), Qt::LeftButton);
    });
    // Does not return until the box, if one came, has been answered by the driver above.
    QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    return asked;
}

// Answers every message box that opens while it lives with OK and keeps "title: text".
class BoxLog
{
public:
    // Polls instead of waiting for one box, so it can answer several in a row, such as a removal
    // question and then the report after OK. The timer also fires inside the event loop that a
    // modal box runs.
    BoxLog()
    {
        m_timer.setInterval(10);
        // The handler uses this object without a context argument. That holds because the timer is
        // a member declared after the list: it is destroyed first, and the connection goes with
        // it.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // A box that is not on screen yet is left for the next tick, 10 ms later.
            if (!box || !box->isVisible())
                return;
            boxes.append(box->windowTitle() + ": " + box->text());
            // OK is preferred, then Yes. A removal question without an OK button is therefore
            // confirmed, and a box with neither button is rejected so that it cannot hold up the
            // test.
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->reject();
        });
        m_timer.start();
    }
    // In the order the boxes opened. Tests take the question off the front and compare the rest
    // with the expected report.
    QStringList boxes;

private:
    QTimer m_timer;
};

// Builds a call whose first argument is itself a call that names the dimension. Reading the name
// back takes the same path: args(0), call_value(), args(0), string_value().
ruravor::TsCall dimensionCall(const char *dimension)
{
    ruravor::TsCall call;
    call.set_functionname("Move To Dimension");
    ruravor::TsCall *getter = call.add_args()->mutable_call_value();
    getter->set_functionname("Get Map Item (SceneDimension)");
    getter->add_args()->set_string_value(dimension);
    return call;
}

// Keeps the order of the entries, because the tests also check the order in which hires are
// stored.
QStringList rosterIds(const ruravor::CharacterRoster *roster)
{
    QStringList ids;
    for (const ruravor::CharacterRosterEntry &entry : roster->roster_entries())
        ids.append(FromStdString(entry.reference_id()));
    return ids;
}

} // namespace

// Lets the enum travel through the columns of a data table. The macro specialises a Qt template,
// so it has to stand outside the unnamed namespace above.
Q_DECLARE_METATYPE(Change)

// The scene properties as a user meets them: opened by Edit Scene Properties on a scene the
// test writes, edited, then accepted or cancelled; checked by what the scene holds and saves.
class TestScenePropertyDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these slots by name: initTestCase() once, init() before each test function and
    // data row, cleanupTestCase() at the end. A slot ending in _data fills the table for the test
    // of the same name.
    void initTestCase();
    void init();
    void cleanupTestCase();
    void okAtOnceSavesTheSameScene();
    void opensAsLoaded();
    void derivedValuesOnOpen_data();
    void derivedValuesOnOpen();
    void cancelAsksAfterEachChange_data();
    void cancelAsksAfterEachChange();
    // The same edits are run twice, once ended with Cancel and once with OK, so a row added to the
    // table is covered both ways.
    void okIsOneStepThatUndoTakesBack_data() { cancelAsksAfterEachChange_data(); }
    void okIsOneStepThatUndoTakesBack();
    void generalSettings();
    void teams_data();
    void teams();
    void dimensions();
    void disguises();
    void forcedHires();
    void hiringPacksAndRoster();
    void overrideTable();
    void prerequisitesAreACopy();
    void objectsFollowTeamsAndDimensions_data();
    void objectsFollowTeamsAndDimensions();
    void actorPageFollowsTeamsAndDimensions_data();
    void actorPageFollowsTeamsAndDimensions();
    void removalAsksBeforeApply();
    void hiringPackChoiceKeepsWhatItCannotShow();
    void returnCommitsTheField();

private:
    SceneDocument *scene() const { return m_window->getActiveScene(); }
    // Refers to the live settings of the model. A test that needs the old values later has to copy
    // them before it runs the dialog.
    const SceneSettings &settings() const { return scene()->sceneModel()->settings(); }
    // Opens the dialog from the window's action and runs steps in it; steps close it.
    void runDialog(const Steps &steps);
    // Writes the scene to disk as a side effect; sceneState() looks at the scene without saving
    // it.
    QByteArray savedScene();
    QByteArray sceneState() const;
    void makeChange(ScenePropertyDialog *dialog, Change change);
    // Triggers "Move guard" (to dimension Beta) and "Move crew" (to Alpha, reading the place of
    // team Gangers), and the dock guard in team Gangers and dimension Beta, whose interaction
    // reads Gangers' place too.
    void openSceneNamingTeamsAndDimensions();

    QTemporaryDir m_home;
    // Folder of the story pack inside the temporary home; the scene file is written below it
    // before each test.
    QString m_story;
    MainWindow *m_window = nullptr;
};

void TestScenePropertyDialog::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The home is redirected before the packs are written and before the window exists, so the
    // order of these lines matters.
    useTemporaryHome(m_home.path());
    // Resources linked in from a static library register themselves only when asked for by name.
    Q_INIT_RESOURCE(editor);
    m_story = ScenePropsFixture::writePacks(m_home.path() + "/packs");
    m_window = new MainWindow(m_story);
    m_window->openContentPack(m_story, false);
    QCOMPARE(m_window->getActiveProjectId(), ScenePropsFixture::StoryId);
    m_window->show();
    // The tests send real mouse events and open dialogs over this window, so it has to be on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestScenePropertyDialog::init()
{
    // A slot of the old string signals would connect to nothing.
    QTest::failOnWarning(QRegularExpression("No matching signal"));
    // Undoes what an earlier test saved to the file, so tests do not depend on their order.
    ScenePropsFixture::writeScene(m_story, ScenePropsFixture::scene());
    // A test can end with edits on the stack. They are declared clean before the scene is
    // replaced, so nothing counts as unsaved when it is reopened.
    m_window->sceneDocument()->undoStack()->setClean();
    QVERIFY(scene()->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    // Later checks that the window is or is not modified mean something only from a clean start.
    QVERIFY(!m_window->isWindowModified());
}

void TestScenePropertyDialog::cleanupTestCase()
{
    // Leaves no unsaved edit of the last test behind when the window is destroyed.
    m_window->sceneDocument()->undoStack()->setClean();
    delete m_window;
}

// Returns after the dialog has closed, so a test can check the scene right after the call. Steps
// may capture local variables of the test by reference for the same reason.
void TestScenePropertyDialog::runDialog(const Steps &steps)
{
    bool ran = false;
    ModalDriver driver([&](QWidget *modal) {
        auto *dialog = qobject_cast<ScenePropertyDialog *>(modal);
        QVERIFY(dialog);
        // Set before the steps run, so a failed step is not reported a second time as a dialog
        // that never opened.
        ran = true;
        steps(dialog);
        // A step that failed leaves the dialog open: close it without the discard question.
        if (dialog->isVisible()) {
            // Clears the flag that makes reject() ask. A question here would have nobody to answer
            // it.
            dialog->setModified(false);
            dialog->reject();
        }
    });
    // Blocks while the dialog is open; the driver above runs the steps meanwhile.
    m_window->findChild<QAction *>("actionEdit_Scene_Properties")->trigger();
    QVERIFY(ran);
    // No dialog is left among the window's children, so the next run starts from the scene and not
    // from old widgets.
    QVERIFY(!m_window->findChild<ScenePropertyDialog *>());
}

QByteArray TestScenePropertyDialog::savedScene()
{
    // An empty result stands for a failed save. Callers that compare two saves check the first one
    // for emptiness, or two failures would look equal.
    if (!scene()->save())
        return QByteArray();
    return readFile(m_story + "/data/scenes/dockside.qvt.txt");
}

QByteArray TestScenePropertyDialog::sceneState() const
{
    // The caller owns the message that toSceneDef() returns, so it is held in a unique_ptr.
    const std::unique_ptr<ruravor::SceneDef> def(scene()->toSceneDef());
    // Partial serialization leaves out the check for required fields, so a scene with some of them
    // unset can still be compared.
    return QByteArray::fromStdString(def->SerializePartialAsString());
}

void TestScenePropertyDialog::okAtOnceSavesTheSameScene()
{
    // The file to compare with is one the editor saved itself, not the fixture's text, so a
    // difference in layout between the two writers does not count as a change.
    const QByteArray before = savedScene();
    QVERIFY(!before.isEmpty());
    // From here on a modified window can come only from the dialog run.
    m_window->sceneDocument()->undoStack()->setClean();
    runDialog([](ScenePropertyDialog *dialog) {
        QVERIFY(!dialog->isModified());
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(savedScene(), before);
}

// Looks and clicks without editing, then cancels. Selecting rows and changing tabs must not count
// as a change, so the last Cancel has to close without a question.
void TestScenePropertyDialog::opensAsLoaded()
{
    runDialog([](ScenePropertyDialog *dialog) {
        QCOMPARE(child<QTabWidget>(dialog, "tabWidget")->currentIndex(), 0);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Scene Properties"));
        QCOMPARE(child<QLineEdit>(dialog, "TitleBox")->text(), QStringLiteral("Dockside"));
        // isHidden() tells whether the widget itself was hidden. isVisible() would also be false
        // for a widget that merely sits on a tab in the background.
        QVERIFY(child<QWidget>(dialog, "scenePersistentHasValueCheckBox")->isHidden());

        // A stored level the cost table lacks stays a choice.
        QCOMPARE(child<QComboBox>(dialog, "karmaMaxComboBox")->currentText(), QStringLiteral("25"));
        QCOMPARE(child<QComboBox>(dialog, "karmaMinComboBox")->currentText(), QStringLiteral("2"));
        QCOMPARE(child<QComboBox>(dialog, "karmaMinComboBox")->itemText(0), QStringLiteral("0"));
        // Two forced hires: the pack that is not loaded keeps its slot.
        QVERIFY(dialog->isForcedHireSlotUsed(0) && dialog->isForcedHireSlotUsed(1));
        // Slots count from 0 while their widgets are named _2 to _4, so the free slot 2 is
        // forcedHiringWidget_4.
        QVERIFY(!dialog->isForcedHireSlotUsed(2));
        QCOMPARE(child<QLabel>(dialog, "forcedCountLabel")->text(), QStringLiteral("(2 forced)"));
        QVERIFY(!child<QWidget>(dialog, "forcedHiringWidget_4")->isEnabled());
        // A runner chosen in one slot is not offered by the other.
        auto *third = child<QComboBox>(dialog, "forcedHiringComboBox_3");
        QCOMPARE(third->currentText(), QStringLiteral("runner_c"));
        auto *second = child<QComboBox>(dialog, "forcedHiringComboBox_2");
        QCOMPARE(second->findText("runner_c"), -1);
        // Cost warning off: the stored average stays, its widgets hidden.
        QCOMPARE(dialog->hiringAverageCost(), 999);
        QVERIFY(child<QWidget>(dialog, "rosterCostSpinBox")->isHidden());
        // The stored order, which is not the order of the override table; overrideTable() shows OK
        // in that table turning it into row order.
        QCOMPARE(dialog->rosterOverrideIds(), (QStringList { "dock_guard", "runner_a" }));

        QCOMPARE(listTexts(child<QListWidget>(dialog, "disguiseList")),
                 (QStringList { "disguise_coat", "ghost_suit" }));
        // The offer leaves out what the scene already lists, so of the fixture's disguises just
        // the cap remains.
        QCOMPARE(offeredDisguises(dialog), QStringList { "disguise_cap" });
        QVERIFY(!child<QWidget>(dialog, "disguiseRemove")->isEnabled());

        QTableView *dimensions = dimensionTable(dialog);
        QCOMPARE(dimensions->model()->rowCount(), 3);
        QCOMPARE(dimensions->model()->index(0, 0).data().toString(), QStringLiteral("Default"));
        QCOMPARE(dimensions->model()->index(1, 1).data().toInt(), 2);
        // An unset heat is an invalid value and not 0, so "not given" and "zero" stay different in
        // the table.
        QVERIFY(!dimensions->model()->index(1, 2).data().isValid());
        QCOMPARE(dimensions->model()->index(2, 1).data().toInt(), 1);
        QCOMPARE(dimensions->model()->index(2, 2).data().toFloat(), 1.5f);
        // Remove acts on a selected row: with none it is off, and "Default" stays.
        auto *remove = child<QWidget>(dialog, "DimensionRemoveButton");
        QVERIFY(!remove->isEnabled());
        clickCell(dimensions, 1, 1);
        QVERIFY(remove->isEnabled());
        clickCell(dimensions, 0, 1);
        QVERIFY(!remove->isEnabled());
        dimensions->clearSelection();
        QVERIFY(!remove->isEnabled());

        QVERIFY(!dialog->isModified());
        QCOMPARE(cancelAnswering(dialog, QMessageBox::Yes), QString());
    });
}

void TestScenePropertyDialog::derivedValuesOnOpen_data()
{
    // The first three columns go into the scene file, the last two are expected both in the dialog
    // and in the settings after OK.
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("override");
    QTest::addColumn<int>("slotsBack");
    QTest::addColumn<int>("averageBack");
    // Two forced hires raise a slot count of 1.
    QTest::newRow("slot count below the forced hires") << 1 << false << false << 2 << 999;
    // 100 and 150 on offer and runner_a's 100 as an override average 116.7: 117 for one open
    // slot, in place of the stored 999.
    QTest::newRow("computed average") << 3 << true << false << 3 << 117;
    // With the override on, the stored 999 wins over the 117 that the same hires would give.
    QTest::newRow("typed average") << 3 << true << true << 3 << 999;
}

// Values the dialog works out on opening must not look like the user's edits: the dialog opens
// unmodified, and OK leaves the window unmodified even where the slot count went from 1 to 2.
void TestScenePropertyDialog::derivedValuesOnOpen()
{
    QFETCH(int, slotCount);
    QFETCH(bool, warning);
    QFETCH(bool, override);
    QFETCH(int, slotsBack);
    QFETCH(int, averageBack);
    ruravor::SceneDef def = ScenePropsFixture::scene();
    def.set_hiring_slot_count(slotCount);
    def.set_use_hiring_cost_warning(warning);
    def.set_override_hiring_average_cost(override);
    ScenePropsFixture::writeScene(m_story, def);
    // init() has already opened the plain fixture, so the changed file has to be opened again to
    // take effect.
    QVERIFY(scene()->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    runDialog([&](ScenePropertyDialog *dialog) {
        QVERIFY(!dialog->isModified());
        QCOMPARE(child<QSpinBox>(dialog, "hiringSlotsSpinBox")->value(), slotsBack);
        auto *cost = child<QSpinBox>(dialog, "rosterCostSpinBox");
        // The two flags act separately: the warning decides whether the cost box is shown, the
        // override whether it can be edited.
        QCOMPARE(!cost->isHidden(), warning);
        QCOMPARE(cost->isEnabled(), override);
        QCOMPARE(cost->value(), averageBack);
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(settings().hiringSlotCount, slotsBack);
    QCOMPARE(settings().hiringAverageCost, averageBack);
}

// Performs one edit and leaves the dialog open, so the caller decides between OK and Cancel. The
// rows and names used here rely on the fixture scene that init() opens.
void TestScenePropertyDialog::makeChange(ScenePropertyDialog *dialog, Change change)
{
    switch (change) {
    case Change::None:
        return;
    case Change::Title:
        QTest::keyClicks(child<QLineEdit>(dialog, "TitleBox"), "!");
        return;
    case Change::TitleTakenBack: {
        auto *title = child<QLineEdit>(dialog, "TitleBox");
        QTest::keyClicks(title, "!");
        QTest::keyClick(title, Qt::Key_Backspace);
        return;
    }
    case Change::Relation:
        // Row 1, column 3: how the first team regards the third.
        chooseRelation(teamTable(dialog), 1, 3, 1);
        return;
    case Change::TeamAdded:
        // Called for the tab switch; the table itself is not needed.
        teamTable(dialog);
        press(dialog, "addButton");
        return;
    case Change::TeamRemoved: {
        // A script uses the team: its removal is confirmed.
        QString question;
        // Remove acts on the row of the clicked cell. Row 2 is "Gangers", and column 4 shows that
        // a cell far from the name will do.
        clickCell(teamTable(dialog), 2, 4);
        // The button is pressed inside answerRemoval(), because the question opens before the
        // press returns.
        answerRemoval([dialog] { press(dialog, "removeButton"); }, QMessageBox::Yes, &question);
        return;
    }
    case Change::TeamRenamed:
        typeIntoCell(teamTable(dialog), 2, 0, "Syndicate");
        return;
    case Change::DisguiseAdded:
        // The one disguise the fixture leaves on offer.
        addDisguise(dialog, "disguise_cap");
        return;
    case Change::DisguiseRemoved: {
        showTab(dialog, "sceneSocialTab");
        auto *list = child<QListWidget>(dialog, "disguiseList");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        click(dialog, "disguiseRemove");
        return;
    }
    case Change::DimensionAdded:
        dimensionTable(dialog);
        click(dialog, "DimensionAddButton");
        return;
    case Change::DimensionEdited:
        // Row 1 is "Alpha", whose heat is unset in the fixture, so this turns a missing value into
        // 4.
        typeIntoCell(dimensionTable(dialog), 1, 2, "4");
        return;
    case Change::ForcedHireAdded:
        showTab(dialog, "hiringTab");
        click(dialog, "addForcedHiringButton");
        return;
    case Change::ForcedHireRemoved:
        showTab(dialog, "hiringTab");
        click(dialog, "removeForcedHiringButton");
        return;
    case Change::LevelChosen:
        showTab(dialog, "hiringTab");
        // Up moves a closed combo box to the item before the current one, "25" when the dialog
        // opens.
        QTest::keyClick(child<QComboBox>(dialog, "karmaMaxComboBox"), Qt::Key_Up);
        return;
    case Change::SlotCount:
        showTab(dialog, "hiringTab");
        QTest::keyClick(child<QSpinBox>(dialog, "hiringSlotsSpinBox"), Qt::Key_Up);
        return;
    }
}

void TestScenePropertyDialog::cancelAsksAfterEachChange_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("nothing") << Change::None;
    QTest::newRow("title") << Change::Title;
    // The values are as they were: there is nothing to lose.
    QTest::newRow("title typed and taken back") << Change::TitleTakenBack;
    QTest::newRow("relation") << Change::Relation;
    QTest::newRow("team added") << Change::TeamAdded;
    QTest::newRow("team removed") << Change::TeamRemoved;
    QTest::newRow("team renamed") << Change::TeamRenamed;
    QTest::newRow("disguise added") << Change::DisguiseAdded;
    QTest::newRow("disguise removed") << Change::DisguiseRemoved;
    QTest::newRow("dimension added") << Change::DimensionAdded;
    QTest::newRow("dimension edited") << Change::DimensionEdited;
    QTest::newRow("forced hire added") << Change::ForcedHireAdded;
    QTest::newRow("forced hire removed") << Change::ForcedHireRemoved;
    QTest::newRow("level chosen") << Change::LevelChosen;
    QTest::newRow("slot count") << Change::SlotCount;
}

void TestScenePropertyDialog::cancelAsksAfterEachChange()
{
    QFETCH(Change, change);
    // Taken before the dialog opens. Together with the id lists it shows whether a cancelled edit
    // reached the scene.
    const QByteArray before = sceneState();
    SceneModel *model = scene()->sceneModel();
    const QList<int> teams = model->dataList(SceneObjectKind::Team).ids();
    const QList<int> dimensions = model->dataList(SceneObjectKind::Dimension).ids();
    // The spies are created after init() has loaded the scene, so loading is not counted. They
    // also catch a change that was made and then taken back, which comparing the bytes at the end
    // would miss.
    QSignalSpy changed(model, &SceneModel::objectsChanged);
    QSignalSpy removed(model, &SceneModel::objectsRemoved);
    QSignalSpy settingsChanged(model, &SceneModel::settingsChanged);
    runDialog([&](ScenePropertyDialog *dialog) {
        makeChange(dialog, change);
        // Both rows end with the original values, so Cancel closes at once and returns no
        // question.
        if (change == Change::None || change == Change::TitleTakenBack) {
            QCOMPARE(cancelAnswering(dialog, QMessageBox::Yes), QString());
            QVERIFY(!dialog->isVisible());
            return;
        }
        QVERIFY(dialog->isModified());
        // Cancel in the box keeps the dialog open with the edit in place.
        QCOMPARE(cancelAnswering(dialog, QMessageBox::Cancel),
                 QStringLiteral("Confirm Discard | Are you sure you want to discard changes?"));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isModified());
        // The second Cancel, answered Yes, is the one that closes the dialog.
        QVERIFY(!cancelAnswering(dialog, QMessageBox::Yes).isEmpty());
        QVERIFY(!dialog->isVisible());
    });
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(sceneState(), before);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(settingsChanged.count(), 0);
    // Equal ids show that teams and dimensions were not removed and created again under the same
    // names.
    QCOMPARE(model->dataList(SceneObjectKind::Team).ids(), teams);
    QCOMPARE(model->dataList(SceneObjectKind::Dimension).ids(), dimensions);
}

// OK makes one step of whatever changed, named as the action: Undo puts the whole scene back,
// Redo takes it again.
void TestScenePropertyDialog::okIsOneStepThatUndoTakesBack()
{
    QFETCH(Change, change);
    const QByteArray before = sceneState();
    QUndoStack *history = m_window->sceneDocument()->undoStack();
    // The step is counted against this number, so the test does not depend on an empty history.
    const int steps = history->count();
    // Answers the note on a removed team that a script still names.
    std::optional<BoxLog> notes;
    runDialog([&](ScenePropertyDialog *dialog) {
        makeChange(dialog, change);
        // Created after the edit on purpose. Removing a team has its own driver for the question,
        // and a log that was already polling would compete for the same box.
        notes.emplace();
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // OK without a difference adds no step, so the user does not find an empty entry in the undo
    // list.
    if (change == Change::None || change == Change::TitleTakenBack) {
        QCOMPARE(history->count(), steps);
        QCOMPARE(sceneState(), before);
        QVERIFY(!m_window->isWindowModified());
        return;
    }
    QCOMPARE(history->count(), steps + 1);
    QCOMPARE(history->undoText(), QStringLiteral("Edit Scene Properties"));
    const QByteArray after = sceneState();
    // Without this check an edit that never reached the scene would pass the undo and redo
    // comparisons below.
    QVERIFY(after != before);
    history->undo();
    QCOMPARE(sceneState(), before);
    // Undoing the one step leads back to the clean position of the stack, so the unsaved mark goes
    // away too.
    QVERIFY(!m_window->isWindowModified());
    history->redo();
    QCOMPARE(sceneState(), after);
    // Undone and done again, the step keeps its sides.
    history->undo();
    QCOMPARE(sceneState(), before);
    history->redo();
    QCOMPARE(sceneState(), after);
}

void TestScenePropertyDialog::generalSettings()
{
    runDialog([](ScenePropertyDialog *dialog) {
        QTest::keyClicks(child<QLineEdit>(dialog, "TitleBox"), " at night ");
        click(dialog, "restoreRunnerHealthCheckBox");
        // The image picker is a second modal window on top of the dialog, so it gets its own
        // driver before the button is clicked.
        ModalDriver picker([](QWidget *modal) {
            auto *list = child<QListView>(modal, "fileListView");
            const QModelIndex first = list->model()->index(0, 0);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(first).center());
            QTest::mouseClick(
                child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Ok),
                Qt::LeftButton);
        });
        click(dialog, "imageSelectBtn");
        QCOMPARE(child<QLineEdit>(dialog, "ImageSelectBox")->text(), QStringLiteral("harbour"));
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(m_window->isWindowModified());
    // The blank typed at the end is stored as well: the title is not trimmed.
    QCOMPARE(settings().sceneTitle, QStringLiteral("Dockside at night "));
    QCOMPARE(settings().sceneImage, QStringLiteral("harbour"));
    QVERIFY(settings().restoreRunnerHealth);
}

void TestScenePropertyDialog::teams_data()
{
    QTest::addColumn<bool>("removeFirst");
    QTest::addColumn<QStringList>("teams");
    // The team numbers the two triggers hold after OK, counted from 0. They start as 1 and 2: with
    // the first team gone they become 0 and 1, with "Gangers" gone they become -1 and 1.
    QTest::addColumn<QList<int>>("references");
    QTest::addColumn<QStringList>("boxes"); // shown after OK
    // The renamed team keeps its references, also when a team before it goes.
    QTest::newRow("rename team 2, remove team 1")
        << true << QStringList { "Syndicate", "DeraZuro", "Civilians" } << QList<int> { 0, 1 }
        << QStringList();
    // The script that named the removed team is named.
    QTest::newRow("remove from the cell of row 2, column 4")
        << false << QStringList { "Duskwirelners", "DeraZuro", "Civilians" } << QList<int> { -1, 1 }
        << QStringList { "Names No Longer in the Scene: These teams or dimensions are no longer "
                         "in the scene, but the objects below still name them. They were left "
                         "as they are: choose a team or dimension for each.\n\nTeam "
                         "\"Gangers\": script of \"Call team 1\" (now no team)" };
}

void TestScenePropertyDialog::teams()
{
    QFETCH(bool, removeFirst);
    QFETCH(QStringList, teams);
    QFETCH(QList<int>, references);
    QFETCH(QStringList, boxes);
    SceneModel *model = scene()->sceneModel();
    const TeamRelations before = model->teamRelations();
    // The model's own number for this team, compared after the edit and after undo. "Civilians" is
    // untouched by the edits, although its place in the list moves.
    const int civilians = model->findData(SceneObjectKind::Team, "Civilians");
    QSignalSpy changed(model, &SceneModel::objectsChanged);
    QStringList added;
    // Lives through the whole run, so it collects the question before the removal and the report
    // after OK in that order.
    BoxLog shown;
    runDialog([&](ScenePropertyDialog *dialog) {
        QTableView *table = teamTable(dialog);
        chooseRelation(table, 1, 3, 1);
        press(dialog, "addButton");
        press(dialog, "addButton");
        const TeamRelations now = dialog->teamRelations();
        // The fixture has four teams, so the names from index 4 on are the two just added. Taking
        // them from the dialog keeps the test free of the generated wording.
        added = now.teamNames.mid(4);
        QCOMPARE(added.size(), 2);
        if (removeFirst) {
            typeIntoCell(table, 2, 0, "Syndicate");
            // A team's name stands in the first column and again in the first row; renaming one
            // has to update the other.
            QCOMPARE(table->model()->index(0, 2).data().toString(), QStringLiteral("Syndicate"));
            // Row 1 is the first team, which no script uses, so this removal brings no question.
            clickCell(table, 1, 4);
        } else {
            clickCell(table, 2, 4);
        }
        press(dialog, "removeButton");
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Gangers, which a script uses, goes only after a question, answered Yes; the report of
    // what still names it follows OK.
    QStringList reports = shown.boxes;
    const bool asked = !reports.isEmpty() && reports.first().startsWith("Remove Team: ");
    QCOMPARE(asked, !removeFirst);
    if (asked) {
        QVERIFY2(reports.first().contains("The team \"Gangers\" is still used by:\nCall team 1"),
                 qPrintable(reports.first()));
        reports.removeFirst();
    }
    QCOMPARE(reports, boxes);
    QVERIFY(m_window->isWindowModified());
    const TeamRelations after = model->teamRelations();
    QCOMPARE(after.teamNames, teams + added);
    // A team whose name stayed keeps its number; the teams are told of in one signal.
    QCOMPARE(model->findData(SceneObjectKind::Team, "Civilians"), civilians);
    // Other kinds of objects can be reported on the same signal, so the kind is read from its
    // first argument and just the team reports are counted.
    int teamSignals = 0;
    for (const QList<QVariant> &signal : std::as_const(changed))
        teamSignals += signal.at(0).value<SceneObjectKind>() == SceneObjectKind::Team;
    QCOMPARE(teamSignals, 1);
    // Enemy from 1 to 3 only; the diagonal values stay; new teams are neutral.
    const QList<QList<int>> rows = after.relationRows;
    if (!removeFirst) {
        // The first team's row without "Gangers": its own value 1, the 1 just chosen towards
        // "DeraZuro", then 0 for "Civilians" and the two new teams.
        QCOMPARE(rows.at(0), (QList<int> { 1, 1, 0, 0, 0 }));
        QCOMPARE(rows.at(1), (QList<int> { 0, 2, 0, 0, 0 }));
    } else {
        // "DeraZuro" after the first team went: its 1 towards the renamed "Syndicate" and its own
        // 2 have each moved one column to the left.
        QCOMPARE(rows.at(1), (QList<int> { 1, 2, 0, 0, 0 }));
    }
    QCOMPARE(rows.at(3), (QList<int> { 0, 0, 0, 0, 0 }));

    // The team number is the second argument of each trigger's first action. The trigger is
    // converted to its stored form first, as that is where a number that was not updated would
    // show.
    QList<int> stored;
    for (int row = 0; row < int(scene()->sceneModel()->order(SceneObjectKind::Trigger).size());
         ++row) {
        const std::unique_ptr<ruravor::TsTriggerDef> def(
            TriggerViews::of(scene())->treeAt(row)->toTriggerDef());
        stored.append(def->actions().ops(0).args(1).int_value());
    }
    QCOMPARE(stored, references);
    // The scripts choose a team from this list of presets, so it must have as many entries as the
    // scene has teams, in the same order at its head.
    const ruravor::TsType faction = scene()->editorLibraries()->scriptTypes().value("FactionList");
    QCOMPARE(faction.presets_size(), int(teams.size() + added.size()));
    QCOMPARE(FromStdString(faction.presets(0).name()), teams.first());

    // The file holds the model's teams.
    ruravor::SceneDef saved;
    // Parsing the saved text checks the whole way to disk, not just the model in memory.
    QVERIFY(google::protobuf::TextFormat::ParseFromString(savedScene().toStdString(), &saved));
    QCOMPARE(SceneModel::teamRelationsOf(saved).teamNames, after.teamNames);
    QCOMPARE(SceneModel::teamRelationsOf(saved).relationRows, after.relationRows);

    // One step puts the names, the relations and the references back, and takes them again.
    QUndoStack *stack = m_window->sceneDocument()->undoStack();
    stack->undo();
    QCOMPARE(model->teamRelations().teamNames, before.teamNames);
    QCOMPARE(model->teamRelations().relationRows, before.relationRows);
    QCOMPARE(model->findData(SceneObjectKind::Team, "Civilians"), civilians);
    // The script list follows undo as well: back to the fixture's four teams.
    QCOMPARE(scene()->editorLibraries()->scriptTypes().value("FactionList").presets_size(), 4);
    stack->redo();
    QCOMPARE(model->teamRelations().teamNames, after.teamNames);
    QCOMPARE(model->teamRelations().relationRows, after.relationRows);
}

void TestScenePropertyDialog::dimensions()
{
    runDialog([](ScenePropertyDialog *dialog) {
        QTableView *table = dimensionTable(dialog);
        click(dialog, "DimensionAddButton");
        click(dialog, "DimensionAddButton");
        // The scene starts with three dimensions, so the new rows are 3 and 4, and their names
        // carry the same numbers.
        QCOMPARE(table->model()->index(3, 0).data().toString(), QStringLiteral("New Dimension 3"));
        QCOMPARE(table->model()->index(4, 0).data().toString(), QStringLiteral("New Dimension 4"));
        clickCell(table, 3, 1);
        click(dialog, "DimensionRemoveButton");
        QCOMPARE(table->model()->rowCount(), 4);
        // After a removal nothing is selected: an edit of "Default" still leaves its name.
        QCOMPARE(dialog->selectedDimensionRow(), -1);
        // Sets the value on the model directly, with no cell editor involved, to show that the
        // name is protected on this path too.
        table->model()->setData(table->model()->index(0, 0), "Main");
        QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("Default"));
        // A key on the name cell starts an edit with that key; it is undone too.
        table->setCurrentIndex(table->model()->index(0, 0));
        settle();
        // Making the cell current can already open its editor. It is closed first, so the key
        // below has to open one itself.
        if (QWidget *opened = table->indexWidget(table->model()->index(0, 0))) {
            QTest::keyClick(opened, Qt::Key_Escape);
            settle();
        }
        QTest::keyClick(table, Qt::Key_S);
        QWidget *editor = table->indexWidget(table->model()->index(0, 0));
        QVERIFY(editor);
        // The key that opened the editor is its first character and replaces the old name.
        QCOMPARE(qobject_cast<QLineEdit *>(editor)->text(), QStringLiteral("s"));
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
        QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("Default"));
        // The edit has made row 0 current, and "Default" cannot be removed.
        QVERIFY(!child<QWidget>(dialog, "DimensionRemoveButton")->isEnabled());
        // No other row takes the name "Default", which would lock it as well.
        typeIntoCell(table, 3, 0, "Default");
        // The refused name leaves the row with the one it had, so the row can still be removed, as
        // checked next.
        QCOMPARE(table->model()->index(3, 0).data().toString(), QStringLiteral("New Dimension 4"));
        clickCell(table, 3, 1);
        QVERIFY(child<QWidget>(dialog, "DimensionRemoveButton")->isEnabled());
        // The heat of Alpha, unset so far, and a new name for Beta.
        // The heat is a number: its editor takes no text.
        clickCell(table, 2, 2);
        QVERIFY(qobject_cast<QDoubleSpinBox *>(table->indexWidget(table->model()->index(2, 2))));
        // "Alpha" has had no heat so far; the value must arrive in the scene as exactly 3.25,
        // which a float can hold.
        typeIntoCell(table, 1, 2, "3.25");
        typeIntoCell(table, 2, 0, "Rooftops");
        QCOMPARE(table->model()->index(1, 2).data().toFloat(), 3.25f);
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(m_window->isWindowModified());
    const QList<const ruravor::DimensionInformation *> dimensions =
        scene()->names().getFactionList();
    // Three to begin with, two added, one removed. Here getFactionList() gives the dimensions of
    // the scene.
    QCOMPARE(dimensions.size(), 4);
    QCOMPARE(dimensions.at(0)->dimension_name(), std::string("Default"));
    QCOMPARE(dimensions.at(1)->dimension_name(), std::string("Alpha"));
    QCOMPARE(dimensions.at(1)->initial_alarm_state(), 3.25f);
    // The running state comes back untouched.
    QCOMPARE(dimensions.at(1)->current_alarm_state(), 2.5f);
    QVERIFY(dimensions.at(1)->fired_signal());
    QCOMPARE(dimensions.at(1)->turn_current(), 3);
    QCOMPARE(dimensions.at(2)->dimension_name(), std::string("Rooftops"));
    QCOMPARE(dimensions.at(3)->dimension_name(), std::string("New Dimension 4"));
    // A number that was never given stays unset in the scene; OK does not write a 0 for it.
    QVERIFY(!dimensions.at(0)->has_turns_per_round());
}

void TestScenePropertyDialog::disguises()
{
    // Captures the test object because the steps also call the main window while the dialog is
    // open.
    runDialog([this](ScenePropertyDialog *dialog) {
        auto *list = child<QListWidget>(dialog, "disguiseList");
        addDisguise(dialog, "disguise_cap");
        QCOMPARE(listTexts(list), (QStringList { "disguise_coat", "ghost_suit", "disguise_cap" }));
        // With the cap taken nothing is left to offer.
        QCOMPARE(offeredDisguises(dialog), QStringList());
        // Removing the first row removes the first disguise, not the unresolved one.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QVERIFY(child<QWidget>(dialog, "disguiseRemove")->isEnabled());
        click(dialog, "disguiseRemove");
        QCOMPARE(listTexts(list), (QStringList { "ghost_suit", "disguise_cap" }));
        // A removed disguise goes back on offer, so a removal can be reverted without cancelling
        // the dialog.
        QCOMPARE(offeredDisguises(dialog), QStringList { "disguise_coat" });
        // A reload of the lists (a quest item saved meanwhile) leaves the dialog's items alive.
        m_window->loadItemDefs();
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(m_window->isWindowModified());
    const std::vector<ruravor::ItemDef> &stored = settings().sceneDisguises;
    QCOMPARE(stored.size(), size_t(2));
    QCOMPARE(stored.at(0).id(), std::string("ghost_suit"));
    // No pack can supply this description again, so it has to survive from the scene's own copy.
    QCOMPARE(stored.at(0).uirep().description(), std::string("No loaded pack has it"));
    QCOMPARE(stored.at(1).id(), std::string("disguise_cap"));
    // The settings' own copies, not the window's items.
    QVERIFY(!m_window->getDisguiseItems().contains(&stored.at(1)));
}

void TestScenePropertyDialog::forcedHires()
{
    runDialog([](ScenePropertyDialog *dialog) {
        showTab(dialog, "hiringTab");
        auto *spin = child<QSpinBox>(dialog, "hiringSlotsSpinBox");
        auto *count = child<QLabel>(dialog, "forcedCountLabel");
        // Slot i uses the i-th widget and combo box of these two lists, so slot 0 is number _2.
        const char *widgets[] = { "forcedHiringWidget_2", "forcedHiringWidget_3",
                                  "forcedHiringWidget_4" };
        const char *combos[] = { "forcedHiringComboBox_2", "forcedHiringComboBox_3",
                                 "forcedHiringComboBox_4" };
        // Removed last first; a press without a slot in use does nothing.
        click(dialog, "removeForcedHiringButton");
        QVERIFY(!child<QWidget>(dialog, widgets[1])->isEnabled());
        QVERIFY(child<QWidget>(dialog, widgets[0])->isEnabled());
        click(dialog, "removeForcedHiringButton");
        QVERIFY(!child<QWidget>(dialog, widgets[0])->isEnabled());
        // With no forced hires the label is hidden instead of showing "(0 forced)".
        QVERIFY(count->isHidden());
        click(dialog, "removeForcedHiringButton");
        // The count does not follow the removals down to 0: it stays at 2 while the slots are free
        // again.
        QCOMPARE(spin->value(), 2);

        for (int i = 0; i < 3; ++i)
            click(dialog, "addForcedHiringButton");
        QStringList chosen;
        for (int slot = 0; slot < 3; ++slot) {
            QVERIFY(child<QWidget>(dialog, widgets[slot])->isEnabled());
            chosen.append(child<QComboBox>(dialog, combos[slot])->currentText());
        }
        // An added slot takes the first runner that no used slot holds, which gives a, b and c in
        // turn.
        QCOMPARE(chosen, (QStringList { "runner_a", "runner_b", "runner_c" }));
        // The third forced hire needs a third slot, so the count went from 2 to 3 by itself.
        QCOMPARE(spin->value(), 3);
        QCOMPARE(count->text(), QStringLiteral("(3 forced)"));
        // The spin box never goes below the forced hires.
        QTest::keyClick(spin, Qt::Key_Down);
        QCOMPARE(spin->value(), 3);
        QCOMPARE(dialog->hiringSlotCount(), 3);
        // With every slot in use there is nothing to add, and nothing changes.
        QVERIFY(!child<QWidget>(dialog, "addForcedHiringButton")->isEnabled());
        // Cleared for a moment so the next call can show whether it sets the flag again.
        dialog->setModified(false);
        // The button is disabled, so a click would not reach the handler. Calling it by name tests
        // the handler's own check.
        QMetaObject::invokeMethod(dialog, "on_addForcedHiringButton_clicked");
        QVERIFY(!dialog->isModified());
        QCOMPARE(spin->value(), 3);
        // Puts the state back, as there are real edits in the dialog by now.
        dialog->setModified(true);

        // A runner chosen in a slot leaves the other used slots' lists.
        auto *second = child<QComboBox>(dialog, combos[1]);
        second->setCurrentIndex(second->findText("merc_b"));
        QCOMPARE(child<QComboBox>(dialog, combos[0])->findText("merc_b"), -1);
        QCOMPARE(child<QComboBox>(dialog, combos[2])->findText("merc_b"), -1);

        // The last slot goes first, so "runner_c" leaves and "runner_a" and "merc_b" stay.
        click(dialog, "removeForcedHiringButton");
        QVERIFY(!child<QWidget>(dialog, widgets[2])->isEnabled());
        QCOMPARE(count->text(), QStringLiteral("(2 forced)"));
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(m_window->isWindowModified());
    // Still 3 with two forced hires left: the third slot is an open one.
    QCOMPARE(settings().hiringSlotCount, 3);
    QVERIFY(settings().characterRoster);
    const ruravor::CharacterRoster *roster = &*settings().characterRoster;
    QCOMPARE(rosterIds(roster), (QStringList { "runner_a", "merc_b" }));
    for (const ruravor::CharacterRosterEntry &entry : roster->roster_entries()) {
        // Entries made by the dialog carry -1 as cost and no conditions.
        QCOMPARE(entry.hiring_cost(), -1);
        QCOMPARE(entry.hiring_conditions().ops_size(), 0);
    }
}

void TestScenePropertyDialog::hiringPacksAndRoster()
{
    // Both "Mercs" packs are in use; only the second is chosen.
    *RequiredContentPackIds() = { ScenePropsFixture::StoryId, ScenePropsFixture::MercsAId,
                                  ScenePropsFixture::MercsBId };
    // Collected in the drivers and compared after the dialog has closed. A failed comparison
    // inside a driver would return before it pressed OK and leave that window open.
    QStringList rows;
    QStringList roster;
    runDialog([&](ScenePropertyDialog *dialog) {
        showTab(dialog, "hiringTab");
        {
            // The inner block ends this driver before the next one is created for the roster
            // window.
            ModalDriver selection([&](QWidget *modal) {
                QCOMPARE(modal->windowTitle(), QStringLiteral("Select Hiring Content Packs"));
                auto *table = child<QTableWidget>(modal, "tableWidget");
                for (int row = 0; row < table->rowCount(); ++row)
                    rows.append(table->item(row, 0)->text());
                // Rows 1 and 2 are both called "Mercs". Marking row 2 and then checking the ids
                // shows that packs are told apart by id and not by title.
                table->item(2, 0)->setCheckState(Qt::Checked);
                QTest::mouseClick(
                    child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Ok),
                    Qt::LeftButton);
            });
            click(dialog, "hiringContentPacksButton");
        }
        QVERIFY(dialog->isModified());
        // The packs are a map from id to title; the ids are sorted because the order of the keys
        // is not what is tested.
        QStringList chosen = dialog->hiringContentPacks().keys();
        chosen.sort();
        QCOMPARE(chosen, (QStringList { ScenePropsFixture::StoryId, ScenePropsFixture::MercsBId }));
        QCOMPARE(dialog->hiringContentPacks().value(ScenePropsFixture::MercsBId),
                 QStringLiteral("Mercs"));
        {
            ModalDriver view([&](QWidget *modal) {
                QCOMPARE(modal->windowTitle(), QStringLiteral("Current Hireable Roster"));
                auto *table = child<QTableWidget>(modal, "tableWidget");
                for (int row = 0; row < table->rowCount(); ++row) {
                    QStringList cells;
                    // A cell can be without an item, which is read as an empty text so the columns
                    // stay aligned in the joined line.
                    for (int column = 0; column < table->columnCount(); ++column)
                        cells.append(table->item(row, column) ? table->item(row, column)->text()
                                                              : QString());
                    roster.append(cells.join(" | "));
                }
                // The roster window is for viewing, so the button box it uses shows no Cancel.
                QVERIFY(!child<QDialogButtonBox>(modal, "buttonBox")
                             ->button(QDialogButtonBox::Cancel)
                             ->isVisible());
                QTest::mouseClick(
                    child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Ok),
                    Qt::LeftButton);
            });
            click(dialog, "hiringRosterButton");
        }
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QCOMPARE(rows, (QStringList { "Dockside Story", "Mercs", "Mercs" }));
    // Levels 2 to 25 with costs of 50 a level: 100, 150, 200, 250 and 300 are in range.
    QCOMPARE(roster,
             (QStringList {
                 QString::fromUtf8("runner_a | \u00A5100 |  Hireable | Dockside Story"),
                 QString::fromUtf8("runner_b | \u00A5150 |  Hireable | Dockside Story"),
                 QString::fromUtf8("runner_c | \u00A5300 |  Forced Hire | Dockside Story"),
                 QString::fromUtf8("merc_b | \u00A5250 |  Hireable | Mercs"),
                 QString::fromUtf8("Dock Guard | \u00A50 | Override Hire | Dockside Story"),
                 QString::fromUtf8("Ace | \u00A5100 | Override Hire | Dockside Story"),
             }));
    // The stored pack first, then the new one.
    QCOMPARE(settings().hireFromContentPacks,
             (QStringList { ScenePropsFixture::StoryId, ScenePropsFixture::MercsBId }));
    QVERIFY(m_window->isWindowModified());
}

void TestScenePropertyDialog::overrideTable()
{
    QStringList ids;
    QStringList names;
    runDialog([&](ScenePropertyDialog *dialog) {
        showTab(dialog, "hiringTab");
        ModalDriver table([&](QWidget *modal) {
            auto *overrides = qobject_cast<RosterOverrideTable *>(modal);
            QVERIFY(overrides);
            QStandardItemModel *model = overrides->model;
            for (int row = 0; row < model->rowCount(); ++row) {
                // The runner's id is kept in column 0 under the "What's This" role, not as its
                // text, and the visible name is in column 1.
                ids.append(model->index(row, 0).data(Qt::WhatsThisRole).toString());
                names.append(model->index(row, 1).data().toString());
            }
            // The checked ids come in row order. The scene stores the same two the other way
            // round.
            QCOMPARE(overrides->getCheckedIds(), (QStringList { "runner_a", "dock_guard" }));
            // Prerequisites accepted for runner_b: its row is checked.
            const int row = int(ids.indexOf("runner_b"));
            // Calls the delegate directly instead of going through the editor popup, and hands it
            // a copy of the dialog's own conditions. "Team Is Strong" in the stored entry for
            // runner_b comes from here.
            overrides->findChild<RosterItemDelegate *>()->applyPrerequisites(
                model->index(row, 3), ruravor::TsBlock(dialog->hiringPrerequisites()));
            QTest::mouseClick(
                child<QDialogButtonBox>(modal, "buttonBox")->button(QDialogButtonBox::Ok),
                Qt::LeftButton);
        });
        click(dialog, "hiringOverridesButton");
        QVERIFY(dialog->isModified());
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Hireable and forced first, pack after pack; the nameless runner shows its sheet's name.
    QCOMPARE(ids.mid(0, 5),
             (QStringList { "runner_a", "runner_b", "runner_c", "merc_a", "merc_b" }));
    QVERIFY(ids.contains("dock_guard"));
    QCOMPARE(names.at(1), QStringLiteral("Harbor Guard"));
    // In row order now; the stored entry of runner_a keeps its cost and pack.
    QVERIFY(settings().rosterOverrides);
    const ruravor::CharacterRoster *overrides = &*settings().rosterOverrides;
    QCOMPARE(rosterIds(overrides), (QStringList { "runner_a", "runner_b", "dock_guard" }));
    // The stored cost of runner_a survives being moved from second to first place.
    QCOMPARE(overrides->roster_entries(0).hiring_cost(), 77);
    QCOMPARE(overrides->roster_entries(1).hiring_cost(), -1);
    QCOMPARE(overrides->roster_entries(1).content_pack_source(),
             ScenePropsFixture::StoryId.toStdString());
    QCOMPARE(overrides->roster_entries(1).hiring_conditions().ops(0).functionname(),
             std::string("Team Is Strong"));
    // The guard's own conditions stay as stored, which shows that the conditions went to
    // runner_b's row alone.
    QCOMPARE(overrides->roster_entries(2).hiring_conditions().ops(0).functionname(),
             std::string("Knows The Guard"));
}

void TestScenePropertyDialog::prerequisitesAreACopy()
{
    ruravor::TsBlock edited;
    edited.add_ops()->set_functionname("Has A Decker");
    runDialog([&](ScenePropertyDialog *dialog) {
        showTab(dialog, "hiringTab");
        {
            // The first popup is rejected, which must leave the dialog unmodified.
            ModalDriver cancel([](QWidget *popup) {
                QVERIFY(qobject_cast<TriggerEditorPopup *>(popup));
                static_cast<QDialog *>(popup)->reject();
            });
            click(dialog, "hiringPrerequisitesButton");
        }
        QVERIFY(!dialog->isModified());
        {
            // The stored conditions reach the popup and come back unchanged, a call the
            // library lacks included.
            ModalDriver accept([](QWidget *popup) {
                auto *editor = qobject_cast<TriggerEditorPopup *>(popup);
                QVERIFY(editor);
                QCOMPARE(editor->windowTitle(), QStringLiteral("Trigger Editor"));
                QCOMPARE(editor->triggerModel->conditionsItem->rowCount(), 1);
                editor->accept();
            });
            click(dialog, "hiringPrerequisitesButton");
        }
        // Accepting without an edit is no change: the dialog compares what comes back and does not
        // take OK in the popup as an edit.
        QVERIFY(!dialog->isModified());
        QCOMPARE(dialog->hiringPrerequisites().ops_size(), 1);
        QCOMPARE(dialog->hiringPrerequisites().ops(0).functionname(),
                 std::string("Team Is Strong"));
        // Sets the new conditions directly, as the popup would hand them over, so the test need
        // not build a call in the trigger editor.
        dialog->setHiringPrerequisites(edited);
        QVERIFY(!cancelAnswering(dialog, QMessageBox::Yes).isEmpty());
    });
    // After the discard the settings still hold the old conditions, so the dialog worked on its
    // own copy.
    QCOMPARE(settings().hiringPrereqConditions.ops(0).functionname(),
             std::string("Team Is Strong"));
    // The same change again, now with OK, to show that the copy does reach the settings along with
    // the description.
    runDialog([&](ScenePropertyDialog *dialog) {
        dialog->setHiringPrerequisites(edited);
        QTest::keyClicks(child<QLineEdit>(dialog, "HiringDescriptionBox"), "!");
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QCOMPARE(settings().hiringPrereqConditions.ops(0).functionname(), std::string("Has A Decker"));
    QCOMPARE(settings().hiringPrereqDescription, QStringLiteral("Bring muscle!"));
}

// The edits of names whose effect on actors and scripts is followed. The two swap values end in
// the same names, but the second presses OK while both rows are called "Beta".
enum class NameEdit { Renamed, Swapped, SwapRefusedHalfway, DimensionRemoved, TeamRemoved };
Q_DECLARE_METATYPE(NameEdit)

void TestScenePropertyDialog::objectsFollowTeamsAndDimensions_data()
{
    // The columns team and dimension are what the dock guard is expected to hold in the saved file
    // after the edit.
    QTest::addColumn<NameEdit>("edit");
    QTest::addColumn<QString>("team");
    QTest::addColumn<QString>("dimension");
    QTest::addColumn<QStringList>("scripts"); // the dimension each trigger moves to
    QTest::addColumn<QStringList>("question"); // parts of the question before a removal
    QTest::addColumn<QStringList>("report"); // parts of the one box shown after OK

    // "Move guard" went to "Beta" and now goes to "Rooftops"; "Move crew" keeps "Alpha", which was
    // not renamed.
    QTest::newRow("renamed") << NameEdit::Renamed << "Syndicate"
                             << "Rooftops" << QStringList { "Rooftops", "Alpha" } << QStringList()
                             << QStringList();
    // References follow the row and not the name: row 2 was "Beta" and is now "Alpha", so the
    // guard and "Move guard" read "Alpha" while "Move crew" reads "Beta".
    QTest::newRow("dimension names swapped")
        << NameEdit::Swapped << "Gangers"
        << "Alpha" << QStringList { "Alpha", "Beta" } << QStringList() << QStringList();
    // OK between the two halves of the swap takes no name twice: it says so and stays open.
    QTest::newRow("dimension swap, OK halfway")
        << NameEdit::SwapRefusedHalfway << "Gangers"
        << "Alpha" << QStringList { "Alpha", "Beta" } << QStringList()
        << QStringList { "Scene Dimensions: The scene has a dimension named \"Beta\" already" };
    // A removed name is not guessed: the guard and the script keep it, and the user is told,
    // before the removal (asked) and after OK.
    QTest::newRow("dimension removed")
        << NameEdit::DimensionRemoved << "Gangers"
        << "Beta" << QStringList { "Beta", "Alpha" }
        << QStringList { "Remove Dimension: The dimension \"Beta\" is still used by:", "Move guard",
                         "Dock Guard" }
        << QStringList { "Names No Longer in the Scene: ",
                         "Dimension \"Beta\": actor \"Dock Guard\", script of "
                         "\"Move guard\"" };
    // A script names a team by its place in the list: with the team gone it names none.
    QTest::newRow("team removed") << NameEdit::TeamRemoved << "Gangers"
                                  << "Beta" << QStringList { "Beta", "Alpha" }
                                  << QStringList { "Remove Team: The team \"Gangers\" is still "
                                                   "used by:",
                                                   "Move crew", "Dock Guard" }
                                  << QStringList {
                                         "Team \"Gangers\": actor \"Dock Guard\", "
                                         "script of \"Move crew\" (now no team), script of "
                                         "\"Dock Guard\" (now no team)"
                                     };
}

void TestScenePropertyDialog::objectsFollowTeamsAndDimensions()
{
    QFETCH(NameEdit, edit);
    QFETCH(QString, team);
    QFETCH(QString, dimension);
    QFETCH(QStringList, scripts);
    QFETCH(QStringList, question);
    QFETCH(QStringList, report);

    // Replaces the scene that init() opened with one in which both an actor and scripts name a
    // team and a dimension.
    openSceneNamingTeamsAndDimensions();

    // Answers the question before a removal with Yes and the report after OK, and keeps both
    // texts.
    BoxLog boxes;
    runDialog([&](ScenePropertyDialog *dialog) {
        switch (edit) {
        case NameEdit::Renamed:
            typeIntoCell(teamTable(dialog), 2, 0, "Syndicate");
            typeIntoCell(dimensionTable(dialog), 2, 0, "Rooftops");
            break;
        case NameEdit::Swapped:
            // For a moment both rows are called "Beta". The table allows that; the check for
            // double names comes with OK.
            typeIntoCell(dimensionTable(dialog), 1, 0, "Beta");
            typeIntoCell(dimensionTable(dialog), 2, 0, "Alpha");
            break;
        case NameEdit::SwapRefusedHalfway:
            typeIntoCell(dimensionTable(dialog), 1, 0, "Beta");
            QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
            // Runs the event loop until the refusal has been logged, then the second half of the
            // swap is typed into the dialog that stayed open.
            QTRY_COMPARE(boxes.boxes.size(), 1);
            QVERIFY(dialog->isVisible());
            typeIntoCell(dimensionTable(dialog), 2, 0, "Alpha");
            break;
        case NameEdit::DimensionRemoved:
            clickCell(dimensionTable(dialog), 2, 1);
            click(dialog, "DimensionRemoveButton");
            break;
        case NameEdit::TeamRemoved:
            clickCell(teamTable(dialog), 2, 1);
            press(dialog, "removeButton");
            break;
        }
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });

    if (!question.isEmpty()) {
        QVERIFY(!boxes.boxes.isEmpty());
        for (const QString &part : question)
            QVERIFY2(boxes.boxes.first().contains(part), qPrintable(boxes.boxes.first()));
        // What remains in the log after the question is the report, so the checks below treat
        // removals and other edits alike.
        boxes.boxes.removeFirst();
    }
    if (report.isEmpty()) {
        QCOMPARE(boxes.boxes, QStringList());
    } else {
        QCOMPARE(boxes.boxes.size(), 1);
        for (const QString &part : report)
            QVERIFY2(boxes.boxes.first().contains(part), qPrintable(boxes.boxes.first()));
    }
    const QByteArray saved = savedScene();
    QVERIFY(saved.contains("team_id: \"" + team.toUtf8() + "\""));
    QVERIFY(saved.contains("dimension_name: \"" + dimension.toUtf8() + "\""));
    QStringList targets;
    for (int row = 0; row < int(scene()->sceneModel()->order(SceneObjectKind::Trigger).size());
         ++row) {
        const std::unique_ptr<ruravor::TsTriggerDef> stored(
            TriggerViews::of(scene())->treeAt(row)->toTriggerDef());
        // Takes the path that dimensionCall() built: the getter call in the first argument, and
        // the name in that call's first argument.
        targets.append(
            FromStdString(stored->actions().ops(0).args(0).call_value().args(0).string_value()));
    }
    QCOMPARE(targets, scripts);
    // The guard's interaction names the team by the number the trigger does.
    const std::unique_ptr<ruravor::TsTriggerDef> crew(
        TriggerViews::of(scene())->treeAt(1)->toTriggerDef());
    ruravor::SceneDef savedDef;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(saved.toStdString(), &savedDef));
    // Character 1 is the dock guard. Its interaction, read from the saved file, and the condition
    // of "Move crew", read from the model, must hold the same number, also when the team was
    // removed and the number stands for no team.
    QCOMPARE(savedDef.characters(1).interactionroot().prerequisites().ops(0).args(1).int_value(),
             crew->conditions().ops(0).args(1).int_value());
}

// Uses two of the shared edits, one for each list that the actor's page offers.
void TestScenePropertyDialog::actorPageFollowsTeamsAndDimensions_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("team added") << Change::TeamAdded;
    QTest::newRow("dimension added") << Change::DimensionAdded;
}

// The actor's page stays open over an edit of the scene's teams and dimensions, and its lists
// to choose from follow the edit, its undo and its redo.
void TestScenePropertyDialog::actorPageFollowsTeamsAndDimensions()
{
    QFETCH(Change, change);
    PropInstance *guard = scene()->actors().getActorAt(0);
    QVERIFY(guard && guard->isActor());
    m_window->showPropInstanceProperties(guard);
    PropertyBrowser *sheet = nullptr;
    // The window can hold several property browsers; the one that shows the guard is the one to
    // watch.
    for (PropertyBrowser *browser : m_window->findChildren<PropertyBrowser *>()) {
        if (browser->selectedPropInstance() == guard)
            sheet = browser;
    }
    QVERIFY(sheet);
    const auto choices = [sheet](const QString &row) {
        for (QtProperty *property : sheet->variantManager()->properties()) {
            if (property->propertyName() == row)
                return sheet->variantManager()
                    ->attributeValue(property, "enumNames")
                    .toStringList();
        }
        // A missing row gives a text that matches no list of names. An empty list could be
        // mistaken for a row without choices.
        return QStringList { "no row " + row };
    };
    // True while the page still shows the same actor and both of its lists equal the scene's
    // names, in the same order.
    const auto shown = [&] {
        QStringList dimensions;
        for (const ruravor::DimensionInformation *dimension : scene()->names().getFactionList())
            dimensions << FromStdString(dimension->dimension_name());
        return sheet->selectedPropInstance() == guard
            && choices("Team") == scene()->names().getTeamNames()
            && choices("Scene Dimension") == dimensions;
    };
    QVERIFY(shown());
    // Both lists are joined, so one added team and one added dimension alike make the result
    // longer by one.
    const QStringList before = choices("Team") + choices("Scene Dimension");

    runDialog([&](ScenePropertyDialog *dialog) {
        makeChange(dialog, change);
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Checked at once after OK, without reopening the page, as the lists have to follow while it
    // stays open.
    QVERIFY(shown());
    const QStringList after = choices("Team") + choices("Scene Dimension");
    QCOMPARE(after.size(), before.size() + 1);
    QUndoStack *stack = m_window->sceneDocument()->undoStack();
    stack->undo();
    QVERIFY(shown());
    QCOMPARE(choices("Team") + choices("Scene Dimension"), before);
    stack->redo();
    QVERIFY(shown());
    QCOMPARE(choices("Team") + choices("Scene Dimension"), after);
}

void TestScenePropertyDialog::openSceneNamingTeamsAndDimensions()
{
    ruravor::SceneDef def = ScenePropsFixture::scene();
    // The fixture's own triggers go, so trigger 0 is "Move guard" and trigger 1 is "Move crew"
    // wherever the tests count on it.
    def.clear_triggers();
    for (const char *target : { "Beta", "Alpha" }) {
        ruravor::TsTriggerDef *trigger = def.add_triggers();
        trigger->set_name(target == std::string("Beta") ? "Move guard" : "Move crew");
        *trigger->mutable_actions()->add_ops() = dimensionCall(target);
    }
    // "Move crew" also reads Gangers' place among the teams.
    ruravor::TsCall *gangers = def.mutable_triggers(1)->mutable_conditions()->add_ops();
    gangers->set_functionname("Get Preset Value (int)");
    gangers->add_args()->set_string_value("FactionList");
    // Teams are counted from 0 here, so 1 is "Gangers", which is row 2 in the dialog's table.
    gangers->add_args()->set_int_value(1);
    ruravor::CharacterInstance *guard = def.mutable_characters(1)->mutable_character_instance();
    guard->set_team_id("Gangers");
    // The guard's interaction asks for Gangers' place too.
    ruravor::InteractionBehaviorRoot *interaction =
        def.mutable_characters(1)->mutable_interactionroot();
    interaction->set_isenabled(true);
    *interaction->mutable_prerequisites()->add_ops() = *gangers;
    guard->set_dimension_name("Beta");
    ScenePropsFixture::writeScene(m_story, def);
    // init() opened the plain fixture a moment ago; the scene has to be opened again to take in
    // the new file.
    QVERIFY(scene()->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
}

// A used team or dimension is removed only after a question, before OK: Cancel keeps it. Its
// uses are listed from the lists' context menus.
void TestScenePropertyDialog::removalAsksBeforeApply()
{
    openSceneNamingTeamsAndDimensions();
    // Takes ownership of the menu it is given and returns the names of the users found. A missing
    // menu, entry or dialog gives a text that no expected list contains, so the comparison shows
    // what was missing.
    const auto usesShown = [](ScenePropertyDialog *dialog, QMenu *menu) {
        std::unique_ptr<QMenu> owned(menu);
        QAction *findUses = menu ? menu->findChild<QAction *>("actionFind_Uses") : nullptr;
        if (!findUses)
            return QStringList { "no Find Uses" };
        findUses->trigger();
        // The dialog is found right after the entry was triggered, so it opens without blocking
        // the step.
        auto *uses = dialog->findChild<SceneNameUsesDialog *>();
        if (!uses)
            return QStringList { "no dialog" };
        QStringList rows;
        // A row shows the name, a long dash (U+2014) and more text; just the name before the dash
        // is compared.
        for (int i = 0; i < uses->usesList()->count(); ++i)
            rows << uses->usesList()->item(i)->text().section(QChar(0x2014), 0, 0).trimmed();
        // Deleted at once, so the next call finds the dialog it opened itself and not this one.
        delete uses;
        return rows;
    };

    runDialog([&](ScenePropertyDialog *dialog) {
        QTableView *teams = teamTable(dialog);
        // The dock guard names "Gangers" twice, as its team and in its interaction, and is still
        // listed once.
        QCOMPARE(usesShown(dialog, dialog->createTeamMenu(teams->model()->index(2, 0))),
                 QStringList({ "Move crew", "Dock Guard" }));
        // Only a team's title has the entry.
        QVERIFY(!dialog->createTeamMenu(teams->model()->index(2, 1)));
        QTableView *dimensions = dimensionTable(dialog);
        QCOMPARE(usesShown(dialog, dialog->createDimensionMenu(dimensions->model()->index(2, 0))),
                 QStringList({ "Move guard", "Dock Guard" }));

        QString question;
        clickCell(dimensionTable(dialog), 2, 1);
        // Cancel in the question keeps the row, as the row count checks below.
        answerRemoval([dialog] { click(dialog, "DimensionRemoveButton"); }, QMessageBox::Cancel,
                      &question);
        QVERIFY2(question.startsWith("Remove Dimension: The dimension \"Beta\" is still used by:"),
                 qPrintable(question));
        QCOMPARE(dimensionTable(dialog)->model()->rowCount(), 3);
        clickCell(teamTable(dialog), 2, 1);
        answerRemoval([dialog] { press(dialog, "removeButton"); }, QMessageBox::Cancel, &question);
        QVERIFY2(question.startsWith("Remove Team: The team \"Gangers\" is still used by:"),
                 qPrintable(question));
        QVERIFY(question.contains("Move crew"));
        QCOMPARE(dialog->teamRelations().teamNames.size(), 4);
        // A team added here is used by nothing: it goes without a question.
        press(dialog, "addButton");
        QCOMPARE(dialog->teamRelations().teamNames.size(), 5);
        // The fifth team is row 5, since row 0 holds the names.
        clickCell(teamTable(dialog), 5, 1);
        press(dialog, "removeButton");
        QCOMPARE(dialog->teamRelations().teamNames.size(), 4);
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Neither cancelled removal nor the team that came and went has reached the scene after OK.
    QCOMPARE(scene()->names().getTeamNames().size(), 4);
    QCOMPARE(scene()->names().getFactionList().size(), 3);
}

void TestScenePropertyDialog::hiringPackChoiceKeepsWhatItCannotShow()
{
    *RequiredContentPackIds() = { ScenePropsFixture::StoryId, ScenePropsFixture::MercsAId,
                                  ScenePropsFixture::MercsBId };
    ruravor::SceneDef def = ScenePropsFixture::scene();
    // The id of a pack that is not among those in use, so the selection table has no row for it.
    def.add_hire_from_content_pack("unloaded-pack");
    ScenePropsFixture::writeScene(m_story, def);
    QVERIFY(scene()->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    // Sorted, so the comparisons do not depend on the order of the map's keys.
    const auto chosen = [](ScenePropertyDialog *dialog) {
        QStringList ids = dialog->hiringContentPacks().keys();
        ids.sort();
        return ids;
    };
    const QStringList stored = { ScenePropsFixture::StoryId, "unloaded-pack" };

    runDialog([&](ScenePropertyDialog *dialog) {
        showTab(dialog, "hiringTab");
        // Makes the same marks for either button: the story pack off, the second "Mercs" pack on.
        // The outcome then depends on the button alone.
        const auto choose = [&](QDialogButtonBox::StandardButton button) {
            ModalDriver selection([&](QWidget *modal) {
                auto *table = child<QTableWidget>(modal, "tableWidget");
                // Three rows for the three packs in use; the fourth stored id is not shown.
                QCOMPARE(table->rowCount(), 3);
                table->item(0, 0)->setCheckState(Qt::Unchecked);
                table->item(2, 0)->setCheckState(Qt::Checked);
                QTest::mouseClick(child<QDialogButtonBox>(modal, "buttonBox")->button(button),
                                  Qt::LeftButton);
            });
            click(dialog, "hiringContentPacksButton");
        };
        // Cancel takes nothing from the table.
        choose(QDialogButtonBox::Cancel);
        QCOMPARE(chosen(dialog), stored);
        QVERIFY(!dialog->isModified());
        // OK takes the marks; the pack the table could not show stays chosen.
        choose(QDialogButtonBox::Ok);
        QCOMPARE(chosen(dialog), (QStringList { ScenePropsFixture::MercsBId, "unloaded-pack" }));
        QVERIFY(dialog->isModified());
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // What stays from the stored list comes first and the new choice after it.
    QCOMPARE(settings().hireFromContentPacks,
             (QStringList { "unloaded-pack", ScenePropsFixture::MercsBId }));
}

void TestScenePropertyDialog::returnCommitsTheField()
{
    // A copy, because settings() refers to the live model, which the dialog is about to change.
    const SceneSettings before = settings();
    QUndoStack *history = m_window->sceneDocument()->undoStack();
    const int steps = history->count();
    QSignalSpy settingsChanged(scene()->sceneModel(), &SceneModel::settingsChanged);
    runDialog([](ScenePropertyDialog *dialog) {
        auto *title = child<QLineEdit>(dialog, "TitleBox");
        // What Return does depends on the focus, so each part of the test sets it first.
        title->setFocus();
        QTest::keyClicks(title, "!");
        // In a text field Return takes the text over and leaves the dialog open, although OK is
        // what Return means elsewhere in it.
        QTest::keyClick(title, Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->sceneTitle(), QStringLiteral("Dockside!"));

        showTab(dialog, "hiringTab");
        auto *slotCount = child<QSpinBox>(dialog, "hiringSlotsSpinBox");
        slotCount->setFocus();
        // Selected so that "3" replaces the old number instead of being added to its digits.
        slotCount->selectAll();
        QTest::keyClicks(slotCount, "3");
        // Enter on the number pad is a different key code from Return and has to behave the same.
        QTest::keyClick(slotCount, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->hiringSlotCount(), 3);

        // Where nothing is being typed, Return is OK.
        auto *box = child<QWidget>(dialog, "showHiringScreenLoadCheckBox");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
    });
    QCOMPARE(settings().sceneTitle, QStringLiteral("Dockside!"));
    QCOMPARE(settings().hiringSlotCount, 3);
    // Two fields changed and there is one signal: OK hands the settings over as a whole, not field
    // by field.
    QCOMPARE(settingsChanged.count(), 1);

    // One step, which undo and redo take back and forth through the model.
    QCOMPARE(history->count(), steps + 1);
    history->undo();
    // Compares the whole settings with the copy, so an undo that missed a field would show.
    QVERIFY(settings() == before);
    QVERIFY(!m_window->isWindowModified());
    history->redo();
    QCOMPARE(settings().sceneTitle, QStringLiteral("Dockside!"));
    QCOMPARE(settings().hiringSlotCount, 3);
    // One signal from OK, one from undo and one from redo make three.
    QCOMPARE(settingsChanged.count(), 3);
    const QByteArray saved = savedScene();
    QVERIFY(saved.contains("scene_title: \"Dockside!\""));
    QVERIFY(saved.contains("hiring_slot_count: 3"));
}

// Creates the application object and runs the slots of the class. The class is declared in a
// source file and not in a header, so the meta-object code generated for it is included below.
QTEST_MAIN(TestScenePropertyDialog)
#include "tst_scenepropertydialog.moc"
