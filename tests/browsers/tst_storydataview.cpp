/*
 * Checks the story data view inside a running MainWindow, over content packs written to disk
 * afresh for each test. init() writes the pack files but opens no window, so a test can first add
 * files or set hooks and then open it. Scene and map services go through BrowserHooks, one shared
 * instance, and the recording hooks append to m_calls, whose order is what the scene tests
 * compare. Dialogs block the call that opens them, so a DialogScript holding the answer has to
 * exist before that call. cleanup() takes down window, packs and hooks so that no state passes to
 * the next test.
 */
#include "browserfixtures.h"
#include "browserhooks.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "standardfolders.h"
#include "storydataview.h"
#include "testfiles.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

// The id is the same for every conversation, so it cannot tell two of them apart. The tests see
// "alpha" in the list from the name given here, but address that row as "a1", after its file.
ruravor::Conversation conversation(const char *name)
{
    ruravor::Conversation message;
    message.mutable_idref()->set_id("0123456789abcdef01234567");
    message.set_ui_name(name);
    return message;
}

// Sets no name, so the expected rows "key" and "coin" come from the id or the equally named file.
// The type is set because the view has an icon for quest items.
ruravor::ItemDef questItem(const char *id)
{
    ruravor::ItemDef item;
    item.set_id(id);
    item.set_type(ruravor::ItemType_QuestItem);
    return item;
}

// A null c leaves its part out, while an empty one that is not null still adds its bar. Two empty
// strings give "|", which is how a call that clears the active map appears in the log as "active
// |".
QString joined(const QString &a, const QString &b, const QString &c = QString())
{
    return a + QLatin1Char('|') + b + (c.isNull() ? QString() : QLatin1Char('|') + c);
}

} // namespace

// QtTest runs the private slots as tests, in the order declared, with init() and cleanup() around
// each one and around each row of a _data function. The helpers below are not slots, so they are
// not run as tests.
class TestStoryDataView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void orderAndPrefixes();
    void iconsTellKindsApart_data();
    void iconsTellKindsApart();
    void packEntries();
    void editScene();
    void linkActionFollowsCurrentItem();
    void newScene_data();
    void newScene();
    void duplicateMapSavesIntoTheActivePack();
    void dependencyMapLinksWithItsPack();
    void noActivePack_data();
    void noActivePack();
    void newConversationIds();
    void newTopicIds();
    void deleteScene();
    void deleteRefusals();

private:
    // Goes through m_window, so a test must have opened its window before it uses this or a helper
    // built on it.
    StoryDataView *view() const
    {
        return m_window->findChild<StoryDataView *>(QStringLiteral("storyDataView"));
    }
    // Looks up by type and object name among the view's descendants. A name that does not match
    // gives null, which the callers use without a check, so renaming a widget or action has to be
    // followed here.
    template<typename T> T *child(const char *name) const
    {
        return view()->findChild<T *>(QLatin1String(name));
    }
    QAction *action(const char *name) const { return child<QAction>(name); }
    QTreeView *tree() const { return child<QTreeView>("treeView"); }
    QStringList shownNames() const;
    // Takes the pack id and the file's base name joined by two bars, for example
    // "harbour01||beach".
    void makeCurrent(const QString &fullId);
    void showPack(const QString &name);
    // Every scene and map service is a stand-in that writes what it is asked into m_calls.
    void recordSceneHooks(bool saveAnswer);
    QString storyFile(const QString &relative) const
    {
        return m_packs->activeRoot() + QLatin1Char('/') + relative;
    }

    // Declared before m_window, so that the window is destroyed first even if cleanup() did not
    // run.
    std::unique_ptr<BrowserPacks> m_packs;
    std::unique_ptr<MainWindow> m_window;
    QStringList m_calls;
};

