/*
 * Works the scene data dock with mouse clicks, typed keys and named actions, then compares what
 * came of it in the rows, the scene model, the undo history and the saved file. init() opens a new
 * fixture for each run of a test and cleanup() deletes it, so no test depends on what another left
 * behind. A test usually finds its rows with row(), picks them with select() or clickRow(),
 * triggers an action, and calls settle() before it reads results that arrive through queued work.
 * A MessageLog has to exist before the action that raises a message box, because it records the
 * boxes the test then checks.
 */
#include "appfixtures.h"
#include "contentpackdialoghooks.h"
#include "mainwindow.h"
#include "modaldriver.h"
#include "projectfileindex.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "qtproperty.h"
#include "qtvariantpropertymanager.h"
#include "ruravor.pb.h"
#include "scenecontentsmodel.h"
#include "scenecontentsview.h"
#include "scenedatamodel.h"
#include "scenedatatree.h"
#include "scenedatatrigger.h"
#include "scenedatavariable.h"
#include "scenedataview.h"
#include "scenedocksfixture.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenetreeview.h"
#include "scenewindow.h"
#include "scratchpad.h"
#include "scratchpaddocument.h"
#include "tests/propertiesdock/pagesheet.h"
#include "triggerdata.h"
#include "triggermodel.h"
#include "triggerviews.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItem>
#include <QToolButton>
#include <QUndoStack>
#include <QtTest>

// The scene data dock as a user works it, in the window on a scene of every row kind: creating,
// renaming, reordering and deleting rows, and what reaches the scripts and the saved file.
class TestSceneDataDock : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name. init() and cleanup() run around each test function, and
    // around each data row of one that has a _data slot. A _data slot is not a test itself: it
    // fills the table for the test whose name it extends, so the two names have to change
    // together.
    void init();
    void cleanup();
    void createsEachKind();
    void newVariableNameTakesOnlyAllowedCharacters();
    void renamingAVariableRenamesItsReads();
    void valueEditedInThePanelReachesTheScratchpad();
    void deleteRefusesWhatIsInUse_data();
    void deleteRefusesWhatIsInUse();
    void mixedSelectionDeletesTriggersFirst();
    void deletingTheShownTriggerClearsTheEditor();
    void manyRowsGoInOneStep();
    void triggerStepsAreUndoneAndSaved_data();
    void triggerStepsAreUndoneAndSaved();
    void storyVariableRenameReachesTheScripts();
    void renamingATagRenamesItWhereItIsCarried_data();
    void renamingATagRenamesItWhereItIsCarried();
    void refreshCountsTheUsesAgain();
    void listTakesTheSpaceNoPanelUses();
    void listFollowsTheRowOfAContextMenu();
    void eachRowOffersOneDelete();
    void selectedNamesGoTogether_data();
    void selectedNamesGoTogether();
    void usedInListsTheMostRecentUseFirst();
    void pasteNeedsCopiedTriggers();
    void emptiedNameGoesBack_data();
    void emptiedNameGoesBack();
    void rowsFollowTheModel();
    void goalPanelEditsTheModel();
    void docksLetGoOfWhatGoes_data();
    void docksLetGoOfWhatGoes();

private:
    // Finds an action of the dock by its object name, searching the view's children at any depth.
    // Triggering it runs what the menu entry would, without the menu being opened. The result is
    // null for a name that matches nothing and callers use it unchecked, so the names must match
    // those of the view.
    QAction *action(const char *name) const
    {
        return m_fixture->dataView()->findChild<QAction *>(QLatin1String(name));
    }
    // Looks through the direct children of a group for an exact, case-sensitive text and gives the
    // first match. Null means that there is no such row, and tests rely on this both to find a row
    // and to prove that one has gone. After a delete they look the name up again instead of
    // reading the old item pointer.
    QStandardItem *row(QStandardItem *group, const QString &text) const
    {
        for (int i = 0; i < group->rowCount(); ++i) {
            if (group->child(i)->text() == text)
                return group->child(i);
        }
        return nullptr;
    }
    // Selects the rows in that order, as with control-clicks.
    void select(const QList<QStandardItem *> &rows)
    {
        // A failed check in this helper returns from the helper and not from the test that called
        // it. The failure is still recorded.
        SceneDataView *view = m_fixture->dataView();
        // A control-click toggles a row, so a row still selected from earlier would be dropped by
        // its click instead of added. Clearing first makes the final selection just the rows
        // passed in.
        view->sceneDataTree->clearSelection();
        for (QStandardItem *item : rows) {
            const QModelIndex index = viewIndex(view, item);
            QVERIFY(index.isValid());
            // Scrolling comes before visualRect() is read, because that rectangle is in viewport
            // coordinates and moves with the scroll position. A row below the visible part would
            // otherwise be clicked at a point outside the viewport. scrollTo() also expands the
            // row's parents.
            view->sceneDataTree->scrollTo(index);
            QTest::mouseClick(view->sceneDataTree->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              view->sceneDataTree->visualRect(index).center());
        }
    }

    // Owned by the test object: made in init(), deleted and set to null in cleanup(). Item, model
    // and view pointers a test takes from it are good for that one run.
    SceneDocksFixture *m_fixture = nullptr;
};

void TestSceneDataDock::init()
{
    // If the scene does not open, the check fails here and Qt Test skips the test function, so the
    // tests can use the fixture's scene and window without checking them.
    m_fixture = new SceneDocksFixture;
    QVERIFY(m_fixture->open());
}

void TestSceneDataDock::cleanup()
{
    // The fixture goes before settle() is called, so that events left over from taking it down are
    // handled here and not in the middle of the next test.
    delete m_fixture;
    m_fixture = nullptr;
    settle();
}

void TestSceneDataDock::createsEachKind()
{
    // Each entry of the table names an action, the group that should grow and the text the new row
    // should carry. Create Trigger stands twice in it because the second run has to step past the
    // name the first one took, giving "NewTrigger 2".
    SceneDocument *scene = m_fixture->scene();
    struct Step
    {
        const char *action;
        QStandardItem *group;
        QString text;
    };
    const QList<Step> steps = {
        { "actionCreate_Trigger", sceneGroup(scene, SceneDataKind::Trigger),
          QStringLiteral("NewTrigger 1") },
        { "actionCreate_Trigger", sceneGroup(scene, SceneDataKind::Trigger),
          QStringLiteral("NewTrigger 2") },
        { "actionCreate_Trigger_Event", sceneGroup(scene, SceneDataKind::Event),
          QStringLiteral("New Event") },
        { "actionCreate_Tag", sceneGroup(scene, SceneDataKind::Tag), QStringLiteral("New Tag") },
        { "actionCreate_Scene_Goal", sceneGroup(scene, SceneDataKind::Goal),
          QStringLiteral("New Scene Goal") },
    };
    for (const Step &step : steps) {
        // Marking the history clean on each pass makes the modified check below speak for this
        // step alone. Without it the first creation would leave the window modified and the later
        // passes would succeed whatever their action did.
        m_fixture->window()->sceneDocument()->undoStack()->setClean();
        // The count before the action is also the index of the row it appends. With three
        // triggers, rows is 3 and the new trigger is read at child(3).
        const int rows = step.group->rowCount();
        action(step.action)->trigger();
        QCOMPARE(step.group->rowCount(), rows + 1);
        QCOMPARE(step.group->child(rows)->text(), step.text);
        QVERIFY2(m_fixture->window()->isWindowModified(), step.action);
        // A new trigger is the current row, its editor beside the list.
        if (step.group == sceneGroup(scene, SceneDataKind::Trigger)) {
            SceneDataView *view = m_fixture->dataView();
            QCOMPARE(view->sceneDataTree->currentIndex(), viewIndex(view, step.group->child(rows)));
            QVERIFY(qobject_cast<SceneDataTrigger *>(view->editorWidget));
        }
    }
    // The scene opens with three triggers, so children 3 and 4 are the two made above. Their
    // identifiers have to be filled in and different, since triggers are looked up by identifier
    // elsewhere in the dock.
    const QStringList triggerIds = { sceneGroup(scene, SceneDataKind::Trigger)
                                         ->child(3)
                                         ->data(SceneTreeView::ObjectRole)
                                         .toString(),
                                     sceneGroup(scene, SceneDataKind::Trigger)
                                         ->child(4)
                                         ->data(SceneTreeView::ObjectRole)
                                         .toString() };
    QVERIFY(!triggerIds.at(0).isEmpty());
    QVERIFY(triggerIds.at(0) != triggerIds.at(1));

    // A second "New Tag" adds no row and no step: the scene stores each of its tags once.
    const int tags = sceneGroup(scene, SceneDataKind::Tag)->rowCount();
    // The count of steps is taken as well as the count of rows, because an action that pushed an
    // empty step would leave the rows alone but still give the user an Undo that does nothing.
    const int stepCount = scene->undoStack()->count();
    action("actionCreate_Tag")->trigger();
    QCOMPARE(sceneGroup(scene, SceneDataKind::Tag)->rowCount(), tags);
    QCOMPARE(scene->sceneModel()->nameUses().count(SceneNameKind::Tag, QStringLiteral("New Tag")),
             1);
    QCOMPARE(scene->undoStack()->count(), stepCount);

    // A number a trigger was renamed away from is free again.
    QStandardItem *renamed = sceneGroup(scene, SceneDataKind::Trigger)->child(3);
    // child(3) is "NewTrigger 1". Renamed to "Patrol" it gives up the number 1 while "NewTrigger
    // 2" keeps its own, so the next trigger takes the lowest free number. It is appended at
    // child(5) as "NewTrigger 1", not as "NewTrigger 3".
    renamed->model()->setData(renamed->index(), QStringLiteral("Patrol"));
    action("actionCreate_Trigger")->trigger();
    QCOMPARE(sceneGroup(scene, SceneDataKind::Trigger)->child(5)->text(),
             QStringLiteral("NewTrigger 1"));

    QVERIFY(m_fixture->window()->saveScene());
    const ruravor::SceneDef saved = m_fixture->savedScene();
    // Three triggers from the scene, two from the table and one made after the rename give six.
    // Index 4 is still "NewTrigger 2", which shows that the later rename and creation did not
    // disturb the saved order. New events and goals are expected at the end of their lists.
    QCOMPARE(saved.triggers_size(), 6);
    QCOMPARE(saved.triggers(4).name(), std::string("NewTrigger 2"));
    QCOMPARE(saved.mapevents(saved.mapevents_size() - 1), std::string("New Event"));
    QCOMPARE(saved.goals(saved.goals_size() - 1).name(), std::string("New Scene Goal"));
}

