// The window as a new user meets it, on copies of the example packs: unsaved work is never
// dropped without a question, nothing that went is shown or used afterwards, and the smaller
// window commands do what their menus say.
#include "appfixtures.h"
#include "browserhooks.h"
#include "commandcontext.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackdialoghooks.h"
#include "contentpackitem.h"
#include "dialogscript.h"
#include "examplestorywindow.h"
#include "mainwindow.h"
#include "mapview.h"
#include "modalwatcher.h"
#include "projectfileindex.h"
#include "propeditor.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "qtpropertybrowser.h"
#include "referencechecks.h"
#include "regiondata.h"
#include "routedata.h"
#include "routenodeitems.h"
#include "ruravor.pb.h"
#include "scenecontentsview.h"
#include "scenedatatree.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scenetreeview.h"
#include "storydataview.h"
#include "testfiles.h"
#include "tile.h"

#include <functional>
#include <google/protobuf/text_format.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>
#include <QWizard>
#include <QtTest>

namespace {

// The question before the open scene, edited, goes: "title: text" as the script sees it.
const QString closeQuestion = QStringLiteral(
    "Confirm Discard: Are you sure you want to discard unsaved changes to the scene \"dockside\"?");

// Reads the text form of a protobuf message, the form the packs' .txt files have. The message type
// cannot be deduced from the argument, so callers name it, as in parsed<ruravor::MapDef>(...).
template<typename Message> Message parsed(const QByteArray &text)
{
    Message message;
    google::protobuf::TextFormat::ParseFromString(text.toStdString(), &message);
    return message;
}

// Finds a Properties row by its label among the rows the dock's manager holds now. The rows come
// from a QSet, which has no fixed order, so use it for labels that occur once on the page. It
// returns null while the page has no such row, which is why some callers wait for it first.
QtProperty *rowNamed(PropertyBrowser *dock, const QString &name)
{
    const QSet<QtProperty *> rows = dock->variantManager()->properties();
    for (QtProperty *row : rows) {
        if (row->propertyName() == name)
            return row;
    }
    return nullptr;
}

} // namespace

// Each data row works on its own copy of the example packs: init() copies them, the test changes
// files on disk if it has to, and only then calls openWindow(), so that the window reads the
// changed files. Tests answer modal dialogs with a DialogScript or a ModalWatcher created before
// the action is triggered, since the action returns only after its dialogs are closed. QObject has
// to stay the first base class, as moc requires.
class TestWindowMends : public QObject, protected ExampleStoryWindow
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Unsaved work.
    void propertiesAskBeforeTheyReopenThePack_data();
    void propertiesAskBeforeTheyReopenThePack();
    void contentDirectoriesAskAndReopenTheScene_data();
    void contentDirectoriesAskAndReopenTheScene();
    void linkMapAsksWhileTheOldLinkStands_data();
    void linkMapAsksWhileTheOldLinkStands();
    void rosterKeepsWhatItCannotRebuild_data();
    void rosterKeepsWhatItCannotRebuild();
    void sceneResetForgetsUndoSteps_data();
    void sceneResetForgetsUndoSteps();
    void failedNewPackLeavesNoFolder();

    // Freed objects.
    void dockLetsGoOfAPropThatGoes();
    void undoingASelectionRefreshesTheDock();
    void removalsLeaveSelectionAndHover_data();
    void removalsLeaveSelectionAndHover();
    void editorOnAHiddenDockGoesWithItsPage();
    void storyDataFindsTheSceneAfterSaving();
    void tagReferencesGoWithTheirProps();

    // Smaller mends.
    void keysReachTheMapView();
    void mapNamesWithDots_data();
    void mapNamesWithDots();
    void saveAsSourceStartsBesideThePack();
    void rebuildIsOnTheToolsMenu();
    void newPropShowsTheRuleByTheExamples();
    void editActivePropWithoutDefinitionSaysWhy();
    void editActivePropFollowsTheSceneSelection();
    void dropHandsUndoToTheScene_data();
    void dropHandsUndoToTheScene();
    void redoGivesBackTheCreatedActor();
    void createdObjectsStandApart();
    void placementsStayOnTheMap();
    void placementsAndTheSavedExtent_data();
    void placementsAndTheSavedExtent();
    void stepsThatChangeNothing_data();
    void stepsThatChangeNothing();

private:
    // Takes the bare map name, "dockside" or "pier". The project file index is asked for the same
    // file without the .txt ending, as in "pier.qvm".
    QString mapFile(const QString &name) const
    {
        return story() + "/data/maps/" + name + ".qvm.txt";
    }
    QString sceneFile(const QString &name) const
    {
        return story() + "/data/scenes/" + name + ".qvt.txt";
    }
    PropInstance *mapProp(const QString &family, int nth = 0) const;
    // The prop dropped, or null.
    PropInstance *dropProp(const QString &family, int x, int z);
    // Selects the crate at (3, 0, 4) and moves it one cell: the scene is modified.
    void moveCrate();
    // Callers trigger the result at once without a null check, so the name must be the exact
    // object name of an action below the Scene Contents view.
    QAction *contentsAction(const char *name) const
    {
        return m_window->findChild<SceneContentsView *>()->findChild<QAction *>(name);
    }
    // Makes the Scene Contents row whose text starts so current with a click, as a user does.
    void clickContentsRow(QStandardItem *group, const QString &start);
};

void TestWindowMends::initTestCase()
{
    setUpHome();
}

void TestWindowMends::init()
{
    copyExamples();
}

// Qt Test calls this after a failed row as well, so a check that returns early from a test does
// not leave its window open for the next row.
void TestWindowMends::cleanup()
{
    closeWindow();
}

PropInstance *TestWindowMends::mapProp(const QString &family, int nth) const
{
    // The counter goes down only on a prop of the right family, because && skips the decrement for
    // the others. With nth 1, the first crate compares 1 and leaves 0, and the second compares 0
    // and is returned. With too few props of the family the result is null.
    for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
        if (prop->familyName() == family && nth-- == 0)
            return prop;
    }
    return nullptr;
}

PropInstance *TestWindowMends::dropProp(const QString &family, int x, int z)
{
    // An asset is dragged under its pack id and its name joined by two bars. The pack id is looked
    // up in the index under the definition's file name, "crate.pb" for a crate, so the definition
    // must be in a pack that is open.
    const QString id =
        ProjectFileIndex::instance()->getProjectFile(family + ".pb").packId + "||" + family;
    dropAsset(view()->viewport(), id, cellPoint(x, z));
    // The drop itself hands nothing back, so the new prop is looked for by definition name and
    // exact cell. The cell should hold no prop of that definition beforehand, or the older one
    // could be returned. A refused drop ends in null, which is what the rows that press Cancel
    // rely on not having to check.
    for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
        // The instance names its definition (the family comes from the definition's image).
        if (prop->instanceData() && prop->instanceData()->name() == family.toStdString()
            && prop->position() == QVector3(x, 0, z))
            return prop;
    }
    return nullptr;
}

// Makes the unsaved edit that several tests start from: the first crate goes from (3, 0, 4) to (3,
// 0, 5). Later checks read z 5 as "edit kept" and z 4 as "as on disk". A failing check in here
// leaves this helper only, not the test that called it.
void TestWindowMends::moveCrate()
{
    PropInstance *crate = mapProp("crate");
    QVERIFY(crate);
    m_window->getMapView()->addToSelection(mapTileOf(crate));
    view()->moveSelection(QVector3(0, 0, 1));
    QCOMPARE(crate->position(), QVector3(3, 0, 5));
    QVERIFY(m_window->isWindowModified());
}

// --- Unsaved work ---

void TestWindowMends::propertiesAskBeforeTheyReopenThePack_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancel") << "Cancel";
    QTest::newRow("discard") << "Discard";
    QTest::newRow("save") << "Save Changes";
}

void TestWindowMends::propertiesAskBeforeTheyReopenThePack()
{
    QFETCH(QString, answer);
    openWindow();
    moveCrate();
    MapView *before = view();
    const QByteArray project = readFile(story() + "/project.cpack.txt");

    // The steps are used in the order the dialogs appear: the properties dialog is filled in and
    // accepted first, and the question about the scene follows from that. Swapping them would
    // press the answer on the wrong dialog.
    DialogScript script({ DialogScript::typeAndPress("projectBox0Name", "Dockside Nights", "OK"),
                          DialogScript::press(answer) });
    windowAction(*m_window, "actionEdit_Project_Properties")->trigger();
    QCOMPARE(script.shown(), 2);
    QVERIFY(script.texts().at(1).startsWith(closeQuestion));

    if (answer == "Cancel") {
        // Nothing of the dialog is applied and the scene stays as it was, unsaved.
        QCOMPARE(readFile(story() + "/project.cpack.txt"), project);
        QCOMPARE(m_window->getActiveProjectName(), QStringLiteral("Dockside Story"));
        // Compares addresses: after Cancel the very same view must still be there, not a new one
        // that was opened on the same map.
        QCOMPARE(view(), before);
        QCOMPARE(mapProp("crate")->position(), QVector3(3, 0, 5));
        QVERIFY(m_window->isWindowModified());
        return;
    }
    QCOMPARE(m_window->getActiveProjectName(), QStringLiteral("Dockside Nights"));
    QVERIFY(readFile(story() + "/project.cpack.txt").contains("Dockside Nights"));
    // The pack is open again, and so is the scene, as saved (or as it was on disk).
    QCOMPARE(scene()->sceneName(), QStringLiteral("dockside"));
    QVERIFY(view());
    QVERIFY(!m_window->isWindowModified());
    // The crate's row tells the two answers apart after the pack has been read again: saving wrote
    // z 5 before the reopen, while discarding brings back z 4 from the file.
    const QVector3 kept = answer == "Save Changes" ? QVector3(3, 0, 5) : QVector3(3, 0, 4);
    QCOMPARE(mapProp("crate")->position(), kept);
    // The two actors are part of the scene's own data, so this shows that the scene was loaded
    // again and not just its map.
    QCOMPARE(sceneGroup(scene(), SceneDataKind::Actor)->rowCount(), 2);
}

