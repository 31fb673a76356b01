/*
 * Drives a real main window through its commands as a user would, with key presses, menu actions
 * and mouse clicks, and checks what shows for it: icons, docks, message boxes, opened addresses
 * and a datagram on a local socket. The test functions build their windows on the stack and share
 * one temporary home, prepared once, while the settings are removed before each run. A modal box
 * blocks the call that opens it, so the object that answers or records it has to exist before the
 * command is triggered. Likewise the settings and the port of the test run are set before the step
 * that uses them.
 */
#include "appfixtures.h"
#include "commandcontext.h"
#include "mainwindow.h"
#include "mapview.h"
#include "modaldriver.h"
#include "modalwatcher.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemodel.h"
#include "scenerecordcommand.h"
#include "scenesettings.h"
#include "scenetestrun.h"
#include "scenetreeview.h"
#include "standardfolders.h"
#include "testfiles.h"
#include "triggerdata.h"
#include "triggermodel.h"
#include "triggerviews.h"

#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QDirIterator>
#include <QDockWidget>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QSpinBox>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUdpSocket>
#include <QUndoCommand>
#include <QUndoStack>
#include <QtTest>

namespace {

// Counts how often it is done and undone.
class CountingCommand : public QUndoCommand
{
public:
    // The counter stays the caller's. Only redo and undo touch it, so the undo stack may delete
    // its commands after the counter is gone, as happens in undoMacroIsOneStep, where the window
    // is destroyed last.
    explicit CountingCommand(int *applied)
        : m_applied(applied)
    {
    }
    // QUndoStack calls redo as soon as a command is pushed, so a push alone already counts one.
    void redo() override { ++*m_applied; }
    void undo() override { --*m_applied; }

private:
    int *m_applied;
};

// Both sides of a comparison go through here, because QImage's == also looks at size and format:
// equal pixels in different formats would not count as equal.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A path that loads nothing gives a null image, and so does an action without an icon. Two null
// images compare equal, so the null check keeps a mistyped path from passing.
bool showsIcon(QAction *action, const QString &path)
{
    const QImage expected = iconImage(QIcon(path));
    return !expected.isNull() && iconImage(action->icon()) == expected;
}

} // namespace

// Stands in for the browser in helpLinks. QDesktopServices calls its handler by slot name through
// the meta-object, so this must be a QObject and the slot must keep the name given to
// setUrlHandler.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

class TestSceneCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void savePrompt_data();
    void savePrompt();
    void mapWindowOpensAndFollowsTheWindow();
    void layerKeys();
    void levelOfDetailCycles();
    void undoMacroIsOneStep();
    void dockShortcutAndCheckMark();
    void sceneOfAnotherPackIsLocked();
    void renamedTriggerRowRenamesTrigger();
    void helpLinks();
    void testCommandsNeedAStory();
    void scratchpadGoSendsTheRun();

private:
    // Lives as long as the test object, so files of one test are still there in the next. Tests
    // that need packs therefore write to folders of their own: maps, packs/Own, packs/NoStory and
    // examples.
    QTemporaryDir m_home;
};

void TestSceneCommands::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    // Qt needs this explicit call for resources that come out of a static library, which do not
    // register themselves.
    Q_INIT_RESOURCE(editor);
}

void TestSceneCommands::init()
{
    // Runs before each test function and each data row, so addresses written by helpLinks do not
    // reach a later window, and helpLinks itself starts with none set.
    removeSettings();
}

void TestSceneCommands::savePrompt_data()
{
    QTest::addColumn<bool>("modified");
    // The button travels as an int and is cast back to a StandardButton when it is clicked. The
    // result column is what maybeSaveScene returns: true lets the caller go on, false stops it.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("result");
    QTest::newRow("nothing to save") << false << int(QMessageBox::NoButton) << true;
    QTest::newRow("discard") << true << int(QMessageBox::Discard) << true;
    QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << false;
}