void TestSceneDataDock::newVariableNameTakesOnlyAllowedCharacters()
{
    SceneDocument *scene = m_fixture->scene();
    m_fixture->window()->sceneDocument()->undoStack()->setClean();
    // Starts as true so that the check after the dialog fails if the driver never ran: only the
    // driver, seeing a disabled OK button on an empty field, can make it false.
    bool okWhileEmpty = true;
    // The driver has to be in place before the action is triggered, since the name is asked for in
    // a modal dialog and control comes back to the test when that dialog has closed. The function
    // given here gets the dialog, types into it and accepts it.
    ModalDriver driver([&](QWidget *modal) {
        auto *name = modal->findChild<QLineEdit *>();
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        QVERIFY(name && buttons);
        okWhileEmpty = buttons->button(QDialogButtonBox::Ok)->isEnabled();
        // Key by key, so that the field can turn away single characters. The space and the dot are
        // dropped and "a b.c-1_" arrives as "abc-1_", while letters, the digit, the hyphen and the
        // underscore stay.
        QTest::keyClicks(name, QStringLiteral("a b.c-1_"));
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    action("actionCreate_Variable")->trigger();
    QVERIFY(!okWhileEmpty);
    const int last = sceneGroup(scene, SceneDataKind::Variable)->rowCount() - 1;
    QCOMPARE(sceneGroup(scene, SceneDataKind::Variable)->child(last)->text(),
             QStringLiteral("abc-1_"));
    QVERIFY(m_fixture->window()->isWindowModified());
    QVERIFY(m_fixture->window()->saveScene());
    const ruravor::SceneDef saved = m_fixture->savedScene();
    // In the file a variable is a variant whose reference part holds the name and the scope, with
    // the value beside it. A variable made with nothing but a name is saved with scene scope and
    // an integer value.
    const ruravor::TsVariant &added = saved.variables(saved.variables_size() - 1);
    QCOMPARE(added.variableref_value().name(), std::string("abc-1_"));
    QCOMPARE(added.variableref_value().scope(), ruravor::TsVariableScope_Scene);
    QVERIFY(added.has_int_value());
}

void TestSceneDataDock::renamingAVariableRenamesItsReads()
{
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    // The item is kept across the rename and read again afterwards. The row must therefore change
    // its text in place: a rename that removed the row and added another would not pass.
    QStandardItem *alarm = row(sceneGroup(scene, SceneDataKind::Variable), QStringLiteral("alarm"));
    QVERIFY(alarm);
    // The reads are literal name arguments inside the scripts, one in each of two triggers. Taking
    // them before the rename proves that there are two to change, so the comparison after it
    // cannot succeed on an empty list.
    QCOMPARE(stringArguments(scene, QStringLiteral("Get Variable (int)")),
             QStringList({ "alarm", "alarm" }));
    clickRow(view, alarm);
    QVERIFY(qobject_cast<SceneDataVariable *>(view->editorWidget));
    m_fixture->window()->sceneDocument()->undoStack()->setClean();

    QTest::keyClick(view->sceneDataTree, Qt::Key_F2);
    // The in-place editor is a child of the tree's viewport, not of the tree's item, and exists
    // only while the edit is open. It has to be looked up after F2 and not used once Return has
    // been handled.
    auto *editor = view->sceneDataTree->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    // Set up before Return is typed, because the rename ends with a message box and the log has to
    // be there to take it.
    MessageLog log;
    QTest::keyClicks(editor, QStringLiteral("alert"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();

    // The rename ends with what it changed, once the row's edit is done.
    QTRY_COMPARE(log.boxes.size(), 1);
    QCOMPARE(log.boxes,
             QStringList { "Renamed: \"alarm\" is now \"alert\" in:\nTrigger \"Open Gate\"\n"
                           "Trigger \"Sound Alarm\"" });
    QCOMPARE(alarm->text(), QStringLiteral("alert"));
    QCOMPARE(stringArguments(scene, QStringLiteral("Get Variable (int)")),
             QStringList({ "alert", "alert" }));
    QVERIFY(m_fixture->window()->isWindowModified());
    QVERIFY(m_fixture->window()->saveScene());
    const ruravor::SceneDef saved = m_fixture->savedScene();
    QCOMPARE(saved.variables(0).variableref_value().name(), std::string("alert"));
    // The path leads to one of those reads: the first operation in the conditions of the first
    // trigger has a call as its first argument, and that call's first argument is the variable's
    // name. The script in the file must carry the new name, not just the variable's own entry.
    QCOMPARE(saved.triggers(0).conditions().ops(0).args(0).call_value().args(0).string_value(),
             std::string("alert"));
}

void TestSceneDataDock::valueEditedInThePanelReachesTheScratchpad()
{
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    // The scratchpad gets a variable of the same name with the value 0. The later 7 can then have
    // come only through the panel's edit, and the test shows that the scratchpad's entry is
    // matched to the scene's variable by name.
    ruravor::ScratchpadDef pad;
    ruravor::TsVariant *entry = pad.add_scene_variables();
    entry->mutable_variableref_value()->set_name("alarm");
    entry->set_int_value(0);
    Scratchpad::document()->edit(QStringLiteral("Values"),
                                 [&pad](ruravor::ScratchpadDef &held) { held = pad; });
    // The scratchpad is static state that outlives the fixture. The guard runs on each way out
    // from here, including the early return of a failed check, so the entry does not leak into the
    // tests that follow.
    const auto restore = qScopeGuard([] { Scratchpad::resetStatics(); });

    QStandardItem *alarm = row(sceneGroup(scene, SceneDataKind::Variable), QStringLiteral("alarm"));
    clickRow(view, alarm);
    auto *panel = qobject_cast<SceneDataVariable *>(view->editorWidget);
    QVERIFY(panel);
    auto *sheet = panel->findChild<PropertyBrowser *>();
    QVERIFY(sheet);
    QtProperty *value = nullptr;
    // The sheet's properties are found by the label the user sees, so this depends on the text
    // "Int Value". The pointer stays null when no property has that label, and the check after the
    // loop stops the test before it is used.
    for (QtProperty *property : sheet->variantManager()->properties()) {
        if (property->propertyName() == QLatin1String("Int Value"))
            value = property;
    }
    QVERIFY(value);
    m_fixture->window()->sceneDocument()->undoStack()->setClean();
    // The value is set on the property manager, the object that holds the sheet's values, and the
    // panel has to hear of it from there. Nothing is typed, so this covers the way from the sheet
    // to the scene and not the field's own editor.
    sheet->variantManager()->setValue(value, 7);
    settle();

    // An edit of the value is not a rename. The scratchpad and the saved file take the 7, while
    // the row's text and the two reads in the scripts keep the name "alarm".
    QCOMPARE(Scratchpad::activeScratchpad()->scene_variables(0).int_value(), 7);
    QCOMPARE(alarm->text(), QStringLiteral("alarm"));
    QCOMPARE(stringArguments(scene, QStringLiteral("Get Variable (int)")),
             QStringList({ "alarm", "alarm" }));
    QVERIFY(m_fixture->window()->isWindowModified());
    QVERIFY(m_fixture->window()->saveScene());
    QCOMPARE(m_fixture->savedScene().variables(0).int_value(), 7);
}

void TestSceneDataDock::deleteRefusesWhatIsInUse_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    // The expected start of the refusal. An empty message means that nothing uses the name and the
    // delete must go through. The number in the text counts uses, while the lines below it name
    // the triggers: "Escape", used twice by one trigger, says 2 objects but lists one line.
    QTest::addColumn<QString>("message");

    QTest::newRow("variable read twice")
        << int(SceneDataKind::Variable) << "alarm"
        << "Cannot remove Variable: The variable \"alarm\" exists on 2 objects in the scene. "
           "Please remove the variable from those objects if you want to delete the variable "
           "from the scene's list.\n\nOpen Gate (data/scenes/docks.qvt.txt)\nSound Alarm "
           "(data/scenes/docks.qvt.txt)";
    QTest::newRow("event named once")
        << int(SceneDataKind::Event) << "Siren"
        << "Cannot remove Event: The event \"Siren\" exists on 1 object in the scene. Please "
           "remove the event from those objects if you want to delete the event from the "
           "scene's list.\n\nOpen Gate (data/scenes/docks.qvt.txt)";
    QTest::newRow("goal named twice by one trigger")
        << int(SceneDataKind::Goal) << "Escape"
        << "Cannot remove Goal: The goal \"Escape\" exists on 2 objects in the scene. Please "
           "remove the goal from those objects if you want to delete the goal from the scene's "
           "list.\n\nSound Alarm (data/scenes/docks.qvt.txt)";
    // The scene's own entry counts beside the actor's.
    QTest::newRow("tag of the scene and an actor")
        << int(SceneDataKind::Tag) << "guard_tag"
        << "Cannot remove Tag: The tag \"guard_tag\" exists on 2 objects in the scene.";
    // From here on the names are unused, one of each kind, so that a refusal which fired for every
    // name would be caught. "lookout" is held by the scene alone, and the scene's own entry by
    // itself does not block its delete.
    QTest::newRow("unused variable") << int(SceneDataKind::Variable) << "spare"
                                     << "";
    QTest::newRow("unused event") << int(SceneDataKind::Event) << "Quiet"
                                  << "";
    QTest::newRow("unused goal") << int(SceneDataKind::Goal) << "Spare Goal"
                                 << "";
    QTest::newRow("scene-only tag") << int(SceneDataKind::Tag) << "lookout"
                                    << "";
}

void TestSceneDataDock::deleteRefusesWhatIsInUse()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, message);
    SceneDocument *scene = m_fixture->scene();
    QStandardItem *group = nullptr;
    // The table carries the kind as a number and it is cast back here. Tags come in through the
    // default branch, so a further kind added to the table needs a case of its own or it will be
    // looked for among the tags.
    switch (SceneDataKind(kind)) {
    case SceneDataKind::Variable:
        group = sceneGroup(scene, SceneDataKind::Variable);
        break;
    case SceneDataKind::Event:
        group = sceneGroup(scene, SceneDataKind::Event);
        break;
    case SceneDataKind::Goal:
        group = sceneGroup(scene, SceneDataKind::Goal);
        break;
    default:
        group = sceneGroup(scene, SceneDataKind::Tag);
        break;
    }
    QStandardItem *item = row(group, name);
    QVERIFY(item);
    select({ item });
    m_fixture->window()->sceneDocument()->undoStack()->setClean();
    // What is in use stays; the refusal has no way round it.
    MessageLog log(QMessageBox::Cancel);
    action("actionDelete_Item")->trigger();
    settle();
    // The confirmation comes up in both cases. A name in use adds a second box with the refusal,
    // which is why the refusal is read from the last box and the confirmation from the first.
    QCOMPARE(log.boxes.size(), message.isEmpty() ? 1 : 2);
    QVERIFY(log.boxes.first().startsWith(QStringLiteral("Confirm Delete: ")));
    const bool removed = !row(group, name);
    QCOMPARE(removed, message.isEmpty());
    if (!removed) {
        QVERIFY2(log.boxes.last().startsWith(message), qPrintable(log.boxes.last()));
        // A refused delete must not leave a step in the history, since the user would then be
        // asked to save a scene in which nothing changed.
        QVERIFY(!m_fixture->window()->isWindowModified());
    } else {
        QVERIFY(m_fixture->window()->saveScene());
        // The debug text prints string fields in quotes. Searching for the name together with its
        // quotes finds it as a whole string anywhere in the scene, in a list or in a script, and
        // does not trip over a longer text that merely contains it.
        QVERIFY(!QString::fromStdString(m_fixture->savedScene().DebugString())
                     .contains(QLatin1Char('"') + name + QLatin1Char('"')));
    }
}

void TestSceneDataDock::mixedSelectionDeletesTriggersFirst()
{
    SceneDocument *scene = m_fixture->scene();
    QStandardItem *spare = row(sceneGroup(scene, SceneDataKind::Variable), QStringLiteral("spare"));
    QStandardItem *siren = row(sceneGroup(scene, SceneDataKind::Event), QStringLiteral("Siren"));
    QStandardItem *gate =
        row(sceneGroup(scene, SceneDataKind::Trigger), QStringLiteral("Open Gate"));
    // The trigger is selected last on purpose. Were the rows deleted in the order of selection,
    // "Siren" would be tested while "Open Gate" still named it and would be refused.
    select({ spare, siren, gate });
    // The usage test for the event comes after the trigger that named it has gone, so that
    // trigger no longer counts: the event is then unused and goes too.
    {
        // The braces end this log before the second one is made further down, so each records the
        // boxes of its own delete. One box here means the confirmation alone, with no refusal for
        // the event.
        MessageLog log;
        action("actionDelete_Item")->trigger();
        settle();
        QCOMPARE(log.boxes.size(), 1);
    }
    QVERIFY(!row(sceneGroup(scene, SceneDataKind::Trigger), QStringLiteral("Open Gate")));
    QVERIFY(!row(sceneGroup(scene, SceneDataKind::Variable), QStringLiteral("spare")));
    QVERIFY(!row(sceneGroup(scene, SceneDataKind::Event), QStringLiteral("Siren")));

    // With the goal named by a trigger that stays, its delete is refused between the two
    // removals.
    QStandardItem *alarm =
        row(sceneGroup(scene, SceneDataKind::Trigger), QStringLiteral("Sound Alarm"));
    QStandardItem *escape = row(sceneGroup(scene, SceneDataKind::Goal), QStringLiteral("Escape"));
    QStandardItem *lookout = row(sceneGroup(scene, SceneDataKind::Tag), QStringLiteral("lookout"));
    QStandardItem *door =
        row(sceneGroup(scene, SceneDataKind::Trigger), QStringLiteral("Door Watch"));
    // The goal stands between a tag and a trigger that can both go. A refusal that ended the whole
    // delete would leave one of them in the list. "Door Watch" is not the trigger that names
    // "Escape", so removing it does not free the goal.
    select({ lookout, escape, door });
    MessageLog second(QMessageBox::Cancel);
    action("actionDelete_Item")->trigger();
    settle();
    QVERIFY(!row(sceneGroup(scene, SceneDataKind::Trigger), QStringLiteral("Door Watch")));
    // The pointers are compared, not just the texts: the row of a trigger that stays has to be the
    // same item as before, not one rebuilt by the delete.
    QVERIFY(row(sceneGroup(scene, SceneDataKind::Trigger), QStringLiteral("Sound Alarm")) == alarm);
    QVERIFY(row(sceneGroup(scene, SceneDataKind::Goal), QStringLiteral("Escape")));
    QVERIFY(!row(sceneGroup(scene, SceneDataKind::Tag), QStringLiteral("lookout")));
    QCOMPARE(second.boxes.size(), 2);
    QVERIFY(second.boxes.at(1).startsWith(QStringLiteral("Cannot remove Goal")));
}

void TestSceneDataDock::deletingTheShownTriggerClearsTheEditor()
{
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    QStandardItem *door =
        row(sceneGroup(scene, SceneDataKind::Trigger), QStringLiteral("Door Watch"));
    select({ door });
    // The analysis dock opens another trigger while the row stays current.
    TriggerModel *shown = TriggerViews::of(scene)->treeAt(door->row());
    // Copied out now because the tree is freed with its trigger. After the delete the test may use
    // this text but must not read through the old pointer.
    const QString shownId = shown->objectId;
    m_fixture->window()->showSceneDataTrigger(shown->objectId);
    QCOMPARE(qobject_cast<SceneDataTrigger *>(view->editorWidget)->trigger(), shown);
    MessageLog log;
    action("actionDelete_Item")->trigger();
    settle();
    QVERIFY(!row(sceneGroup(scene, SceneDataKind::Trigger), QStringLiteral("Door Watch")));
    // The panel may show another trigger, whose tree can take the freed one's address: it is
    // told by its identifier and by being a tree the scene holds.
    auto *panel = qobject_cast<SceneDataTrigger *>(view->editorWidget);
    // An empty panel is also a good outcome, as no particular neighbour has to be shown after the
    // delete. The checks apply only if some trigger is on show.
    if (panel && panel->trigger()) {
        QVERIFY(panel->trigger()->objectId != shownId);
        QCOMPARE(TriggerViews::of(scene)->madeTree(panel->trigger()->objectId), panel->trigger());
    }
    // repaint() paints at once instead of waiting for the event loop, so a panel or list that
    // still drew from the deleted trigger would do so inside this test.
    m_fixture->window()->repaint();
}

void TestSceneDataDock::manyRowsGoInOneStep()
{
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    const int triggers = sceneGroup(scene, SceneDataKind::Trigger)->rowCount();
    constexpr int Added = 60;
    {
        // Given its full size at once. The second vector holds pointers into this one, and growing
        // it inside the loop could move its elements and leave those pointers dangling.
        std::vector<ruravor::TsTriggerDef> definitions(Added);
        std::vector<const ruravor::TsTriggerDef *> added;
        for (int i = 0; i < Added; ++i) {
            definitions[i].set_name("Bulk " + std::to_string(i));
            added.push_back(&definitions[i]);
        }
        // All sixty go in as one step, so the setup adds a single entry to the history and the
        // Undo at the end of the test concerns the delete alone.
        scene->pushStep(
            CommandSceneRecords::addTriggers(scene, QStringLiteral("Add Triggers"), added));
    }
    settle();
    QList<QStandardItem *> doomed;
    // The rows are gathered by their prefix, from the group as it stands after the step has
    // settled. The scene's own triggers do not begin with "Bulk ", so the count must come out at
    // exactly sixty.
    for (int i = 0; i < sceneGroup(scene, SceneDataKind::Trigger)->rowCount(); ++i) {
        if (sceneGroup(scene, SceneDataKind::Trigger)
                ->child(i)
                ->text()
                .startsWith(QStringLiteral("Bulk ")))
            doomed.append(sceneGroup(scene, SceneDataKind::Trigger)->child(i));
    }
    QCOMPARE(doomed.size(), Added);
    // A goal still in use among them is refused, with the list shown behind the box.
    doomed.insert(Added / 2, row(sceneGroup(scene, SceneDataKind::Goal), QStringLiteral("Escape")));
    select(doomed);
    MessageLog log(QMessageBox::Cancel);
    action("actionDelete_Item")->trigger();
    settle();
    // One confirmation for all 61 rows and one refusal for the goal, not a box for each row. The
    // goal sits in the middle of the selection, so rows on both sides of it have to go.
    QCOMPARE(log.boxes.size(), 2);
    QVERIFY(log.boxes.at(1).startsWith(QStringLiteral("Cannot remove Goal")));
    QCOMPARE(sceneGroup(scene, SceneDataKind::Trigger)->rowCount(), triggers);
    QVERIFY(row(sceneGroup(scene, SceneDataKind::Goal), QStringLiteral("Escape")));
    const QModelIndex alarm = viewIndex(
        view, row(sceneGroup(scene, SceneDataKind::Trigger), QStringLiteral("Sound Alarm")));
    QVERIFY(alarm.isValid());
    // Taking out many rows must not fold the group or hide what stays. A row under a collapsed
    // parent has an empty visualRect(), so the two checks together show that "Sound Alarm" is
    // still laid out in the list.
    QVERIFY(view->sceneDataTree->isExpanded(alarm.parent()));
    QVERIFY(!view->sceneDataTree->visualRect(alarm).isEmpty());

    // One step takes them all back, shown.
    m_fixture->window()->sceneDocument()->undoStack()->undo();
    settle();
    QCOMPARE(sceneGroup(scene, SceneDataKind::Trigger)->rowCount(), triggers + Added);
    QStandardItem *first = row(sceneGroup(scene, SceneDataKind::Trigger), QStringLiteral("Bulk 0"));
    QVERIFY(first);
    // The item being back in its group is not enough. A valid view index shows that the tree's own
    // model has taken the restored row in as well.
    QVERIFY(viewIndex(view, first).isValid());
    m_fixture->window()->repaint();
}

void TestSceneDataDock::triggerStepsAreUndoneAndSaved_data()
{
    // A small script, with its parts separated by a comma and a space and carried out in turn.
    // "drag" moves rows, "type" renames one, and "create event" triggers the action. The words
    // gate, alarm and door stand for the three triggers and keep meaning the same rows after a
    // move or a rename.
    QTest::addColumn<QString>("edit");
    // The triggers' names in the order the scene holds them once the edit is done; the scene
    // opens with "Open Gate", "Sound Alarm", "Door Watch".
    QTest::addColumn<QStringList>("after");
    // The texts the history must gain, oldest first. An empty list means that the edit changed
    // nothing and must add no step: a row dropped back in its own place, or a name typed over
    // itself.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("one dragged above the first")
        << "drag door above gate" << QStringList({ "Door Watch", "Open Gate", "Sound Alarm" })
        << QStringList({ "Move Trigger" });
    QTest::newRow("one dragged below the last")
        << "drag gate below door" << QStringList({ "Sound Alarm", "Door Watch", "Open Gate" })
        << QStringList({ "Move Trigger" });
    QTest::newRow("two dragged together")
        << "drag alarm and door above gate"
        << QStringList({ "Sound Alarm", "Door Watch", "Open Gate" })
        << QStringList({ "Move Trigger" });
    QTest::newRow("dropped where it stands")
        << "drag gate above alarm" << QStringList({ "Open Gate", "Sound Alarm", "Door Watch" })
        << QStringList();
    QTest::newRow("renamed in place")
        << "type Back Door over door" << QStringList({ "Open Gate", "Sound Alarm", "Back Door" })
        << QStringList({ "Rename Trigger" });
    QTest::newRow("renamed to its own name")
        << "type Door Watch over door" << QStringList({ "Open Gate", "Sound Alarm", "Door Watch" })
        << QStringList();
    QTest::newRow("moved, then an event made")
        << "drag door above gate, create event"
        << QStringList({ "Door Watch", "Open Gate", "Sound Alarm" })
        << QStringList({ "Move Trigger", "Create Event" });
    QTest::newRow("renamed, then an event made")
        << "type Back Door over door, create event"
        << QStringList({ "Open Gate", "Sound Alarm", "Back Door" })
        << QStringList({ "Rename Trigger", "Create Event" });
    QTest::newRow("renamed, then moved") << "type Back Door over door, drag door above gate"
                                         << QStringList({ "Back Door", "Open Gate", "Sound Alarm" })
                                         << QStringList({ "Rename Trigger", "Move Trigger" });
}

// Move Trigger and a rename typed over a row are steps of the scene's history that change its
// model: the rows follow, Undo and Redo take them back and again, the save writes the order and
// the names, and the scene opens again as saved.
void TestSceneDataDock::triggerStepsAreUndoneAndSaved()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, after);
    QFETCH(QStringList, steps);
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    SceneDataTree *tree = view->sceneDataTree;
    QUndoStack *stack = m_fixture->window()->sceneDocument()->undoStack();
    QStandardItem *triggers = sceneGroup(scene, SceneDataKind::Trigger);
    const QStringList before({ "Open Gate", "Sound Alarm", "Door Watch" });
    // Reads the names from the scene's model and not from the rows, so that each stage can compare
    // the two separately. A list that was reordered only on screen would pass the row check and
    // fail this one.
    const auto modelNames = [scene] {
        QStringList names;
        for (const TriggerData *data : scene->sceneModel()->triggers())
            names.append(data->name());
        return names;
    };
    QCOMPARE(modelNames(), before);
    // Looked up once: a drag moves the very items.
    const QHash<QString, QStandardItem *> rows { { "gate", triggers->child(0) },
                                                 { "alarm", triggers->child(1) },
                                                 { "door", triggers->child(2) } };
    QStandardItem *door = rows.value("door");
    // The number of steps before the edit. The step expected at place i is then found at start +
    // i, whatever the history held when the scene was opened.
    const int start = stack->count();

    for (const QString &part : edit.split(QStringLiteral(", "))) {
        const QStringList words = part.split(QLatin1Char(' '));
        if (part == QLatin1String("create event")) {
            action("actionCreate_Trigger_Event")->trigger();
        } else if (words.first() == QLatin1String("drag")) {
            // "drag a [and b] above|below c": the rows selected, the drop at that edge of c.
            const int at = int(words.indexOf(QRegularExpression("above|below")));
            QList<QStandardItem *> dragged;
            for (int i = 1; i < at; ++i) {
                if (words.at(i) != QLatin1String("and"))
                    dragged.append(rows.value(words.at(i)));
            }
            select(dragged);
            const QRect target = tree->visualRect(viewIndex(view, rows.value(words.at(at + 1))));
            // The drop point lies one pixel inside the target's top or bottom edge. There the drop
            // counts as before or after the row; in the middle it could be taken as a drop onto
            // it. The rectangle is read after the selection, which may have scrolled the list.
            const QPoint drop = words.at(at) == QLatin1String("above")
                ? target.topLeft() + QPoint(4, 1)
                : target.bottomLeft() + QPoint(4, -1);
            QVERIFY(tree->acceptsDropAt(drop));
            QVERIFY(tree->moveSelectionTo(drop));
            // The dragged rows stay selected where they went.
            for (QStandardItem *row : std::as_const(dragged))
                QVERIFY(tree->selectionModel()->isSelected(viewIndex(view, row)));
        } else {
            // "type name over c": the row's editor, as a double click opens it.
            const QString name = words.mid(1, words.size() - 3).join(QLatin1Char(' '));
            const QModelIndex index = viewIndex(view, rows.value(words.last()));
            tree->setCurrentIndex(index);
            tree->edit(index);
            auto *editor = tree->viewport()->findChild<QLineEdit *>();
            QVERIFY(editor);
            editor->selectAll();
            QTest::keyClicks(editor, name);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        // Each part has to be finished before the next is read, since a later part works on rows
        // that the earlier one moved or renamed and the editor commits its text in a queued call.
        settle();
    }
    QCOMPARE(groupTexts(triggers), after);
    QCOMPARE(modelNames(), after);
    QCOMPARE(stack->count() - start, steps.size());
    for (int i = 0; i < steps.size(); ++i)
        QCOMPARE(stack->text(start + i), steps.at(i));
    QCOMPARE(m_fixture->window()->isWindowModified(), !steps.isEmpty());
    // A later step of the scene's data, undone, leaves the triggers as the steps before it did.
    if (steps.size() > 1 && steps.last() == QLatin1String("Create Event")) {
        // Undoes the event alone. If that step put back more of the scene than it changed, the
        // move or the rename made before it would be lost here. The redo restores the history for
        // the loops below.
        stack->undo();
        QCOMPARE(modelNames(), after);
        stack->redo();
    }

    // Every step back and again: the rows are the very items, each still opening its trigger.
    for (int i = 0; i < steps.size(); ++i)
        stack->undo();
    QCOMPARE(groupTexts(triggers), before);
    QCOMPARE(modelNames(), before);
    // The same item must be back in its old place. It has been moved out and in again, possibly
    // under another name, and the test goes on to click it, so a step that recreated its rows
    // would fail here.
    QCOMPARE(triggers->child(2), door);
    for (int i = 0; i < steps.size(); ++i)
        stack->redo();
    QCOMPARE(groupTexts(triggers), after);
    QCOMPARE(modelNames(), after);
    clickRow(view, door);
    auto *panel = qobject_cast<SceneDataTrigger *>(view->editorWidget);
    QVERIFY(panel && panel->trigger());
    // The identifier shows that the row still opens its own trigger and not the one that now
    // stands where it used to. The name is looked up by the row's present place: after "renamed,
    // then moved" the door is at row 0, where the expected name is "Back Door".
    QCOMPARE(panel->trigger()->objectId, QStringLiteral("aaaaaaaaaaaaaaaaaaaa0003"));
    QCOMPARE(panel->trigger()->name, after.at(door->row()));
    // Onto a group row nothing moves.
    QVERIFY(!tree->acceptsDropAt(
        tree->visualRect(viewIndex(view, sceneGroup(scene, SceneDataKind::Tag))).center()));

    QVERIFY(m_fixture->window()->saveScene());
    const ruravor::SceneDef saved = m_fixture->savedScene();
    QStringList savedNames;
    for (const ruravor::TsTriggerDef &stored : saved.triggers())
        savedNames.append(QString::fromStdString(stored.name()));
    QCOMPARE(savedNames, after);
    // The scene is read again into the same document, which takes the place of all that was built
    // from it before. The items kept in rows and door are not used past this point, and the
    // trigger group is asked for afresh.
    QVERIFY(scene->openScene(ProjectFileIndex::instance()->getProjectFile("docks.qvt")));
    settle();
    QCOMPARE(groupTexts(sceneGroup(scene, SceneDataKind::Trigger)), after);
    QCOMPARE(modelNames(), after);
}