void TestWindowMends::contentDirectoriesAskAndReopenTheScene_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancel") << "Cancel";
    QTest::newRow("discard") << "Discard";
}

void TestWindowMends::contentDirectoriesAskAndReopenTheScene()
{
    QFETCH(QString, answer);
    openWindow();
    moveCrate();
    MapView *before = view();

    // The directories are accepted without being changed, and the question must come all the same,
    // because OK opens the packs again. Cancel then has to leave the edited view in place, and
    // Discard has to end with the same pack and scene open and the crate back at z 4.
    DialogScript script({ DialogScript::press("OK"), DialogScript::press(answer) });
    windowAction(*m_window, "actionChoose_Content_Directories")->trigger();
    QCOMPARE(script.shown(), 2);

    if (answer == "Cancel") {
        QCOMPARE(view(), before);
        QCOMPARE(mapProp("crate")->position(), QVector3(3, 0, 5));
        QVERIFY(m_window->isWindowModified());
        return;
    }
    QCOMPARE(m_window->getActiveProjectPath(), story());
    QCOMPARE(scene()->sceneName(), QStringLiteral("dockside"));
    QCOMPARE(m_window->getActiveSceneName(), QStringLiteral("dockside"));
    QVERIFY(view());
    QCOMPARE(mapProp("crate")->position(), QVector3(3, 0, 4));
    QVERIFY(!m_window->isWindowModified());
}

void TestWindowMends::linkMapAsksWhileTheOldLinkStands_data()
{
    QTest::addColumn<QString>("answer");
    // False gives the pier map a prop named "anchor" instead of "barrel", which makes the map
    // impossible to open. That row then expects one more box, and the old link still in force
    // after it.
    QTest::addColumn<bool>("mapOpens");
    QTest::newRow("cancel") << "Cancel" << true;
    QTest::newRow("save") << "Save Changes" << true;
    QTest::newRow("discard, map cannot open") << "Discard" << false;
}

void TestWindowMends::linkMapAsksWhileTheOldLinkStands()
{
    QFETCH(QString, answer);
    QFETCH(bool, mapOpens);
    const QByteArray pier = "name: \"pier\"\nprops {\n  name: \""
        + QByteArray(mapOpens ? "barrel" : "anchor")
        + "\"\n  gridPoint { x: 2 y: 0 z: 2 }\n  orientation: ORIENTATION_S\n}\n";
    // Written before the window opens, so that the map is already in the pack when the index is
    // asked for "pier.qvm".
    QVERIFY(writeFile(mapFile("pier"), pier));
    openWindow();
    moveCrate();
    MapView *before = view();
    // Stands in for the file picker: the link command gets the pier map from this function, so no
    // picker appears and the script needs no step for one.
    BrowserHooks::instance().selectMapFile = [] {
        return ProjectFileIndex::instance()->getProjectFile("pier.qvm");
    };

    // One dialog is expected when the map opens, the question about the scene. When it cannot
    // open, a second box reports that and is closed with OK, so the count checked below is 2.
    QList<DialogScript::Step> steps { DialogScript::press(answer) };
    if (!mapOpens)
        steps.append(DialogScript::press("OK"));
    DialogScript script(steps);
    windowAction(*m_window, "actionLink_Map_to_Scene")->trigger();
    QCOMPARE(script.shown(), int(steps.size()));
    QVERIFY(script.texts().first().startsWith(closeQuestion));
    // Holds for each answer: linking reads the pier map but must not write to it. In the save row
    // in particular, the edited props belong in the dockside file and not in this one.
    QCOMPARE(readFile(mapFile("pier")), pier);

    if (answer == "Cancel" || !mapOpens) {
        // The old link, map and view exactly as they were.
        QCOMPARE(scene()->mapName(), QStringLiteral("dockside"));
        QCOMPARE(m_window->getActiveMapName(), QStringLiteral("dockside"));
        QCOMPARE(view(), before);
        QCOMPARE(CommandContext::sceneMapView(scene()), before);
        QCOMPARE(mapProp("crate")->position(), QVector3(3, 0, 5));
        QVERIFY(m_window->isWindowModified());
        return;
    }
    // Saved under the old names before the link changed.
    const auto saved = parsed<ruravor::MapDef>(readFile(mapFile("dockside")));
    // The crate is the first prop of the dockside map, and its z of 5 shows that the edit went to
    // the map that was linked when the question was asked.
    QCOMPARE(saved.props(0).gridpoint().z(), 5.0f);
    QCOMPARE(scene()->mapName(), QStringLiteral("pier"));
    QCOMPARE(m_window->getActiveMapName(), QStringLiteral("pier"));
    // The pier map has a single prop, so a count of 1 also shows that nothing of the dockside map
    // was carried into the new view.
    QCOMPARE(view()->sceneMap()->propInstances().size(), 1);
    QCOMPARE(CommandContext::sceneMapView(scene()), view());
}

void TestWindowMends::rosterKeepsWhatItCannotRebuild_data()
{
    QTest::addColumn<bool>("hireableGuard");
    QTest::addColumn<bool>("readOnly");
    // Whether opening the window is expected to rewrite the story file. That takes both something
    // new for the roster and a pack that may be written, so just the middle row has true here.
    QTest::addColumn<bool>("written");
    QTest::newRow("nothing to change") << false << false << false;
    QTest::newRow("a new hireable") << true << false << true;
    QTest::newRow("read-only pack") << true << true << false;
}

void TestWindowMends::rosterKeepsWhatItCannotRebuild()
{
    QFETCH(bool, hireableGuard);
    QFETCH(bool, readOnly);
    QFETCH(bool, written);
    // The story depends on a pack nobody has here, and keeps a hand-written prerequisite.
    const QString projectPath = story() + "/project.cpack.txt";
    QByteArray project = readFile(projectPath);
    // Appending is enough, since the fields of a text-format message may come in any order. The
    // dependency names a pack that is not among the examples, so its characters cannot be looked
    // up when the roster is built.
    project +=
        "content_pack_dependencies {\n  package_id: \"far-away\"\n  package_version: \"1\"\n}\n";
    if (readOnly)
        project += "read_only: true\n";
    QVERIFY(writeFile(projectPath, project));
    const QString storyPath = story() + "/data/stories/story.story.txt";
    const QByteArray storyText = "# kept as written\n" + readFile(storyPath)
        + "character_roster {\n  roster_entries {\n    reference_id: \"runner\"\n"
          "    hiring_conditions {\n    }\n    hiring_cost: 5\n"
          "    content_pack_source: \"far-away\"\n  }\n  confirm_prereqs {\n"
          "    prereq_description: \"two runners\"\n    prereq_conditions {\n    }\n  }\n}\n";
    QVERIFY(writeFile(storyPath, storyText));
    // Marks an existing character of the story as hireable while the roster has no entry for it.
    // This is the one change that should make the window write the story again.
    if (hireableGuard) {
        const QString guard = story() + "/data/chars/dock_guard.ch_inst.txt";
        QVERIFY(writeFile(guard, readFile(guard) + "hiring_type: HiringType_Hireable\n"));
    }

    openWindow();
    // The file is compared byte for byte. Its first line is a comment, which a protobuf message
    // does not keep, so any rewrite would show here even if the fields came out the same.
    if (!written) {
        QCOMPARE(readFile(storyPath), storyText);
        return;
    }
    const auto saved = parsed<ruravor::StoryDef>(readFile(storyPath));
    const ruravor::CharacterRoster &roster = saved.character_roster();
    QCOMPARE(roster.confirm_prereqs_size(), 1);
    QCOMPARE(roster.confirm_prereqs(0).prereq_description(), std::string("two runners"));
    // The absent pack's entry keeps its place among the dependencies, before the story's own.
    QCOMPARE(roster.roster_entries_size(), 2);
    QCOMPARE(roster.roster_entries(0).reference_id(), std::string("runner"));
    QCOMPARE(roster.roster_entries(1).reference_id(), std::string("dock_guard"));
    QCOMPARE(roster.roster_entries(1).hiring_cost(), 10);
    // The story held in memory and the one on disk have to agree after the rewrite. The partial
    // form of serializing is used because it does not insist on required fields being set.
    QCOMPARE(m_window->getActiveStory()->SerializePartialAsString(),
             saved.SerializePartialAsString());
}

void TestWindowMends::sceneResetForgetsUndoSteps_data()
{
    QTest::addColumn<bool>("newScene"); // else the scene is opened again
    QTest::newRow("new scene") << true;
    QTest::newRow("scene opened") << false;
}

