/*
 * Tests the search for what refers to a content file: the dialog that lists the uses, opening one
 * of them, and the delete question that names them. Before each test init writes packs with a
 * small web of references and opens a main window on them; cleanup then takes down dialogs, window
 * and packs. The dialog is reached through findUses, which goes from the item's row to its context
 * menu and triggers the entry. Expected texts repeat the ids, titles and paths written in init, so
 * a change there must be carried into the tests.
 */
#include "assetlibraryview.h"
#include "browserfixtures.h"
#include "browserhooks.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "fileusesdialog.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "storydataview.h"
#include "testfiles.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QtTest>

namespace {

// Builds a prop that refers to its definition by name. With shown left null the display name stays
// unset, and the uses dialog then has to fall back to the definition's "Crate".
ruravor::PropInstance placed(const char *name, const char *shown = nullptr)
{
    ruravor::PropInstance prop;
    prop.set_name(name);
    // Calling the mutable accessor is enough to make the sub-message present, with default
    // coordinates.
    prop.mutable_gridpoint();
    prop.set_orientation(ruravor::ORIENTATION_N);
    if (shown)
        prop.set_displayname(shown);
    return prop;
}

// Appends a one-argument call to the script block. The returned pointer belongs to the block and
// is valid only as long as the block is.
ruravor::TsCall *mapItemCall(ruravor::TsBlock *block, const char *function, const char *name)
{
    ruravor::TsCall *call = block->add_ops();
    call->set_functionname(function);
    call->add_args()->set_string_value(name);
    return call;
}

// The dialogs "Find Uses" left open, newest last.
QList<FileUsesDialog *> usesDialogs()
{
    QList<FileUsesDialog *> dialogs;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Hidden dialogs are skipped, so one that was closed but not yet deleted does not count as
        // open.
        if (auto *dialog = qobject_cast<FileUsesDialog *>(widget); dialog && dialog->isVisible())
            dialogs << dialog;
    }
    return dialogs;
}

QStringList rowsOf(const FileUsesDialog *dialog)
{
    QStringList rows;
    for (int i = 0; i < dialog->usesList()->count(); ++i)
        rows << dialog->usesList()->item(i)->text();
    return rows;
}

} // namespace

// "Find Uses" from the pack docks' context menus, the dialog's list and its double-click, and
// the Story Data dock's delete that names what still uses the file.
class TestFileUses : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and each data row, so a test that
    // deletes files cannot disturb the next.
    void init();
    void cleanup();
    void questItemUses();
    void propDefinitionUses();
    void openingAUse();
    void deleteNamesUses();
    void objectIdUses_data();
    void objectIdUses();

private:
    QTreeView *treeOf(QWidget *dock) const { return dock->findChild<QTreeView *>("treeView"); }
    // The proxy row of the dock that shows the item.
    QModelIndex rowOf(ContentBrowserView *dock, const QString &fullId) const;
    // Opens "Find Uses" of the item through the row's context menu.
    FileUsesDialog *findUses(ContentBrowserView *dock, const QString &fullId);
    StoryDataView *storyData() const
    {
        return m_window->findChild<StoryDataView *>(QStringLiteral("storyDataView"));
    }
    AssetLibraryView *assets() const
    {
        return m_window->findChild<AssetLibraryView *>(QStringLiteral("assetLibraryView"));
    }
    QString active(const QString &relative) const
    {
        return m_packs->activeRoot() + QLatin1Char('/') + relative;
    }

    // Members are destroyed in reverse order, so the window goes before the packs it was opened
    // on, the same order cleanup uses.
    std::unique_ptr<BrowserPacks> m_packs;
    std::unique_ptr<MainWindow> m_window;
};