void TestSceneDataDock::storyVariableRenameReachesTheScripts()
{
    // Scene variables and story variables are read through different functions, and a rename of
    // one kind must leave the other alone. The story reads take the new name here while both reads
    // of "alarm" stay, and the window counts as modified because a script of the open scene has
    // changed.
    SceneDocument *scene = m_fixture->scene();
    m_fixture->window()->sceneDocument()->undoStack()->setClean();
    // What the pack properties dialog calls when a story variable is renamed there.
    ContentPackDialogHooks::renameReferences(31, QStringLiteral("harbor_open"),
                                             QStringLiteral("harbor_ready"));
    QCOMPARE(stringArguments(scene, QStringLiteral("Get Story Variable (int)")),
             QStringList { "harbor_ready" });
    QCOMPARE(stringArguments(scene, QStringLiteral("Get Variable (int)")),
             QStringList({ "alarm", "alarm" }));
    QVERIFY(m_fixture->window()->isWindowModified());
}

void TestSceneDataDock::renamingATagRenamesItWhereItIsCarried_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("guardTags"); // the actor's tags afterwards
    QTest::addColumn<QStringList>("sceneTags"); // the scene's own, as saved
    QTest::addColumn<int>("uses"); // registrations of the new name

    // "guard_tag" is held by the scene and by the actor, so the new name is registered twice and
    // appears in both lists. "patrol" is held by the actor alone: the scene's own list must come
    // out unchanged, without gaining the new name.
    QTest::newRow("carried by the scene and an actor")
        << "guard_tag"
        << "watch_tag" << QStringList { "watch_tag", "patrol" }
        << QStringList { "watch_tag", "lookout" } << 2;
    QTest::newRow("carried by an actor only") << "patrol"
                                              << "sentry" << QStringList { "guard_tag", "sentry" }
                                              << QStringList { "guard_tag", "lookout" } << 1;
}