void TestWindowMends::sceneResetForgetsUndoSteps()
{
    QFETCH(bool, newScene);
    openWindow();
    moveCrate();
    QVERIFY(stack()->canUndo());

    // Create New Map is chosen before the question about unsaved work appears, so the script lists
    // Discard second.
    if (newScene) {
        // New Scene, Create New Map; the edits are discarded.
        DialogScript script(
            { DialogScript::press("Create New Map"), DialogScript::press("Discard") });
        windowAction(*m_window, "actionNew_Scene")->trigger();
        QCOMPARE(script.shown(), 2);
        QCOMPARE(scene()->sceneName(), QStringLiteral("New Scene"));
    } else {
        // Marks the edits as saved, since there is no script in this branch to answer a question
        // about them. The step itself stays in the stack, which is what the reopen must then
        // remove.
        m_window->sceneDocument()->undoStack()->setClean();
        QVERIFY(scene()->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    }
    QVERIFY(view());
    QVERIFY(!stack()->canUndo());
    QVERIFY(!stack()->canRedo());
    // canUndo() and canRedo() speak of the position in the stack. The count shows in addition that
    // no step is left at all, so none can refer to objects of the scene that went.
    QCOMPARE(stack()->count(), 0);
}

void TestWindowMends::failedNewPackLeavesNoFolder()
{
    openWindow();
    // A folder so deep that the pack's folder can be made but no file below it written.
    QString deep = m_work->path();
    // Each round adds 201 characters, a slash and a folder name of 200, which stays below the
    // usual limit of 255 for one name. A work path of 30 characters grows to 4050 after 20 rounds.
    while (deep.size() < 3900)
        deep += '/' + QString(200, QLatin1Char('d'));
    QVERIFY(QDir().mkpath(deep));
    // Together with the slash below, the pack folder's path comes to 4071 characters: 4050 + 1 +
    // 20 in the example above. Linux allows 4095, so 24 remain, enough to create the folder but
    // not for a path such as /data/stories/story.story.txt, which takes 29.
    const QString name = QString(4070 - deep.size(), QLatin1Char('p'));
    const QString packFolder = deep + '/' + name;
    // Takes the place of the folder dialog behind the wizard's button and answers with the deep
    // folder, so the timer below has to deal with the wizard and the message boxes alone.
    ContentPackDialogHooks::pickFolder = [deep](QWidget *, const QString &, const QString &) {
        return deep;
    };

    // The second round would meet a folder left by the first and fail with another message, so
    // equal results in both rounds show that the failed attempt cleaned up after itself.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QStringList boxes;
        QTimer poll;
        bool wizardDone = false;
        // trigger() does not return while the wizard is open, so the wizard is driven from a timer
        // that keeps firing meanwhile. On a tick where the active modal window is the wizard it is
        // filled in once; on later ticks a message box is noted and closed.
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *wizard = qobject_cast<QWizard *>(modal); wizard && !wizardDone) {
                // Set before the clicks and not after them: they can run events of their own, and
                // a tick of the timer in between would otherwise fill in the wizard a second time.
                wizardDone = true;
                QTest::mouseClick(wizard->findChild<QToolButton *>("directoryEditButton"),
                                  Qt::LeftButton);
                QTest::keyClicks(wizard->findChild<QLineEdit *>("contentPackNameBox"), name);
                wizard->next();
                wizard->next();
                QTest::mouseClick(wizard->button(QWizard::FinishButton), Qt::LeftButton);
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                boxes.append(box->text());
                box->accept();
            }
        });
        poll.start(5);
        windowAction(*m_window, "actionNew_Project")->trigger();
        poll.stop();
        QVERIFY(wizardDone);
        // The same failure both times: the first attempt left nothing in the way.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith("Could not write the story file"),
                 qPrintable(boxes.first()));
        QVERIFY(!QFileInfo::exists(packFolder));
    }
    QCOMPARE(m_window->getActiveProjectPath(), story());
}

// --- Freed objects ---

void TestWindowMends::dockLetsGoOfAPropThatGoes()
{
    openWindow();
    // Empties the history so that the undo loop below can take back nothing but what this test
    // does.
    stack()->clear();
    const int before = int(view()->sceneMap()->propInstances().size());
    PropInstance *dropped = dropProp("crate", 9, 8);
    QVERIFY(dropped);
    QCOMPARE(view()->sceneMap()->propInstances().size(), before + 1);
    click(pointOf(mapTileOf(dropped)));
    QCOMPARE(dock()->selectedPropInstance(), dropped);

    // Stops as soon as the prop is gone, however many steps the drop took. The canUndo() test ends
    // the loop when the history runs out, so a prop that stays fails the next check and does not
    // hang the test.
    while (view()->sceneMap()->propInstances().size() > before && stack()->canUndo())
        stack()->undo();
    QCOMPARE(view()->sceneMap()->propInstances().size(), before);
    // The dock shows nothing: no row is left to type into.
    QCOMPARE(dock()->selectedPropInstance(), nullptr);
    QVERIFY(dock()->variantManager()->properties().isEmpty());
}

void TestWindowMends::undoingASelectionRefreshesTheDock()
{
    openWindow();
    PropInstance *barrel = mapProp("props_dockside_barrel");
    PropInstance *crate = mapProp("crate", 1); // the front one of the two
    // Taken before the first click, so that both selections are covered by the comparison: a click
    // that pushed a step would raise the count.
    const int steps = stack()->count();
    click(pointOf(mapTileOf(barrel)));
    QCOMPARE(dock()->selectedPropInstance(), barrel);
    click(pointOf(mapTileOf(crate)));
    QCOMPARE(dock()->selectedPropInstance(), crate);
    // Selecting is no step: Undo has nothing of it to take back, and the dock keeps showing
    // what is selected.
    QCOMPARE(stack()->count(), steps);
    while (stack()->canUndo())
        stack()->undo();
    // Undo may or may not have changed what is selected, so the test assumes neither. It asks the
    // view for its first selected item and expects the dock to show that prop, or nothing when the
    // selection is empty.
    const QList<QGraphicsItem *> selected = view()->selectedItems();
    const PropInstance *first =
        selected.isEmpty() ? nullptr : view()->propInstanceOfItem(selected.first());
    QCOMPARE(dock()->selectedPropInstance(), first);
}

void TestWindowMends::removalsLeaveSelectionAndHover_data()
{
    QTest::addColumn<QString>("removal");
    QTest::newRow("clear scene data with an actor selected") << "clear";
    QTest::newRow("fewer route nodes with a removed node selected") << "nodes";
    QTest::newRow("undone drop under the mouse") << "undo";
}

// Each branch brings an object into the view's selection or under its mouse and then removes it by
// a different way. The checks at the end are shared: the view must no longer refer to the object,
// neither as selected nor as hovered.
void TestWindowMends::removalsLeaveSelectionAndHover()
{
    QFETCH(QString, removal);
    openWindow();
    stack()->clear();
    if (removal == "clear") {
        // Actors are numbered by their row in the scene: 0 is the spawner and 1 the guard. The
        // click that selects the guard also leaves the mouse on it, so this branch covers
        // selection and hover together.
        PropInstance *guard = scene()->actors().getActorAt(1);
        click(pointOf(mapTileOf(guard)));
        QCOMPARE(view()->selectedItems(), QList<QGraphicsItem *>({ mapTileOf(guard) }));
        QCOMPARE(view()->hoverItem(), mapTileOf(guard));
        DialogScript script({ DialogScript::press("Yes") });
        windowAction(*m_window, "actionClear_Scene_Data")->trigger();
        QCOMPARE(sceneGroup(scene(), SceneDataKind::Actor)->rowCount(), 0);
    } else if (removal == "nodes") {
        // The route is built directly in the scene's data with three nodes on the row z 10, so the
        // node to be removed is known: the last one, at x 6.
        RouteData *route = scene()->mapObjects().addPatrolRoute(nullptr);
        for (int x : { 2, 4, 6 })
            scene()->mapObjects().addPathNode(route, QVector3(x, 0, 10));
        QVERIFY(route && route->nodes.size() == 3);
        m_window->getMapView()->addToSelection(
            view()->routeNodeItems(route->nodes.at(2)->uniqueId())->iconItem);
        QCOMPARE(view()->selectedItems().size(), 1);
        m_window->showPatrolRouteProperties(route);
        QtProperty *count = rowNamed(dock(), "Number of Nodes");
        QVERIFY(count);
        // Typing 1 as the number of nodes cuts the route from its end. Nodes 2 and 3 go, and the
        // third is the one whose icon is selected.
        dock()->variantManager()->setValue(count, 1);
        QCOMPARE(route->nodes.size(), 1);
    } else {
        PropInstance *dropped = dropProp("barrel", 9, 8);
        QVERIFY(dropped);
        const QPoint at = pointOf(mapTileOf(dropped));
        // A move without a button, sent straight to the viewport, so the view takes the barrel as
        // hovered without a click and without depending on where the real pointer is.
        QMouseEvent move(QEvent::MouseMove, at, view()->viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &move);
        QCOMPARE(view()->hoverItem(), mapTileOf(dropped));
        stack()->undo();
        // After the undo the pointer is compared as an address and not followed, since the prop it
        // named is no longer the scene's.
        QVERIFY(!view()->sceneMap()->propInstances().values().contains(dropped));
    }
    QVERIFY(view()->selectedItems().isEmpty());
    QCOMPARE(view()->hoverItem(), nullptr);
    // Select Similar reads every selected item.
    windowAction(*m_window, "actionSelect_Similar")->trigger();
    QVERIFY(view()->selectedItems().isEmpty());
}

// A cell editor is opened in the Properties dock, the dock is hidden, and the page below the
// editor is taken away by a change of selection. Showing the dock again and selecting another
// actor must then work with no trace of the old editor.
void TestWindowMends::editorOnAHiddenDockGoesWithItsPage()
{
    openWindow();
    auto *propertyDock = m_window->findChild<QDockWidget *>("propertyBrowserDockWidget");
    QVERIFY(propertyDock->isVisible());
    PropInstance *spawner = scene()->actors().getActorAt(0);
    click(pointOf(mapTileOf(spawner)));
    QCOMPARE(dock()->selectedPropInstance(), spawner);

    // The value of Position's X: its spin box opens.
    auto *sheet = dock()->findChild<QtTreePropertyBrowser *>();
    QtProperty *x = nullptr;
    for (QtProperty *row : dock()->variantManager()->properties()) {
        if (row->propertyName() == "X" && !x)
            x = row;
    }
    QVERIFY(x);
    QTreeWidget *tree = sheet->treeWidget();
    // The tree shows browser items and not properties, so the way to the row goes from the
    // property to its first browser item and from there to the tree item, whose rectangle gives
    // the place to click.
    QTreeWidgetItem *item = sheet->browserItemToItem(sheet->items(x).first());
    tree->scrollToItem(item);
    const QRect rect = tree->visualItemRect(item);
    // Column 1 holds the values. The click lands 20 pixels inside that column and at half the
    // row's height, as a user's click on the value would.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(tree->header()->sectionViewportPosition(1) + 20, rect.center().y()));
    // An item widget in the value column proves that the editor really opened. Without this check
    // the rest could pass with no editor to lose.
    QVERIFY(tree->itemWidget(item, 1));

    windowAction(*m_window, "actionProperties_Browser")->trigger(); // Ctrl+5
    QVERIFY(!propertyDock->isVisible());
    click(cellPoint(11, 0)); // empty ground: the page goes
    QCOMPARE(dock()->selectedPropInstance(), nullptr);
    // Objects given to deleteLater() go only when their delete event is handled. Sending those
    // events now makes the old page's widgets go while the dock is still hidden, which is the case
    // under test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    windowAction(*m_window, "actionProperties_Browser")->trigger();
    QVERIFY(propertyDock->isVisible());
    QCoreApplication::processEvents();
    PropInstance *guard = scene()->actors().getActorAt(1);
    click(pointOf(mapTileOf(guard)));
    QCOMPARE(dock()->selectedPropInstance(), guard);
    // Lets events that are still queued reach the dock after its page has changed again, so that
    // work left over from the old editor would show up within this test.
    QCoreApplication::processEvents();
}