// The active pack gets six text files and the dependency four binary ones. Other tests count on
// these numbers, so a file needed by one test alone is written in that test.
void TestStoryDataView::init()
{
    BrowserHooks::reset();
    m_calls.clear();
    m_packs = std::make_unique<BrowserPacks>(QStringLiteral("scenes-x/Harbour"));
    m_packs->writeActive("data/convos/d1.convo.txt", conversation("delta"));
    m_packs->writeActive("data/convos/a1.convo.txt", conversation("alpha"));
    m_packs->writeActive("data/items/key.item.txt", questItem("key"));
    m_packs->writeActive("data/scenes/dockside.qvt.txt", ruravor::SceneDef());
    m_packs->writeActive("data/scenes/beach.qvt.txt", ruravor::SceneDef());
    m_packs->writeActive("data/maps/harbour.qvm.txt", ruravor::MapDef());
    m_packs->writeBinary("data/items/coin.item.bytes", questItem("coin"));
    // Has the same name as a scene of the active pack. packEntries() uses the pair to see one hide
    // the other, and deleteScene() to see that only one file goes.
    m_packs->writeBinary("data/scenes/dockside.qvt.bytes", ruravor::SceneDef());
    m_packs->writeBinary("data/scenes/cove.qvt.bytes", ruravor::SceneDef());
    m_packs->writeBinary("data/maps/bay.qvm.bytes", ruravor::MapDef());
}

// The window goes while its pack files still exist. Several hooks capture locals of the finished
// test by reference, so they are dropped before another window could call them.
void TestStoryDataView::cleanup()
{
    m_window.reset();
    m_packs.reset();
    BrowserHooks::reset();
}

// Reads the model the tree shows, which is the filtering and sorting proxy, so the result follows
// the current filters and order. Column 2 holds the name.
QStringList TestStoryDataView::shownNames() const
{
    QStringList names;
    QAbstractItemModel *model = tree()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 2).data().toString());
    return names;
}

// Searches the rows now shown, so an item hidden by a filter is not found. A dependency's item
// needs showPack() first.
void TestStoryDataView::makeCurrent(const QString &fullId)
{
    auto *proxy = static_cast<QSortFilterProxyModel *>(tree()->model());
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QModelIndex index = proxy->index(row, 2);
        // The content pack model knows only its own indexes, so the proxy's index has to be mapped
        // back before the item can be looked up.
        const ContentPackItem *item =
            view()->getContentPackModel()->itemFromIndex(proxy->mapToSource(index));
        if (item->getFullId() == fullId) {
            tree()->setCurrentIndex(index);
            return;
        }
    }
    // Leaves this helper only: the test is marked as failed, but its function runs on with the old
    // current row.
    QFAIL(qPrintable("no row " + fullId));
}

// Switches a pack on and never off, since triggering a checked entry would uncheck it. It triggers
// the action instead of setting the check mark, so that code connected to triggered() runs as for
// a user's click.
void TestStoryDataView::showPack(const QString &name)
{
    for (QAction *entry : child<QToolButton>("filterToolButton")->menu()->actions()) {
        if (entry->text() == name && !entry->isChecked())
            entry->trigger();
    }
}

// May be called again within a test to change the answer, as editScene() does. It replaces only
// the hooks listed here, so a loadScene or selectMapFile set by the test stays, and m_calls is not
// cleared.
void TestStoryDataView::recordSceneHooks(bool saveAnswer)
{
    BrowserHooks &hooks = BrowserHooks::instance();
    // saveAnswer is captured by value because the hook is called long after this function has
    // returned. True lets the view go on, false stops it.
    hooks.maybeSaveScene = [this, saveAnswer] {
        m_calls.append("ask");
        return saveAnswer;
    };
    hooks.resetScene = [this] { m_calls.append("reset"); };
    hooks.createMapWindow = [this] { m_calls.append("create"); };
    hooks.linkMap = [this](const QString &path, bool open, const QString &packId) {
        m_calls.append("link " + joined(path, open ? "open" : "closed", packId));
    };
    hooks.openMapWindow = [this](const QString &path, const QString &packId) {
        m_calls.append("open " + joined(path, packId));
        return true;
    };
    hooks.setActiveMap = [this](const QString &name, const QString &packId) {
        m_calls.append("active " + joined(name, packId));
    };
    // A fixed name that is not logged itself. It turns up in duplicateMapSavesIntoTheActivePack()
    // as the path handed to linkMap.
    hooks.activeMapName = [] { return QStringLiteral("NO MAP"); };
    hooks.setMapsFolder = [this](const QString &folder) { m_calls.append("folder " + folder); };
    hooks.sceneCreated = [this] { m_calls.append("modified"); };
}