void TestSceneDataDock::renamingATagRenamesItWhereItIsCarried()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, guardTags);
    QFETCH(QStringList, sceneTags);
    QFETCH(int, uses);
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    // The expected rows are worked out from the list as it was before the rename. A new name
    // replaces the old one at the same index, so a tag that was removed and appended at the end
    // would fail the comparison.
    QStringList rows = groupTexts(sceneGroup(scene, SceneDataKind::Tag));
    QStandardItem *tag = row(sceneGroup(scene, SceneDataKind::Tag), from);
    QVERIFY(tag);
    // No second row: the tag keeps its place under its new name, or joins the one it names.
    if (rows.contains(to))
        rows.removeAll(from);
    else
        rows.replace(rows.indexOf(from), to);

    clickRow(view, tag);
    m_fixture->window()->sceneDocument()->undoStack()->setClean();
    // Whatever list of changes the rename ends with is answered.
    MessageLog log;
    QTest::keyClick(view->sceneDataTree, Qt::Key_F2);
    auto *editor = view->sceneDataTree->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, to);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits in a queued call, and the rename runs after the row's change.
    settle();
    settle();

    QCOMPARE(groupTexts(sceneGroup(scene, SceneDataKind::Tag)), rows);
    QCOMPARE(scene->sceneModel()->nameUses().count(SceneNameKind::Tag, to), uses);
    // The old name must have no use left. A stale one would keep it in the counts that decide
    // whether a name can be deleted.
    QVERIFY(!scene->sceneModel()->nameUses().contains(SceneNameKind::Tag, from));
    QVERIFY(m_fixture->window()->isWindowModified());
    QVERIFY(m_fixture->window()->saveScene());
    const ruravor::SceneDef saved = m_fixture->savedScene();
    QStringList carried;
    // Entry 1 is the second actor of the scene, the one that carries the tags. Its tags are
    // compared in order, because a rename has to replace the name where it stands.
    for (const std::string &name : saved.characters(1).generaltags())
        carried.append(QString::fromStdString(name));
    QCOMPARE(carried, guardTags);
    QStringList own;
    for (const std::string &name : saved.sensetags())
        own.append(QString::fromStdString(name));
    // The scene's own tags are compared without regard to order, so both lists are sorted first.
    // sceneTags is a local copy fetched from the table and may be changed.
    own.sort();
    sceneTags.sort();
    QCOMPARE(own, sceneTags);
}