void TestWindowMends::storyDataFindsTheSceneAfterSaving()
{
    openWindow();
    // File > New Scene > Create New Map: a new scene, unsaved.
    {
        // The braces end this script before the second one is created further down, so the two are
        // never waiting for dialogs at the same time.
        DialogScript script({ DialogScript::press("Create New Map") });
        windowAction(*m_window, "actionNew_Scene")->trigger();
        QCOMPARE(script.shown(), 1);
    }
    QCOMPARE(scene()->sceneName(), QStringLiteral("New Scene"));
    QVERIFY(m_window->isWindowModified());

    auto *storyData = m_window->findChild<StoryDataView *>();
    auto *tree = storyData->findChild<QTreeView *>();
    auto *proxy = static_cast<QSortFilterProxyModel *>(tree->model());
    QModelIndex dockside;
    // The row is found through the proxy, because the tree shows filtered and sorted rows, and
    // then mapped back to the content pack's own model to read the item behind it.
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QModelIndex index = proxy->index(row, 2);
        const ContentPackItem *item =
            m_window->getContentPack()->itemFromIndex(proxy->mapToSource(index));
        // The type has to be compared as well as the id, since the pack has both a scene and a map
        // called dockside.
        if (item && item->id == "dockside" && item->type == ruravor::SceneDef::descriptor())
            dockside = index;
    }
    QVERIFY(dockside.isValid());
    tree->setCurrentIndex(dockside);

    // Save, named "harbour": the save refreshes the model under the open command.
    DialogScript script(
        { DialogScript::press("Save Changes"), DialogScript::typeAndAccept("harbour") });
    // The command starts from the current row and has to open that scene, although the save in
    // between adds "harbour" and refreshes the model. The row's index must therefore not be relied
    // on once the save is done.
    storyData->findChild<QAction *>("actionEdit_Asset")->trigger();
    QCOMPARE(script.shown(), 2);
    QVERIFY(QFileInfo::exists(sceneFile("harbour")));
    QCOMPARE(scene()->sceneName(), QStringLiteral("dockside"));
    QCOMPARE(sceneGroup(scene(), SceneDataKind::Actor)->rowCount(), 2);
    QVERIFY(!m_window->isWindowModified());
}

void TestWindowMends::tagReferencesGoWithTheirProps()
{
    // Both crates carry a tag.
    QByteArray map = readFile(mapFile("dockside"));
    // The replacement applies to each match, so both crates get the tag in one call. It is done on
    // the file before the window opens, so the tags arrive by loading and not by an edit.
    map.replace("name: \"crate\"\n", "name: \"crate\"\n  GeneralTags: \"cargo\"\n");
    QVERIFY(writeFile(mapFile("dockside"), map));
    openWindow();
    const auto cargoRefs = [this] {
        // Counts the places that use the tag, one for each crate, and is read again after each
        // step: 2 at first, 1 after the delete, 2 after the undo, 2 after the reopen and 0 at the
        // end.
        return scene()->sceneModel()->nameUses().count(SceneNameKind::Tag, "cargo");
    };
    QCOMPARE(cargoRefs(), 2);
    QCOMPARE(scene()->names().hasTag("cargo"), QStringLiteral("cargo"));

    m_window->getMapView()->addToSelection(mapTileOf(mapProp("crate")));
    QTest::keyClick(view(), Qt::Key_Delete);
    QCOMPARE(cargoRefs(), 1);
    stack()->undo();
    QCOMPARE(cargoRefs(), 2);

    // The map opened again: the old view's props take their references with them.
    m_window->sceneDocument()->undoStack()->setClean();
    QVERIFY(m_window->openMapWindow(mapFile("dockside"), m_window->getActiveProjectId()));
    // Still 2. If the props of the closed view kept their entries, the two crates loaded anew
    // would bring the count to 4.
    QCOMPARE(cargoRefs(), 2);
    // Both crates are fetched before either is removed, because mapProp() counts through the props
    // in the scene: with the first one gone, the second would answer to 0 and not to 1.
    const QList<PropInstance *> crates = { mapProp("crate", 0), mapProp("crate", 1) };
    for (PropInstance *crate : crates)
        QVERIFY(scene()->sceneModel()->nameUses().contains(
            SceneNameKind::Tag, "cargo", SceneNameUser::object(crate->uniqueId())));
    for (PropInstance *crate : crates)
        view()->removePropInstance(crate);
    QCOMPARE(cargoRefs(), 0);
    QCOMPARE(scene()->names().hasTag("cargo"), QString());
    // Removing a prop from the view leaves the object itself alive, so the test deletes the two
    // crates. This comes after the counts have been read, which shows that the removal and not the
    // destructor let the references go.
    qDeleteAll(crates);
}

// --- Smaller mends ---

void TestWindowMends::keysReachTheMapView()
{
    openWindow();
    PropInstance *barrel = mapProp("props_dockside_barrel");
    m_window->getMapView()->addToSelection(mapTileOf(barrel));
    // A tool bar takes no arrow or Delete: the window hands them to the map.
    auto *toolbar = m_window->findChild<QToolBar *>("SceneActionsToolbar");
    QVERIFY(toolbar);
    // Puts the focus on a widget other than the map and sends the keys there, so they can take
    // effect only if they are passed on. The right arrow raises z by one, hence the expected (6,
    // 0, 8) for a barrel that stood at z 7.
    toolbar->setFocus();
    QTest::keyClick(toolbar, Qt::Key_Right);
    QCOMPARE(barrel->position(), QVector3(6, 0, 8));
    QTest::keyClick(toolbar, Qt::Key_Delete);
    QVERIFY(!view()->sceneMap()->propInstances().values().contains(barrel));
}

void TestWindowMends::mapNamesWithDots_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("saved");
    QTest::newRow("dots inside a name") << "Docks..v2" << true;
    QTest::newRow("dots at the end") << "Docks.." << true;
    QTest::newRow("parent folder") << ".." << false;
    QTest::newRow("folder part") << "up/Docks" << false;
    QTest::newRow("back slash") << "up\\Docks" << false;
    // The zero character is joined on as a QChar, because a string literal would end at it and the
    // name would arrive as plain "Docks".
    QTest::newRow("nul") << QStringLiteral("Docks") + QChar(0) + "x" << false;
}

void TestWindowMends::mapNamesWithDots()
{
    QFETCH(QString, name);
    QFETCH(bool, saved);
    openWindow();
    DialogScript script({ DialogScript::press("OK") });
    // What the scene's save checks of its map's name (the window's box tells why not), then
    // the map's write.
    SceneMap *map = view()->sceneMap();
    QString why;
    // The && keeps the order of a real save: a name that is refused never gets as far as
    // savePath() and save(). In the refused rows the comparison is thus about the check of the
    // name, and the single box comes from it.
    QCOMPARE(scene()->confirmMapWrite(map, name)
                 && map->save(map->savePath(name, true), true, &why),
             saved);
    QCOMPARE(script.shown(), saved ? 0 : 1);
    if (saved) {
        const auto written = parsed<ruravor::MapDef>(readFile(mapFile(name)));
        QCOMPARE(written.props_size(), 4);
    }
    // The pack starts with one map file. An accepted name adds a second, and a refused one must
    // leave no file behind in the folder.
    QCOMPARE(fileTree(story() + "/data/maps").size(), saved ? 2 : 1);
}

void TestWindowMends::saveAsSourceStartsBesideThePack()
{
    openWindow();
    QString startedIn;
    ModalWatcher watcher;
    // Called with the file dialog while it is open: it first notes the folder the dialog started
    // in, and then answers with the pack's own folder, a target that has to be refused.
    watcher.fileAnswer = [&](QFileDialog *dialog) {
        startedIn = dialog->directory().absolutePath();
        // The user picks the pack's own folder.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name->setText(story());
        QTest::keyClick(name, Qt::Key_Return);
    };
    windowAction(*m_window, "actionSave_Project_As_Source")->trigger();
    // The examples folder is the one that holds the story pack, so the dialog opens beside the
    // pack and not inside it.
    QCOMPARE(startedIn, examples());
    QCOMPARE(watcher.boxes.size(), 1);
    const QString box = watcher.boxes.first();
    QVERIFY2(box.startsWith("Content Pack Build Failed | "), qPrintable(box));
    QVERIFY2(box.contains("own folder"), qPrintable(box));
}

void TestWindowMends::rebuildIsOnTheToolsMenu()
{
    openWindow();
    auto *tools = m_window->findChild<QMenu *>("menuTools");
    QVERIFY(tools);
    const QList<QAction *> actions = tools->actions();
    QAction *rebuild = windowAction(*m_window, "actionRebuild_Content_Pack");
    QAction *validate = windowAction(*m_window, "actionValidate_Project_Dependencies");
    const qsizetype at = actions.indexOf(rebuild);
    QVERIFY(at >= 0);
    // value() gives null past the end of the list, where at() would stop the program, so a Rebuild
    // entry at the very end fails as a plain mismatch.
    QCOMPARE(actions.value(at + 1), validate);
    QCOMPARE(rebuild->text(), QStringLiteral("&Rebuild Content Pack"));
}