void TestSceneCommands::savePrompt()
{
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, result);
    MainWindow window { QString() };
    // Saving first gives the scene an unmodified starting point and a name: Docks.qvt.txt is the
    // \"Docks\" of the question.
    QVERIFY(window.getActiveScene()->save(m_home.path() + "/Docks.qvt.txt"));
    if (modified) {
        editSceneSettings(window.getActiveScene(), [](SceneSettings &settings) {
            settings.sceneTitle = QStringLiteral("Edited");
        });
    }
    // Stays empty when no box appears, which is what the row with nothing to save expects.
    QString asked;
    // Answers from inside maybeSaveScene, which does not return until the box is closed.
    ModalDriver driver([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        asked = box->windowTitle() + " | " + box->text();
        QTest::mouseClick(box->button(QMessageBox::StandardButton(answer)), Qt::LeftButton);
    });
    QCOMPARE(window.maybeSaveScene(), result);
    QCOMPARE(asked,
             modified ? QStringLiteral("Confirm Discard | Are you sure you want to discard unsaved "
                                       "changes to the scene \"Docks\"?")
                      : QString());
    // Discarding lets the caller go on, but the edits are still unsaved.
    QCOMPARE(window.isWindowModified(), modified);
}

void TestSceneCommands::mapWindowOpensAndFollowsTheWindow()
{
    const QString packs = m_home.path() + QStringLiteral("/maps");
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", packs + "/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", packs + "/story"));
    MainWindow window { packs + "/story" };
    window.openContentPack(packs + "/story", false);
    // Read from the window rather than written out here, so the test does not depend on the id the
    // example pack carries.
    const QString storyId = window.getActiveProjectId();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // These calls only record names and pack ids; no map window exists after them. The failed open
    // below is measured against these records.
    window.setActiveScene(QStringLiteral("dockside"), storyId);
    window.setActiveMap(QStringLiteral("dockside"), storyId);

    // A map that does not load leaves no window and the records as they were.
    QVERIFY(!window.openMapWindow(packs + "/story/data/maps/missing.qvm.txt", QStringLiteral("x")));
    QVERIFY(!window.getMapView());
    QCOMPARE(window.getActiveMapPackId(), storyId);

    // Cancel at the save prompt changes nothing either.
    {
        editSceneSettings(window.getActiveScene(), [](SceneSettings &settings) {
            settings.sceneTitle = QStringLiteral("Edited");
        });
    }
    {
        // Limited to this block, so that the later open, which should ask nothing, has no one
        // answering for it.
        ModalDriver driver([](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
        });
        QVERIFY(!window.openMapWindow(packs + "/story/data/maps/dockside.qvm.txt", storyId));
    }
    QVERIFY(!window.getMapView());
    // Marks the edited state as the saved one without undoing the edit. Otherwise the next open
    // would meet the save prompt again.
    window.sceneDocument()->undoStack()->setClean();

    QVERIFY(window.openMapWindow(packs + "/story/data/maps/dockside.qvm.txt", storyId));
    MapView *view = window.getMapView();
    QVERIFY(view);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("File loaded"));
    QCOMPARE(window.getActiveMapName(), QStringLiteral("dockside"));
    QVERIFY(!window.isActiveMapLocked());
    QCOMPARE(CommandContext::sceneMapView(window.getActiveScene()), view);
    QVERIFY(view->isVisible());
    QCOMPARE(view->geometry(), view->parentWidget()->rect());

    window.resize(window.width() + 120, window.height() + 80);
    // The view has to follow its parent's new size, which may arrive only after events are
    // processed, hence the retrying comparison.
    QTRY_COMPARE(view->geometry(), view->parentWidget()->rect());

    // The spy must be connected before the close, since it records only signals sent after its
    // creation.
    QSignalSpy closed(&window, &MainWindow::mapViewClosed);
    window.closeMapWindow();
    QCOMPARE(closed.size(), 1);
    QVERIFY(!window.getMapView());
    QVERIFY(!CommandContext::sceneMapView(window.getActiveScene()));
}