void TestSceneDataDock::refreshCountsTheUsesAgain()
{
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    // The gear button says what its menu holds.
    auto *gear = view->findChild<QToolButton *>(QStringLiteral("filterToolButton"));
    QVERIFY(!gear->toolTip().contains(QStringLiteral("Search")));

    // A script comes to read "spare" behind the dock's back.
    TriggerModel *gate = TriggerViews::of(scene)->treeAt(0);
    // Rewrites the name in the functions of the first trigger directly on its tree, with no step
    // pushed and no notice to the dock. The changed tree is then turned into a definition and
    // handed to the model, which takes ownership through the unique pointer, so the model and the
    // tree agree.
    for (ruravor::TsFunction *function : std::as_const(gate->functions))
        scene->names().parseTsFunctionForRename(function, 30, QStringLiteral("alarm"),
                                                QStringLiteral("spare"));
    scene->sceneModel()
        ->findTrigger(gate->objectId)
        ->setStored(std::unique_ptr<ruravor::TsTriggerDef>(gate->toTriggerDef()));
    clickRow(view, row(sceneGroup(scene, SceneDataKind::Variable), QStringLiteral("spare")));
    const auto usedIn = [view] {
        QStringList texts;
        if (auto *list =
                view->editorWidget ? view->editorWidget->findChild<QListWidget *>() : nullptr) {
            for (int i = 0; i < list->count(); ++i)
                texts.append(list->item(i)->text());
        }
        return texts;
    };
    // The script already reads "spare", but the uses were counted before that. The empty list is
    // the state that Refresh has to mend; without this check the test could not tell whether
    // Refresh did anything.
    QCOMPARE(usedIn(), QStringList());

    // The click opens a menu, so it is passed as a function for menuEntries() to run and collect
    // the entries from. The action itself is triggered separately below.
    const QStringList entries = menuEntries([gear] { QTest::mouseClick(gear, Qt::LeftButton); });
    QCOMPARE(entries.last(), QStringLiteral("Refresh"));
    action("actionRefresh")->trigger();
    settle();
    QCOMPARE(usedIn(), QStringList { "Open Gate" });
    QCOMPARE(
        scene->sceneModel()->nameUses().count(SceneNameKind::Variable, QStringLiteral("spare")), 1);
}

void TestSceneDataDock::listTakesTheSpaceNoPanelUses()
{
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    auto *area = view->findChild<QWidget *>(QStringLiteral("sceneDataContents"));
    // The list is later expected to shrink to at most 350 pixels. A view wider than 400 makes that
    // limit mean something, since in a narrow window the list would be within it with no panel
    // beside it.
    QVERIFY(view->width() > 400);
    QVERIFY(!view->editorWidget);
    QVERIFY(area->isHidden());
    QCOMPARE(view->sceneDataTree->width(), view->width());

    // A trigger clicked far right: its panel opens beside a narrower list once the button is
    // up, and the click still lands on the trigger.
    QStandardItem *gate = sceneGroup(scene, SceneDataKind::Trigger)->child(0);
    const QModelIndex index = viewIndex(view, gate);
    // Ten pixels from the right edge, in the part of the list that the panel takes over. If the
    // panel opened on the press, the list would shrink under the pointer and the release would
    // fall outside it. The height comes from the row's own rectangle.
    const QPoint farRight(view->sceneDataTree->viewport()->width() - 10,
                          view->sceneDataTree->visualRect(index).center().y());
    QTest::mouseClick(view->sceneDataTree->viewport(), Qt::LeftButton, {}, farRight);
    settle();
    QVERIFY(qobject_cast<SceneDataTrigger *>(view->editorWidget));
    QVERIFY(area->isVisible());
    QVERIFY(view->sceneDataTree->width() <= 350);
    QCOMPARE(view->sceneDataTree->currentIndex(), index);

    // A group row has nothing to edit. Clicking it has to remove the panel, hide its area and give
    // the full width back to the list.
    clickRow(view, sceneGroup(scene, SceneDataKind::Trigger));
    settle();
    QVERIFY(!view->editorWidget);
    QVERIFY(area->isHidden());
    QCOMPARE(view->sceneDataTree->width(), view->width());
}

void TestSceneDataDock::listFollowsTheRowOfAContextMenu()
{
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    auto *area = view->findChild<QWidget *>(QStringLiteral("sceneDataContents"));
    clickRow(view, sceneGroup(scene, SceneDataKind::Trigger)->child(0));
    settle();
    QVERIFY(area->isVisible());

    // A right-click on the Triggers group: the press makes the group current, and the menu
    // takes the release.
    QWidget *viewport = view->sceneDataTree->viewport();
    const QPoint at =
        view->sceneDataTree->visualRect(viewIndex(view, sceneGroup(scene, SceneDataKind::Trigger)))
            .center();
    // Only the press is sent. QTest delivers mouse events straight to the widget and no context
    // menu event follows from them, so the test sends that one itself from the same point.
    QTest::mousePress(viewport, Qt::RightButton, {}, at);
    const QStringList entries = menuEntries([&] {
        // The event can live on the stack because sendEvent() delivers it before returning and
        // does not take ownership, unlike postEvent().
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
    });
    QVERIFY(entries.contains(QStringLiteral("Create Trigger")));
    settle();
    // The panel of the trigger clicked before has to go although no release ever reached the list.
    // Were the panel updated on the release alone, it would stay open beside a group row.
    QVERIFY(!view->editorWidget);
    QVERIFY(area->isHidden());
    QCOMPARE(view->sceneDataTree->width(), view->width());

    // The menu's Create Trigger: the new trigger is shown beside the list.
    action("actionCreate_Trigger")->trigger();
    settle();
    QVERIFY(qobject_cast<SceneDataTrigger *>(view->editorWidget));
    QVERIFY(area->isVisible());
    QVERIFY(view->sceneDataTree->width() <= 350);
}