void TestWindowMends::newPropShowsTheRuleByTheExamples()
{
    // File > New Prop opens the prop editor; its warning about an image's name takes its
    // example from the packs' own art, which follows the rule.
    openWindow();
    QAction *newProp = windowAction(*m_window, "actionNew_Prop");
    QVERIFY(m_window->findChild<QMenu *>("menuFile")->actions().contains(newProp));
    // The picture lies outside the packs, and its name does not follow the pattern of the packs'
    // own images such as props_dockside_barrel_s.png, so importing it has to bring up the warning.
    const QString image = m_work->path() + QStringLiteral("/outside/Barrel.png");
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::darkBlue);
    QVERIFY(QDir().mkpath(QFileInfo(image).path()) && picture.save(image));
    // Three dialogs in turn: the prop editor, where the image is imported, then the warning, which
    // is only looked at, then the question about the unsaved definition. texts() keeps the same
    // order, so the warning is read at index 1.
    DialogScript script({ [&](QWidget *modal) {
                             if (auto *editor = qobject_cast<PropEditor *>(modal))
                                 editor->importImage(image);
                         },
                          [](QWidget *) {},
                          // The new definition is unsaved work: closing it asks.
                          DialogScript::press(QStringLiteral("Discard")) });
    newProp->trigger();
    QCOMPARE(script.shown(), 3);
    QVERIFY(script.texts().first().startsWith(QStringLiteral("Prop Editor")));
    const QString warning = script.texts().at(1);
    QVERIFY2(warning.contains(QStringLiteral("for example \"props_dockside_barrel_s.png\"")),
             qPrintable(warning));
}

void TestWindowMends::editActivePropWithoutDefinitionSaysWhy()
{
    openWindow();
    PropInstance *crate = mapProp("crate");
    QVERIFY(crate);
    click(pointOf(mapTileOf(crate)));
    QCOMPARE(view()->selectedItems(), QList<QGraphicsItem *> { mapTileOf(crate) });
    // The definition leaves the packs; the placed crate keeps the one it has.
    QVERIFY(QFile::remove(examples() + "/base/data/props/crate.pb.txt"));
    m_window->refreshContentPack();
    QVERIFY(
        !m_window->getContentPack()->getItem("crate", ruravor::PropDef::descriptor()).isValid());

    m_window->activateWindow();
    // The command is given by its shortcut, and Qt matches shortcuts only in the active window, so
    // the test waits for that before it sends Ctrl+B.
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    view()->setFocus();
    QCOMPARE(QApplication::focusWidget(), view());
    ModalWatcher watcher;
    QTest::keyClick(m_window.data(), Qt::Key_B, Qt::ControlModifier);
    QTRY_COMPARE(watcher.boxes,
                 QStringList { "Edit Active Prop | The prop \"crate\" has no definition in the "
                               "content packs in use, so there is nothing to edit." });
}

// Takes the first row of the group whose label begins with the given text. The row is made current
// first so that its rectangle can be asked for, and the click that follows goes through the same
// mouse handling as a user's. A missing group or row is reported as a failure that names the text.
void TestWindowMends::clickContentsRow(QStandardItem *group, const QString &start)
{
    auto *contents = m_window->findChild<SceneContentsView *>();
    for (int row = 0; group && row < group->rowCount(); ++row) {
        QStandardItem *item = group->child(row);
        if (!item->text().startsWith(start))
            continue;
        contents->selectItem(item);
        QTreeView *tree = contents->contentsTree;
        const QRect rect = tree->visualRect(tree->currentIndex());
        QVERIFY(rect.isValid());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        return;
    }
    QFAIL(qPrintable("no Scene Contents row " + start));
}

// Edit Active Prop edits what the scene has selected, whichever dock has the focus, and says
// why when the selection is nothing it can edit.
void TestWindowMends::editActivePropFollowsTheSceneSelection()
{
    openWindow();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    clickContentsRow(sceneGroup(scene(), SceneDataKind::Actor), "Dock Guard");
    QTreeView *contents = m_window->findChild<SceneContentsView *>()->contentsTree;
    // Moves the focus away from the map, so that the shortcut is tested from a dock that merely
    // lists the scene.
    contents->setFocus();
    QCOMPARE(QApplication::focusWidget(), contents);
    QString opened;
    {
        // Notes the class of the dialog that opened and closes it without changes. The class name
        // is enough to tell which editor the command chose, and for the guard, an actor, it has to
        // be the character editor.
        DialogScript script({ [&opened](QWidget *modal) {
            opened = QString::fromLatin1(modal->metaObject()->className());
            static_cast<QDialog *>(modal)->reject();
        } });
        QTest::keyClick(contents, Qt::Key_B, Qt::ControlModifier);
        QTRY_VERIFY(script.done());
    }
    QCOMPARE(opened, QStringLiteral("CharEditor"));

    // A region is no prop: with nothing chosen in the Asset Library either, it says so.
    contentsAction("actionCreate_Region")->trigger();
    clickContentsRow(sceneGroup(scene(), SceneDataKind::Region), "New Region");
    auto *assets = m_window->findChild<QDockWidget *>("assetLibraryDockWidget");
    QVERIFY(assets);
    // Clears the current row of each list in the Asset Library, so the command has no asset to
    // turn to and must answer for the selected region.
    for (QAbstractItemView *list : assets->findChildren<QAbstractItemView *>())
        list->setCurrentIndex(QModelIndex());
    ModalWatcher watcher;
    windowAction(*m_window, "actionEdit_Active_Prop")->trigger();
    QTRY_COMPARE(watcher.boxes.size(), 1);
    QVERIFY2(watcher.boxes.first().startsWith("Edit Active Prop | Edit Active Prop edits a prop "
                                              "or an actor."),
             qPrintable(watcher.boxes.first()));
}

// Undone and redone, a created actor comes back as it was made: its name in Properties and
// its Scene Contents label.
void TestWindowMends::redoGivesBackTheCreatedActor()
{
    openWindow();
    const int before = sceneGroup(scene(), SceneDataKind::Actor)->rowCount();
    // The index is the position in the history, so the difference after the creation gives the
    // number of steps it took. The loops below undo and redo exactly that many, whether it was one
    // or several.
    const int steps = stack()->index();
    contentsAction("actionCreate_Actor")->trigger();
    QCOMPARE(sceneGroup(scene(), SceneDataKind::Actor)->rowCount(), before + 1);
    // A new actor is added as the last row, so its row number equals the count from before. The
    // same lookup is made again after the redo, because the actor may by then be another object
    // than the one first created.
    PropInstance *actor = scene()->actors().getActorAt(before);
    QVERIFY(actor);
    const QString name = actor->displayName();
    const QString label = sceneGroup(scene(), SceneDataKind::Actor)->child(before)->text();
    const QString hover = mapTileOf(actor)->buildHoverText();
    const int created = stack()->index() - steps;
    for (int i = 0; i < created; ++i)
        stack()->undo();
    QCOMPARE(sceneGroup(scene(), SceneDataKind::Actor)->rowCount(), before);
    for (int i = 0; i < created; ++i)
        stack()->redo();
    QCOMPARE(sceneGroup(scene(), SceneDataKind::Actor)->rowCount(), before + 1);
    actor = scene()->actors().getActorAt(before);
    QVERIFY(actor);
    QCOMPARE(actor->displayName(), name);
    QCOMPARE(sceneGroup(scene(), SceneDataKind::Actor)->child(before)->text(), label);
    QCOMPARE(mapTileOf(actor)->buildHoverText(), hover);
}

// New regions, routes and actors each stand on a cell of their own, beside the ones before,
// not on the view's centre on top of each other.
void TestWindowMends::createdObjectsStandApart()
{
    openWindow();
    QSet<QPair<int, int>> cells;
    // Cuts a position down to its cell, so that two objects at different points of one cell count
    // as being on the same cell. For example (5.5, 0, 7.25) and (5, 0, 7) both give (5, 7).
    const auto cellOf = [](const QVector3 &at) {
        return qMakePair(int(std::trunc(at.x)), int(std::trunc(at.z)));
    };
    // getActorAt() returns null past the last row, which ends the loop; the loops over regions and
    // routes further down work the same way.
    for (int row = 0; PropInstance *actor = scene()->actors().getActorAt(row); ++row)
        cells.insert(cellOf(actor->position()));
    // Starts from the number of distinct cells and not of actors, so actors that shared a cell
    // from the start would not spoil the sum.
    int made = cells.size();
    for (int round = 0; round < 3; ++round) {
        contentsAction("actionCreate_Region")->trigger();
        contentsAction("actionCreate_Path_Route")->trigger();
        contentsAction("actionCreate_Actor")->trigger();
        made += 3;
    }
    for (int row = 0; RegionData *region = scene()->mapObjects().getRegionAt(row); ++row)
        cells.insert(cellOf(region->anchorPosition));
    for (int row = 0; RouteData *route = scene()->mapObjects().getPatrolRouteAt(row); ++row)
        cells.insert(cellOf(route->nodes.first()->position));
    for (int row = 0; PropInstance *actor = scene()->actors().getActorAt(row); ++row)
        cells.insert(cellOf(actor->position()));
    // The set drops duplicates, so the sizes agree only if none of the nine new objects shares a
    // cell with another or with an old actor. The old actors are inserted a second time above,
    // which adds nothing. With two actors on separate cells at first, 11 are expected.
    QCOMPARE(cells.size(), made);
}