// The prefix numbers are positions in the prefix box and rely on the order that orderAndPrefixes()
// checks: 1 conversation, 2 scene, 3 map, 4 item, 5 topic. An empty icon path means that the kind
// shows no icon.
void TestStoryDataView::iconsTellKindsApart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("prefix"); // the prefix box's entry of the kind
    QTest::addColumn<QString>("icon");

    const QString base = QStringLiteral(":images/resources/");
    QTest::newRow("conversation") << "alpha" << 1 << base + "balloon-box.png";
    QTest::newRow("scene") << "beach" << 2 << base + "map.png";
    QTest::newRow("map: the ground") << "harbour" << 3 << base + "ed_visibility_floor.png";
    QTest::newRow("quest item") << "key" << 4 << base + "trophy-silver.png";
    QTest::newRow("topic: none") << "Rumours" << 5 << QString();
}

void TestStoryDataView::iconsTellKindsApart()
{
    QFETCH(QString, name);
    QFETCH(int, prefix);
    QFETCH(QString, icon);
    // Written here and not in init(), because one more row would change the lists and counts the
    // other tests expect.
    ruravor::Topic topic;
    topic.mutable_idref()->set_id("rumours");
    topic.set_title("Rumours");
    m_packs->writeActive("data/topics/rumours.topic.txt", topic);
    m_window = m_packs->openWindow();

    // Icons have no equality operator, so both sides are drawn at 16 pixels and compared as
    // images.
    const QImage expected = QIcon(icon).pixmap(16).toImage();
    // A wrong resource path gives a null image, which would match a row without an icon. Only the
    // topic row, with its empty path, may have one.
    QCOMPARE(expected.isNull(), icon.isEmpty());
    const int row = shownNames().indexOf(name);
    QVERIFY(row >= 0);
    const QIcon shown = tree()->model()->index(row, 2).data(Qt::DecorationRole).value<QIcon>();
    QCOMPARE(shown.pixmap(16).toImage(), expected);
    // The prefix box names each kind with the icon its rows show.
    QCOMPARE(child<QComboBox>("prefixComboBox")->itemIcon(prefix).pixmap(16).toImage(), expected);
}

// Rows are grouped by type in the order conversation, item, map, scene, which differs from the
// prefix box, where scene comes second. So "key" stands before "harbour" although its name sorts
// later.
void TestStoryDataView::orderAndPrefixes()
{
    m_window = m_packs->openWindow();
    // Type, then name: the dependency's rows are not shown after a load.
    QCOMPARE(shownNames(),
             QStringList({ "alpha", "delta", "key", "harbour", "beach", "dockside" }));

    auto *box = child<QComboBox>("prefixComboBox");
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries.append(box->itemText(i) + '=' + box->itemData(i).toString());
    // Each entry pairs the label the user reads with the type name kept as its data, and the two
    // differ for scenes, maps and items.
    QCOMPARE(entries,
             QStringList({ "<All>=<All>", "Conversation=Conversation", "Scene=SceneDef",
                           "Map=MapDef", "Item=ItemDef", "Topic=Topic" }));
    QVERIFY(!box->itemIcon(1).isNull() && box->itemIcon(0).isNull());

    box->setCurrentIndex(2);
    QCOMPARE(shownNames(), QStringList({ "beach", "dockside" }));
    box->setCurrentIndex(3);
    QCOMPARE(shownNames(), QStringList({ "harbour" }));
    box->setCurrentIndex(4);
    QCOMPARE(shownNames(), QStringList({ "key" }));
    // The text filter ignores case and works together with the prefix. With items chosen, "ALPHA"
    // matches nothing; once the box is back on <All>, the conversation "alpha" appears.
    QTest::keyClicks(child<QLineEdit>("filterLineEdit"), "ALPHA");
    QCOMPARE(shownNames(), QStringList());
    box->setCurrentIndex(0);
    QCOMPARE(shownNames(), QStringList({ "alpha" }));
}