void TestSceneDataDock::eachRowOffersOneDelete()
{
    // A named row's delete refuses a name in use before it asks; a trigger has the other.
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    QWidget *viewport = view->sceneDataTree->viewport();
    // Presses and opens the menu on one row and gives back its entries. The rectangle is read anew
    // for each call, since the first menu may change the current row and with it the layout of the
    // list.
    const auto entriesOf = [&](QStandardItem *row) {
        const QPoint at = view->sceneDataTree->visualRect(viewIndex(view, row)).center();
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        return menuEntries([&] {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &event);
        });
    };
    QVERIFY(sceneGroup(scene, SceneDataKind::Variable)->rowCount() > 0);
    QStringList entries = entriesOf(sceneGroup(scene, SceneDataKind::Variable)->child(0));
    QVERIFY2(entries.contains(QStringLiteral("Delete...")), qPrintable(entries.join(", ")));
    QVERIFY2(!entries.contains(QStringLiteral("Delete Item(s)")), qPrintable(entries.join(", ")));
    // The press on the variable changes what the dock shows. That has to be finished before the
    // next row's position is taken.
    settle();
    entries = entriesOf(sceneGroup(scene, SceneDataKind::Trigger)->child(0));
    QVERIFY2(entries.contains(QStringLiteral("Delete Item(s)")), qPrintable(entries.join(", ")));
    QVERIFY2(!entries.contains(QStringLiteral("Delete...")), qPrintable(entries.join(", ")));
}

void TestSceneDataDock::selectedNamesGoTogether_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("the menu of a selected row") << true;
    QTest::newRow("the Delete key") << false;
}

// Several selected names go together, one step, whether the menu of one of them or the key
// deletes them; the right-click keeps the selection.
void TestSceneDataDock::selectedNamesGoTogether()
{
    QFETCH(bool, byMenu);
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    QUndoStack *stack = m_fixture->undoStack();
    // Three names of different kinds are about to go, and the history may grow by one. The count
    // before the delete is the base for that check.
    const int steps = stack->count();
    QStandardItem *spare = row(sceneGroup(scene, SceneDataKind::Variable), QStringLiteral("spare"));
    QStandardItem *quiet = row(sceneGroup(scene, SceneDataKind::Event), QStringLiteral("Quiet"));
    QStandardItem *goal = row(sceneGroup(scene, SceneDataKind::Goal), QStringLiteral("Spare Goal"));
    QVERIFY(spare && quiet && goal);
    select({ spare, quiet, goal });
    QCOMPARE(view->sceneDataTree->selectionModel()->selectedRows().size(), 3);
    MessageLog log;
    if (byMenu) {
        QWidget *viewport = view->sceneDataTree->viewport();
        // The press falls on the middle one of the three selected rows, with no modifier held.
        // That must not shrink the selection to this row, only make it the current one, or the
        // delete would take a single name.
        const QPoint at = view->sceneDataTree->visualRect(viewIndex(view, quiet)).center();
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        const QStringList entries = menuEntries([&] {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &event);
        });
        // The menu takes the button's release.
        QVERIFY2(entries.contains(QStringLiteral("Delete Item(s)")),
                 qPrintable(entries.join(", ")));
        QCOMPARE(view->sceneDataTree->selectionModel()->selectedRows().size(), 3);
        QCOMPARE(view->sceneDataTree->currentIndex(), viewIndex(view, quiet));
        action("actionDelete_Item")->trigger();
    } else {
        // The key reaches the tree that has the focus, in the window the user works in.
        m_fixture->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fixture->window()));
        view->sceneDataTree->setFocus();
        // Focus is given through the event loop, so the test waits for it instead of checking
        // once. A key sent before the tree has the focus would not follow the route a user's key
        // takes.
        QTRY_COMPARE(QApplication::focusWidget(), view->sceneDataTree);
        QTest::keyClick(view->sceneDataTree, Qt::Key_Delete);
    }
    settle();
    QCOMPARE(log.boxes.size(), 1);
    QVERIFY(!row(sceneGroup(scene, SceneDataKind::Variable), QStringLiteral("spare")));
    QVERIFY(!row(sceneGroup(scene, SceneDataKind::Event), QStringLiteral("Quiet")));
    QVERIFY(!row(sceneGroup(scene, SceneDataKind::Goal), QStringLiteral("Spare Goal")));
    // One confirmation, one step and one Undo for all three. A step for each name would leave two
    // of them missing after the single undo below.
    QCOMPARE(stack->count(), steps + 1);
    QCOMPARE(stack->undoText(), QStringLiteral("Delete Items"));
    stack->undo();
    settle();
    QVERIFY(row(sceneGroup(scene, SceneDataKind::Variable), QStringLiteral("spare")));
    QVERIFY(row(sceneGroup(scene, SceneDataKind::Event), QStringLiteral("Quiet")));
    QVERIFY(row(sceneGroup(scene, SceneDataKind::Goal), QStringLiteral("Spare Goal")));
}

// "Used In:" lists the most recent use first: the triggers in the reverse of their order.
void TestSceneDataDock::usedInListsTheMostRecentUseFirst()
{
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    // "alarm" is read by "Open Gate", the first trigger, and by "Sound Alarm", the second. The
    // panel has to list them the other way round.
    clickRow(view, row(sceneGroup(scene, SceneDataKind::Variable), QStringLiteral("alarm")));
    QVERIFY(view->editorWidget);
    auto *used = view->editorWidget->findChild<QListWidget *>(QStringLiteral("usedInList"));
    QVERIFY(used);
    QStringList listed;
    for (int i = 0; i < used->count(); ++i)
        listed.append(used->item(i)->text());
    QCOMPARE(listed, QStringList({ "Sound Alarm", "Open Gate" }));
}

void TestSceneDataDock::pasteNeedsCopiedTriggers()
{
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    QStandardItem *gate = sceneGroup(scene, SceneDataKind::Trigger)->child(0);
    const auto openMenu = [&] {
        // Opens the row's menu by calling the view directly, with the centre of the row in
        // viewport coordinates. No button is pressed, so neither the selection nor the current row
        // is changed by it.
        view->displayPopupMenu(view->sceneDataTree->visualRect(viewIndex(view, gate)).center());
    };
    // The entry is in the menu from the start but cannot be used. Copying a trigger must change
    // its enabled state and not its presence, so both are looked at before and after the copy.
    QVERIFY(menuEntries(openMenu).contains(QStringLiteral("Paste Trigger(s)")));
    QVERIFY(!action("actionPaste_Trigger")->isEnabled());

    clickRow(view, gate);
    action("actionCopy_Trigger")->trigger();
    QVERIFY(menuEntries(openMenu).contains(QStringLiteral("Paste Trigger(s)")));
    QVERIFY(action("actionPaste_Trigger")->isEnabled());
    const int rows = sceneGroup(scene, SceneDataKind::Trigger)->rowCount();
    action("actionPaste_Trigger")->trigger();
    QCOMPARE(sceneGroup(scene, SceneDataKind::Trigger)->rowCount(), rows + 1);
}

void TestSceneDataDock::emptiedNameGoesBack_data()
{
    QTest::addColumn<int>("group"); // 0 variables, 1 events
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("clickAway"); // another row clicked in place of Return
    QTest::newRow("variable") << 0 << "alarm" << false;
    QTest::newRow("event") << 1 << "Siren" << false;
    QTest::newRow("variable, another row clicked") << 0 << "alarm" << true;
    QTest::newRow("event, another row clicked") << 1 << "Siren" << true;
}

void TestSceneDataDock::emptiedNameGoesBack()
{
    QFETCH(int, group);
    QFETCH(QString, name);
    QFETCH(bool, clickAway);
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    QStandardItem *item = row(group == 0 ? sceneGroup(scene, SceneDataKind::Variable)
                                         : sceneGroup(scene, SceneDataKind::Event),
                              name);
    QVERIFY(item);
    clickRow(view, item);
    m_fixture->window()->sceneDocument()->undoStack()->setClean();

    QTest::keyClick(view->sceneDataTree, Qt::Key_F2);
    auto *editor = view->sceneDataTree->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    // Two spaces, not an empty field: a name made of blanks has to be treated like no name at all.
    QTest::keyClicks(editor, QStringLiteral("  "));
    if (clickAway) {
        // Left for another row, the field comes back on its row with the name typed;
        // Escape drops it.
        clickRow(view, sceneGroup(scene, SceneDataKind::Goal));
        settle();
        settle();
        QLineEdit *open = nullptr;
        // More than one editor can be found under the viewport, as one that was closed may still
        // be waiting to be deleted. The visible one is the field the user sees, and it need not be
        // the one found after F2.
        for (QLineEdit *field : view->sceneDataTree->viewport()->findChildren<QLineEdit *>()) {
            if (field->isVisible())
                open = field;
        }
        QVERIFY(open);
        QCOMPARE(open->text(), QStringLiteral("  "));
        // The click on the Goals group does not win: the current row goes back to the one being
        // edited. The item itself still has its old name, since the blank text lives only in the
        // field.
        QCOMPARE(view->sceneDataTree->currentIndex(), viewIndex(view, item));
        QCOMPARE(item->text(), name);
        QTest::keyClick(open, Qt::Key_Escape);
    } else {
        QTest::keyClick(editor, Qt::Key_Return);
    }
    settle();

    QCOMPARE(item->text(), name);
    // A name that went back is no change, so no step may have been made and the window stays
    // unmodified. The scene is saved all the same, to show that the file has the old name and not
    // the blanks.
    QVERIFY(!m_fixture->window()->isWindowModified());
    QVERIFY(m_fixture->window()->saveScene());
    const ruravor::SceneDef saved = m_fixture->savedScene();
    if (group == 0)
        QCOMPARE(saved.variables(0).variableref_value().name(), name.toStdString());
    else
        QCOMPARE(saved.mapevents(0), name.toStdString());
}