// A drag stops at the map's edge; a typed position off the map asks before the map grows,
// and one too far is refused; what is saved stays valid.
void TestWindowMends::placementsStayOnTheMap()
{
    openWindow();
    // The rectangle holds the first column and row and then the numbers of columns and rows, so
    // the map covers x 1 to 9 and z 1 to 8. The limits quoted in the box below are the same ones.
    QCOMPARE(view()->mapExtent(), QRect(1, 1, 9, 8));
    PropInstance *crate = mapProp("crate");
    QVERIFY(crate);
    const QPoint start = pointOf(mapTileOf(crate));
    QWidget *viewport = view()->viewport();
    QTest::mouseMove(viewport, start);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    // Cell by cell towards (3, 11): the crate stops on the last row of the map.
    for (int z = 5; z <= 11; ++z)
        QTest::mouseMove(viewport, start + QPoint(40 * (z - 4), 20 * (z - 4)));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, start + QPoint(40 * 7, 20 * 7));
    QCOMPARE(crate->position(), QVector3(3, 0, 8));
    QCOMPARE(view()->selectedItems(), QList<QGraphicsItem *> { mapTileOf(crate) });

    // Typed as the row's editor commits it; a refused value leaves the row showing where the
    // crate stands once the page is shown again.
    const auto shownPosition = [&] {
        QtProperty *row = rowNamed(dock(), "Grid Position");
        return row ? dock()->variantManager()->value(row).value<QVector3>() : QVector3();
    };
    const auto type = [&](const QVector3 &at) {
        // After a refused value the row shows that value until the page is refreshed. Waiting for
        // the crate's real position keeps the next value from being typed into a row that is out
        // of date.
        QTRY_COMPARE(shownPosition(), crate->position());
        dock()->variantManager()->setValue(rowNamed(dock(), "Grid Position"),
                                           QVariant::fromValue(at));
        QApplication::processEvents();
    };
    {
        ModalWatcher watcher;
        // So far out that enlarging the map is not offered. The box is expected to name the cell
        // that was typed and the bounds of the map, which are checked one after the other.
        type(QVector3(999999999, 0, 4));
        QCOMPARE(watcher.boxes.size(), 1);
        QVERIFY2(watcher.boxes.first().startsWith("Outside the Map | "),
                 qPrintable(watcher.boxes.first()));
        QVERIFY2(watcher.boxes.first().contains("(999999999, 4)"),
                 qPrintable(watcher.boxes.first()));
        QVERIFY2(watcher.boxes.first().contains("x 1 to 9, z 1 to 8"),
                 qPrintable(watcher.boxes.first()));
    }
    QCOMPARE(crate->position(), QVector3(3, 0, 8));
    {
        // A height that would draw it far from its cell is refused too.
        ModalWatcher watcher;
        type(QVector3(3, 99999, 8));
        QCOMPARE(watcher.boxes.size(), 1);
        QVERIFY2(watcher.boxes.first().contains("cannot stand at height 99999"),
                 qPrintable(watcher.boxes.first()));
    }
    QCOMPARE(crate->position(), QVector3(3, 0, 8));
    QTRY_COMPARE(shownPosition(), QVector3(3, 0, 8));
    {
        // Cancel keeps the map as it is.
        ModalWatcher watcher;
        // Row 9 lies just one beyond the map, near enough for the question to be asked. The
        // watcher closes the box without choosing to enlarge, and that has to count as Cancel.
        type(QVector3(5, 0, 9));
        QCOMPARE(watcher.boxes.size(), 1);
        QVERIFY(watcher.boxes.first().contains("Make the map larger"));
    }
    QCOMPARE(crate->position(), QVector3(3, 0, 8));
    {
        DialogScript script({ DialogScript::press("Make Map Larger") });
        type(QVector3(5, 0, 9));
        QVERIFY(script.done());
    }
    QCOMPARE(crate->position(), QVector3(5, 0, 9));
    // Only the number of rows grows, from 8 to 9, by just as much as the new cell needs; the
    // corner at (1, 1) stays.
    QCOMPARE(view()->mapExtent(), QRect(1, 1, 9, 9));

    // Saved, the map states bounds that hold every prop, and its check passes.
    QVERIFY(saveScene(scene()));
    ruravor::MapDef saved = parsed<ruravor::MapDef>(readFile(mapFile("dockside")));
    QCOMPARE(saved.minx(), 1);
    QCOMPARE(saved.minz(), 1);
    // Compared with >= because this check is about the bounds holding the crate at z 9, not about
    // their exact size, which placementsAndTheSavedExtent() compares.
    QVERIFY(saved.numz() >= 9);
    SetErrorLog(QString());
    QVERIFY2(ValidateMessageReferences(saved), qPrintable(GetErrorLog()));
}

// Where a drop, a key, a typed position, a paste and a creation in Scene Contents put an
// object, the question when a cell it needs lies off the map (its whole footprint, a region's
// corners, a node's cell), how large the map is after the step, after its undo and after a
// reopen, and the bounds a save writes at each.
void TestWindowMends::placementsAndTheSavedExtent_data()
{
    QTest::addColumn<QString>("how");
    // "crate", "wide crate" (its footprint made 2 x 2), "long crate" (given an east view one
    // cell wide and two deep), "region", "node"; for a creation the action's kind: "actor",
    // "region", "route", "node".
    QTest::addColumn<QString>("what");
    // The cell the mouse points at, the one typed, the one the key takes the object to, or for
    // a creation the cell the view is centred on.
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<int>("key");
    // Empty: no question; else the button pressed.
    QTest::addColumn<QString>("answer");
    // After the step; null for a creation: the map as opened with the new object's cell.
    QTest::addColumn<QRect>("extent");

    const QRect map(1, 1, 9, 8);
    const QRect larger(1, 1, 9, 9);
    const QString yes = "Make Map Larger";
    const QString no = "Cancel";
    const int none = 0;
    QTest::newRow("drop inside") << "drop"
                                 << "crate" << QPoint(5, 5) << none << "" << map;
    QTest::newRow("drop on the far corner") << "drop"
                                            << "crate" << QPoint(9, 8) << none << "" << map;
    QTest::newRow("drop outside, map made larger")
        << "drop"
        << "crate" << QPoint(5, 9) << none << yes << larger;
    QTest::newRow("moved to the last row")
        << "keys"
        << "crate" << QPoint(4, 8) << int(Qt::Key_Right) << "" << map;
    QTest::newRow("typed on the edge") << "type"
                                       << "crate" << QPoint(9, 1) << none << "" << map;
    QTest::newRow("typed outside, map made larger")
        << "type"
        << "crate" << QPoint(5, 9) << none << yes << larger;
    QTest::newRow("typed outside, refused") << "type"
                                            << "crate" << QPoint(5, 9) << none << no << map;

    // A 2 x 2 crate on the last row or cell covers one more.
    QTest::newRow("wide crate keyed to the last column, larger")
        << "keys"
        << "wide crate" << QPoint(3, 8) << int(Qt::Key_Right) << yes << larger;
    QTest::newRow("wide crate keyed to the last column, refused")
        << "keys"
        << "wide crate" << QPoint(3, 8) << int(Qt::Key_Right) << no << map;
    // From (9, 8) the crate covers x 9 to 10 and z 8 to 9, so the map has to grow both ways at
    // once, to 10 columns and 9 rows.
    QTest::newRow("wide crate dropped on the last cell, larger")
        << "drop"
        << "wide crate" << QPoint(9, 8) << none << yes << QRect(1, 1, 10, 9);
    QTest::newRow("wide crate dropped on the last cell, refused")
        << "drop"
        << "wide crate" << QPoint(9, 8) << none << no << map;
    QTest::newRow("wide crate pasted over the last cell, larger")
        << "paste"
        << "wide crate" << QPoint(9, 8) << none << yes << QRect(1, 1, 10, 9);
    QTest::newRow("wide crate pasted over the last cell, refused")
        << "paste"
        << "wide crate" << QPoint(9, 8) << none << no << map;
    QTest::newRow("wide crate typed on the last cell, larger")
        << "type"
        << "wide crate" << QPoint(9, 8) << none << yes << QRect(1, 1, 10, 9);

    // Turned east on the last row, the long crate covers one row more; turned inside, nothing.
    for (const QString &how : { QStringLiteral("turn"), QStringLiteral("turn typed") }) {
        // The same turn is made once with Shift and an arrow and once by typing the orientation.
        // The rows for both share their cells and expected extents, so the two ways are held to
        // the same result.
        const QByteArray by = how == "turn" ? "by the keys" : "in Properties";
        const int key = how == "turn" ? int(Qt::Key_Right) : none;
        // Facing east the crate is one cell wide and two deep, so from (5, 8) it covers z 8 and 9
        // and needs a ninth row. The row for (5, 7) further down covers z 7 and 8, which the map
        // already has.
        QTest::newRow("long crate turned " + by + " on the last row, larger")
            << how << "long crate" << QPoint(5, 8) << key << yes << larger;
        QTest::newRow("long crate turned " + by + " on the last row, refused")
            << how << "long crate" << QPoint(5, 8) << key << no << map;
        QTest::newRow("long crate turned " + by + " inside")
            << how << "long crate" << QPoint(5, 7) << key << "" << map;
    }

    // Regions and nodes keyed past each edge; cells below zero are cells as any other.
    for (const QString &what : { QStringLiteral("region"), QStringLiteral("node") }) {
        const QByteArray kind = what.toLatin1();
        // Growing towards lower numbers moves the corner as well as the size: taking in x 0 turns
        // columns 1 to 9 into 0 to 9, so the rectangle starts at 0 and is 10 wide. Growing past
        // the high edge keeps the corner at 1 and changes just the width.
        QTest::newRow(kind + " keyed past the low x edge")
            << "keys" << what << QPoint(0, 5) << int(Qt::Key_Up) << yes << QRect(0, 1, 10, 8);
        QTest::newRow(kind + " keyed past the high x edge")
            << "keys" << what << QPoint(10, 5) << int(Qt::Key_Down) << yes << QRect(1, 1, 10, 8);
        QTest::newRow(kind + " keyed past the low z edge")
            << "keys" << what << QPoint(5, 0) << int(Qt::Key_Left) << yes << QRect(1, 0, 9, 9);
        QTest::newRow(kind + " keyed past the high z edge")
            << "keys" << what << QPoint(5, 9) << int(Qt::Key_Right) << yes << larger;
        QTest::newRow(kind + " keyed past an edge, refused")
            << "keys" << what << QPoint(0, 5) << int(Qt::Key_Up) << no << map;
    }

    // Created with the view centred far off the map.
    for (const QString &what : { QStringLiteral("actor"), QStringLiteral("region"),
                                 QStringLiteral("route"), QStringLiteral("node") }) {
        // The extent is left null because the new object is put beside the centre and not exactly
        // on it. The test works out the expected map from where the object really ends up.
        QTest::newRow(("create " + what + " off the map, larger").toLatin1())
            << "create" << what << QPoint(40, 40) << none << yes << QRect();
        QTest::newRow(("create " + what + " off the map, refused").toLatin1())
            << "create" << what << QPoint(40, 40) << none << no << map;
    }
}

