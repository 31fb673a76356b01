// Undo and Redo follow the undo stack, and the window's modified mark follows the saved state:
// undoing back to it clears the mark. Every change of the scene is one step, the selection and Copy
// none, and the docks show what an undo or redo left.
#include "activefileinfowidget.h"
#include "appfixtures.h"
#include "conversationeditor.h"
#include "dialogscript.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propertybrowser.h"
#include "propertyrows.h"
#include "propinstance.h"
#include "qttreepropertybrowser.h"
#include "qtvariantproperty.h"
#include "regiondata.h"
#include "routedata.h"
#include "ruravor.pb.h"
#include "scenecontentsview.h"
#include "scenedatatree.h"
#include "scenedatatrigger.h"
#include "scenedataview.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenetreeview.h"
#include "testfiles.h"
#include "tile.h"
#include "triggermodel.h"

#include <algorithm>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItem>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUndoCommand>
#include <QUndoStack>
#include <QUndoView>
#include <QtTest>

namespace {

// A step of the scene's history.
class Step : public QUndoCommand
{
public:
    using QUndoCommand::QUndoCommand;
};

} // namespace

// Qt Test runs the private slots in the order declared, and a slot with a _data twin once for each
// row that twin adds. Each test builds its own MainWindow and drives it as a user would, by click,
// key and menu action. It then compares the undo stack, the modified mark and the scene, so no
// test starts from another's history.
class TestUndoState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void modifiedMarkFollowsTheSteps_data();
    void modifiedMarkFollowsTheSteps();
    void undoingAMoveClearsTheMark();
    void undoingEveryStepClearsTheMark();
    void propertiesFollowUndoAndRedo();
    void editKeysInAFloatingEditorLeaveTheMap_data();
    void editKeysInAFloatingEditorLeaveTheMap();
    void pasteOfNothingChangesNothing();
    void editMenuFollowsTheFocusedDocument();
    void undoHistoryShowsTheSteps();
    void selectionAndCopyAreNoSteps();
    void eachChangeIsOneStep_data();
    void eachChangeIsOneStep();
    void sceneDataDockFollowsUndo();
    void stepsOnTheSelectionKeepTheirObjects();

private:
    void openExamples();
    MapView *view() const { return m_window->getMapView(); }
    // The first prop of family "crate" in the map's iteration order, or null when the map has
    // none; callers check it before use.
    PropInstance *crate() const;
    // Text of the map overlay's label: "*MODIFIED" while the scene differs from the saved one,
    // empty otherwise.
    QString overlayMark() const;
    // The scene as it would be saved, with the map's props: what an undo must give back.
    QString sceneState() const;
    QTreeView *dataTree() const;
    // Rows of the two scene docks, and the Properties dock's object, that stand for nothing the
    // scene holds; empty when there are none.
    QString staleRows() const;
    // Makes the Scene Data row of that group and text current, as a click on it does.
    QStandardItem *pickDataRow(QStandardItem *group, const QString &text) const;
    void clickCrate();

    // Declared ahead of the window because members are destroyed in reverse order: the window goes
    // first, then the two directories.
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    // Null between tests: cleanup() drops it, and the next test builds a new one.
    QScopedPointer<MainWindow> m_window;
};

// Runs once before the first test, so the temporary home is in place before any MainWindow is
// built.
void TestUndoState::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    // Resources linked in from a static library are not registered by themselves; this call
    // registers them by name.
    Q_INIT_RESOURCE(editor);
}

// Runs after every test and every data row, also after one that failed. The window is destroyed
// first, so the state is reset with no window of the test left.
void TestUndoState::cleanup()
{
    m_window.reset();
    resetWindowTestState();
}

void TestUndoState::openExamples()
{
    // Tests click at points that mapFromScene() gives, and that call does not scroll, so the crate
    // has to lie inside the visible part of the map at this window size.
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window, QSize(1300, 900)));
    QVERIFY(view());
}

PropInstance *TestUndoState::crate() const
{
    // std::as_const makes the loop use const iterators, so an implicitly shared container is not
    // detached by merely reading it.
    for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
        if (prop->familyName() == QLatin1String("crate"))
            return prop;
    }
    return nullptr;
}

QString TestUndoState::overlayMark() const
{
    return view()->fileInfoWidget()->findChild<QLabel *>("ModifiedTxt")->text();
}

void TestUndoState::modifiedMarkFollowsTheSteps_data()
{
    // Each word is one operation, followed by the mark it leaves ('+' modified, '-' not):
    // e a step, s a selection (no step), u undo, r redo, S a save. A word n*x repeats x n
    // times.
    QTest::addColumn<QString>("operations");
    // The stack starts clean at index 0. The step moves it to 1 (modified), undo goes back to 0
    // (clean), and redo goes to 1 again (modified).
    QTest::newRow("undo to the saved state") << "e+ u- r+";
    // With an empty stack both actions are disabled, and triggering a disabled action does
    // nothing, so the mark stays off throughout.
    QTest::newRow("a selection changes nothing") << "s- u- r-";
    // The save makes index 1 the clean one. Undo to 0 is therefore a modification, redo to 1 is
    // clean, and the last undo modifies again.
    QTest::newRow("undo past the save") << "e+ S- u+ r- u+";
    // The save is at index 1. After the undo to 0, the new step replaces the saved one at index 1,
    // so no index is clean any more and even index 0 counts as modified.
    QTest::newRow("the save's state dropped by a new step") << "e+ S- u+ e+ u+";
    // Had the selection pushed a step, the redo step would be gone and the last redo could not get
    // back to the saved index 1.
    QTest::newRow("a selection keeps the redo steps") << "e+ S- u+ s+ r-";
    // The stack holds 30 steps: the oldest go, and a saved state among them with them.
    QTest::newRow("up to the undo limit") << "S- 30*e+ 29*u+ u-";
    // The saved state is index 1. The 30th further step makes 31, so the oldest is dropped and the
    // clean index falls to 0; the 31st drops another and the clean state goes with it. Thirty
    // undos then reach index 0, which is still modified.
    QTest::newRow("past the undo limit") << "e+ S- 31*e+ 30*u+";
}