// The dock's variable, event and goal rows are the model's: edits made there, and undo jumps
// across them, show in the list, and the shown row's panel goes with its entry.
void TestSceneDataDock::rowsFollowTheModel()
{
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    SceneModel *model = scene->sceneModel();
    QUndoStack *stack = m_fixture->window()->sceneDocument()->undoStack();
    // Reads the rows through the tree's own model, which is what the user sees, and not through
    // the items behind it. A change that reached the items but not the view would show up as a
    // difference from names().
    const auto shown = [&](QStandardItem *group) {
        QStringList texts;
        const QModelIndex parent = viewIndex(view, group);
        for (int i = 0; i < view->sceneDataTree->model()->rowCount(parent); ++i)
            texts.append(view->sceneDataTree->model()->index(i, 0, parent).data().toString());
        return texts;
    };
    const auto names = [model](SceneObjectKind kind) {
        QStringList texts;
        for (const int id : model->dataList(kind).ids())
            texts.append(model->dataName(kind, id));
        return texts;
    };
    // The panel shown is the current row's: a tag's lists the tag's users as the fixture and
    // the steps below gave them (the scene's own tags, the guard's), whatever the history.
    const QString guard = m_fixture->contentsView()
                              ->contentsModel()
                              ->row(SceneDataKind::Actor, scene->actors().getActorAt(1)->uniqueId())
                              ->text();
    QVERIFY(!guard.isEmpty());
    const QHash<QString, QStringList> tagUsers {
        { QStringLiteral("guard_tag"), { QStringLiteral("Scene"), guard } },
        { QStringLiteral("lookout"), { QStringLiteral("Scene") } },
        { QStringLiteral("patrol"), { guard } },
        { QStringLiteral("sentry"), { guard } },
        { QStringLiteral("New Tag"), { QStringLiteral("Scene") } },
    };
    // panelFollows() returns without checking anything when the current row is not a tag. The
    // counter proves at the end that its comparison ran at least once.
    int panelsChecked = 0;
    const auto panelFollows = [&] {
        QStandardItem *current = view->sceneDataTree->itemAt(view->sceneDataTree->currentIndex());
        auto *used = view->editorWidget
            ? view->editorWidget->findChild<QListWidget *>(QStringLiteral("usedInList"))
            : nullptr;
        if (!current || current->parent() != sceneGroup(scene, SceneDataKind::Tag))
            return;
        QVERIFY(used);
        QVERIFY2(tagUsers.contains(current->text()), qPrintable(current->text()));
        QStringList listed;
        for (int i = 0; i < used->count(); ++i)
            listed.append(used->item(i)->text());
        // Both lists are sorted, since the panel orders its users by recency and jumps in the
        // history can change that. Which users are listed is tested here, not their order.
        listed.sort();
        QStringList expected = tagUsers.value(current->text());
        expected.sort();
        QCOMPARE(listed, expected);
        ++panelsChecked;
    };
    const auto followed = [&] {
        QCOMPARE(shown(sceneGroup(scene, SceneDataKind::Variable)),
                 names(SceneObjectKind::Variable));
        QCOMPARE(shown(sceneGroup(scene, SceneDataKind::Event)), names(SceneObjectKind::Event));
        QCOMPARE(shown(sceneGroup(scene, SceneDataKind::Goal)), names(SceneObjectKind::Goal));
        QCOMPARE(shown(sceneGroup(scene, SceneDataKind::Tag)), names(SceneObjectKind::Tag));
        panelFollows();
    };
    const int start = stack->index();
    // Entries are followed by id from here on. The id stays the same through a rename, so the
    // goal's row is still found once it is called "Flee", and a lookup that finds nothing shows
    // that the entry has gone.
    const int alarm = model->findData(SceneObjectKind::Variable, QStringLiteral("alarm"));
    const int escape = model->findData(SceneObjectKind::Goal, QStringLiteral("Escape"));
    clickRow(view, dataRows(scene)->nameRow(alarm));
    QVERIFY(qobject_cast<SceneDataVariable *>(view->editorWidget));
    scene->pushStep(CommandSceneRecords::addEntry(scene, QStringLiteral("Add Event"),
                                                  SceneObjectKind::Event, "Tide"));
    scene->pushStep(RenameSceneEntry(scene, QStringLiteral("Rename Goal"), SceneObjectKind::Goal,
                                     escape, QStringLiteral("Flee")));
    QCOMPARE(dataRows(scene)->nameRow(escape)->text(), QStringLiteral("Flee"));
    scene->pushStep(CommandSceneRecords::removeEntry(scene, QStringLiteral("Delete Variable"),
                                                     SceneObjectKind::Variable, alarm));
    settle();
    QVERIFY(!dataRows(scene)->nameRow(alarm));
    QVERIFY(view->sceneDataTree->currentIndex().data().toString() != QLatin1String("alarm"));
    QCOMPARE(shown(sceneGroup(scene, SceneDataKind::Event)),
             QStringList({ "Siren", "Quiet", "Tide" }));
    followed();

    // Tags: the shown panel goes with its tag.
    const QStringList tags = shown(sceneGroup(scene, SceneDataKind::Tag));
    clickRow(view, row(sceneGroup(scene, SceneDataKind::Tag), QStringLiteral("lookout")));
    QVERIFY(qobject_cast<SceneDataVariable *>(view->editorWidget));
    QVERIFY(scene->sceneModel()->tagsOf(SceneNameUser::scene()).contains("lookout"));
    scene->pushStep(CommandSceneRecords::sceneTag(scene, QStringLiteral("Delete Tag"),
                                                  QStringLiteral("lookout"), false));
    settle();
    QVERIFY(!row(sceneGroup(scene, SceneDataKind::Tag), QStringLiteral("lookout")));
    QVERIFY(view->sceneDataTree->currentIndex().data().toString() != QLatin1String("lookout"));
    followed();
    clickRow(view, row(sceneGroup(scene, SceneDataKind::Tag), QStringLiteral("patrol")));
    {
        // Shared with the step, which reports through it whether the rename took place. The test
        // reads it right after the push, so a rename that was turned down fails here and not as a
        // puzzling difference in the rows later.
        auto outcome = std::make_shared<NameOutcome>();
        scene->pushStep(RenameSceneTag(scene, QStringLiteral("Rename Tag"),
                                       QStringLiteral("patrol"), QStringLiteral("sentry"),
                                       outcome));
        QVERIFY(outcome->renamed);
    }
    settle();
    action("actionCreate_Tag")->trigger();
    settle();
    clickRow(view, row(sceneGroup(scene, SceneDataKind::Tag), QStringLiteral("New Tag")));
    followed();
    // The expected tags are built from the list taken before the edits: "lookout" is left out,
    // "sentry" stands where "patrol" stood, and "New Tag" comes at the end because it was made
    // last.
    QStringList renamed = tags;
    renamed.removeAll(QStringLiteral("lookout"));
    renamed.replace(renamed.indexOf(QStringLiteral("patrol")), QStringLiteral("sentry"));
    QCOMPARE(shown(sceneGroup(scene, SceneDataKind::Tag)), renamed + QStringList({ "New Tag" }));
    const int end = stack->index();
    // Six steps: event added, goal renamed, variable deleted, tag deleted, tag renamed, tag
    // created. The positions used in the loop below count on this order, so start + 1 has only the
    // event and start + 4 comes just before the tag's rename.
    QCOMPARE(end, start + 6);

    for (const int index : { start, end, start + 4, start + 1, end, start }) {
        // setIndex() undoes or redoes all the steps between the two positions without a pause for
        // the views. The order gives jumps of six back, six on, two back, three back, five on and
        // six back, so the rows have to cope with long and short ones both ways.
        stack->setIndex(index);
        settle();
        followed();
        // The new tag's panel goes with its row.
        if (index < end)
            QVERIFY(view->sceneDataTree->currentIndex().data().toString()
                    != QLatin1String("New Tag"));
    }
    QCOMPARE(shown(sceneGroup(scene, SceneDataKind::Variable)), QStringList({ "alarm", "spare" }));
    QCOMPARE(shown(sceneGroup(scene, SceneDataKind::Goal)),
             QStringList({ "Escape", "Spare Goal" }));
    QCOMPARE(shown(sceneGroup(scene, SceneDataKind::Tag)), tags);
    QVERIFY(panelsChecked > 0);
    QVERIFY(m_fixture->window()->saveScene());
    // The history ends at its start, so the added "Tide" is gone and the file holds the two events
    // the scene was opened with.
    QCOMPARE(m_fixture->savedScene().mapevents_size(), 2);
}

// The goal's panel edits the model's goal: the row, the panel and the saved file follow each
// edit and each jump of the history.
void TestSceneDataDock::goalPanelEditsTheModel()
{
    SceneDocument *scene = m_fixture->scene();
    SceneDataView *view = m_fixture->dataView();
    SceneModel *model = scene->sceneModel();
    QUndoStack *stack = m_fixture->window()->sceneDocument()->undoStack();
    const int spare = model->findData(SceneObjectKind::Goal, QStringLiteral("Spare Goal"));
    QVERIFY(spare);
    clickRow(view, dataRows(scene)->nameRow(spare));
    // Looked up again at each use, because an edit or a jump in the history may replace the panel
    // and its sheet. It gives null when no such panel is shown, so a caller that has jumped checks
    // it before use.
    const auto sheet = [view]() -> PropertyBrowser * {
        auto *panel = qobject_cast<SceneDataVariable *>(view->editorWidget);
        return panel ? panel->findChild<PropertyBrowser *>() : nullptr;
    };
    QVERIFY(sheet());
    const int start = stack->index();
    QVERIFY(PageSheet::typeInto(*sheet(), "Description", "By the gate"));
    settle();
    QCOMPARE(model->goal(spare)->description(), "By the gate");
    QVERIFY(PageSheet::typeInto(*sheet(), "Goal Name", "Flee"));
    settle();
    QCOMPARE(dataRows(scene)->nameRow(spare)->text(), QStringLiteral("Flee"));
    // The two edits have to stay two steps with texts of their own. Were they joined, the position
    // between them would not exist and the last of the jumps below would fail.
    QCOMPARE(stack->index(), start + 2);
    QCOMPARE(stack->text(start), QStringLiteral("Edit Goal"));
    QCOMPARE(stack->text(start + 1), QStringLiteral("Rename Goal"));

    // The states to visit: before both edits, after both, and between them. At start + 1 the name
    // is back to "Spare Goal" while the description stays, which shows that undoing the rename
    // touches nothing else. It comes last, so it is also the state that gets saved.
    const struct
    {
        int index;
        const char *name;
        const char *description;
    } jumps[] = { { start, "Spare Goal", "" },
                  { start + 2, "Flee", "By the gate" },
                  { start + 1, "Spare Goal", "By the gate" } };
    for (const auto &jump : jumps) {
        stack->setIndex(jump.index);
        settle();
        QCOMPARE(dataRows(scene)->nameRow(spare)->text(), QLatin1String(jump.name));
        QCOMPARE(model->goal(spare)->description(), jump.description);
        // The panel stays on the goal and shows it as it is now.
        PropertyBrowser *shown = sheet();
        QVERIFY(shown);
        QCOMPARE(PageSheet::shown(*shown, "Goal Name"), QLatin1String(jump.name));
        QCOMPARE(PageSheet::shown(*shown, "Description"), QLatin1String(jump.description));
    }
    QVERIFY(m_fixture->window()->saveScene());
    // The scene is held in a variable of its own because the goal below is a reference into it.
    // Taken directly from the returned temporary, the reference would dangle.
    const ruravor::SceneDef savedScene = m_fixture->savedScene();
    const ruravor::SceneGoal &saved = savedScene.goals(1);
    QCOMPARE(saved.name(), "Spare Goal");
    QCOMPARE(saved.description(), "By the gate");
}

