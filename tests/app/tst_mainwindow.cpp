/*
 * Checks the editor's main window from the outside: what its menus, tool bars and docks hold, how
 * it answers keys, which content folders it takes, and how it registers itself as the shared
 * context and reporter for as long as it lives. A test typically builds a window with an empty
 * pack path, finds its parts by object name and compares them with literal expectations. Two
 * things outlive a window, the process-wide id counter and the settings file in a temporary home,
 * so the order of the tests and the clearing before each one matter. Calls that open a modal box
 * block until it closes, so the helper that deals with the box is set up before the call.
 */
#include "dialogscript.h"
#include "editorcontext.h"
#include "errormessagebox.h"
#include "mainwindow.h"
#include "modaldriver.h"
#include "modalwatcher.h"
#include "reporter.h"
#include "sceneanalysisview.h"
#include "scenedocument.h"
#include "standardfolders.h"
#include "testfiles.h"
#include "windowscenehost.h"

#include <memory>

#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// A container's entries: action object names, "|" for a separator, a sub-menu's object name,
// "QSpinBox" for the zoom box.
QStringList entries(const QWidget *container)
{
    // The list follows the order of actions(), which is the order on screen, so comparing it
    // checks both content and position.
    QStringList found;
    // The kinds are told apart from the most special to the plainest. A tool bar makes a button
    // for an ordinary action too, so widgetForAction() alone proves nothing; only the cast to
    // QSpinBox singles out the zoom box. An action without an object name comes out as an empty
    // string and so fails the comparison instead of vanishing from it.
    for (QAction *action : container->actions()) {
        if (action->isSeparator())
            found << QStringLiteral("|");
        else if (action->menu())
            found << action->menu()->objectName();
        else if (auto *toolbar = qobject_cast<const QToolBar *>(container); toolbar
                 && toolbar->widgetForAction(action)
                 && qobject_cast<QSpinBox *>(toolbar->widgetForAction(action)))
            found << QStringLiteral("QSpinBox");
        else
            found << action->objectName();
    }
    return found;
}