// Prepares the object one step before the tested placement, takes note of counts, position and
// history, and then performs that single step in the way the row names. A refusal must leave what
// was noted unchanged. An accepted step is followed through undo, redo, a save and a reopen, with
// the extent in memory and the one on disk compared along the way.
void TestWindowMends::placementsAndTheSavedExtent()
{
    QFETCH(QString, how);
    QFETCH(QString, what);
    QFETCH(QPoint, cell);
    QFETCH(int, key);
    QFETCH(QString, answer);
    QFETCH(QRect, extent);

    if (what == "wide crate") {
        const QString crateFile = examples() + "/base/data/props/crate.pb.txt";
        QByteArray text = readFile(crateFile);
        // replace() does nothing when the text is not found. This check makes sure that the file
        // still has the expected lines, so that a row for the wide crate never runs with a crate
        // of one cell.
        QVERIFY(text.contains("width: 1\n    depth: 1\n"));
        text.replace("width: 1\n    depth: 1\n", "width: 2\n    depth: 2\n");
        QVERIFY(writeFile(crateFile, text));
    }
    if (what == "long crate") {
        // Its one view, the last block of the file, again facing east and one cell deeper.
        const QString crateFile = examples() + "/base/data/props/crate.pb.txt";
        QByteArray text = readFile(crateFile);
        // Copies the text from the first "views {" to the end of the file and appends it, changed,
        // as a second view. This works only while the view is the last block of the definition,
        // because whatever followed it would be copied too.
        QByteArray east = text.mid(text.indexOf("views {"));
        QVERIFY(east.contains("orientation: ORIENTATION_S"));
        QVERIFY(east.contains("depth: 1\n    flagmap: 1\n"));
        east.replace("orientation: ORIENTATION_S", "orientation: ORIENTATION_E");
        east.replace("depth: 1\n    flagmap: 1\n", "depth: 2\n    flagmap: 1\n    flagmap: 1\n");
        QVERIFY(writeFile(crateFile, text + east));
    }
    openWindow();
    const QRect opened(1, 1, 9, 8);
    QCOMPARE(view()->mapExtent(), opened);
    // Saves the scene and reads the bounds back from the file, in the same form as mapExtent():
    // first column, first row, and the numbers of each. A failed save gives a null rectangle,
    // which matches none of the expected extents.
    const auto savedExtent = [this] {
        if (!saveScene(scene()))
            return QRect();
        const ruravor::MapDef saved = parsed<ruravor::MapDef>(readFile(mapFile("dockside")));
        return QRect(saved.minx(), saved.minz(), saved.numx(), saved.numz());
    };
    // A save of the map as opened writes the bounds it was opened with.
    QCOMPARE(savedExtent(), opened);

    PropInstance *crate = mapProp("crate");
    QVERIFY(crate);
    QCOMPARE(crate->position(), QVector3(3, 0, 4));
    // Ids are kept and not pointers. After a drop or a paste, the prop whose id is not in this set
    // is the new one.
    QSet<int> before;
    for (const PropInstance *prop : std::as_const(view()->sceneMap()->propInstances()))
        before.insert(prop->uniqueId());
    // Where the key takes the object from: one step before the cell.
    const QVector3 keyStep = key == Qt::Key_Up ? QVector3(-1, 0, 0)
        : key == Qt::Key_Down                  ? QVector3(1, 0, 0)
        : key == Qt::Key_Left                  ? QVector3(0, 0, -1)
                                               : QVector3(0, 0, 1);
    // The object moved, read back where it stands.
    std::function<QVector3()> position;
    // The example scene is not relied on for a region or route to move, so one is created here.
    // That adds steps to the history, which is why the position in the history is read only after
    // the preparation.
    if (how == "keys" && (what == "region" || what == "node")) {
        contentsAction(what == "region" ? "actionCreate_Region" : "actionCreate_Path_Route")
            ->trigger();
        if (what == "region") {
            RegionData *region =
                scene()->mapObjects().getRegionAt(scene()->mapObjects().regionCount() - 1);
            QVERIFY(region);
            CommandContext::selectSceneObject(SceneObjectKind::Region, region->uniqueId());
            position = [region] { return region->anchorPosition; };
        } else {
            // A new route comes last in the list and already has a first node. The route is what
            // gets selected, while the node's position is what the checks read.
            const QList<RouteData *> routes = scene()->mapObjects().patrolRoutes();
            RouteNodeData *node = routes.last()->nodes.first();
            CommandContext::selectSceneObject(SceneObjectKind::Route, routes.last()->uniqueId());
            position = [node] { return node->position; };
        }
    } else if (how == "keys" || how == "type" || how == "paste" || how.startsWith("turn")) {
        click(pointOf(mapTileOf(crate)));
        // A paste leaves the crate where it is and makes a copy.
        if (how != "paste")
            position = [crate] { return crate->position(); };
    }
    if (how == "keys") {
        // On the cell before, inside the map.
        const QVector3 from = position();
        // moveSelection() takes a distance, so the present position is subtracted from the target.
        // For a crate at (3, 4), the cell (4, 8) and the right arrow, the target is (4, 7) and the
        // distance (1, 3); the key then makes the last step to z 8.
        view()->moveSelection(
            QVector3(cell.x() - keyStep.x - from.x, 0, cell.y() - keyStep.z - from.z));
        QCOMPARE(position(), QVector3(cell.x() - keyStep.x, 0, cell.y() - keyStep.z));
    }
    // A turn happens on the cell itself.
    const int facing = crate->orientation();
    // The crate is brought to the cell while it still faces south and covers one cell, so this
    // move asks nothing. The question can then come from the turn alone.
    if (how.startsWith("turn")) {
        const QVector3 from = position();
        view()->moveSelection(QVector3(cell.x() - from.x, 0, cell.y() - from.z));
        QCOMPARE(position(), QVector3(cell.x(), 0, cell.y()));
        QCOMPARE(facing, int(ruravor::ORIENTATION_S));
    }
    if (how == "paste")
        windowAction(*m_window, "actionCopy")->trigger();
    if (how == "create")
        m_window->centerMapViewOn(QPointF(cell.x(), cell.y()));
    // Read after the preparation, so the comparisons below see the effect of the tested step only.
    // The three counts also serve as the row numbers at which a newly created object will be
    // found.
    const int regions = scene()->mapObjects().regionCount();
    const int routes = int(scene()->mapObjects().patrolRoutes().size());
    const int actors = scene()->actors().actorCount();
    const QVector3 was = position ? position() : QVector3();
    const int steps = stack()->index();
    {
        // One of the two is created, before the step and for the length of this block. Where a
        // question is expected, the script presses the button; where none is, the watcher collects
        // any box, and its list has to stay empty.
        std::unique_ptr<DialogScript> script;
        std::unique_ptr<ModalWatcher> watcher;
        if (!answer.isEmpty())
            script = std::make_unique<DialogScript>(
                QList<DialogScript::Step> { DialogScript::press(answer) });
        else
            watcher = std::make_unique<ModalWatcher>();
        if (how == "drop") {
            dropProp("crate", cell.x(), cell.y());
        } else if (how == "keys") {
            QTest::keyClick(view(), Qt::Key(key));
        } else if (how == "turn") {
            QTest::keyClick(view(), Qt::Key(key), Qt::ShiftModifier);
        } else if (how == "turn typed") {
            // The Properties page may not be filled yet right after the selection, so the test
            // waits for the row before it sets the value.
            QTRY_VERIFY(rowNamed(dock(), "Orientation"));
            dock()->variantManager()->setValue(rowNamed(dock(), "Orientation"),
                                               int(ruravor::ORIENTATION_E));
            QApplication::processEvents();
        } else if (how == "type") {
            QTRY_VERIFY(rowNamed(dock(), "Grid Position"));
            dock()->variantManager()->setValue(
                rowNamed(dock(), "Grid Position"),
                QVariant::fromValue(QVector3(cell.x(), 0, cell.y())));
            QApplication::processEvents();
        } else if (how == "paste") {
            // A paste goes to the cell under the mouse, so the mouse has to be moved there first.
            // The check after it makes sure that the viewport has noticed the pointer, as the
            // paste would otherwise have no cell to aim at.
            QTest::mouseMove(view()->viewport(), cellPoint(cell.x(), cell.y()));
            QVERIFY(view()->viewport()->underMouse());
            windowAction(*m_window, "actionPaste")->trigger();
        } else {
            const char *action = what == "actor" ? "actionCreate_Actor"
                : what == "region"               ? "actionCreate_Region"
                : what == "route"                ? "actionCreate_Path_Route"
                                                 : "actionCreate_Path_Node";
            contentsAction(action)->trigger();
        }
        if (script)
            QVERIFY(script->done());
        else
            QCOMPARE(watcher->boxes, QStringList());
    }
    // A refusal must not leave half a step behind: the history index, the object, the counts and
    // the extent are each compared. The save at the end shows that the refused cell has not found
    // its way into the file either.
    if (answer == "Cancel") {
        // Refused: no step, nothing moved or made, the map as it was.
        QCOMPARE(stack()->index(), steps);
        if (position)
            QCOMPARE(position(), was);
        QCOMPARE(crate->orientation(), facing);
        QCOMPARE(view()->sceneMap()->propInstances().size(), before.size());
        QCOMPARE(scene()->mapObjects().regionCount(), regions);
        QCOMPARE(int(scene()->mapObjects().patrolRoutes().size()), routes);
        QCOMPARE(scene()->actors().actorCount(), actors);
        QCOMPARE(view()->mapExtent(), opened);
        QCOMPARE(savedExtent(), opened);
        return;
    }

    // Where the object stands now.
    QVector3 placed;
    if (how == "create") {
        if (what == "actor")
            placed = scene()->actors().getActorAt(actors)->position();
        else if (what == "region")
            placed = scene()->mapObjects().getRegionAt(regions)->anchorPosition;
        else
            placed = scene()->mapObjects().patrolRoutes().last()->nodes.last()->position;
        // Beside the centre, far off the map.
        QVERIFY(placed.x > 30 && placed.z > 30);
        // Adds the object's one cell to the map as opened. If it stands at (40, 40), the union of
        // columns 1 to 9 and rows 1 to 8 with that cell runs from 1 to 40 both ways, so QRect(1,
        // 1, 40, 40) is expected.
        extent = opened.united(QRect(int(placed.x), int(placed.z), 1, 1));
    } else if (position) {
        placed = position();
        QCOMPARE(placed, QVector3(cell.x(), 0, cell.y()));
        if (how.startsWith("turn"))
            QCOMPARE(crate->orientation(), int(ruravor::ORIENTATION_E));
    } else {
        // A drop or a paste leaves the prepared crate alone, so the object to check is the prop
        // whose id was not there before the step.
        PropInstance *made = nullptr;
        for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
            if (!before.contains(prop->uniqueId()))
                made = prop;
        }
        QVERIFY(made);
        QCOMPARE(made->position(), QVector3(cell.x(), 0, cell.y()));
    }
    // Exactly one step, even where the map grew too. Two steps would let a single Undo take back
    // the object and leave the larger map, or the reverse.
    QCOMPARE(stack()->index(), steps + 1);
    QCOMPARE(view()->mapExtent(), extent);
    QCOMPARE(savedExtent(), extent);

    // The step and the larger map go back together.
    stack()->undo();
    // The extent has to shrink back with the undo, and the save a few lines below must write the
    // smaller bounds again, so the extent cannot be something that only ever grows.
    QCOMPARE(view()->mapExtent(), opened);
    if (position)
        QCOMPARE(position(), was);
    QCOMPARE(crate->orientation(), facing);
    QCOMPARE(view()->sceneMap()->propInstances().size(), before.size());
    QCOMPARE(savedExtent(), opened);
    stack()->redo();
    QCOMPARE(view()->mapExtent(), extent);

    // Saved and opened again, the map is as large as the steps made it.
    {
        ModalWatcher watcher;
        windowAction(*m_window, "actionSave")->trigger();
        QCOMPARE(watcher.boxes, QStringList());
    }
    QVERIFY(!m_window->isWindowModified());
    // The window goes and a new one reads the same files, which init() does not replace within a
    // row. From here on crate and position refer to objects of the old window and must not be
    // used; savedExtent asks for the current scene on each call, so it still works.
    m_window.reset();
    resetWindowTestState();
    openWindow();
    QCOMPARE(view()->mapExtent(), extent);
    QCOMPARE(savedExtent(), extent);
}