void TestSceneDataDock::docksLetGoOfWhatGoes_data()
{
    // The first word or two say what is put on show, and the rest is the row's name where one is
    // needed, as in "region Pier". The second column says what takes the object away or changes
    // it. Both are compared as text by the test, so a new row needs words it knows.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("change");
    QTest::newRow("actor deleted in Scene Contents") << "actor"
                                                     << "delete";
    QTest::newRow("region deleted in Scene Contents") << "region Pier"
                                                      << "delete";
    QTest::newRow("route deleted in Scene Contents") << "route Quay Walk"
                                                     << "delete";
    QTest::newRow("new trigger, its creation undone") << "new trigger"
                                                      << "undo";
    QTest::newRow("new event, its creation undone") << "new event"
                                                    << "undo";
    QTest::newRow("trigger and actor, the scene opened again") << "trigger and actor"
                                                               << "reopen";
    QTest::newRow("prop, a tag it carries renamed") << "prop Barrel"
                                                    << "rename tag";
}

// Neither the Properties dock nor the Scene Data panel shows an object the scene no longer
// holds, whatever took it: a delete, an undo, the scene read again; and an object changed
// under the Properties dock shows as it is now.
void TestSceneDataDock::docksLetGoOfWhatGoes()
{
    QFETCH(QString, shown);
    QFETCH(QString, change);
    SceneDocument *scene = m_fixture->scene();
    SceneModel *model = scene->sceneModel();
    SceneDataView *view = m_fixture->dataView();
    SceneContentsView *contents = m_fixture->contentsView();
    QUndoStack *stack = m_fixture->window()->sceneDocument()->undoStack();
    // Searched for inside its dock widget, because the panels of the scene data dock have sheets
    // of the same class and a search from the window alone would lean on the name being unique.
    auto *dock = m_fixture->window()
                     ->findChild<QDockWidget *>(QStringLiteral("propertyBrowserDockWidget"))
                     ->findChild<PropertyBrowser *>(QStringLiteral("propertyBrowser"));
    QVERIFY(dock);
    // What the docks show of objects the scene does not hold; empty when nothing.
    const auto gone = [&] {
        // Works by asking the scene about whatever the docks claim to show, so it serves all the
        // rows of the table. It returns text instead of checking by itself, which lets a failed
        // comparison say which dock held on to something.
        QStringList found;
        const bool holds = dock->selectedPropInstance() || dock->selectedRegion()
            || dock->activePatrolRoute() || dock->selectedGoal();
        if (!holds && !PageSheet::rows(*dock).isEmpty())
            found.append(QStringLiteral("Properties: rows of no object"));
        if (auto *panel = qobject_cast<SceneDataTrigger *>(view->editorWidget);
            panel && panel->trigger() && !TriggerViews::of(scene)->dataOf(panel->trigger()))
            found.append(QStringLiteral("Scene Data: a trigger that went"));
        if (auto *panel = qobject_cast<SceneDataVariable *>(view->editorWidget)) {
            // The panel is used for four kinds and an id may mean something in more than one list.
            // An entry counts as held only if the panel says it shows that kind and the model's
            // list of the same kind has the id.
            bool held = false;
            for (const SceneObjectKind kind : { SceneObjectKind::Variable, SceneObjectKind::Event,
                                                SceneObjectKind::Tag, SceneObjectKind::Goal })
                held = held
                    || (panel->shows(kind, panel->entryId())
                        && model->dataList(kind).entry(panel->entryId()));
            if (!held)
                found.append(QStringLiteral("Scene Data: a name that went"));
        }
        return found.join(QStringLiteral("; "));
    };
    QStandardItem *shownRow = nullptr;
    PropInstance *actor = scene->actors().getActorAt(1);
    QVERIFY(actor);
    // Tested with contains() so that "trigger and actor" also selects the actor. That text is met
    // again further down, where it opens a trigger, and so both docks have something on show
    // before the scene is read again.
    if (shown.contains(QLatin1String("actor"))) {
        shownRow = contentsRows(scene)->row(SceneDataKind::Actor, actor->uniqueId());
        clickRow(contents, shownRow);
        QCOMPARE(dock->selectedPropInstance(), actor);
    } else if (shown.startsWith(QLatin1String("region"))) {
        // Seven characters are dropped, the length of "region " with its space, which leaves
        // "Pier". The prop and route branches drop five and six in the same way.
        shownRow = row(sceneGroup(scene, SceneDataKind::Region), shown.mid(7));
        clickRow(contents, shownRow);
        QVERIFY(dock->selectedRegion());
    } else if (shown.startsWith(QLatin1String("prop"))) {
        shownRow = row(sceneGroup(scene, SceneDataKind::InteractableProp), shown.mid(5));
        clickRow(contents, shownRow);
        QVERIFY(dock->selectedPropInstance());
        // The user gives it a tag of its own.
        QVERIFY(PageSheet::typeInto(*dock, QStringLiteral("Tags"), QStringLiteral("crate_tag")));
        settle();
        QVERIFY(scene->names().tags().contains(QStringLiteral("crate_tag")));
    } else if (shown.startsWith(QLatin1String("route"))) {
        shownRow = row(sceneGroup(scene, SceneDataKind::Path), shown.mid(6));
        clickRow(contents, shownRow);
        QVERIFY(dock->activePatrolRoute());
    }
    if (shown == QLatin1String("new trigger")) {
        action("actionCreate_Trigger")->trigger();
        QVERIFY(qobject_cast<SceneDataTrigger *>(view->editorWidget));
    } else if (shown == QLatin1String("new event")) {
        action("actionCreate_Trigger_Event")->trigger();
        clickRow(view, row(sceneGroup(scene, SceneDataKind::Event), QStringLiteral("New Event")));
        QVERIFY(qobject_cast<SceneDataVariable *>(view->editorWidget));
    } else if (shown.startsWith(QLatin1String("trigger"))) {
        clickRow(view, sceneGroup(scene, SceneDataKind::Trigger)->child(0));
        QVERIFY(qobject_cast<SceneDataTrigger *>(view->editorWidget));
    }
    // Something has to be on show before the change. With both docks empty, the checks for
    // leftovers would succeed without having tested anything.
    QVERIFY(!PageSheet::rows(*dock).isEmpty() || view->editorWidget);

    if (change == QLatin1String("delete")) {
        MessageLog log;
        contents->findChild<QAction *>(QStringLiteral("actionDelete_Item"))->trigger();
        settle();
        // The dock must let go of the object and clear its rows as well. A cleared selection with
        // the old rows still standing would leave fields on screen that belong to nothing.
        QVERIFY(!dock->selectedPropInstance() && !dock->selectedRegion()
                && !dock->activePatrolRoute());
        QVERIFY(PageSheet::rows(*dock).isEmpty());
        // Back and gone again: the dock shows nothing of it meanwhile but what is there.
        stack->undo();
        settle();
        QCOMPARE(gone(), QString());
        stack->redo();
        settle();
    } else if (change == QLatin1String("undo")) {
        stack->undo();
        settle();
    } else if (change == QLatin1String("reopen")) {
        // Reading the scene again replaces its actors and triggers. The pointers taken from it
        // earlier, actor and shownRow among them, are not used after this.
        QVERIFY(scene->openScene(ProjectFileIndex::instance()->getProjectFile("docks.qvt")));
        settle();
        QVERIFY(PageSheet::rows(*dock).isEmpty());
        QVERIFY(!view->editorWidget);
    } else {
        // A rename changes the prop and does not replace it. The dock has to stay on the same
        // object and show the new tag, then the old one again after Undo, without the prop being
        // selected anew.
        PropInstance *prop = dock->selectedPropInstance();
        auto outcome = std::make_shared<NameOutcome>();
        scene->pushStep(RenameSceneTag(scene, QStringLiteral("Rename Tag"),
                                       QStringLiteral("crate_tag"), QStringLiteral("cargo"),
                                       outcome));
        QVERIFY(outcome->renamed);
        settle();
        QCOMPARE(dock->selectedPropInstance(), prop);
        QCOMPARE(PageSheet::shown(*dock, QStringLiteral("Tags")), QStringLiteral("cargo"));
        stack->undo();
        settle();
        QCOMPARE(PageSheet::shown(*dock, QStringLiteral("Tags")), QStringLiteral("crate_tag"));
    }
    // Asked once more for each kind of change, after the last undo or redo has settled. The
    // repaint that follows makes the docks draw at once, while the object that went would still
    // matter.
    QCOMPARE(gone(), QString());
    m_fixture->window()->repaint();
}

// Supplies main() with an application object and runs the test class. The include after it brings
// in the meta-object code, which is needed here because the class with Q_OBJECT is declared in a
// source file and not in a header.
QTEST_MAIN(TestSceneDataDock)
#include "tst_scenedatadock.moc"