// Collects the window's own commands by parentage and name prefix. The test slot of the same name
// counts the result, so a change to either condition changes that count.
QList<QAction *> formActions(const MainWindow &window)
{
    QList<QAction *> actions;
    // Direct children only: a recursive search would also return actions owned by menus, docks and
    // other child widgets.
    for (QAction *action : window.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
        if (action->objectName().startsWith(QLatin1String("action")))
            actions << action;
    return actions;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, so a slot added above
// uniqueIdsStartAtOne() that draws an id would break it. A slot ending in _data fills the table
// for the test it is named after, and that test then runs once for each row. initTestCase() runs
// once before them all; init() runs ahead of each test and each row.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void uniqueIdsStartAtOne();
    void menusAndToolbars_data();
    void menusAndToolbars();
    void menuSeparatorsShow();
    void menuBarAndToolbarOrder();
    void docks();
    void formActions();
    void zoomBox();
    void recentContentPacks();
    void ctrlOOpensScene();
    void layerActionsWithoutMapView();
    void registrations();
    void lazyInstance();
    void packPaths_data();
    void packPaths();
    void dockStateRoundTrip();
    void errorBoxOnWindow();
    void warningBoxOnWindow();
    void progress_data();
    void progress();
    void statusMessage();
    void sceneLoadProgress();
    void closeIsAccepted();

private:
    // Belongs to the test object, so the folder stays until all tests have run and is then removed
    // with its contents.
    QTemporaryDir m_home;
};

// Points the program at the temporary home before the first window exists, so that settings are
// read and written there. A failed check in this slot makes Qt Test skip the tests, so none of
// them runs without a valid temporary folder. Q_INIT_RESOURCE registers the resources named editor
// by hand, which Qt asks for when they are linked in from a static library.
void TestMainWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

// The result of the removal is ignored on purpose: remove() returns false when there is no file
// yet, as before the first test.
void TestMainWindow::init()
{
    // Every window writes its settings when it goes: each test starts from none.
    QFile::remove(DuskwirelDocumentsPath() + QStringLiteral("/DuskwirelEditor.ini"));
}

void TestMainWindow::uniqueIdsStartAtOne()
{
    // The counter is process-wide and never reset: this must run first.
    QCOMPARE(MainWindow::getNextUniqueId(), 1);
    // The two calls yield 1 and 2, and the call after the window is built must yield 3. A
    // constructor that drew an id for itself would make it 4.
    QCOMPARE(MainWindow::getNextUniqueId(), 2);
    MainWindow window { QString() };
    QCOMPARE(MainWindow::getNextUniqueId(), 3);
}

// Each row gives the object name of a menu or tool bar and its full contents in the notation of
// entries(). The whole list is compared, so adding, removing or moving an entry in the window
// means changing its row here.
void TestMainWindow::menusAndToolbars_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    const QString sep = QStringLiteral("|");

    // The bare literals fit the QString and QStringList columns because Qt Test stores a streamed
    // const char * as a QString, and QStringList builds its strings from literals.
    QTest::newRow("File") << "menuFile"
                          << QStringList { "actionNew_Project",
                                           "actionOpen_Project",
                                           "menuRecent_Content_Packs",
                                           sep,
                                           "actionNew_Scene",
                                           "actionNew_Conversation",
                                           "actionNew_Quest_Item",
                                           "actionNew_Topic",
                                           "actionNew_Prop",
                                           "actionOpen_Scene",
                                           "actionSave",
                                           "actionSave_As",
                                           sep,
                                           "actionEdit_Project_Dependencies",
                                           "actionPublish_Locally",
                                           "actionPublish_To",
                                           "actionChoose_Content_Directories",
                                           sep,
                                           "actionQuit" };
    QTest::newRow("Edit") << "menuEdit"
                          << QStringList { "actionCut",
                                           "actionCopy",
                                           "actionPaste",
                                           sep,
                                           "actionUndo",
                                           "actionRedo",
                                           sep,
                                           "actionSelect_Similar",
                                           sep,
                                           "actionEdit_Project_Properties",
                                           "actionEdit_Scene_Properties" };
    QTest::newRow("View") << "menuView"
                          << QStringList { "actionStory_Data",           "actionAsset_Library",
                                           "actionScene_Data",           "actionScene_Contents",
                                           "actionProperties_Browser",   "actionScene_Analysis",
                                           "actionUndo_History",         sep,
                                           "actionCenter_Map_View",      sep,
                                           "actionShow_Counts_on_Hover", "actionOverdraw_Mode" };
    QTest::newRow("Tools")
        << "menuTools"
        << QStringList { "actionEdit_Active_Prop",       sep,
                         "actionEdit_Scene_Scratchpad",  "actionClear_Scene_Data",
                         "actionLink_Map_to_Scene",      sep,
                         "actionRebuild_Content_Pack",   "actionValidate_Project_Dependencies",
                         "actionClear_Temp_Data",        "actionExtract_Content_Pack_Localization",
                         "actionSave_Project_As_Source", "menuRecovery_Copies" };
    QTest::newRow("Help") << "menuHelp"
                          << QStringList { "actionHelp_Menu_Wiki", "actionHelp_Menu_Forums",
                                           "actionHelp_Menu_EULA" };
    // The list ends in a separator, and entries() reports that one like any other, so it has to
    // stand in the row.
    QTest::newRow("file tool bar") << "FileActionsToolbar" << QStringList { "actionNew_File",
                                                                            "actionOpen_Scene",
                                                                            "actionSave",
                                                                            "actionSave_As",
                                                                            sep,
                                                                            "actionCut",
                                                                            "actionCopy",
                                                                            "actionPaste",
                                                                            sep,
                                                                            "actionUndo",
                                                                            "actionRedo",
                                                                            sep };
    // The zoom box has no action name to go by. It appears as the word "QSpinBox", between the two
    // zoom commands.
    QTest::newRow("scene tool bar") << "SceneActionsToolbar"
                                    << QStringList { "actionDecrease_Zoom",
                                                     "QSpinBox",
                                                     "actionIncrease_Zoom",
                                                     sep,
                                                     "actionEdit_Project_Properties",
                                                     "actionEdit_Scene_Properties",
                                                     sep,
                                                     "actionEdit_Scene_Scratchpad" };
    QTest::newRow("layer tool bar") << "LayerActionsToolbar"
                                    << QStringList { "actionToggle_Under_Floor_Layer",
                                                     "actionToggle_Ground_Layer",
                                                     "actionToggle_Ground_Decoration_Layer",
                                                     "actionToggle_Wall_Layer",
                                                     "actionToggle_Wall_Decoration_Layer",
                                                     "actionToggle_Props_Layer",
                                                     "actionToggle_Actor_Layer",
                                                     "actionToggle_Region_Layer",
                                                     "actionToggle_Path_Layer",
                                                     "actionToggle_Light_Layer",
                                                     "actionToggle_Invisible_Props_Layer",
                                                     "actionToggleLOD",
                                                     "actionToggleCover",
                                                     sep,
                                                     "actionToggle_Selected_Bounding_Box",
                                                     "actionToggle_Compass",
                                                     "actionToggle_File_Info" };
}

// Runs once per row, each time with a fresh window. The container is looked up as a plain QWidget,
// the common base of QMenu and QToolBar, so one test serves both; icon size and area are checked
// only when the cast shows a tool bar.
void TestMainWindow::menusAndToolbars()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    MainWindow window { QString() };
    auto *container = window.findChild<QWidget *>(name);
    QVERIFY(container);
    QCOMPARE(entries(container), expected);
    if (auto *toolbar = qobject_cast<QToolBar *>(container)) {
        QCOMPARE(toolbar->iconSize(), QSize(16, 16));
        QCOMPARE(window.toolBarArea(toolbar), Qt::TopToolBarArea);
    }
}