void TestStoryDataView::packEntries()
{
    m_window = m_packs->openWindow();
    QStringList entries;
    for (QAction *entry : child<QToolButton>("filterToolButton")->menu()->actions()) {
        // Only the entries that stand for a pack are expected to carry data; the rest of the menu
        // is skipped.
        if (entry->data().isValid())
            entries.append(entry->text() + (entry->isChecked() ? "+" : "-"));
    }
    QCOMPARE(entries, QStringList({ "Base Bin-", "Harbour+", "Zipped-" }));

    showPack("Base Bin");
    // The active pack's scene hides the dependency's scene of the same name.
    QCOMPARE(shownNames(),
             QStringList({ "alpha", "delta", "coin", "key", "bay", "harbour", "beach", "cove",
                           "dockside" }));
    // A refresh keeps the choice, a reload forgets it.
    action("actionRefresh")->trigger();
    // Six rows of the active pack and four of the dependency, less the hidden second "dockside",
    // make nine. After the reload only the active pack's six are left.
    QCOMPARE(shownNames().size(), 9);
    m_window->reloadProjectData();
    QCOMPARE(shownNames().size(), 6);
}

// Runs the edit action twice on the same scene, first with the save question answered by false,
// then by true. loadScene receives both the parsed scene and the path of its file.
void TestStoryDataView::editScene()
{
    recordSceneHooks(false);
    QString loadedPath;
    bool hadMessage = false;
    BrowserHooks::instance().loadScene = [&](const ruravor::SceneDef *scene, const QString &path) {
        hadMessage = scene != nullptr;
        loadedPath = path;
        return true;
    };
    m_window = m_packs->openWindow();
    makeCurrent("harbour01||beach");
    // A modified scene asked about and kept: nothing loads.
    action("actionEdit_Asset")->trigger();
    QCOMPARE(m_calls, QStringList({ "ask" }));
    QVERIFY(loadedPath.isEmpty());

    // Replaces the question's answer but leaves the loadScene hook set above in place.
    recordSceneHooks(true);
    action("actionEdit_Asset")->trigger();
    QVERIFY(hadMessage);
    QCOMPARE(loadedPath, storyFile("data/scenes/beach.qvt.txt"));
}

// A conversation turns the link action off, a map turns off link and edit but leaves delete, and a
// scene allows link and delete.
void TestStoryDataView::linkActionFollowsCurrentItem()
{
    m_window = m_packs->openWindow();
    QAction *link = action("actionLink_Map_To_Scene");
    makeCurrent("harbour01||a1");
    QVERIFY(!link->isEnabled());
    // A map is deleted or renamed here, but edited through its scene.
    makeCurrent("harbour01||harbour");
    QVERIFY(!link->isEnabled());
    QVERIFY(!action("actionEdit_Asset")->isEnabled());
    QVERIFY(action("actionDelete_Asset")->isEnabled());
    makeCurrent("harbour01||beach");
    QVERIFY(link->isEnabled());
    QVERIFY(action("actionDelete_Asset")->isEnabled());
    // An invalid index clears the current row. Of the three actions only the link stays enabled
    // then, as it can be used without a selected scene.
    tree()->setCurrentIndex(QModelIndex());
    QVERIFY(link->isEnabled());
    QVERIFY(!action("actionDelete_Asset")->isEnabled());
    QVERIFY(!action("actionEdit_Asset")->isEnabled());
}

// The expected calls also fix the order of the steps. The cancelled picker logs no "ask", so the
// map is picked before the user is asked about the modified scene, and "reset" follows only when
// that answer is true.
void TestStoryDataView::newScene_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("pickedMap"); // relative to the active pack; empty: cancelled
    QTest::addColumn<bool>("saveAnswer");
    QTest::addColumn<QStringList>("calls");

    const QString map = "data/maps/harbour.qvm.txt";
    // The save answer is true here, so nothing but the Cancel button can be what stops the new
    // scene.
    QTest::newRow("cancelled box") << "Cancel" << map << true << QStringList();
    QTest::newRow("cancelled picker") << "Use Existing Map"
                                      << "" << true << QStringList();
    QTest::newRow("existing map, modified scene kept")
        << "Use Existing Map" << map << false << QStringList({ "ask" });
    QTest::newRow("existing map") << "Use Existing Map" << map << true
                                  << QStringList({ "ask", "reset", "link <map>|open|harbour01",
                                                   "modified" });
    QTest::newRow("new map, modified scene kept")
        << "Create New Map" << map << false << QStringList({ "ask" });
    // Creating a map needs no picked file, so the link is logged with an empty path and "closed",
    // after "create".
    QTest::newRow("new map") << "Create New Map"
                             << "" << true
                             << QStringList({ "ask", "reset", "create", "link |closed|harbour01",
                                              "modified" });
}