void TestFileUses::init()
{
    BrowserHooks::reset();
    m_packs = std::make_unique<BrowserPacks>();

    ruravor::ItemDef key;
    key.set_id("key");
    key.set_type(ruravor::ItemType_QuestItem);
    m_packs->writeActive("data/items/key.item.txt", key);
    // A copy of the key that differs only in its id. No fixture refers to it, which makes it the
    // unused case.
    ruravor::ItemDef coin = key;
    coin.set_id("coin");
    m_packs->writeActive("data/items/coin.item.txt", coin);

    ruravor::PropDef crate;
    crate.set_ui_name("Crate");
    m_packs->writeActive("data/props/crate.pb.txt", crate);

    // The key: in a conversation's response link, and picked up from a prop of a map in a
    // sub-folder; the crate: placed twice, once as the key's pickup.
    ruravor::Conversation talk;
    talk.mutable_idref()->set_id("0123456789abcdef01234567");
    ruravor::ConversationNode *node = talk.add_nodes();
    node->mutable_idref()->set_id("n1");
    node->set_index(4);
    // The script says "Key" while the item's id is "key". The tests expect this node among the
    // uses, so the match must not depend on case.
    mapItemCall(node->add_branches()->mutable_conditions(), "Get Map Item (Item)", "Key");
    m_packs->writeActive("data/convos/talk.convo.txt", talk);

    ruravor::MapDef map;
    ruravor::PropInstance chest = placed("crate", "Chest");
    chest.mutable_interactionroot()->set_isenabled(true);
    chest.mutable_interactionroot()->mutable_pickupitem()->set_itemname("key");
    chest.mutable_interactionroot()->mutable_pickupitem()->set_destroyonpickup(true);
    *map.add_props() = chest;
    *map.add_props() = placed("crate");
    m_packs->writeActive("data/maps/north/town.qvm.txt", map);

    ruravor::SceneDef scene;
    // The scene names the map by its bare file name, with neither the sub-folder north nor the
    // suffix. openingAUse relies on this link to get from the map to the scene.
    scene.set_mapname("town");
    m_packs->writeActive("data/scenes/dockside.qvt.txt", scene);

    // Named by object id: the topic "docks" lists talk among its related conversations; a node
    // of "chat" has "docks" as its subject topic and "market", in a sub-folder, as its source.
    ruravor::Topic docks;
    docks.mutable_idref()->set_id("65f2a1c0643431a51c000140");
    docks.set_title("The Docks");
    // Takes the id from talk itself, so the reference stays right if the conversation's id is
    // changed above.
    docks.add_relatedconversations()->set_id(talk.idref().id());
    m_packs->writeActive("data/topics/docks.topic.txt", docks);
    ruravor::Topic market;
    // This topic gets no title, so the dialog has to call it by its file name, "market".
    market.mutable_idref()->set_id("65f2a1c0643431a51c000141");
    m_packs->writeActive("data/topics/town/market.topic.txt", market);
    ruravor::Conversation chat;
    chat.mutable_idref()->set_id("65f2a1c0643431a51c000150");
    ruravor::ConversationNode *line = chat.add_nodes();
    line->mutable_idref()->set_id("65f2a1c0643431a51c000151");
    line->set_index(2);
    line->add_subjecttopicrefs()->mutable_topicidref()->set_id(docks.idref().id());
    line->mutable_sourcetopicref()->mutable_topicidref()->set_id(market.idref().id());
    m_packs->writeActive("data/convos/chat.convo.txt", chat);

    // Opened last, when the fixture files are already on disk.
    m_window = m_packs->openWindow();
}

// Takes down what a test left, also after a failed check. The dialogs go first, while the window
// and packs still exist. The hooks are reset because those of openingAUse hold a reference to a
// list local to that test.
void TestFileUses::cleanup()
{
    for (FileUsesDialog *dialog : usesDialogs())
        delete dialog;
    m_window.reset();
    m_packs.reset();
    BrowserHooks::reset();
}

// Walks the top-level proxy rows and maps each back to the source model, since only that model can
// turn an index into an item. The first match wins; without one the result is an invalid index,
// which callers have to expect. The full id is the pack's id, "||" and the file's base name, as in
// "harbour01||docks", even where the file has a title or object id.
QModelIndex TestFileUses::rowOf(ContentBrowserView *dock, const QString &fullId) const
{
    auto *proxy = static_cast<QSortFilterProxyModel *>(treeOf(dock)->model());
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QModelIndex index = proxy->index(row, 2);
        const ContentPackItem *item =
            dock->getContentPackModel()->itemFromIndex(proxy->mapToSource(index));
        if (item && item->getFullId() == fullId)
            return index;
    }
    return QModelIndex();
}

// Returns null if the item has no row, its menu lacks the entry, or triggering it shows no new
// dialog. The caller does not own the result; cleanup deletes the dialogs still visible.
FileUsesDialog *TestFileUses::findUses(ContentBrowserView *dock, const QString &fullId)
{
    const QModelIndex index = rowOf(dock, fullId);
    if (!index.isValid())
        return nullptr;
    // The menu is owned here and dies on return, so the dialog must not depend on it.
    std::unique_ptr<QMenu> menu(dock->createContextMenu(index));
    QAction *entry = menu ? menu->findChild<QAction *>("actionFind_Uses") : nullptr;
    if (!entry)
        return nullptr;
    // The new dialog is the one missing from this earlier list, so the lookup also works while
    // other dialogs are open and needs no particular order. It has to be visible as soon as
    // trigger() returns.
    const QList<FileUsesDialog *> before = usesDialogs();
    entry->trigger();
    for (FileUsesDialog *dialog : usesDialogs()) {
        if (!before.contains(dialog))
            return dialog;
    }
    return nullptr;
}