// Each separator the form puts in a menu of the bar is drawn there, a line across the menu's
// background: none collapses into another.
void TestMainWindow::menuSeparatorsShow()
{
    // Works on pixels: each menu is opened and grabbed as an image, and every separator's
    // rectangle is searched for a row that differs from the background just above it.
    MainWindow window { QString() };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (QAction *entry : window.menuBar()->actions()) {
        QMenu *menu = entry->menu();
        menu->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QImage shown = menu->grab().toImage();
        QStringList missing;
        const QList<QAction *> actions = menu->actions();
        // Separators are noted by their index in the menu, since they carry no name that a failure
        // message could show. In a list A, |, B, | the second one would be reported as 3.
        for (int i = 0; i < actions.size(); ++i) {
            if (!actions.at(i)->isSeparator())
                continue;
            const QRect place = menu->actionGeometry(actions.at(i));
            bool drawn = false;
            // Walks down the middle column of the separator. With a top of 50 and a bottom of 56,
            // rows 50 to 56 are compared with the pixel in row 49, and one difference is enough.
            // The test for top() > 0 keeps row -1 from being read; it also skips the empty
            // rectangle of an action the menu has not laid out, so a collapsed separator counts as
            // missing.
            for (int y = place.top(); y <= place.bottom() && place.top() > 0; ++y)
                drawn = drawn
                    || shown.pixel(place.center().x(), y)
                        != shown.pixel(place.center().x(), place.top() - 1);
            if (!drawn)
                missing << QString::number(i);
        }
        // The menu is hidden before the check, because a failing QVERIFY2 returns from the test at
        // once and would leave the popup open.
        menu->hide();
        QVERIFY2(missing.isEmpty(), qPrintable(menu->objectName() + ": " + missing.join(", ")));
    }
}

void TestMainWindow::menuBarAndToolbarOrder()
{
    MainWindow window { QString() };
    QCOMPARE(entries(window.menuBar()),
             QStringList({ "menuFile", "menuEdit", "menuView", "menuTools", "menuHelp" }));
    // Without a content pack to reopen the title says so.
    QVERIFY2(window.windowTitle().startsWith(QStringLiteral("Duskwirel Editor (Build:")),
             qPrintable(window.windowTitle()));
    // The title is checked at its two ends only, leaving the build text in between free to vary.
    // The closing [*] is Qt's placeholder for the modified mark, which windowTitle() returns as it
    // was set.
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("- Content Pack (NO CONTENT PACK) [*]")));
    QCOMPARE(window.minimumSize(), QSize(800, 600));

    // The positions compared below come from the layout, so the window has to be on screen before
    // they are read.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto *file = window.findChild<QToolBar *>("FileActionsToolbar");
    const auto *scene = window.findChild<QToolBar *>("SceneActionsToolbar");
    const auto *layer = window.findChild<QToolBar *>("LayerActionsToolbar");
    QCOMPARE(scene->windowTitle(), QStringLiteral("Scene Property Toolbar"));
    QCOMPARE(layer->windowTitle(), QStringLiteral("Map Layer Toolbar"));
    QCOMPARE(file->windowTitle(), QStringLiteral("File Actions Toolbar"));
    // One row, File then Scene then Layer.
    QCOMPARE(file->y(), scene->y());
    // Equal y values put the three bars in one row; the two comparisons of x then fix their order
    // from left to right.
    QCOMPARE(scene->y(), layer->y());
    QVERIFY(file->x() < scene->x());
    QVERIFY(scene->x() < layer->x());
}