void TestSceneCommands::layerKeys()
{
    MainWindow window { QString() };
    window.show();
    // Shortcuts reach only an active window, so key clicks sent earlier could be lost.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QAction *ground = windowAction(window, "actionToggle_Ground_Layer");
    const QString shown = QStringLiteral(":/images/resources/ed_visibility_floor.png");
    const QString hidden = QStringLiteral(":/images/resources/ed_visibility_floorDisabled.png");

    // Without a map window the key does nothing: the icon stays on the shown image and the state
    // stays 0. In the states 0 means shown and 1 hidden.
    QTest::keyClick(&window, Qt::Key_2);
    QVERIFY(showsIcon(ground, shown));
    QCOMPARE(window.getLayerVisibility().value(0), 0);

    window.createMapWindow();
    QVERIFY(window.getMapView());
    QTest::keyClick(&window, Qt::Key_2);
    QVERIFY(showsIcon(ground, hidden));
    QCOMPARE(window.getLayerVisibility().value(0), 1);
    // The window's own state and the view's must agree, since the window's is the one that
    // survives closing the view.
    QCOMPARE(window.getMapView()->layerStates().value(0), 1);
    QTest::keyClick(&window, Qt::Key_2);
    QVERIFY(showsIcon(ground, shown));
    QCOMPARE(window.getLayerVisibility().value(0), 0);

    // The state outlives the map window: the next one starts with the layer hidden.
    QTest::keyClick(&window, Qt::Key_2);
    window.closeMapWindow();
    QVERIFY(!window.getMapView());
    window.createMapWindow();
    QCOMPARE(window.getMapView()->layerStates().value(0), 1);
}

void TestSceneCommands::levelOfDetailCycles()
{
    MainWindow window { QString() };
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QAction *lod = windowAction(window, "actionToggleLOD");
    // With no map window the command leaves the icon at level 3, so the first press that counts is
    // the one after createMapWindow.
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(showsIcon(lod, QStringLiteral(":/images/resources/ed_lod_3.png")));

    window.createMapWindow();
    QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(showsIcon(lod, QStringLiteral(":/images/resources/ed_lod_2.png")));
    // The first press went from 3 to 2; these three bring the mode round to 3 again, four presses
    // in all.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(window.getMapView()->lodMode(), 3);
    QVERIFY(showsIcon(lod, QStringLiteral(":/images/resources/ed_lod_3.png")));
}

void TestSceneCommands::undoMacroIsOneStep()
{
    MainWindow window { QString() };
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The user works in the window itself, no dock of another document.
    window.setFocus();
    // Traced through: the single push makes 1 and the three in the macro make 4. The first Undo
    // takes back the whole macro, 4 - 3 = 1, the second the single command, 0, and Redo brings
    // back only that one, 1.
    int applied = 0;
    window.pushUndoCommand(new CountingCommand(&applied));
    window.beginUndoMacro(QStringLiteral("Paste Props"));
    for (int i = 0; i < 3; ++i)
        window.pushUndoCommand(new CountingCommand(&applied));
    // A QUndoStack cannot undo while a macro is open, so the macro has to be closed before the
    // keys are sent.
    window.endUndoMacro();
    QCOMPARE(applied, 4);

    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(applied, 1);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(applied, 0);
    QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(applied, 1);
}