void TestFileUses::questItemUses()
{
    FileUsesDialog *dialog = findUses(storyData(), "harbour01||key");
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Uses of \"key\""));
    const QString convo = QDir::toNativeSeparators("data/convos/talk.convo.txt");
    const QString map = QDir::toNativeSeparators("data/maps/north/town.qvm.txt");
    // The order is part of the check: the conversation comes before the map. The second row shows
    // the prop's display name with the definition's id in brackets.
    QCOMPARE(rowsOf(dialog),
             QStringList({ QStringLiteral("the conversation node 4 \u2014 ") + convo,
                           QStringLiteral("the prop \"Chest\" (crate) \u2014 ") + map }));

    // Nothing refers to the coin; the list says so and opens nothing.
    FileUsesDialog *unused = findUses(storyData(), "harbour01||coin");
    // The first dialog is still open, so a second search must open its own dialog instead of
    // reusing that one.
    QVERIFY(unused && unused != dialog);
    QCOMPARE(rowsOf(unused),
             QStringList { QStringLiteral("Nothing in the open content packs uses this file.") });
    // The message is a list row without a use behind it: one row in the list, none in uses().
    QVERIFY(unused->uses().isEmpty());
}

void TestFileUses::propDefinitionUses()
{
    // Each placed prop is one row, its file beside it; the map lies in a sub-folder.
    FileUsesDialog *dialog = findUses(assets(), "harbour01||crate");
    QVERIFY(dialog);
    const QString map = QDir::toNativeSeparators("data/maps/north/town.qvm.txt");
    QCOMPARE(rowsOf(dialog),
             QStringList({ QStringLiteral("the prop \"Chest\" (crate) \u2014 ") + map,
                           // No name of its own: the definition's, with its id.
                           QStringLiteral("the prop \"Crate\" (crate) \u2014 ") + map }));
    // uses() runs parallel to the rows and holds full paths, while the row text holds the path
    // relative to the pack.
    QCOMPARE(dialog->uses().at(0).path, active("data/maps/north/town.qvm.txt"));
}

void TestFileUses::openingAUse()
{
    QStringList opened;
    BrowserHooks &hooks = BrowserHooks::instance();
    hooks.openConversation = [&opened](ContentPackItem *item) {
        opened << "conversation " + item->getFilePath();
    };
    // Answering true lets the opening go on to loadScene.
    hooks.maybeSaveScene = [&opened] {
        opened << "save question";
        return true;
    };
    hooks.loadScene = [&opened](const ruravor::SceneDef *scene, const QString &path) {
        opened << "scene " + path + " map " + QString::fromStdString(scene->mapname());
        return true;
    };

    FileUsesDialog *dialog = findUses(storyData(), "harbour01||key");
    QVERIFY(dialog);
    // The list must be laid out before visualItemRect can give a position to click.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QListWidget *list = dialog->usesList();
    QCOMPARE(list->count(), 2);
    // A double-click as the user gives it: the press, then the second click.
    const QPoint first = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
    // Exactly one entry: the single click before the double-click must not open the conversation
    // too.
    QCOMPARE(opened, QStringList { "conversation " + active("data/convos/talk.convo.txt") });

    // A map opens with the scene that links it, after the open scene's save question.
    opened.clear();
    QVERIFY(dialog->openUse(1));
    // The map's own path does not appear: row 1 is town.qvm.txt, but what gets loaded is
    // dockside.qvt.txt, whose map name is "town".
    QCOMPARE(opened,
             QStringList({ "save question",
                           "scene " + active("data/scenes/dockside.qvt.txt") + " map town" }));
}