// Goes through a table of docks for title, area and contents, then checks the tab stacks of a
// first start, then the cycle of a dock's command. The first-start layout depends on init() having
// removed the settings, since a window takes a saved layout back.
void TestMainWindow::docks()
{
    MainWindow window { QString() };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // One expected dock: its object name, title and area, then the object name and exact class of
    // the view inside it.
    struct Dock
    {
        const char *name;
        const char *title;
        Qt::DockWidgetArea area;
        const char *panel;
        const char *panelClass;
    };
    const Dock docks[] = {
        { "storyDataDockWidget", "Story Data", Qt::LeftDockWidgetArea, "storyDataView",
          "StoryDataView" },
        { "sceneDataDockWidget", "Scene Data", Qt::BottomDockWidgetArea, "sceneDataView",
          "SceneDataView" },
        { "sceneContentsDockWidget", "Scene Contents", Qt::LeftDockWidgetArea, "sceneContentsView",
          "SceneContentsView" },
        { "propertyBrowserDockWidget", "Properties", Qt::RightDockWidgetArea, "propertyBrowser",
          "PropertyBrowser" },
        { "assetLibraryDockWidget", "Asset Library", Qt::LeftDockWidgetArea, "assetLibraryView",
          "AssetLibraryView" },
        { "sceneAnalysisDockWidget", "Scene Analysis", Qt::RightDockWidgetArea, "sceneAnalysisView",
          "SceneAnalysisView" },
    };
    for (const Dock &dock : docks) {
        auto *widget = window.findChild<QDockWidget *>(dock.name);
        QVERIFY2(widget, dock.name);
        QCOMPARE(widget->windowTitle(), QString::fromLatin1(dock.title));
        QCOMPARE(window.dockWidgetArea(widget), dock.area);
        // Shown, or a tab beside the dock that is.
        QVERIFY(widget->isVisible() || !window.tabifiedDockWidgets(widget).isEmpty());
        QVERIFY(!widget->isFloating());
        // The search starts below the dock's content widget and does not test that widget itself,
        // so the view has to sit inside a container rather than be the dock's widget directly.
        QWidget *panel = widget->widget()->findChild<QWidget *>(dock.panel);
        QVERIFY2(panel, dock.panel);
        // QCOMPARE compares two const char * by their text, not by address. The meta object gives
        // the most derived class that has Q_OBJECT, so a view without the macro would show up
        // under its base's name.
        QCOMPARE(panel->metaObject()->className(), dock.panelClass);
    }
    QCOMPARE(window.getSceneAnalysisView(), window.findChild<QWidget *>("sceneAnalysisView"));
    // On a first start each side column is one stack of tabs, so that the map keeps half the
    // window at 1024 x 768: the browsers and the scene's contents on the left, Story Data in
    // front; the Properties dock in front of the analysis on the right.
    const auto dock = [&](const char *name) { return window.findChild<QDockWidget *>(name); };
    // tabifiedDockWidgets() leaves out the dock it is asked about. The list for Story Data
    // therefore holds its neighbours, and the one for Properties below must hold the analysis dock
    // alone.
    const QList<QDockWidget *> left = window.tabifiedDockWidgets(dock("storyDataDockWidget"));
    QVERIFY(left.contains(dock("assetLibraryDockWidget")));
    QVERIFY(left.contains(dock("sceneContentsDockWidget")));
    QVERIFY(dock("storyDataDockWidget")->isVisible());
    QCOMPARE(window.tabifiedDockWidgets(dock("propertyBrowserDockWidget")),
             QList<QDockWidget *>({ dock("sceneAnalysisDockWidget") }));
    QVERIFY(dock("propertyBrowserDockWidget")->isVisible());

    // A dock's key brings it to the front from behind another's tab; pressed again, it closes.
    QAction *analysis = window.findChild<QAction *>("actionScene_Analysis");
    // visibleRegion() is used because the question is whether the dock can be seen at all, not
    // merely whether it is open: behind another tab it is open, yet its region is empty.
    QVERIFY(dock("sceneAnalysisDockWidget")->visibleRegion().isEmpty());
    analysis->trigger();
    // The dock area rearranges itself through the event loop, so the check is retried for a while
    // instead of being made once.
    QTRY_VERIFY(!dock("sceneAnalysisDockWidget")->visibleRegion().isEmpty());
    QVERIFY(dock("propertyBrowserDockWidget")->visibleRegion().isEmpty());
    QVERIFY(analysis->isChecked());
    analysis->trigger();
    // Here isHidden() is the right question: the second trigger has to close the dock, not just
    // send it behind its neighbour.
    QTRY_VERIFY(dock("sceneAnalysisDockWidget")->isHidden());
    // Closed, it comes back in front too.
    analysis->trigger();
    QTRY_VERIFY(!dock("sceneAnalysisDockWidget")->visibleRegion().isEmpty());
}