void TestSceneCommands::dockShortcutAndCheckMark()
{
    MainWindow window { QString() };
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *dock = window.findChild<QDockWidget *>(QStringLiteral("sceneDataDockWidget"));
    QAction *action = windowAction(window, "actionScene_Data");
    // Starting both floating and hidden makes a single key press prove two things: the dock is
    // shown and it is put back into the window.
    dock->setFloating(true);
    dock->hide();
    QVERIFY(!action->isChecked());

    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    QTRY_VERIFY(dock->isVisible());
    QVERIFY(!dock->isFloating());
    QVERIFY(action->isChecked());

    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    QTRY_VERIFY(dock->isHidden());
    QVERIFY(!action->isChecked());

    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    QTRY_VERIFY(action->isChecked());
    // Qt's own object name for the close button in a dock's title bar. Closing there bypasses the
    // action, so the check mark must follow the dock's visibility and not the command.
    auto *close = dock->findChild<QAbstractButton *>(QStringLiteral("qt_dockwidget_closebutton"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QTRY_VERIFY(dock->isHidden());
    QVERIFY(!action->isChecked());
}

void TestSceneCommands::sceneOfAnotherPackIsLocked()
{
    const QString pack = m_home.path() + QStringLiteral("/packs/Own");
    writeFolderPack(pack, projectDef(QStringLiteral("own"), QStringLiteral("Own")));
    MainWindow window { pack };
    window.openContentPack(pack, false);
    QCOMPARE(window.getActiveProjectId(), QStringLiteral("own"));
    QVERIFY(!window.getMapView());

    // A pack id other than the active project's is enough to lock the scene and the map; no pack
    // called dependency is set up here.
    window.setActiveScene(QStringLiteral("docks"), QStringLiteral("dependency"));
    window.setActiveMap(QStringLiteral("docks"), QStringLiteral("dependency"));
    QVERIFY(window.isActiveSceneLocked());
    QVERIFY(window.isActiveMapLocked());
    window.setActiveScene(QStringLiteral("docks"), QStringLiteral("own"));
    // An empty name and id mean that no map is active: that is not locked, and the name reads NO
    // MAP.
    window.setActiveMap(QString(), QString());
    QVERIFY(!window.isActiveSceneLocked());
    QVERIFY(!window.isActiveMapLocked());
    QCOMPARE(window.getActiveMapName(), QStringLiteral("NO MAP"));
}

void TestSceneCommands::renamedTriggerRowRenamesTrigger()
{
    MainWindow window { QString() };
    SceneDocument *scene = window.getActiveScene();
    ruravor::TsTriggerDef definition;
    definition.set_name("Alarm");
    TriggerModel *trigger =
        TriggerViews::of(scene)->tree(scene->addStoredTrigger(&definition)->objectId());
    QVERIFY(trigger);
    // The row's editor commits the name to the data model, which renames the trigger.
    QStandardItem *triggers = sceneGroup(scene, SceneDataKind::Trigger);
    // The new trigger is looked for in the last row of its group, with the name in column 0.
    QStandardItem *row = triggers->child(triggers->rowCount() - 1, 0);
    QVERIFY(row->model()->setData(row->index(), QStringLiteral("Sirens")));
    QCOMPARE(trigger->name, QStringLiteral("Sirens"));
    QCOMPARE(row->text(), QStringLiteral("Sirens"));

    // A row of another group renames no trigger.
    auto *variableRow = new QStandardItem(QStringLiteral("Sirens2"));
    // appendRow hands the item to the group. Its later setText reports a change through the same
    // model as the trigger's row did, so the renaming code has to tell the groups apart.
    sceneGroup(scene, SceneDataKind::Variable)->appendRow(variableRow);
    variableRow->setText(QStringLiteral("Sirens3"));
    QCOMPARE(trigger->name, QStringLiteral("Sirens"));
}

void TestSceneCommands::helpLinks()
{
    // The lists here run in parallel: index i joins an action, its settings key, its tool tip and
    // its address, so entries must be added or moved in all of them together.
    const char *const actions[] = { "actionHelp_Menu_Wiki", "actionHelp_Menu_Forums",
                                    "actionHelp_Menu_EULA" };
    const char *const keys[] = { "wikiUrl", "forumsUrl", "contentPolicyUrl" };
    const QStringList toolTips = { "Open the Duskwirel Editor Wiki",
                                   "Open the Official Duskwirel Editor Help Forums",
                                   "Open the Duskwirel Editor Content Policy" };
    const QList<QUrl> addresses = { QUrl("https://wiki.example.org/editor"),
                                    QUrl("https://forums.example.org/editor"),
                                    QUrl("https://www.example.org/content-policy") };
    {
        // No address set: each command is off and says which setting to fill in.
        MainWindow window { QString() };
        for (int i = 0; i < 3; ++i) {
            QAction *action = windowAction(window, actions[i]);
            QVERIFY(!action->isEnabled());
            // The tool tip keeps its usual text at the front and adds the key's name; once an
            // address is set, it is the usual text alone.
            QVERIFY2(action->toolTip().startsWith(toolTips.at(i))
                         && action->toolTip().contains(QLatin1String(keys[i])),
                     qPrintable(action->toolTip()));
        }
    }
    // The window writes the keys back for the user to fill in.
    QCOMPARE(readSetting("options/wikiUrl"), QVariant(QString()));

    // Must come before the second window is built, which is expected to start with its commands
    // enabled.
    writeSettings({ { keys[0], addresses.at(0).toString() },
                    { keys[1], addresses.at(1).toString() },
                    { keys[2], addresses.at(2).toString() } });
    MainWindow window { QString() };
    UrlCatcher catcher;
    // Takes https addresses for the whole process, so triggering the actions fills the list
    // instead of starting a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    for (int i = 0; i < 3; ++i) {
        QAction *action = windowAction(window, actions[i]);
        QVERIFY(action->isEnabled());
        QCOMPARE(action->toolTip(), toolTips.at(i));
        action->trigger();
    }
    // Removed before the comparison, because a failing QCOMPARE returns from the function at once,
    // and the handler would then outlast the catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.urls, addresses);
}

void TestSceneCommands::testCommandsNeedAStory()
{
    const QString pack = m_home.path() + QStringLiteral("/packs/NoStory");
    writeFolderPack(pack, projectDef(QStringLiteral("nostory"), QStringLiteral("NoStory")));
    MainWindow window { pack };
    window.openContentPack(pack, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ModalWatcher watcher;
    // The same refusal is reached by the shortcut and by the menu action, which is why the
    // expected list holds the text twice.
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    windowAction(window, "actionTest_Scene")->trigger();
    const QString noStory = QStringLiteral(
        "Content Pack has no Story! | The active Content Pack requires a Story in order to test "
        "Scenes. You can set up a Story from the Edit->Edit Story Properties menu.");
    QCOMPARE(watcher.boxes, (QStringList { noStory, noStory }));
}

void TestSceneCommands::scratchpadGoSendsTheRun()
{
    const QString packs = m_home.path() + QStringLiteral("/examples");
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", packs + "/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", packs + "/story"));
    MainWindow window { packs + "/story" };
    window.openContentPack(packs + "/story", false);
    window.setActiveScene(QStringLiteral("dockside"), window.getActiveProjectId());
    window.getActiveScene()->linkMap(packs + "/story/data/maps/dockside.qvm.txt", false,
                                     window.getActiveProjectId());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QUdpSocket game;
    // Port 0 lets the system choose a free port, so the test does not clash with a program already
    // listening. The run is then pointed at the port that was chosen.
    QVERIFY(game.bind(QHostAddress::LocalHost, 0));
    SceneTestRun::setPort(game.localPort());
    {
        // Runs while the key click below is still inside the dialog: it sets an amount to
        // recognise later and presses Go, which sends the run.
        ModalDriver driver([](QWidget *modal) {
            // "Scene Scratchpad - <scene>[*]".
            QCOMPARE(modal->windowTitle().section(" - ", 0, 0), QStringLiteral("Scene Scratchpad"));
            QVERIFY(!(modal->windowFlags() & Qt::WindowContextHelpButtonHint));
            auto *nuyen = modal->findChild<QSpinBox *>(QStringLiteral("nuyenBox"));
            nuyen->setValue(1200);
            QTest::mouseClick(modal->findChild<QToolButton *>(QStringLiteral("goButton")),
                              Qt::LeftButton);
        });
        QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    }
    // The port is shared by the whole process, so it is set back before the checks below, which
    // may leave the function early.
    SceneTestRun::setPort(8061);
    // On the local host the datagram may have arrived already. Waiting alone would then hold out
    // for another one, so pending data is asked for first.
    QVERIFY(game.hasPendingDatagrams() || game.waitForReadyRead(3000));
    const QByteArray bytes = game.receiveDatagram().data();
    ruravor::ScratchpadDef sent;
    // The datagram's whole payload is one serialized ScratchpadDef, with no header to skip.
    QVERIFY(sent.ParseFromArray(bytes.constData(), int(bytes.size())));
    QCOMPARE(sent.nuyen(), 1200);
    // The scene was made active as dockside, but the message carries its name with the .qvt
    // ending.
    QCOMPARE(QString::fromStdString(sent.scene_name()), QStringLiteral("dockside.qvt"));
    QCOMPARE(QString::fromStdString(sent.project_id()), window.getActiveProjectId());
}

QTEST_MAIN(TestSceneCommands)
#include "tst_scenecommands.moc"