// Plays one row's operations on a window opened without a scene file, checking the mark after
// every single operation and the two menu actions after every word.
void TestUndoState::modifiedMarkFollowsTheSteps()
{
    QFETCH(QString, operations);
    m_window.reset(new MainWindow(QString()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    QUndoStack *stack = m_window->sceneDocument()->undoStack();
    // The user works in the window itself, no dock of another document.
    m_window->setFocus();
    QVERIFY(!m_window->isWindowModified());
    int done = 0;
    for (const QString &word : operations.split(QLatin1Char(' '))) {
        // A word without a count runs once. "30*e+" splits at the star into times 30 and operation
        // "e+".
        int times = 1;
        QString operation = word;
        if (word.contains(QLatin1Char('*'))) {
            times = word.section(QLatin1Char('*'), 0, 0).toInt();
            operation = word.section(QLatin1Char('*'), 1);
        }
        // The first character picks the operation, the second the mark expected after it.
        const QChar kind = operation.at(0);
        const bool modified = operation.at(1) == QLatin1Char('+');
        for (int i = 0; i < times; ++i) {
            // Every operation starts with the user's input.
            QTest::mouseClick(m_window->statusBar(), Qt::LeftButton);
            if (kind == QLatin1Char('e')) {
                // Step overrides neither undo() nor redo(), so it changes nothing in the scene and
                // only the stack's index moves. It goes in through the window, the way this test
                // has the window see each step.
                m_window->pushUndoCommand(new Step(QStringLiteral("Edit")));
            } else if (kind == QLatin1Char('s')) {
                // A selection, as the Edit menu makes one.
                windowAction(*m_window, "actionSelect_Similar")->trigger();
            } else if (kind == QLatin1Char('u')) {
                windowAction(*m_window, "actionUndo")->trigger();
            } else if (kind == QLatin1Char('r')) {
                windowAction(*m_window, "actionRedo")->trigger();
            } else if (kind == QLatin1Char('S')) {
                // Marks the current index as the saved state, which is what a save means to the
                // stack; no file is written.
                stack->setClean();
            }
            // Checked inside the repeat loop, so "30*e+" checks the mark 30 times. The message
            // gives the number of the operation, counted from 0 over the whole row, since the word
            // alone would not tell which repeat failed.
            QVERIFY2(m_window->isWindowModified() == modified,
                     qPrintable(QStringLiteral("after operation %1 (%2)").arg(done).arg(word)));
            ++done;
        }
        // The actions are offered exactly when the stack has a step for them.
        QCOMPARE(windowAction(*m_window, "actionUndo")->isEnabled(), stack->canUndo());
        QCOMPARE(windowAction(*m_window, "actionRedo")->isEnabled(), stack->canRedo());
    }
}

// Follows one move through undo, redo, save and undo again, checking the title mark and the
// overlay's label together with the prop's position.
void TestUndoState::undoingAMoveClearsTheMark()
{
    openExamples();
    QAction *undo = windowAction(*m_window, "actionUndo");
    QAction *redo = windowAction(*m_window, "actionRedo");
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    PropInstance *prop = crate();
    QVERIFY(prop);
    const QVector3 start = prop->position();
    // A click selects the crate: no change to the scene, and no step to undo.
    const QPoint at = view()->mapFromScene(mapTileOf(prop)->sceneBoundingRect().center());
    QTest::mouseMove(view()->viewport(), at);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The exact list is compared, so the click must have hit the crate and selected nothing
    // besides it.
    QCOMPARE(view()->selectedItems(), QList<QGraphicsItem *> { mapTileOf(prop) });
    QVERIFY(!undo->isEnabled());
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(overlayMark(), QString());

    // Arrow keys act on the map view and are sent to it; the Ctrl shortcuts below are sent to the
    // window.
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Right);
    QVERIFY(prop->position() != start);
    QVERIFY(m_window->isWindowModified());
    QCOMPARE(overlayMark(), QStringLiteral("*MODIFIED"));

    // This takes back the only step, which brings the stack to the index the scene was opened at,
    // so the mark has to go.
    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(prop->position(), start);
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(overlayMark(), QString());
    QVERIFY(redo->isEnabled());
    QTest::keyClick(m_window.data(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(prop->position() != start);
    QVERIFY(m_window->isWindowModified());
    // The move was the only step undone, so after its redo none is left.
    QVERIFY(!redo->isEnabled());

    // Saved with the move: undoing it now takes the scene away from what is on disk.
    QTest::keyClick(m_window.data(), Qt::Key_S, Qt::ControlModifier);
    // The save moves the clean state from index 0 to index 1. Undo to 0 now sets the mark and redo
    // to 1 clears it, the reverse of what happened before the save.
    QVERIFY(!m_window->isWindowModified());
    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(prop->position(), start);
    QVERIFY(m_window->isWindowModified());
    QCOMPARE(overlayMark(), QStringLiteral("*MODIFIED"));
    QTest::keyClick(m_window.data(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(!m_window->isWindowModified());

    // Undoing every step leaves nothing to undo.
    while (undo->isEnabled())
        undo->trigger();
    // The loop ends only because the action is disabled at the bottom of the stack; an action left
    // enabled there would keep it running for ever.
    QVERIFY(!m_window->sceneDocument()->undoStack()->canUndo());
    QVERIFY(redo->isEnabled());
}

// Mixes a step made in a dock with one made on the map, to show that both go onto the same history
// and come off in reverse order.
void TestUndoState::undoingEveryStepClearsTheMark()
{
    openExamples();
    PropInstance *prop = crate();
    QVERIFY(prop);
    auto *contents = m_window->findChild<SceneContentsView *>();
    QVERIFY(contents);
    // Taken before the change, so the checks hold whatever number of regions the example scene
    // has.
    const int regions = sceneGroup(m_window->getActiveScene(), SceneDataKind::Region)->rowCount();

    // A region made in the Scene Contents dock and a move: undoing both steps gives back the
    // scene as opened, and the mark goes.
    QTest::mouseClick(contents->findChild<QTreeView *>()->viewport(), Qt::LeftButton);
    contents->findChild<QAction *>("actionCreate_Region")->trigger();
    QCOMPARE(sceneGroup(m_window->getActiveScene(), SceneDataKind::Region)->rowCount(),
             regions + 1);
    QVERIFY(m_window->isWindowModified());

    const QPoint at = view()->mapFromScene(mapTileOf(prop)->sceneBoundingRect().center());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Right);
    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    // The first undo takes back the move, the later of the two steps. The region's step is still
    // applied, so the scene stays modified.
    QVERIFY(m_window->isWindowModified());
    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    // The second undo removes the region and reaches the index the scene was opened at.
    QCOMPARE(sceneGroup(m_window->getActiveScene(), SceneDataKind::Region)->rowCount(), regions);
    QVERIFY(!m_window->isWindowModified());
    QCOMPARE(overlayMark(), QString());
}

// Checks that the Properties dock follows the prop through undo and redo, and that an edit made
// there afterwards starts from the prop's present position.
void TestUndoState::propertiesFollowUndoAndRedo()
{
    openExamples();
    PropInstance *prop = crate();
    QVERIFY(prop);
    const QVector3 start = prop->position();
    const QPoint at = view()->mapFromScene(mapTileOf(prop)->sceneBoundingRect().center());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Right);
    const QVector3 moved = prop->position();
    QVERIFY(moved != start);

    auto *browser = m_window->findChild<PropertyBrowser *>()->findChild<QtTreePropertyBrowser *>();
    QVERIFY(browser);
    // Finds the three rows anew at each call, so no row pointer is kept across an undo that may
    // rebuild them.
    const auto shown = [&] {
        return QVector3(propertyRow(browser, "X")->value().toDouble(),
                        propertyRow(browser, "Y")->value().toDouble(),
                        propertyRow(browser, "Z")->value().toDouble());
    };
    // The dock may catch up a little after the step, so the values are polled, while the prop's
    // own position is compared at once.
    QTRY_COMPARE(shown(), moved);
    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(prop->position(), start);
    QTRY_COMPARE(shown(), start);
    QTest::keyClick(m_window.data(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(prop->position(), moved);
    QTRY_COMPARE(shown(), moved);

    // A value typed after the redo keeps the other coordinates the prop has now.
    QtVariantProperty *y = propertyRow(browser, "Y");
    QVERIFY(y);
    // One more than the present Y: with Y at 7, "8" is typed. int() cuts off a fraction, so the
    // check below holds only for a whole moved.y.
    typeIntoRow(browser, y, QString::number(int(moved.y) + 1));
    // The crate was moved before the edit. A dock still holding the old coordinates would write
    // them back along with the new Y, and X or Z would jump.
    QCOMPARE(prop->position().x, moved.x);
    QCOMPARE(prop->position().y, moved.y + 1);
    QCOMPARE(prop->position().z, moved.z);
}

// One row for each Edit key; the key is stored as an int and cast back to Qt::Key when it is sent.
void TestUndoState::editKeysInAFloatingEditorLeaveTheMap_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("cut") << int(Qt::Key_X);
    QTest::newRow("copy") << int(Qt::Key_C);
    QTest::newRow("paste") << int(Qt::Key_V);
    QTest::newRow("undo") << int(Qt::Key_Z);
}

// Sets up a map on which each of the four keys would have a visible effect, then sends the key to
// a floating editor and checks that the map, the history and the mark are as before.
void TestUndoState::editKeysInAFloatingEditorLeaveTheMap()
{
    QFETCH(int, key);
    openExamples();
    PropInstance *prop = crate();
    QVERIFY(prop);
    const QVector3 start = prop->position();
    // A selected crate, copied and moved, so that each key would change the map.
    const QPoint at = view()->mapFromScene(mapTileOf(prop)->sceneBoundingRect().center());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    view()->setFocus();
    // The copy comes before the move and the save after it. Paste then has something to paste,
    // undo has a step to take back, and the mark starts cleared, so that any change would show.
    QTest::keyClick(m_window.data(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(view(), Qt::Key_Right);
    QTest::keyClick(m_window.data(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!m_window->isWindowModified());
    // Cut would lower this count and paste would raise it; undo would lower the stack index taken
    // next.
    const int props = view()->sceneMap()->propInstances().size();
    const int steps = m_window->sceneDocument()->undoStack()->index();

    auto *editor =
        new ConversationEditor(new ruravor::Conversation, QString(), QStringLiteral("story"),
                               m_window->sceneDocument(), m_window.data(), m_window.data());
    // close() then also deletes the editor, so the pointer is not used after it.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->show();
    // A floating editor is a window of its own, which is the case under test; a docked one would
    // share the main window.
    QVERIFY(editor->isFloating());
    // The user clicks into the editor: it is the active window, its tree has the focus.
    QApplication::setActiveWindow(editor);
    QWidget *tree = editor->findChild<QTreeView *>("nodesTreeView");
    QVERIFY(tree);
    tree->setFocus();
    // Activating a window and moving the focus may take effect only later, so the key is sent once
    // the tree really has the focus.
    QTRY_COMPARE(QApplication::focusWidget(), tree);
    QTest::keyClick(tree, Qt::Key(key), Qt::ControlModifier);

    QCOMPARE(view()->sceneMap()->propInstances().size(), props);
    // Still away from the start: the undo key did not take back the crate's move.
    QVERIFY(prop->position() != start);
    QCOMPARE(m_window->sceneDocument()->undoStack()->index(), steps);
    QVERIFY(!m_window->isWindowModified());
    // A new conversation is unsaved work until its first save: closing it asks.
    DialogScript discard({ DialogScript::press(QStringLiteral("Discard")) });
    // The question opens inside close(), which does not return until it is answered, so the script
    // that presses Discard has to exist by now.
    editor->close();
}

// In this new window nothing has been copied, so Ctrl+V must neither push an empty step nor set
// the mark.
void TestUndoState::pasteOfNothingChangesNothing()
{
    openExamples();
    const int steps = m_window->sceneDocument()->undoStack()->index();
    view()->setFocus();
    QTest::keyClick(m_window.data(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_window->sceneDocument()->undoStack()->index(), steps);
    QVERIFY(!m_window->isWindowModified());
}

// Edit > Undo and Redo act on the history of the document the user is in: a conversation's
// from its editor, the scene's from the window, and are enabled as that history allows.
void TestUndoState::editMenuFollowsTheFocusedDocument()
{
    openExamples();
    PropInstance *prop = crate();
    QVERIFY(prop);
    clickCrate();
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Right);
    const QVector3 moved = prop->position();
    // The move is the scene's one step, so the index taken next is the value that must not change
    // while the conversation is being undone.
    auto *sceneSteps = m_window->sceneDocument()->undoStack();
    const int sceneIndex = sceneSteps->index();
    QAction *undo = m_window->findChild<QAction *>("actionUndo");
    QAction *redo = m_window->findChild<QAction *>("actionRedo");
    QVERIFY(undo && redo);
    QTRY_VERIFY(undo->isEnabled());

    auto *editor =
        new ConversationEditor(new ruravor::Conversation, QString(), QStringLiteral("story"),
                               m_window->sceneDocument(), m_window.data(), m_window.data());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->show();
    QApplication::setActiveWindow(editor);
    auto *name = editor->findChild<QLineEdit *>("nameLineEdit");
    QVERIFY(name);
    name->setFocus();
    // The menu follows the focus, so the actions are looked at only after the name field has it.
    QTRY_COMPARE(QApplication::focusWidget(), name);
    // Nothing done in the conversation yet: nothing to undo from there.
    QVERIFY(!undo->isEnabled());
    QTest::keyClicks(name, QStringLiteral("Gate Talk"));
    // Typing may reach the conversation's history with a delay, so the step is waited for.
    QTRY_VERIFY(editor->undoStack()->canUndo());
    QVERIFY(undo->isEnabled());

    undo->trigger();
    // A single undo empties the field, so the nine characters typed count as one step and not as
    // nine.
    QCOMPARE(name->text(), QString());
    // The scene's index and the crate's position are both checked, to show that this undo left the
    // scene's history alone.
    QCOMPARE(sceneSteps->index(), sceneIndex);
    QCOMPARE(prop->position(), moved);
    QVERIFY(redo->isEnabled());
    redo->trigger();
    QCOMPARE(name->text(), QStringLiteral("Gate Talk"));

    // Back in the window the scene's history is the one.
    QApplication::setActiveWindow(m_window.data());
    view()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), view());
    QVERIFY(undo->isEnabled());
    undo->trigger();
    // Now the same action takes back the crate's move, and the name typed in the conversation
    // stays.
    QCOMPARE(sceneSteps->index(), sceneIndex - 1);
    QVERIFY(prop->position() != moved);
    QCOMPARE(name->text(), QStringLiteral("Gate Talk"));
}

// Opens the history list from its menu action and checks that its rows and current row match the
// stack before and after an undo.
void TestUndoState::undoHistoryShowsTheSteps()
{
    openExamples();
    QAction *show = m_window->findChild<QAction *>("actionUndo_History");
    QVERIFY(show);
    QVERIFY(m_window->menuBar()->findChild<QMenu *>("menuView")->actions().contains(show));
    show->trigger();
    // The list is looked up only after the action was triggered, and then given time to appear.
    auto *history = m_window->findChild<QUndoView *>("undoHistoryView");
    QVERIFY(history);
    QTRY_VERIFY(history->isVisible());

    PropInstance *prop = crate();
    QVERIFY(prop);
    const QPoint at = view()->mapFromScene(mapTileOf(prop)->sceneBoundingRect().center());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Right);
    QUndoStack *stack = m_window->sceneDocument()->undoStack();
    // The list holds the opened state and every step, the last one current.
    QCOMPARE(history->model()->rowCount(), stack->count() + 1);
    // Row 0 stands for the state before the first step, so row numbers equal stack indexes. After
    // the one move there are 2 rows with row 1 current; after the undo row 0 is current.
    QCOMPARE(history->selectionModel()->currentIndex().row(), stack->index());
    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(history->selectionModel()->currentIndex().row(), stack->index());
}

// Builds one text from the scene's definition and a line for each prop on the map, so two states
// can be compared with a plain string comparison.
QString TestUndoState::sceneState() const
{
    // toSceneDef() hands over a new message; the unique_ptr frees it on return, and sorting its
    // tags does not touch the scene.
    const std::unique_ptr<ruravor::SceneDef> scene(m_window->getActiveScene()->toSceneDef());
    // The scene's own tags come back as a set; their order is no content.
    std::sort(scene->mutable_sensetags()->begin(), scene->mutable_sensetags()->end());
    std::string text;
    google::protobuf::TextFormat::PrintToString(*scene, &text);
    QStringList props;
    // Each line has the id, family, position, orientation and level of detail, so moving, adding,
    // removing or changing a prop changes the text.
    for (const PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
        props.append(QStringLiteral("%1 %2 %3,%4,%5 %6 %7")
                         .arg(prop->uniqueId())
                         .arg(prop->familyName())
                         .arg(prop->position().x)
                         .arg(prop->position().y)
                         .arg(prop->position().z)
                         .arg(prop->orientation())
                         .arg(prop->lod()));
    }
    // A prop that was deleted and brought back may come at another place in the container. Sorting
    // the lines makes the text independent of that order; it sorts as text, which is enough as
    // both sides are sorted alike.
    props.sort();
    return QString::fromStdString(text) + props.join(QLatin1Char('\n'));
}

QTreeView *TestUndoState::dataTree() const
{
    return m_window->findChild<SceneDataView *>()->findChild<QTreeView *>("sceneDataTree");
}

// Returns the first row whose text matches exactly. A null group or a name not found gives null,
// so callers can pass the result of a group lookup straight in.
QStandardItem *TestUndoState::pickDataRow(QStandardItem *group, const QString &text) const
{
    for (int row = 0; group && row < group->rowCount(); ++row) {
        QStandardItem *item = group->child(row);
        if (item->text() != text)
            continue;
        auto *dataView = m_window->findChild<SceneDataView *>();
        // The item is made current first, because the click position below is read from the tree's
        // current index.
        dataView->selectItem(item);
        // A row that is not laid out, such as one in a collapsed group, has no valid rectangle; it
        // is then current but not clicked.
        const QRect rect = dataTree()->visualRect(dataTree()->currentIndex());
        if (rect.isValid())
            QTest::mouseClick(dataTree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                              rect.center());
        return item;
    }
    return nullptr;
}

// Selects the crate and leaves the focus in the map view, so the keys a test sends next act on the
// crate.
void TestUndoState::clickCrate()
{
    PropInstance *prop = crate();
    QVERIFY(prop);
    const QPoint at = view()->mapFromScene(mapTileOf(prop)->sceneBoundingRect().center());
    QTest::mouseMove(view()->viewport(), at);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    view()->setFocus();
}

void TestUndoState::selectionAndCopyAreNoSteps()
{
    openExamples();
    QUndoStack *stack = m_window->sceneDocument()->undoStack();
    PropInstance *prop = crate();
    QVERIFY(prop);
    const QVector3 start = prop->position();
    // A move to undo, then clicks and a copy: Undo still takes back the move.
    clickCrate();
    QTest::keyClick(view(), Qt::Key_Right);
    QCOMPARE(stack->count(), 1);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Makes sure that the corner clicked really is empty map and that the click cleared the
    // selection.
    QVERIFY(view()->selectedItems().isEmpty());
    clickCrate();
    QTest::keyClick(m_window.data(), Qt::Key_C, Qt::ControlModifier);
    // Two clicks and a copy later the move is still the only step, so the undo below takes back
    // the move.
    QCOMPARE(stack->count(), 1);
    // The copy did happen; the unchanged step count does not come from a key that went nowhere.
    QCOMPARE(m_window->mapClipboard()->props().size(), 1);
    QTest::keyClick(m_window.data(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(prop->position(), start);
    QVERIFY(!m_window->isWindowModified());
    // The selection stays as the user left it, and a click does not drop the redo.
    QCOMPARE(view()->selectedItems(), QList<QGraphicsItem *> { mapTileOf(prop) });
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Pushing onto a QUndoStack deletes all steps above the current index. A click that pushed one
    // would therefore have removed the redo.
    QVERIFY(stack->canRedo());
    QTest::keyClick(m_window.data(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(prop->position() != start);
    QVERIFY(m_window->isWindowModified());
}

namespace {

// The changes eachChangeIsOneStep() can make. One switch there prepares the scene for the value
// and a second one carries the change out, so a new value needs a case in the second, and in the
// first if it needs a selection.
enum class Change {
    MoveByKey,
    LevelOfDetailByKey,
    DeleteByKey,
    Cut,
    Paste,
    CreateActor,
    CreateTrigger,
    CreateEvent,
    CreateGoal,
    CreateTag,
    DuplicateTrigger,
    DeleteTrigger,
    RenameTrigger,
    EditTrigger,
    RenameVariable,
    DeleteVariable,
    SceneProperties,
    RemoveTeam,
};

} // namespace

// Needed for a test data column of this type, since columns store their values as QVariant. It has
// to stand at global scope, after the enum and before its first use as a column.
Q_DECLARE_METATYPE(Change)

void TestUndoState::eachChangeIsOneStep_data()
{
    QTest::addColumn<Change>("change");
    // The text the step must have on the stack, and so the name the user sees for it.
    QTest::addColumn<QString>("text");
    QTest::newRow("move by key") << Change::MoveByKey << "Move";
    QTest::newRow("level of detail by key") << Change::LevelOfDetailByKey << "Set Level of Detail";
    QTest::newRow("delete by key") << Change::DeleteByKey << "Delete";
    QTest::newRow("cut") << Change::Cut << "Cut Props";
    QTest::newRow("paste") << Change::Paste << "Paste Props";
    QTest::newRow("create actor") << Change::CreateActor << "Create Actor";
    QTest::newRow("create trigger") << Change::CreateTrigger << "Create Trigger";
    QTest::newRow("create event") << Change::CreateEvent << "Create Event";
    QTest::newRow("create goal") << Change::CreateGoal << "Create Goal";
    QTest::newRow("create tag") << Change::CreateTag << "Create Tag";
    QTest::newRow("duplicate trigger") << Change::DuplicateTrigger << "Duplicate Trigger";
    QTest::newRow("delete trigger") << Change::DeleteTrigger << "Delete Trigger";
    QTest::newRow("rename trigger") << Change::RenameTrigger << "Rename Trigger";
    QTest::newRow("edit trigger") << Change::EditTrigger << "Edit Trigger";
    QTest::newRow("rename variable") << Change::RenameVariable << "Rename Variable";
    QTest::newRow("delete variable") << Change::DeleteVariable << "Delete Variable";
    QTest::newRow("scene properties") << Change::SceneProperties << "Edit Scene Properties";
    // The same dialog and step text as the row above, but a removal inside it, which renumbers the
    // teams that follow.
    QTest::newRow("team removed") << Change::RemoveTeam << "Edit Scene Properties";
}

// Runs one change from start to end: prepare it without making a step, take the state, make the
// change, then go through undo, redo and undo and compare the state each time.
void TestUndoState::eachChangeIsOneStep()
{
    QFETCH(Change, change);
    QFETCH(QString, text);
    openExamples();
    SceneDocument *scene = m_window->getActiveScene();
    QUndoStack *stack = m_window->sceneDocument()->undoStack();
    auto *dataView = m_window->findChild<SceneDataView *>();
    const auto dataAction = [&](const char *name) { return dataView->findChild<QAction *>(name); };
    // Whatever the change starts from (a selection, a current row) is no step of its own.
    switch (change) {
    case Change::MoveByKey:
    case Change::LevelOfDetailByKey:
    case Change::DeleteByKey:
    case Change::Cut:
    case Change::Paste:
        clickCrate();
        QTest::keyClick(m_window.data(), Qt::Key_C, Qt::ControlModifier);
        break;
    case Change::DuplicateTrigger:
    case Change::DeleteTrigger:
    case Change::RenameTrigger:
    case Change::EditTrigger:
        // Picking the row makes it current, and the trigger actions below work on the current row.
        QVERIFY(pickDataRow(sceneGroup(scene, SceneDataKind::Trigger), "Guard Warns"));
        break;
    case Change::RenameVariable:
    case Change::DeleteVariable: {
        // A variable no script reads: one in use is not deleted at all.
        auto *spare = new ruravor::TsVariant;
        spare->mutable_variableref_value()->set_scope(ruravor::TsVariableScope_Scene);
        spare->mutable_variableref_value()->set_name("spareCount");
        spare->set_int_value(0);
        scene->names().addVariable(spare);
        // Part of the scene as opened: the steps start from it.
        scene->dataUndo().resetBaseline();
        QVERIFY(pickDataRow(sceneGroup(scene, SceneDataKind::Variable), "spareCount"));
        break;
    }
    default:
        break;
    }
    // The preparation must leave an empty stack; only then does a count of 1 below mean that the
    // change itself was one step.
    QCOMPARE(stack->count(), 0);
    QVERIFY(!m_window->isWindowModified());
    // Taken after the preparation, so for the variable cases it already contains spareCount.
    const QString before = sceneState();

    switch (change) {
    case Change::MoveByKey:
        QTest::keyClick(view(), Qt::Key_Right);
        break;
    case Change::LevelOfDetailByKey:
        // Alt with a digit sets the level of detail.
        QTest::keyClick(view(), crate()->lod() == 2 ? Qt::Key_2 : Qt::Key_3, Qt::AltModifier);
        break;
    case Change::DeleteByKey:
        QTest::keyClick(view(), Qt::Key_Delete);
        break;
    case Change::Cut:
        QTest::keyClick(m_window.data(), Qt::Key_X, Qt::ControlModifier);
        break;
    case Change::Paste:
        // There is something to paste because the preparation copied the crate.
        QTest::keyClick(m_window.data(), Qt::Key_V, Qt::ControlModifier);
        break;
    case Change::CreateActor:
        // This action is in the Scene Contents dock; the other create actions are looked up in the
        // Scene Data dock.
        m_window->findChild<SceneContentsView *>()
            ->findChild<QAction *>("actionCreate_Actor")
            ->trigger();
        break;
    case Change::CreateTrigger:
        dataAction("actionCreate_Trigger")->trigger();
        break;
    case Change::CreateEvent:
        dataAction("actionCreate_Trigger_Event")->trigger();
        break;
    case Change::CreateGoal:
        dataAction("actionCreate_Scene_Goal")->trigger();
        break;
    case Change::CreateTag:
        dataAction("actionCreate_Tag")->trigger();
        break;
    case Change::DuplicateTrigger:
        dataAction("actionDuplicate_Trigger")->trigger();
        break;
    case Change::DeleteTrigger:
    case Change::DeleteVariable: {
        // The confirmation opens inside trigger(), so the script that presses Yes must be in place
        // before the action runs.
        DialogScript script({ DialogScript::press("Yes") });
        dataAction("actionDelete_Item")->trigger();
        QTRY_VERIFY(script.done());
        break;
    }
    // The row is looked up again here. If it were missing, nothing would be renamed and the
    // comparison of the two states below would fail.
    case Change::RenameTrigger:
        // As the tree's editor commits a typed name.
        if (QStandardItem *row =
                pickDataRow(sceneGroup(scene, SceneDataKind::Trigger), "Guard Warns"))
            row->model()->setData(row->index(), QStringLiteral("Guard Shouts"));
        break;
    case Change::EditTrigger: {
        // The row picked in the preparation has opened the trigger's panel; the check box clicked
        // next belongs to it.
        QVERIFY(qobject_cast<SceneDataTrigger *>(dataView->editorWidget));
        auto *box = dataView->editorWidget->findChild<QCheckBox *>("activeAtMapStartBox");
        QVERIFY(box);
        QTest::mouseClick(box, Qt::LeftButton);
        break;
    }
    case Change::RenameVariable: {
        // The box that lists the scripts renamed comes once the edit is done.
        DialogScript script({ DialogScript::press("OK") });
        // This renames guardWarnings, which scripts use, and not the spareCount row picked before.
        // The box that is waited for lists the scripts changed, so a variable without uses would
        // not do.
        pickDataRow(sceneGroup(scene, SceneDataKind::Variable), "guardWarnings")
            ->setText("warningsGiven");
        QTRY_COMPARE(script.shown(), 1);
        break;
    }
    case Change::SceneProperties:
    case Change::RemoveTeam: {
        const bool removeTeam = change == Change::RemoveTeam;
        // A box that lists names the scene no longer has is closed after the dialog.
        DialogScript script({ [removeTeam](QWidget *modal) {
            // The script calls this with the modal widget on show. Anything but a QDialog is left
            // alone.
            auto *dialog = qobject_cast<QDialog *>(modal);
            if (!dialog)
                return;
            if (removeTeam) {
                auto *tabs = dialog->findChild<QTabWidget *>();
                QWidget *page = dialog->findChild<QWidget *>("sceneTeamsTab");
                QVERIFY(tabs && page);
                // The teams page is brought to the front first, so that its table and button are
                // on show when they are used.
                tabs->setCurrentWidget(page);
                auto *table = dialog->findChild<QTableView *>("TeamRelationTable");
                QVERIFY(table);
                // The second team, whose removal renumbers the ones after it.
                table->setCurrentIndex(table->model()->index(2, 4));
                QTest::mouseClick(dialog->findChild<QAbstractButton *>("removeButton"),
                                  Qt::LeftButton);
            } else {
                QTest::keyClicks(dialog->findChild<QLineEdit *>("TitleBox"), " at night");
            }
            // OK applies the edit and closes the dialog, which lets the trigger() that opened it
            // return.
            dialog->findChild<QDialogButtonBox *>("buttonBox")
                ->button(QDialogButtonBox::Ok)
                ->click();
        } });
        windowAction(*m_window, "actionEdit_Scene_Properties")->trigger();
        // At least one, not exactly one: besides the dialog, a box of names the scene lost may
        // have come up.
        QVERIFY(script.shown() >= 1);
        break;
    }
    }

    const QString after = sceneState();
    // A change that did nothing would pass the undo checks below without proving anything, so the
    // two states must differ.
    QVERIFY(after != before);
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->undoText(), text);
    QVERIFY(m_window->isWindowModified());

    // Undo gives back everything as it was, and with it the saved state; Redo the change.
    // The user is in a view of the scene: the dock of its data.
    QApplication::setActiveWindow(m_window.data());
    dataTree()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), dataTree());
    windowAction(*m_window, "actionUndo")->trigger();
    // The whole scene is compared, not just the object changed, so a side effect that the undo
    // missed fails here too.
    QCOMPARE(sceneState(), before);
    QVERIFY(!m_window->isWindowModified());
    windowAction(*m_window, "actionRedo")->trigger();
    QCOMPARE(sceneState(), after);
    QVERIFY(m_window->isWindowModified());
    // A second undo shows that the redo left a step that can be taken back again, with the objects
    // it put in place.
    windowAction(*m_window, "actionUndo")->trigger();
    QCOMPARE(sceneState(), before);
    // No freed object stays on show: each row of both docks stands for an object the scene
    // holds, and they paint.
    QApplication::processEvents();
    // The list of faults is compared with an empty string, so a failure prints which rows are
    // stale.
    QCOMPARE(staleRows(), QString());
    // grab() paints the whole dock at once, so each visible row is drawn now and not at some later
    // repaint.
    m_window->findChild<SceneDataView *>()->grab();
    m_window->findChild<SceneContentsView *>()->grab();
}

// Checks the two docks in different ways. Scene Contents rows hold object addresses, which must
// match those the scene holds. Scene Data rows hold an id, which the model must still know. The
// Properties dock's region and route are then looked up among the live addresses.
QString TestUndoState::staleRows() const
{
    SceneDocument *scene = m_window->getActiveScene();
    QStringList faults;
    // Collects what the getter returns for row 0, 1, 2 and so on, and stops at the first null, so
    // it relies on getters that give null past the last row.
    const auto objects = [](auto at) {
        QList<const void *> held;
        for (int row = 0; const void *object = at(row); ++row)
            held.append(object);
        return held;
    };
    QList<const void *> interactable;
    for (const PropInstance *prop : scene->actors().getInteractableProps())
        interactable.append(prop);
    // The objects the scene holds now, by the kind number that the groups of the Scene Contents
    // tree carry.
    const QHash<int, QList<const void *>> live {
        { int(SceneDataKind::Actor),
          objects([scene](int row) { return scene->actors().getActorAt(row); }) },
        { int(SceneDataKind::InteractableProp), interactable },
        { int(SceneDataKind::Region),
          objects([scene](int row) { return scene->mapObjects().getRegionAt(row); }) },
        { int(SceneDataKind::Path),
          objects([scene](int row) { return scene->mapObjects().getPatrolRouteAt(row); }) },
    };
    const QStandardItemModel *contents =
        m_window->findChild<SceneContentsView *>()->contentsTree->itemModel();
    for (int g = 0; g < contents->rowCount(); ++g) {
        const QStandardItem *group = contents->item(g);
        const int kind = group->data(SceneTreeView::KindRole).toInt();
        QList<const void *> shown;
        // The addresses are only compared and never followed, so the check itself does no harm
        // when a row points at a freed object.
        for (int r = 0; r < group->rowCount(); ++r)
            shown.append(group->child(r)->data(SceneTreeView::ObjectRole).value<void *>());
        // A kind missing from the table gives an empty list, so any row in such a group is
        // reported.
        QList<const void *> held = live.value(kind);
        // Sorting makes the order of the rows irrelevant, but not their number: two rows for one
        // object, or an object without a row, still make the lists differ.
        std::sort(shown.begin(), shown.end());
        std::sort(held.begin(), held.end());
        // The counts in the message can be equal, namely when a row points at an object that was
        // replaced by another.
        if (shown != held)
            faults << QStringLiteral("Scene Contents' %1: %2 rows for %3 objects held")
                          .arg(group->text())
                          .arg(shown.size())
                          .arg(held.size());
    }
    const QStandardItemModel *data =
        m_window->findChild<SceneDataView *>()->sceneDataTree->itemModel();
    const SceneModel *model = scene->sceneModel();
    for (int g = 0; g < data->rowCount(); ++g) {
        const QStandardItem *group = data->item(g);
        const auto kind = SceneDataKind(group->data(SceneTreeView::KindRole).toInt());
        for (int r = 0; r < group->rowCount(); ++r) {
            const QStandardItem *row = group->child(r);
            const QVariant object = row->data(SceneTreeView::ObjectRole);
            // Triggers are looked up by a text id, the other kinds by a number, for which an empty
            // name means that the model has no such object. A group that is none of variable,
            // event or tag is looked up as a goal.
            const bool held = kind == SceneDataKind::Trigger
                ? model->findTrigger(object.toString()) != nullptr
                : !model
                       ->dataName(kind == SceneDataKind::Variable    ? SceneObjectKind::Variable
                                      : kind == SceneDataKind::Event ? SceneObjectKind::Event
                                      : kind == SceneDataKind::Tag   ? SceneObjectKind::Tag
                                                                     : SceneObjectKind::Goal,
                                  object.toInt())
                       .isEmpty();
            if (!held)
                faults << QStringLiteral("Scene Data's %1 row \"%2\" stands for nothing")
                              .arg(group->text(), row->text());
        }
    }
    const PropertyBrowser *dock = m_window->findChild<PropertyBrowser *>();
    // Nothing shown is fine. A region that is shown must be one the scene holds at this moment,
    // again compared by address.
    if (const RegionData *region = dock->selectedRegion();
        region && !live.value(int(SceneDataKind::Region)).contains(region))
        faults << QStringLiteral("the Properties dock shows a region the scene lost");
    if (const RouteData *route = dock->activePatrolRoute();
        route && !live.value(int(SceneDataKind::Path)).contains(route))
        faults << QStringLiteral("the Properties dock shows a route the scene lost");
    return faults.join(QLatin1Char('\n'));
}

// Takes the Scene Data dock through a rename, a creation and an edit, each undone, and checks that
// the tree, the use counts and the panel agree with the scene after each.
void TestUndoState::sceneDataDockFollowsUndo()
{
    openExamples();
    SceneDocument *scene = m_window->getActiveScene();
    auto *dataView = m_window->findChild<SceneDataView *>();
    QStandardItem *row = pickDataRow(sceneGroup(scene, SceneDataKind::Variable), "guardWarnings");
    QVERIFY(row);
    // The number of uses before the rename. It has to move to the new name as a whole and come
    // back as a whole on undo.
    const int uses =
        scene->sceneModel()->nameUses().count(SceneNameKind::Variable, "guardWarnings");
    QVERIFY(uses > 0);
    // Two presses for the two renames in this test: shown() reaches 1 after the first and 2 after
    // the second.
    DialogScript renamed({ DialogScript::press("OK"), DialogScript::press("OK") });
    row->setText("warningsGiven");
    QTRY_COMPARE(renamed.shown(), 1);
    QCOMPARE(scene->sceneModel()->nameUses().count(SceneNameKind::Variable, "warningsGiven"), uses);

    windowAction(*m_window, "actionUndo")->trigger();
    // The row, the counts and the panel's "Used In" list show the old name again; a rename
    // typed now starts from it.
    QVERIFY(pickDataRow(sceneGroup(scene, SceneDataKind::Variable), "guardWarnings"));
    QCOMPARE(scene->sceneModel()->nameUses().count(SceneNameKind::Variable, "guardWarnings"), uses);
    // No use may stay under the name that was undone, or the counts would list a variable that
    // does not exist.
    QCOMPARE(scene->sceneModel()->nameUses().count(SceneNameKind::Variable, "warningsGiven"), 0);
    auto *usedIn = dataView->findChild<QListWidget *>("usedInList");
    QVERIFY(usedIn);
    QTRY_COMPARE(usedIn->count(), uses);
    // The row is looked up again instead of using the pointer from before the undo, which may have
    // replaced the item.
    pickDataRow(sceneGroup(scene, SceneDataKind::Variable), "guardWarnings")
        ->setText("timesWarned");
    QTRY_COMPARE(renamed.shown(), 2);
    // The second rename finds all the uses under the restored name, so the undo brought back the
    // scripts' references as well as the row.
    QCOMPARE(scene->sceneModel()->nameUses().count(SceneNameKind::Variable, "timesWarned"), uses);
    QCOMPARE(m_window->sceneDocument()->undoStack()->undoText(), QStringLiteral("Rename Variable"));

    // A trigger created and shown, then undone: the panel lets it go, the row goes.
    const int triggers = sceneGroup(scene, SceneDataKind::Trigger)->rowCount();
    dataView->findChild<QAction *>("actionCreate_Trigger")->trigger();
    QCOMPARE(sceneGroup(scene, SceneDataKind::Trigger)->rowCount(), triggers + 1);
    windowAction(*m_window, "actionUndo")->trigger();
    QCOMPARE(sceneGroup(scene, SceneDataKind::Trigger)->rowCount(), triggers);
    // The tree and the model are both counted, since a row could go while the trigger stays, or
    // the other way round.
    QCOMPARE(int(scene->sceneModel()->order(SceneObjectKind::Trigger).size()), triggers);
    QApplication::processEvents();
    // The trigger shown in the panel after a redo is the live one.
    windowAction(*m_window, "actionRedo")->trigger();
    QCOMPARE(sceneGroup(scene, SceneDataKind::Trigger)->rowCount(), triggers + 1);
    // The redo has to bring the trigger back under the name it was created with.
    QVERIFY(pickDataRow(sceneGroup(scene, SceneDataKind::Trigger), "NewTrigger 1"));
    QVERIFY(qobject_cast<SceneDataTrigger *>(dataView->editorWidget));
    auto *box = dataView->editorWidget->findChild<QCheckBox *>("activeAtMapStartBox");
    QVERIFY(box);
    QTest::mouseClick(box, Qt::LeftButton);
    // A new step on the stack shows that the click reached the trigger in the scene and not one
    // left over from before the undo.
    QCOMPARE(m_window->sceneDocument()->undoStack()->undoText(), QStringLiteral("Edit Trigger"));

    // An edit of the first trigger undone: the panel and the current row stay on that trigger.
    QVERIFY(pickDataRow(sceneGroup(scene, SceneDataKind::Trigger), "Guard Warns"));
    // Searched for again because another row was picked; the box found before belonged to the
    // other trigger's panel.
    auto *guardBox = dataView->editorWidget->findChild<QCheckBox *>("activeAtMapStartBox");
    QVERIFY(guardBox);
    QTest::mouseClick(guardBox, Qt::LeftButton);
    QCOMPARE(m_window->sceneDocument()->undoStack()->undoText(), QStringLiteral("Edit Trigger"));
    windowAction(*m_window, "actionUndo")->trigger();
    // The panel is read again after the undo, which may have built a new one, so neither guardBox
    // nor the earlier panel is used from here on.
    auto *shown = qobject_cast<SceneDataTrigger *>(dataView->editorWidget);
    QVERIFY(shown && shown->trigger());
    QCOMPARE(shown->trigger()->name, QStringLiteral("Guard Warns"));
    QCOMPARE(dataTree()->currentIndex().data().toString(), QStringLiteral("Guard Warns"));
}

// Shows that a step keeps the objects it was made on: undo and redo are run while the selection is
// empty and must still act on the crate alone.
void TestUndoState::stepsOnTheSelectionKeepTheirObjects()
{
    openExamples();
    PropInstance *prop = crate();
    QVERIFY(prop);
    const QVector3 start = prop->position();
    const int props = view()->sceneMap()->propInstances().size();
    clickCrate();
    QTest::keyClick(view(), Qt::Key_Right);
    const QVector3 moved = prop->position();
    // Another selection before the undo: the move still takes back the crate only.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // At this point nothing is selected, so a step that asked for the current selection would move
    // nothing.
    windowAction(*m_window, "actionUndo")->trigger();
    QCOMPARE(prop->position(), start);
    windowAction(*m_window, "actionRedo")->trigger();
    QCOMPARE(prop->position(), moved);

    // A delete redone with nothing selected deletes the crate again, and nothing else.
    clickCrate();
    // The id is taken before the delete and used for the checks after it, where the old pointer
    // may no longer be the prop on the map.
    const int uniqueId = prop->uniqueId();
    QTest::keyClick(view(), Qt::Key_Delete);
    QCOMPARE(view()->sceneMap()->propInstances().size(), props - 1);
    windowAction(*m_window, "actionUndo")->trigger();
    QCOMPARE(view()->sceneMap()->propInstances().size(), props);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(view()->selectedItems().isEmpty());
    windowAction(*m_window, "actionRedo")->trigger();
    QCOMPARE(view()->sceneMap()->propInstances().size(), props - 1);
    // Together with the count, which is one lower, this shows that the crate went and no other
    // prop did.
    QVERIFY(!view()->sceneMap()->propInstances().contains(uniqueId));
    windowAction(*m_window, "actionUndo")->trigger();
    // The last undo brings the prop back under the same id, which later steps and references can
    // rely on.
    QVERIFY(view()->sceneMap()->propInstances().contains(uniqueId));
}

// Provides a main() that creates the QApplication and runs the tests. The .moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestUndoState)
#include "tst_undostate.moc"