void TestStoryDataView::newScene()
{
    QFETCH(QString, button);
    QFETCH(QString, pickedMap);
    QFETCH(bool, saveAnswer);
    QFETCH(QStringList, calls);

    recordSceneHooks(saveAnswer);
    const QString mapPath = pickedMap.isEmpty() ? QString() : storyFile(pickedMap);
    // Takes the place of the file picker. An empty path counts as a cancelled pick. The pack id is
    // not set here, yet the expected link names harbour01.
    BrowserHooks::instance().selectMapFile = [mapPath] {
        ProjectFile file;
        file.path = mapPath;
        return file;
    };
    m_window = m_packs->openWindow();
    SeenBox box;
    // Has to exist before the slot is called, because the slot returns only after its box has been
    // answered.
    DialogScript answer({ answerBox(&box, button) });
    view()->on_actionNew_Scene_triggered();
    QVERIFY(answer.done());
    QCOMPARE(box.title, QStringLiteral("New Scene"));
    QVERIFY(box.text.startsWith("Would you like to create a new Scene"));
    // The pack's folder is known only at run time, so the data rows carry a marker that is
    // replaced by the full path here.
    calls.replaceInStrings("<map>", mapPath);
    QCOMPARE(m_calls, calls);
}

// Follows the whole sequence for a map of the dependency: it is made active and opened with its
// own pack's id, the active map is cleared, and the scene is linked under the active pack's id.
// The save folder is set after that.
void TestStoryDataView::duplicateMapSavesIntoTheActivePack()
{
    recordSceneHooks(true);
    const QString mapPath = m_packs->binaryRoot() + "/data/maps/bay.qvm.bytes";
    BrowserHooks::instance().selectMapFile = [mapPath] {
        ProjectFile file;
        file.path = mapPath;
        // Without this id the logged "open" call could not name basebin01.
        file.packId = BrowserPacks::BinaryId;
        return file;
    };
    m_window = m_packs->openWindow();
    SeenBox box;
    DialogScript answer({ answerBox(&box, "Duplicate a Map") });
    view()->on_actionNew_Scene_triggered();
    // The pack lies below a folder named "scenes-x": the copy still goes to its own maps.
    QCOMPARE(
        m_calls,
        QStringList({ "ask", "reset", "active " + mapPath + "|", "open " + mapPath + "|basebin01",
                      "active |", "link NO MAP|closed|harbour01", "active |",
                      "folder " + m_packs->activeRoot() + "/data/maps", "modified" }));
    // Opening a map of another pack must not change which pack is active.
    QCOMPARE(ActiveContentPackPath(), m_packs->activeRoot());
}

// Leaves selectMapFile unset so that the picker dialog itself opens. The log holds the link alone:
// linking neither asks about saving nor resets the scene.
void TestStoryDataView::dependencyMapLinksWithItsPack()
{
    recordSceneHooks(true);
    m_window = m_packs->openWindow();
    // The real map picker, answered as a user would.
    DialogScript pick({ [](QWidget *modal) {
        auto *dropdown = modal->findChild<QComboBox *>(QStringLiteral("fileDropdown"));
        QVERIFY(dropdown);
        // "harbour" of the active pack and "bay" of the dependency. The picker offers both
        // although the tree does not show the dependency after a load.
        QCOMPARE(dropdown->count(), 2);
        dropdown->setCurrentIndex(dropdown->findText("Base Bin: bay"));
        // Closes the picker, which lets the slot called below go on to the link.
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    } });
    view()->on_actionLink_Map_To_Scene_triggered();
    QVERIFY(pick.done());
    QCOMPARE(m_calls,
             QStringList(
                 { "link " + m_packs->binaryRoot() + "/data/maps/bay.qvm.bytes|open|basebin01" }));
}