void TestFileUses::deleteNamesUses()
{
    QAbstractItemView *tree = treeOf(storyData());
    // The delete action works on the dock's current row, so it has to be set before each trigger
    // for a different item.
    tree->setCurrentIndex(rowOf(storyData(), "harbour01||key"));
    QAction *remove = storyData()->findChild<QAction *>("actionDelete_Asset");
    const QString key = active("data/items/key.item.txt");

    SeenBox box;
    {
        // The answer is set up before the trigger because the question blocks until it is
        // answered. The inner scope ends this script before the next one starts.
        DialogScript answer({ answerBox(&box, "Cancel") });
        remove->trigger();
        QVERIFY(answer.done());
    }
    QCOMPARE(box.title, QStringLiteral("Confirm Delete"));
    QVERIFY2(box.text.contains("\"key\" is still used by:"), qPrintable(box.text));
    QVERIFY2(box.text.contains("the conversation node 4 in "
                               + QDir::toNativeSeparators("data/convos/talk.convo.txt")),
             qPrintable(box.text));
    QVERIFY2(box.text.contains("the prop \"Chest\" (crate) in "
                               + QDir::toNativeSeparators("data/maps/north/town.qvm.txt")),
             qPrintable(box.text));
    // Cancel must leave the file alone; the row stays current for the second attempt.
    QVERIFY(QFile::exists(key));

    {
        DialogScript answer({ answerBox(&box, "Yes") });
        remove->trigger();
        QVERIFY(answer.done());
    }
    // Remaining uses only add a warning. After Yes the file is deleted although the conversation
    // and the map still name it.
    QVERIFY(!QFile::exists(key));

    // A file nothing uses asks the plain question.
    tree->setCurrentIndex(rowOf(storyData(), "harbour01||coin"));
    {
        DialogScript answer({ answerBox(&box, "Cancel") });
        remove->trigger();
        QVERIFY(answer.done());
    }
    // The box still held the key's warning before this question, so the check also needs the new
    // text to have replaced it.
    QVERIFY2(!box.text.contains("still used"), qPrintable(box.text));
}

// Every field that names a content file by the object id in its idRef: Find Uses lists the
// referring object with its file, and the delete question names it.
void TestFileUses::objectIdUses_data()
{
    QTest::addColumn<QString>("fullId");
    // The file that is looked up and must survive the cancelled delete.
    QTest::addColumn<QString>("file");
    // The file that holds the reference.
    QTest::addColumn<QString>("relative");
    // How the referring object is named, both in the dialog's row and in the delete question.
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("title"); // of the dialog

    // A topic goes by its title, by its file only where it has none.
    QTest::newRow("topic's related conversation") << "harbour01||talk"
                                                  << "data/convos/talk.convo.txt"
                                                  << "data/topics/docks.topic.txt"
                                                  << "Topic \"The Docks\""
                                                  << "Uses of \"talk\"";
    QTest::newRow("node's subject topic") << "harbour01||docks"
                                          << "data/topics/docks.topic.txt"
                                          << "data/convos/chat.convo.txt"
                                          << "the conversation node 2"
                                          << "Uses of \"The Docks\"";
    QTest::newRow("node's source topic, in a sub-folder") << "harbour01||market"
                                                          << "data/topics/town/market.topic.txt"
                                                          << "data/convos/chat.convo.txt"
                                                          << "the conversation node 2"
                                                          << "Uses of \"market\"";
}

void TestFileUses::objectIdUses()
{
    QFETCH(QString, fullId);
    QFETCH(QString, file);
    QFETCH(QString, relative);
    QFETCH(QString, object);

    FileUsesDialog *dialog = findUses(storyData(), fullId);
    QVERIFY(dialog);
    // QTEST reads the expected value from the "title" column itself, so there is no QFETCH for it.
    QTEST(dialog->windowTitle(), "title");
    // One row exactly: each of these files has a single referrer in the fixtures.
    QCOMPARE(
        rowsOf(dialog),
        QStringList { object + QStringLiteral(" \u2014 ") + QDir::toNativeSeparators(relative) });
    QCOMPARE(dialog->uses().at(0).path, active(relative));

    QAbstractItemView *tree = treeOf(storyData());
    tree->setCurrentIndex(rowOf(storyData(), fullId));
    SeenBox box;
    {
        DialogScript answer({ answerBox(&box, "Cancel") });
        storyData()->findChild<QAction *>("actionDelete_Asset")->trigger();
        QVERIFY(answer.done());
    }
    // The question joins object and file with " in ", where the dialog's row uses a dash.
    QVERIFY2(box.text.contains(object + " in " + QDir::toNativeSeparators(relative)),
             qPrintable(box.text));
    QVERIFY(QFile::exists(active(file)));
}

// The Q_OBJECT class lives in this source file, so its moc output has to be included after it.
QTEST_MAIN(TestFileUses)
#include "tst_fileuses.moc"