// A key whose step would change nothing leaves no row in the history and no modified mark:
// one that changes nothing of the selected crate, and any with nothing selected.
void TestWindowMends::stepsThatChangeNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("selected");
    // Whether the key is expected to do something. The test turns it into a number, one more step
    // in the history or none, and expects the modified mark to follow it.
    QTest::addColumn<bool>("step");
    // The crate's definition has one view: no turn shows another.
    QTest::newRow("R on a prop of one view") << int(Qt::Key_R) << 0 << true << false;
    QTest::newRow("shift arrow on a prop of one view")
        << int(Qt::Key_Up) << int(Qt::ShiftModifier) << true << false;
    QTest::newRow("the level of detail it has")
        << int(Qt::Key_1) << int(Qt::AltModifier) << true << false;
    QTest::newRow("an arrow moves it") << int(Qt::Key_Up) << 0 << true << true;
    QTest::newRow("Delete deletes it") << int(Qt::Key_Delete) << 0 << true << true;
    QTest::newRow("Delete, nothing selected") << int(Qt::Key_Delete) << 0 << false << false;
    // Cut is the window's action (Ctrl+X).
    QTest::newRow("Cut, nothing selected")
        << int(Qt::Key_X) << int(Qt::ControlModifier) << false << false;
    QTest::newRow("R, nothing selected") << int(Qt::Key_R) << 0 << false << false;
    QTest::newRow("shift arrow, nothing selected")
        << int(Qt::Key_Right) << int(Qt::ShiftModifier) << false << false;
    QTest::newRow("level of detail, nothing selected")
        << int(Qt::Key_2) << int(Qt::AltModifier) << false << false;
    QTest::newRow("an arrow, nothing selected") << int(Qt::Key_Up) << 0 << false << false;
}

void TestWindowMends::stepsThatChangeNothing()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, selected);
    QFETCH(bool, step);

    openWindow();
    PropInstance *crate = mapProp("crate");
    QVERIFY(crate);
    // The crate starts at level of detail 0, and Alt+1 asks for that same level, so this check is
    // what makes the row a case of no change.
    QCOMPARE(crate->lod(), 0);
    if (selected)
        click(pointOf(mapTileOf(crate)));
    QCOMPARE(view()->selectedItems().isEmpty(), !selected);
    QVERIFY(!m_window->isWindowModified());
    // Counted after the click, so the comparison below is about the key alone. The scene was also
    // found unmodified just before, so a modified mark afterwards can only come from the key.
    const int steps = stack()->count();
    const int orientation = crate->orientation();
    // Cut belongs to the window and not to the map view, so its action is triggered directly. The
    // other keys are sent to the view.
    if (key == Qt::Key_X)
        windowAction(*m_window, "actionCut")->trigger();
    else
        QTest::keyClick(view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(stack()->count(), steps + (step ? 1 : 0));
    QCOMPARE(m_window->isWindowModified(), step);
    // Delete takes the crate out of the scene, so its orientation is not read in those rows. The
    // other rows leave it facing as before, including the arrow that moves it.
    if (key != Qt::Key_Delete)
        QCOMPARE(crate->orientation(), orientation);
}

// The macro needs just the class declaration, so member functions may still be defined after it.
// The moc file has to stay the last include, below the class it belongs to.
QTEST_MAIN(TestWindowMends)
// A prop dragged out of the Asset Library onto the map: Undo, however asked for, takes it back
// at once (the focus was in the Asset Library, which has no history), and it comes selected.
void TestWindowMends::dropHandsUndoToTheScene_data()
{
    QTest::addColumn<QString>("undo");
    QTest::newRow("Ctrl+Z") << "keys";
    QTest::newRow("tool bar") << "tool bar";
    QTest::newRow("Edit menu") << "menu";
}

// The focus is put into the Asset Library before the drop, as it would be when a user drags from
// there. The drop must hand Undo over to the scene, whichever of the three ways is then used to
// ask for it.
void TestWindowMends::dropHandsUndoToTheScene()
{
    QFETCH(QString, undo);
    openWindow();
    auto *assets = m_window->findChild<QDockWidget *>("assetLibraryDockWidget");
    QVERIFY(assets);
    QAbstractItemView *list = nullptr;
    // Looks for a list that is showing, since a hidden one cannot take the focus. Within this loop
    // the name view means the loop variable; outside it, view() is again the helper that returns
    // the map view.
    for (QAbstractItemView *view : assets->findChildren<QAbstractItemView *>())
        if (view->isVisible())
            list = view;
    QVERIFY(list);
    m_window->activateWindow();
    list->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), list);
    const int before = int(view()->sceneMap()->propInstances().size());

    PropInstance *barrel = dropProp("barrel", 6, 6);
    QVERIFY(barrel);
    // The id is kept because the barrel pointer should not be followed once the drop is undone.
    // The last checks look the prop up by this id.
    const int dropped = barrel->uniqueId();
    QVERIFY(m_window->isWindowModified());
    const QList<MapObjectRef> selected = view()->selectedObjects();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().id, dropped);
    QCOMPARE(windowAction(*m_window, "actionUndo")->text(), QString("&Undo Drop Prop"));

    if (undo == "keys") {
        // Sent to whatever has the focus after the drop and not to the map view by name, so the
        // row also depends on the drop having left the focus somewhere that Undo reaches the scene
        // from.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    } else if (undo == "tool bar") {
        QToolButton *button = nullptr;
        // The tool bar's buttons are recognised by the action they stand for, and only a visible
        // one counts, because the click has to land on a button the user could press.
        for (QToolButton *candidate : m_window->findChildren<QToolButton *>())
            if (candidate->defaultAction() && candidate->isVisible()
                && candidate->defaultAction()->objectName() == "actionUndo")
                button = candidate;
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        windowAction(*m_window, "actionUndo")->trigger();
    }
    QVERIFY(!view()->sceneMap()->propInstances().contains(dropped));
    QCOMPARE(int(view()->sceneMap()->propInstances().size()), before);
    // One undo brings the scene back to the state it was opened in, so the modified mark has to go
    // as well. A drop made of two steps would fail here.
    QVERIFY(!m_window->isWindowModified());
}

#include "tst_windowmends.moc"