// The slots are given by name and invoked through the meta-object system, so these strings must
// follow a renamed slot.
void TestStoryDataView::noActivePack_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("text");
    QTest::newRow("scene") << "on_actionNew_Scene_triggered"
                           << "You must have a Content Pack loaded to create a new Scene.";
    QTest::newRow("conversation")
        << "on_actionNew_Conversation_triggered"
        << "You must have a Content Pack loaded to create a new Conversation.";
    QTest::newRow("quest item")
        << "on_actionNew_QuestItem_triggered"
        << "You must have a Content Pack loaded to create a new Quest Item.";
    QTest::newRow("link map") << "on_actionLink_Map_To_Scene_triggered"
                              << "You must have a Content Pack loaded to link a map to a Scene.";
}

// Each action must show its message and then stop, with no hook called and no conversation made.
void TestStoryDataView::noActivePack()
{
    QFETCH(QString, slot);
    QFETCH(QString, text);
    recordSceneHooks(true);
    bool created = false;
    // The hook receives ownership of the conversation and has to delete it.
    BrowserHooks::instance().newConversation = [&](ruravor::Conversation *c, const QString &,
                                                   QWidget *) {
        created = true;
        delete c;
    };
    // Removes the saved settings so that the window starts without anything kept from an earlier
    // one. The check below makes sure that no project is active.
    QFile::remove(DuskwirelDocumentsPath() + QStringLiteral("/DuskwirelEditor.ini"));
    m_window = std::make_unique<MainWindow>(QString());
    QVERIFY(!m_window->getActiveProjectDef());

    SeenBox box;
    DialogScript answer({ answerBox(&box) });
    // Returns false if the view has no slot of that name, so a wrong name fails here and does not
    // pass unnoticed.
    QVERIFY(QMetaObject::invokeMethod(view(), qPrintable(slot)));
    QVERIFY(answer.done());
    QCOMPARE(box.title, QStringLiteral("No active Content Pack!"));
    QCOMPARE(box.text, text);
    QVERIFY(m_calls.isEmpty());
    QVERIFY(!created);
}

// Names turn into lower-case ids with underscores between the words. In "Pier: 2nd Watch" the
// colon and the space after it become a single underscore, giving "pier_2nd_watch".
void TestStoryDataView::newConversationIds()
{
    QStringList ids;
    QStringList names;
    QString packId;
    BrowserHooks::instance().newConversation = [&](ruravor::Conversation *c, const QString &pack,
                                                   QWidget *) {
        ids.append(QString::fromStdString(c->idref().id()));
        names.append(QString::fromStdString(c->ui_name()));
        QVERIFY(c->nodes_size() == 0);
        packId = pack;
        delete c;
    };
    m_window = m_packs->openWindow();
    // Each is asked for its name; the id is made of the name, as the packs' own ids are.
    for (const QString &name :
         { QStringLiteral("Night Shift"), QStringLiteral("Pier: 2nd Watch") }) {
        // Made anew in each round, so that each dialog has a script with just its own answer.
        DialogScript asked({ DialogScript::typeAndAccept(name) });
        action("actionNew_Conversation")->trigger();
        QVERIFY(asked.done());
    }
    QCOMPARE(names, QStringList({ "Night Shift", "Pier: 2nd Watch" }));
    QCOMPARE(ids, QStringList({ "night_shift", "pier_2nd_watch" }));
    QCOMPARE(packId, BrowserPacks::ActiveId);

    // No name, no conversation.
    DialogScript cancelled({ [](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); } });
    // The rejected dialog must not reach the hook, so the count stays at the two made above.
    action("actionNew_Conversation")->trigger();
    QCOMPARE(ids.size(), 2);
}