void TestMainWindow::formActions()
{
    MainWindow window { QString() };
    // The leading :: is needed, as inside the class the plain name means this slot and hides the
    // helper.
    const QList<QAction *> actions = ::formActions(window);
    // The count covers commands that appear in no menu as well. It has to be updated whenever the
    // window gains or loses an action whose name starts with "action".
    QCOMPARE(actions.size(), 69);
    // The commands that need an active pack are off while none is open.
    const QStringList needPack { "actionNew_Scene",
                                 "actionNew_Conversation",
                                 "actionOpen_Scene",
                                 "actionSave",
                                 "actionSave_As",
                                 "actionEdit_Project_Dependencies",
                                 "actionPublish_Locally",
                                 "actionPublish_To",
                                 "actionEdit_Project_Properties",
                                 "actionEdit_Scene_Properties",
                                 "actionEdit_Scene_Scratchpad" };
    // Undo and Redo have no step to offer yet; the Help links have no address set.
    const QStringList offAtStart = needPack
        + QStringList { "actionUndo", "actionRedo", "actionHelp_Menu_Wiki",
                        "actionHelp_Menu_Forums", "actionHelp_Menu_EULA" };
    QStringList checkable;
    for (QAction *action : actions) {
        // Reads as "enabled exactly when not listed". For actionQuit it is true != false and
        // passes, for actionUndo false != true and passes; a listed action that is enabled, or an
        // unlisted one that is disabled, makes both sides equal and fails.
        QVERIFY2(action->isEnabled() != offAtStart.contains(action->objectName()),
                 qPrintable(action->objectName()));
        QVERIFY2(action->isVisible(), qPrintable(action->objectName()));
        QVERIFY2(!action->isChecked(), qPrintable(action->objectName()));
        if (action->isCheckable())
            checkable << action->objectName();
    }
    // findChildren() gives no alphabetical order, so the names are sorted to match the literal
    // list, which has to be kept sorted too.
    checkable.sort();
    QCOMPARE(checkable,
             QStringList({ "actionAsset_Library", "actionOverdraw_Mode", "actionProperties_Browser",
                           "actionScene_Analysis", "actionScene_Contents", "actionScene_Data",
                           "actionShow_Counts_on_Hover", "actionStory_Data" }));

    // A few texts, tool tips and icons that the rest of the editor names.
    auto *test = window.findChild<QAction *>("actionEdit_Scene_Scratchpad");
    // The object name and the shown text differ for this command. Lookups go by the object name,
    // so the text may change without breaking them, but this line pins it.
    QCOMPARE(test->text(), QStringLiteral("&Test Scene"));
    QCOMPARE(test->iconText(), QStringLiteral("Test Scene"));
    QCOMPARE(test->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    QVERIFY(!test->icon().isNull());
    auto *lod = window.findChild<QAction *>("actionToggleLOD");
    QCOMPARE(lod->toolTip(), QStringLiteral("Toggles the display of level of detail"));
    QVERIFY(!lod->icon().pixmap(16).isNull());
    // An empty key sequence means no shortcut. Two enabled actions of one window sharing a key
    // would make it ambiguous, and Qt would then trigger neither.
    QCOMPARE(window.findChild<QAction *>("actionOverdraw_Mode")->shortcut(), QKeySequence());
    // Redo answers the editors' two keys, as Undo answers theirs.
    QCOMPARE(window.findChild<QAction *>("actionRedo")->shortcuts(),
             QList<QKeySequence>({ QKeySequence(QStringLiteral("Ctrl+Y")),
                                   QKeySequence(QStringLiteral("Ctrl+Shift+Z")) }));
    auto *newProp = window.findChild<QAction *>("actionNew_Prop");
    QCOMPARE(newProp->iconText(), QStringLiteral("New Prop"));
    QVERIFY(!newProp->icon().isNull());
    // It opens the prop editor, as the Asset Library's entry does.
    {
        // A new definition is unsaved work until its first save: closing it asks.
        DialogScript opened({ [](QWidget *) {}, DialogScript::press(QStringLiteral("Discard")) });
        // The dialogs open and close inside trigger(), so the script must already be in place and
        // its texts are complete on the next line. Two are expected: the editor's own, which the
        // first step leaves alone, then the question answered with Discard.
        newProp->trigger();
        QCOMPARE(opened.texts().size(), 2);
        QVERIFY2(opened.texts().first().startsWith(QStringLiteral("Prop Editor")),
                 qPrintable(opened.texts().first()));
    }
}

// The box holds a whole percentage from 1 to 200 and starts at 100.
void TestMainWindow::zoomBox()
{
    MainWindow window { QString() };
    QSpinBox *zoom = window.getZoomSpinBox();
    QVERIFY(zoom);
    QCOMPARE(zoom->minimum(), 1);
    QCOMPARE(zoom->maximum(), 200);
    QCOMPARE(zoom->value(), 100);
    QCOMPARE(zoom->suffix(), QStringLiteral("%"));
    // Compares pointers: the accessor must return the very box that stands in the tool bar, not a
    // second one with the same settings.
    QCOMPARE(window.findChild<QToolBar *>("SceneActionsToolbar")->findChild<QSpinBox *>(), zoom);
}

void TestMainWindow::recentContentPacks()
{
    MainWindow window { QString() };
    const QList<QAction *> actions =
        window.findChild<QMenu *>("menuRecent_Content_Packs")->actions();
    // Twelve entries: indexes 0 to 9 are slots for recent packs, 10 is the separator and 11 the
    // command that clears the list. The slots exist from the start but stay hidden, since init()
    // left no settings to fill them from.
    QCOMPARE(actions.size(), 12);
    for (int i = 0; i < 10; ++i)
        QVERIFY(!actions.at(i)->isVisible());
    QVERIFY(actions.at(10)->isSeparator());
    QCOMPARE(actions.at(11)->objectName(), QStringLiteral("actionClear_Recent_Content_Packs"));
    QCOMPARE(actions.at(11)->text(), QStringLiteral("&Clear Recent Content Packs"));
}

void TestMainWindow::ctrlOOpensScene()
{
    MainWindow window { QString() };
    window.show();
    window.activateWindow();
    // Shortcuts are delivered only to the active window, so the test waits for activation before
    // it sends any key.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *openSceneAction = window.findChild<QAction *>("actionOpen_Scene");
    openSceneAction->setEnabled(true); // as with a pack open
    // Spies on both actions show who received the key: Ctrl+O must reach Open Scene once and
    // Overdraw Mode not at all. A disabled action would not answer its shortcut, hence the
    // enabling above.
    QSignalSpy openScene(openSceneAction, &QAction::triggered);
    QSignalSpy overdraw(window.findChild<QAction *>("actionOverdraw_Mode"), &QAction::triggered);
    {
        // Without a pack the command only says why it cannot open a scene.
        ModalWatcher watcher;
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        // value(0) gives an empty string when no box came up, so the comparison fails cleanly
        // instead of reading past the list. section() keeps the part before the first " | ", which
        // leaves the rest of the recorded text unchecked.
        QCOMPARE(watcher.boxes.value(0).section(QLatin1String(" | "), 0, 0),
                 QStringLiteral("No active Content Pack!"));
    }
    QCOMPARE(openScene.size(), 1);
    QCOMPARE(overdraw.size(), 0);

    // Raw Data Editor stands in no menu, yet the window carries its shortcut.
    QSignalSpy rawData(window.findChild<QAction *>("actionRaw_Data_Editor"), &QAction::triggered);
    // The box that came up before may have taken the activation with it, so the window is made
    // active again before the next key.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    {
        ModalWatcher watcher;
        QTest::keyClick(&window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // Only the trigger is counted. The watcher covers the time in which the command may open a
    // box, and what it records is not compared.
    QCOMPARE(rawData.size(), 1);
}

void TestMainWindow::layerActionsWithoutMapView()
{
    MainWindow window { QString() };
    QVERIFY(!window.getMapView());
    // Expected state: the keys 0 to 10, eleven layers, each with the value 0. The whole map is
    // compared, so a missing or extra layer fails as well as a wrong value.
    QMap<int, int> shown;
    for (int layer = 0; layer <= 10; ++layer)
        shown.insert(layer, 0);
    QCOMPARE(window.getLayerVisibility(), shown);
    // With no map view to act on, triggering a layer command must be harmless and leave every
    // entry as it was.
    window.findChild<QAction *>("actionToggle_Wall_Layer")->trigger();
    window.findChild<QAction *>("actionToggle_Under_Floor_Layer")->trigger();
    QCOMPARE(window.getLayerVisibility(), shown);
}

// Follows the shared accessors through a window's life: a context without a window and a headless
// reporter before, the window itself in both roles during, and the first state again after. It
// needs every earlier window to be gone when it starts.
void TestMainWindow::registrations()
{
    QVERIFY(!EditorContext::instance()->hasWindow());
    QVERIFY(dynamic_cast<HeadlessReporter *>(Reporter::instance()));

    // Held by a pointer rather than as a local, so that the window can be destroyed in the middle
    // of the test and the state afterwards examined.
    auto window = std::make_unique<MainWindow>(QString());
    QCOMPARE(MainWindow::instance(), window.get());
    QCOMPARE(MainWindow::instance(), MainWindow::instance());
    // The window is converted to the base type before comparing, as a base part of an object can
    // lie at another address than the object itself.
    QCOMPARE(EditorContext::instance(), static_cast<EditorContext *>(window.get()));
    QCOMPARE(Reporter::instance(), static_cast<Reporter *>(window.get()));
    QVERIFY(EditorContext::instance()->hasWindow());
    QCOMPARE(ActiveContentPackPath(), QString());

    // Destroying the window must undo both registrations; otherwise the accessors would go on
    // returning a dead object.
    window.reset();
    QVERIFY(!EditorContext::instance()->hasWindow());
    QVERIFY(dynamic_cast<HeadlessReporter *>(Reporter::instance()));
}

void TestMainWindow::lazyInstance()
{
    // Without a window, the accessor makes one, and then keeps answering with it.
    MainWindow *made = MainWindow::instance();
    QVERIFY(made);
    QCOMPARE(MainWindow::instance(), made);
    QCOMPARE(EditorContext::instance(), static_cast<EditorContext *>(made));
    QVERIFY(made->getWorkingContentDirectories().contains(UserDataContentPackPath()));
    // The window made on demand is deleted here by the test. Left alive, it would remain the
    // registered one and be found by the tests that follow.
    delete made;
    QVERIFY(!EditorContext::instance()->hasWindow());
}

// Each row holds a comma-separated list of pack paths and the folders it should add.
void TestMainWindow::packPaths_data()
{
    QTest::addColumn<QString>("packPaths");
    QTest::addColumn<QStringList>("added");

    // Each part adds the folder that contains the pack. /packs/A gives /packs, /packs/B gives
    // /packs again and is dropped, the empty part is skipped, and /other/C gives /other, so two
    // folders remain in order of first appearance.
    QTest::newRow("two folders, a duplicate, an empty part")
        << "/packs/A,/packs/B,,/other/C" << QStringList { "/packs", "/other" };
    QTest::newRow("none") << "" << QStringList();
    QTest::newRow("only commas") << ",," << QStringList();
    // A name without a slash lies in the current folder, written as ".".
    QTest::newRow("a bare name") << "Pack" << QStringList { "." };
    // Folders are compared with regard to case, so /Packs and /packs both stay.
    QTest::newRow("case differs") << "/Packs/A,/packs/B" << QStringList { "/Packs", "/packs" };
    // What follows the last slash counts as the name. Here that is empty, so the folder is
    // /packs/A and not /packs.
    QTest::newRow("trailing slash") << "/packs/A/" << QStringList { "/packs/A" };
}

void TestMainWindow::packPaths()
{
    QFETCH(QString, packPaths);
    QFETCH(QStringList, added);
    // Named folders need not exist; they are searched later, and found empty.
    MainWindow window(packPaths);
    // The full list has a fixed order: the streaming assets folder if there is one, the user data
    // folder, then the added ones. The first is left out when its path is empty, so the
    // expectation is built at run time instead of standing in the rows.
    QStringList expected;
    if (!StreamingAssetsContentPackPath().isEmpty())
        expected << StreamingAssetsContentPackPath();
    expected << UserDataContentPackPath() << added;
    QCOMPARE(window.getWorkingContentDirectories(), expected);
}

// The inner block matters: its closing brace destroys the first window, which writes the settings,
// before the second is constructed and reads them.
void TestMainWindow::dockStateRoundTrip()
{
    {
        MainWindow window { QString() };
        auto *analysis = window.findChild<QDockWidget *>("sceneAnalysisDockWidget");
        QCOMPARE(window.dockWidgetArea(analysis), Qt::RightDockWidgetArea);
        // Adding a dock that the window already has moves it, here from the right side to the
        // left. Together with the hidden Story Data dock this differs from the default in two
        // ways, so a window that merely started afresh would fail below.
        window.addDockWidget(Qt::LeftDockWidgetArea, analysis);
        window.findChild<QDockWidget *>("storyDataDockWidget")->hide();
    }
    // The next window takes the layout back from the settings the first one wrote.
    MainWindow window { QString() };
    auto *analysis = window.findChild<QDockWidget *>("sceneAnalysisDockWidget");
    QCOMPARE(window.dockWidgetArea(analysis), Qt::LeftDockWidgetArea);
    // A child of a window that is not shown never counts as visible, so without this call the
    // check on the analysis dock would fail and the one on Story Data would prove nothing.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.findChild<QDockWidget *>("storyDataDockWidget")->isVisible());
    QVERIFY(analysis->isVisible());
}

void TestMainWindow::errorBoxOnWindow()
{
    MainWindow window { QString() };
    QString title;
    QString heading;
    QString detail;
    bool onWindow = false;
    // The driver has to exist before errorBox() is called, since that call returns only when the
    // box is closed. The lambda copies what it sees into the locals and the checks follow
    // afterwards: a failing check inside it would return from the lambda alone and leave the box
    // open.
    ModalDriver driver([&](QWidget *modal) {
        auto *box = qobject_cast<ErrorMessageBox *>(modal);
        if (!box)
            return;
        onWindow = box->parentWidget() == &window;
        title = box->windowTitle();
        heading = box->findChild<QLabel *>("errorTitle")->text();
        detail = box->findChild<QPlainTextEdit *>("errorDetailBox")->toPlainText();
        // Pressing OK ends the box's loop and lets errorBox() return.
        QTest::mouseClick(box->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    Reporter::instance()->errorBox(QStringLiteral("Content Pack Build Failed"),
                                   QStringLiteral("2 error(s)"), QStringLiteral("first\nsecond"));
    QVERIFY(onWindow);
    QCOMPARE(title, QStringLiteral("Content Pack Build Failed"));
    QCOMPARE(heading, QStringLiteral("2 error(s)"));
    QCOMPARE(detail, QStringLiteral("first\nsecond"));
}

void TestMainWindow::warningBoxOnWindow()
{
    MainWindow window { QString() };
    QString text;
    QWidget *parent = nullptr;
    // Same pattern as in errorBoxOnWindow(), for a plain message box. The parent is stored only as
    // an address to compare, and the title and text are joined with a slash so that one comparison
    // covers both.
    ModalDriver driver([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        parent = box->parentWidget();
        text = box->windowTitle() + QLatin1Char('/') + box->text();
        box->button(QMessageBox::Ok)->click();
    });
    Reporter::instance()->warningBox(QStringLiteral("Validate"), QStringLiteral("All good."));
    QCOMPARE(parent, &window);
    QCOMPARE(text, QStringLiteral("Validate/All good."));
}

// The flag is both the argument for beginProgress() and the expected presence of a cancel button.
void TestMainWindow::progress_data()
{
    QTest::addColumn<bool>("cancelable");
    QTest::newRow("cannot be stopped") << false;
    QTest::newRow("can be stopped") << true;
}

void TestMainWindow::progress()
{
    QFETCH(bool, cancelable);
    MainWindow window { QString() };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Reporter::instance()->beginProgress(QStringLiteral("Building..."), 10, cancelable);
    // Found among the window's children, which also proves that the window is the dialog's parent.
    auto *dialog = window.findChild<QProgressDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->labelText(), QStringLiteral("Building..."));
    QPushButton *cancel = dialog->findChild<QPushButton *>();
    // A missing button and a hidden one both count as "cannot be stopped". The null test comes
    // first, so isVisible() is not called without a button.
    QCOMPARE(cancel != nullptr && cancel->isVisible(), cancelable);

    Reporter::instance()->setProgress(4);
    QCOMPARE(dialog->value(), 4);
    // Checked before the click as well, so that the result after it can only come from the button.
    QVERIFY(!Reporter::instance()->progressCanceled());
    if (cancelable) {
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(Reporter::instance()->progressCanceled());
    }
    Reporter::instance()->endProgress();
    // The dialog must be gone as soon as endProgress() returns: no events are processed in
    // between, so one merely marked for later deletion would still be found. The local pointer
    // must not be used from here on.
    QVERIFY(!window.findChild<QProgressDialog *>());
    // Calls after the end do nothing.
    Reporter::instance()->setProgress(5);
    // In the row that can be stopped, the button was pressed above; this also checks that the
    // cancellation does not outlast the run it belonged to.
    QVERIFY(!Reporter::instance()->progressCanceled());
}

// Feeds the scene's host with pairs of done and total, as a load would. 0 of 12 opens the dialog,
// 7 of 12 moves it to 7, and 12 of 12 closes it.
void TestMainWindow::sceneLoadProgress()
{
    MainWindow window { QString() };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window has an active scene even with no pack open, and its host must be the kind that
    // reports to a window.
    auto *host = dynamic_cast<WindowSceneHost *>(window.getActiveScene()->host());
    QVERIFY(host);

    // A load's reports, from none done to all: the window's dialog, which cannot be stopped.
    host->loadProgress(0, 12);
    auto *dialog = window.findChild<QProgressDialog *>();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->labelText(), QStringLiteral("Loading Scene Data..."));
    // Stricter than in progress(): here no button may exist at all, not even a hidden one.
    QVERIFY(!dialog->findChild<QPushButton *>());
    host->loadProgress(7, 12);
    QCOMPARE(dialog->value(), 7);
    host->loadProgress(12, 12);
    QVERIFY(!window.findChild<QProgressDialog *>());
    // A report that starts no load, or a load of nothing, opens no dialog.
    host->loadProgress(5, 12);
    // With 0 of 0 the first report is also the last, so a dialog opened for it would get no later
    // report to close it.
    host->loadProgress(0, 0);
    QVERIFY(!window.findChild<QProgressDialog *>());
}

void TestMainWindow::statusMessage()
{
    MainWindow window { QString() };
    Reporter::instance()->statusMessage(QStringLiteral("Loading Scene..."));
    QCOMPARE(window.getStatusBar()->currentMessage(), QStringLiteral("Loading Scene..."));
    // The accessor must return the main window's own status bar, or messages would go to a bar the
    // user does not see.
    QCOMPARE(window.getStatusBar(), window.statusBar());
}

void TestMainWindow::closeIsAccepted()
{
    MainWindow window { QString() };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Keys without a map view go nowhere and change nothing.
    QTest::keyClick(&window, Qt::Key_Delete);
    // With nothing to save this has to answer true without asking. No helper stands ready here, so
    // a question box would hold the test up.
    QVERIFY(window.maybeSaveScene());
    // close() returns true only if the window accepted the close event.
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
}

// Supplies main() with an application object and runs the slots. The .moc file is included below
// because the class with Q_OBJECT is declared in a source file, not a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