void TestStoryDataView::newTopicIds()
{
    // A topic is asked for its title, as a conversation for its name, and its id is made of it;
    // a title another topic's file already goes by gets a number.
    ruravor::Topic taken;
    // The id differs from the file's name on purpose of the check: the clash below comes from
    // night_market.topic.txt, not from an equal id.
    taken.mutable_idref()->set_id("65f2a1c0643431a51c000140");
    m_packs->writeActive("data/topics/night_market.topic.txt", taken);
    QStringList ids;
    QStringList titles;
    BrowserHooks::instance().newTopic = [&](ruravor::Topic *t, const QString &, QWidget *) {
        ids.append(QString::fromStdString(t->idref().id()));
        titles.append(QString::fromStdString(t->title()));
        delete t;
    };
    m_window = m_packs->openWindow();
    {
        // Outer spaces are cut and inner runs shrink to one, so the title becomes "Night Market".
        // Its id would be "night_market", which the file above occupies, so "night_market_2" is
        // expected.
        DialogScript asked({ DialogScript::typeAndAccept(QStringLiteral("  Night   Market ")) });
        action("actionNew_Topic")->trigger();
        QVERIFY(asked.done());
    }
    QCOMPARE(titles, QStringList({ "Night Market" }));
    QCOMPARE(ids, QStringList({ "night_market_2" }));

    DialogScript cancelled({ [](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); } });
    action("actionNew_Topic")->trigger();
    QVERIFY(cancelled.done());
    QCOMPARE(ids.size(), 1);
}

// Cancels first and then confirms, so that the file is seen to survive the question itself. The
// dependency's scene of the same name must remain after the delete.
void TestStoryDataView::deleteScene()
{
    m_window = m_packs->openWindow();
    const QString scene = storyFile("data/scenes/dockside.qvt.txt");
    const QString dependencyScene = m_packs->binaryRoot() + "/data/scenes/dockside.qvt.bytes";
    makeCurrent("harbour01||dockside");

    SeenBox box;
    {
        DialogScript answer({ answerBox(&box, "Cancel") });
        action("actionDelete_Asset")->trigger();
        QVERIFY(answer.done());
    }
    QCOMPARE(box.title, QStringLiteral("Confirm Delete"));
    QVERIFY(QFile::exists(scene));

    DialogScript answer({ answerBox(&box, "Yes") });
    // Needs no new makeCurrent(), since cancelling left the same row current.
    action("actionDelete_Asset")->trigger();
    QVERIFY(answer.done());
    QVERIFY(!QFile::exists(scene));
    QVERIFY(QFile::exists(dependencyScene));
    QCOMPARE(shownNames(), QStringList({ "alpha", "delta", "key", "harbour", "beach" }));
}

// Both refusals show a single box and leave the file on disk, but for different reasons, which the
// checks on the text tell apart.
void TestStoryDataView::deleteRefusals()
{
    m_window = m_packs->openWindow();
    // Needed before makeCurrent(), which finds only rows that are shown.
    showPack("Base Bin");
    const QString coin = m_packs->binaryRoot() + "/data/items/coin.item.bytes";
    const QString dependencyScene = m_packs->binaryRoot() + "/data/scenes/cove.qvt.bytes";

    // A quest item of a binary dependency: the pack cannot be changed.
    // Refused before any question, the file named by its path in its pack.
    makeCurrent("basebin01||coin");
    SeenBox refusal;
    {
        DialogScript answers({ answerBox(&refusal) });
        action("actionDelete_Asset")->trigger();
        QVERIFY(answers.done());
    }
    QCOMPARE(refusal.title, QStringLiteral("Delete Asset"));
    QVERIFY2(refusal.text.startsWith(QDir::toNativeSeparators("data/items/coin.item.bytes")),
             qPrintable(refusal.text));
    QVERIFY2(!refusal.text.contains(m_packs->binaryRoot()), qPrintable(refusal.text));
    QVERIFY(QFile::exists(coin));

    // A dependency's scene: only the active pack's scenes are deleted here.
    makeCurrent("basebin01||cove");
    // Emptied so that the text of the first refusal cannot satisfy the check on the second.
    refusal = SeenBox();
    {
        DialogScript answers({ answerBox(&refusal) });
        action("actionDelete_Asset")->trigger();
        QVERIFY(answers.done());
    }
    QVERIFY2(refusal.text.contains("active Content Pack"), qPrintable(refusal.text));
    QVERIFY(QFile::exists(dependencyScene));
}

// Supplies main() with an application object, which widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestStoryDataView)
#include "tst_storydataview.moc"
