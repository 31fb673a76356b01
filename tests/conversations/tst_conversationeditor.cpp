/*
 * Drives the conversation editor the way a user would, through its fields, buttons, keys and dock,
 * and judges it mainly by the conversation files it writes. A typical test opens a conversation
 * from the story folder, selects a tree row by its text, edits it, saves, and parses the written
 * file again. Saved trees are compared in a short notation: "B 1" is a node with its index,
 * "bye>-1" a link that ends the dialogue, and "back to A>0*" a reference to a node that hangs
 * elsewhere. Undo steps, the modified mark and the files on disk are checked against each other.
 * Message boxes are caught by objects that have to exist before the action that opens the box,
 * which is why they are declared just ahead of it, often in a block of their own.
 */
#include "appfixtures.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "conversationdocument.h"
#include "conversationeditor.h"
#include "conversationfixture.h"
#include "conversationitem.h"
#include "conversationlinkitem.h"
#include "conversationmodel.h"
#include "dialogscript.h"
#include "documentchangebar.h"
#include "documentregistry.h"
#include "longtextfield.h"
#include "mainwindow.h"
#include "projectfileindex.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "scenedatatrigger.h"
#include "scenedocument.h"
#include "storydataview.h"
#include "testfiles.h"
#include "triggerdisplaytree.h"
#include "triggermodel.h"

#include <google/protobuf/text_format.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QUndoStack>
#include <QtTest>

// QObject has to be the first base because moc requires it there; the fixture base is inherited
// privately and supplies the window, the folders and the helpers. QtTest runs each private slot as
// a test, except init, cleanup and the slots ending in _data, which supply the rows for the test
// of the same name. A new test therefore needs its declaration here, and a data slot has to match
// its test's name exactly.
class TestConversationEditor : public QObject, ConversationWindow
{
    Q_OBJECT

private slots:
    // Runs before every test and, where a test has data rows, before each row, so each of them
    // begins by opening the window.
    void init();
    // Runs after every test or row, also after one that failed: a failed QVERIFY returns from the
    // test early, so the window is closed here and not at the end of each test.
    void cleanup();

    void unchangedSaveKeepsTheFile();
    void binaryPackWritesBytes();
    void openedFromTheStoryDock();
    void newConversationThroughTheDock();
    void ctrlSSaves();
    void addItemTwice();
    void insertAndRemoveContinue();
    void cutAndPasteReferencesFollow();
    void brokenLinkFollowsStructureEdits();
    void copyAndPasteAsLink();
    void pasteAsLinkAfterCutKeepsTheNode();
    void pasteOnlyWhereItAdds_data();
    void pasteOnlyWhereItAdds();
    void availableOnlyOnce();
    void movedLinkAndScriptEditAreChanges();
    void saveChangesOnReadOnlyPackKeepsEditorOpen();
    void damagedFilesOpen_data();
    void damagedFilesOpen();
    void directoryAtTargetKeepsFileAndEdits();
    void unsafeIdRefused_data();
    void unsafeIdRefused();
    void idChangeRenamesTheFileAndWhatNamesIt();
    void idOfAnotherConversationIsRefused();
    void idIsTheFileName();
    void newEditorsStepAside();
    void dottedIdKeepsItsOwnFile();
    void saveAsksBeforeItCollides_data();
    void saveAsksBeforeItCollides();
    void insertContinueAfterShowingALink();
    void speakersFollowTheScene();
    void scriptCaptionsReadWhole();
    void editsTakenBackAskNothing();
    void returnInAFieldOnlyCommitsIt();
    void savesBackWhereItLives_data();
    void savesBackWhereItLives();
    void storyDockFollowsSaves_data();
    void storyDockFollowsSaves();
    void olderCopyNeverOverwritesSilently();
    void changeOnDiskShowsTheBar();
    void scriptsOfItemsWithoutCalls_data();
    void scriptsOfItemsWithoutCalls();
    void saveKeepsWhatTheViewShows_data();
    void saveKeepsWhatTheViewShows();
    void copyOfTheSavedTreeStaysLinkable();
    void titleNamesTheConversation();
    void undoTakesBackEachEdit_data();
    void undoTakesBackEachEdit();
    void undoKeepsExpansionAndSelection();
    void editKeysActOnTheTree_data();
    void editKeysActOnTheTree();
    void treeMenuOffersWhatApplies();
    void removingABranchAsks_data();
    void removingABranchAsks();
    void buttonsActOnlyWhereTheyCan();
    void recoveryCopyGoesWithTheSave();
    void recoveredConversationSavesWithoutAQuestion();
};

void TestConversationEditor::init()
{
    openWindow();
}

void TestConversationEditor::cleanup()
{
    closeWindow();
}

// Saves without an edit and compares bytes, which is stricter than comparing parsed messages: a
// change in field order, layout or node numbering would show as well. The checks after it spell
// out what that stable numbering is.
void TestConversationEditor::unchangedSaveKeepsTheFile()
{
    // Read before the editor opens, so the expected bytes cannot contain anything that opening or
    // saving did.
    const QByteArray before = readFile(convos() + "numbered.convo.txt");
    ConversationEditor *editor = open("numbered");
    QVERIFY(!editor->isModified());
    // Its own unchanged file is written back without a question.
    QCOMPARE(save(editor), QStringList());
    QCOMPARE(readFile(convos() + "numbered.convo.txt"), before);
    // Depth-first pre-order; references before and after their nodes; an ending link is -1.
    const ruravor::Conversation saved = readConversation(convos() + "numbered.convo.txt");
    // The first root link leads to A, whose links lead to B and C, giving 0, 1 and 2. D hangs on
    // the second root link and gets 3, although B's reference to it is met earlier in the walk: a
    // reference does not number its node.
    QCOMPARE(nodeTexts(saved), QStringList({ "A 0", "B 1", "C 2", "D 3" }));
    QCOMPARE(saved.roots(0).nextnodeindex(), 0);
    QCOMPARE(saved.roots(1).nextnodeindex(), 3);
    QCOMPARE(linksOf(saved.nodes(1)), QStringList({ "ahead to D>3*" }));
    QCOMPARE(linksOf(saved.nodes(2)), QStringList({ "back to A>0*", "bye>-1" }));
    // Closing after a save asks nothing.
    QVERIFY(!editor->isModified());
    // Created before close() so that a question asked while closing would be recorded in its list;
    // created later, it would stay empty whatever happened.
    BoxAnswers none;
    QVERIFY(editor->close());
    QVERIFY(none.seen.isEmpty());
}

// Turns the story into a binary pack on disk, reopens it, and checks that a rename lands in the
// .bytes file with the tree intact and without a text file appearing beside it.
void TestConversationEditor::binaryPackWritesBytes()
{
    // The story as a binary pack keeps it: its project file and the conversation in the binary
    // form, so that the active pack is readable, writable and binary.
    ruravor::ProjectDef project;
    // The project file is protobuf text, so it is parsed into a message first and then written out
    // in the binary form.
    QVERIFY(google::protobuf::TextFormat::ParseFromString(
        readFile(story() + "/project.cpack.txt").toStdString(), &project));
    QVERIFY(writeFile(story() + "/project.cpack.bytes", binaryOf(project)));
    // Each text file is removed once its binary form is written, so that the pack holds one
    // project file and one copy of the conversation.
    QVERIFY(QFile::remove(story() + "/project.cpack.txt"));
    QVERIFY(writeFile(convos() + "three.convo.bytes",
                      binaryOf(readConversation(convos() + "three.convo.txt"))));
    QVERIFY(QFile::remove(convos() + "three.convo.txt"));
    // The window still has the text pack open; opening the folder again makes it read the project
    // file just written, and the next check confirms that the pack now counts as binary.
    m_window->openContentPack(story(), false);
    QVERIFY(ContentPackRegistry()->value(m_window->getActiveProjectId()).binary);

    ConversationEditor *editor = open("three");
    QTest::keyClicks(child<QLineEdit>(editor, "nameLineEdit"), " renamed");
    // A copy of the name taken from the document before the save. It shows that the typed text was
    // appended, and it is the expected value for the file afterwards.
    const std::string name = editor->document()->conversation().ui_name();
    QVERIFY(QString::fromStdString(name).endsWith(" renamed"));
    // The pack's own file: saved with no question of another pack.
    QCOMPARE(save(editor), QStringList());
    QVERIFY(!editor->isModified());
    const ruravor::Conversation saved = readConversation(convos() + "three.convo.bytes");
    QCOMPARE(saved.ui_name(), name);
    QCOMPARE(nodeTexts(saved), QStringList({ "N 0" }));
    QCOMPARE(linksOf(saved.nodes(0)), QStringList({ "A>-1", "B>-1", "C>-1" }));
    // The save has to follow the pack's format: a text file written beside the .bytes file would
    // leave two files for one conversation.
    QVERIFY(!QFileInfo::exists(convos() + "three.convo.txt"));
    editor->close();
}

// Opens the example conversation by way of the dock's own tree and command instead of the open()
// helper, then compares the text of every row in the editor's tree.
void TestConversationEditor::openedFromTheStoryDock()
{
    auto *dock = m_window->findChild<StoryDataView *>();
    QVERIFY(dock);
    auto *view = child<QTreeView>(dock, "treeView");
    QAbstractItemModel *model = view->model();
    // The first column names the type; a row is found by any of its cells.
    QModelIndexList found;
    // A std::function because the search calls itself: a lambda declared with auto cannot name
    // itself in its own body. The found list doubles as the stop signal, since the row loop ends
    // as soon as it has an entry.
    const std::function<void(const QModelIndex &)> search = [&](const QModelIndex &parent) {
        for (int r = 0; r < model->rowCount(parent) && found.isEmpty(); ++r) {
            for (int c = 0; c < model->columnCount(parent); ++c) {
                const QString text = model->index(r, c, parent).data().toString();
                if (text.contains("Dock Guard Greeting") || text.contains("dock_guard_greeting"))
                    found << model->index(r, c, parent);
            }
            // Children are looked up under column 0, where a tree model conventionally hangs them,
            // whichever column matched. After a match the call returns at once because its loop
            // condition already fails.
            search(model->index(r, 0, parent));
        }
    };
    search(QModelIndex());
    QVERIFY(!found.isEmpty());
    view->expandAll();
    auto *holder = m_window->findChild<QDockWidget *>("storyDataDockWidget");
    QVERIFY(holder);
    holder->show();
    holder->raise();
    view->expandAll();
    QModelIndex cell = found.first();
    // The match may sit in a hidden column, which has no rectangle on screen. The cell is moved to
    // the first visible column of the same row so that the rectangle checked below can be valid.
    for (int c = 0; c < model->columnCount(cell.parent()); ++c) {
        if (!view->isColumnHidden(c)) {
            cell = cell.siblingAtColumn(c);
            break;
        }
    }
    // Showing and raising a dock takes effect through the event loop, so the check retries instead
    // of reading the state once.
    QTRY_VERIFY(view->isVisible());
    view->scrollTo(cell);
    const QRect rect = view->visualRect(cell);
    QVERIFY(rect.isValid());
    // In place before the command runs, so that a damage report shown while the file is being
    // opened would be recorded.
    BoxAnswers none;
    // The row is chosen and opened with the dock's Edit Asset command.
    view->setCurrentIndex(cell);
    auto *edit = dock->findChild<QAction *>("actionEdit_Asset");
    QVERIFY(edit);
    QVERIFY(edit->isEnabled());
    edit->trigger();
    auto *editor = m_window->findChild<ConversationEditor *>();
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QVERIFY(editor->isFloating());
    // The example's "Just leaving." ends the dialogue: the file is sound, no damage reported.
    QVERIFY2(none.seen.isEmpty(), qPrintable(none.seen.join('\n')));

    // The texts of the rows.
    QStringList texts;
    QAbstractItemModel *conversation = editor->conversationModel();
    // Walks depth first and notes each row before its children, so the list reads as the tree does
    // from top to bottom.
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < conversation->rowCount(parent); ++r) {
            const QModelIndex index = conversation->index(r, 0, parent);
            texts << index.data().toString();
            walk(index);
        }
    };
    walk(QModelIndex());
    QCOMPARE(texts,
             QStringList({ "[ROOT]", "", "Pier's closed after dark. Move along.",
                           "I have a harbor pass.", "Fine. Don't make me regret it. [END DIALOGUE]",
                           "Just leaving. [END DIALOGUE]" }));
    // The two slices together are all rows but the root row: mid(1, 1) is the root link with its
    // empty text, and mid(2) is everything from the guard's first line on. Each of these rows has
    // to carry an icon.
    for (const QString &text : texts.mid(1, 1) + texts.mid(2))
        QVERIFY(!row(editor, text).data(Qt::DecorationRole).value<QIcon>().isNull());
    editor->close();
}

// Covers both ends of the name question: cancelled, no editor appears; answered, the name becomes
// the title and the source of the id, and the first save writes a conversation with one ending
// root link and no nodes.
void TestConversationEditor::newConversationThroughTheDock()
{
    // Asked for a name first: a cancel makes nothing.
    {
        // One step that does nothing to the dialog, so no name is given. The block ends the script
        // before the second run, which brings its own answer.
        DialogScript cancelled({ [](QWidget *) {} });
        windowAction(*m_window, "actionNew_Conversation")->trigger();
        QCOMPARE(cancelled.texts(), QStringList { "Duskwirel Editor" });
    }
    QVERIFY(!m_window->findChild<ConversationEditor *>());
    // The name titles it, and its id, made of the name, names its file; an id in use gets a
    // number.
    writeFile(convos() + "fresh_start.convo.txt",
              "idRef { id: \"fresh_start\" } ui_name: \"Taken\"");
    // The file was written directly to disk, so the story view is refreshed before a new id is
    // made; the id has to take the new file into account.
    m_window->refreshStoryDataView();
    // The doubled blank is deliberate: the name is shown as "Fresh Start!". The id made of it
    // would be "fresh_start", which the file just written uses, so it becomes "fresh_start_2".
    ConversationEditor *editor = newConversation("Fresh  Start!");
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->windowTitle(), QStringLiteral("Conversation Editor - Fresh Start![*]"));
    const QString id = child<QLineEdit>(editor, "idLineEdit")->text();
    QCOMPARE(id, QStringLiteral("fresh_start_2"));
    QCOMPARE(child<QLineEdit>(editor, "nameLineEdit")->text(), QStringLiteral("Fresh Start!"));
    const QStringList seen = save(editor);
    // A new conversation is saved without a question.
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join('\n')));
    const ruravor::Conversation saved = readConversation(convos() + id + ".convo.txt");
    QCOMPARE(saved.ui_name(), std::string("Fresh Start!"));
    QCOMPARE(saved.roots_size(), 1);
    // Presence is checked apart from the value. An index left out of a file is read as 0, which
    // names the first node, so an ending link has to state its -1 explicitly.
    QVERIFY(saved.roots(0).has_nextnodeindex());
    QCOMPARE(saved.roots(0).nextnodeindex(), -1);
    QCOMPARE(saved.nodes_size(), 0);
    editor->close();
}

// Sends the shortcut to the text field while it is being edited, so the save has to work from
// there and has to include the text just typed.
void TestConversationEditor::ctrlSSaves()
{
    ConversationEditor *editor = open("three");
    select(editor, "N");
    auto *text = child<LongTextField>(editor, "dialogueTextEdit");
    text->selectAll();
    QTest::keyClicks(text, "Changed");
    QVERIFY(editor->isModified());
    // Shortcuts are delivered to the active window, so the key is sent only after the editor has
    // become active.
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    BoxAnswers answers;
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(answers.seen, QStringList());
    QCOMPARE(nodeTexts(readConversation(convos() + "three.convo.txt")),
             QStringList({ "Changed 0" }));
    QVERIFY(!editor->isModified());
    editor->close();
}

// Add Item acts on what is current: on an ending link it creates the node the link leads to, on a
// node it creates another link. Starting from "A", two presses give A leading to node 1, and node
// 1 with one empty ending link.
void TestConversationEditor::addItemTwice()
{
    ConversationEditor *editor = open("three");
    select(editor, "A [END DIALOGUE]");
    // The row's text changes with this press, because the link no longer ends the dialogue. That
    // is why it is looked up as "A" afterwards.
    press(editor, "addItemButton");
    // The link now leads to a new node; the node gets a new link.
    QVERIFY(!row(editor, "A [END DIALOGUE]").isValid());
    const QModelIndex link = row(editor, "A");
    QCOMPARE(editor->conversationModel()->rowCount(link), 1);
    // Makes the new node current, so the second press adds a link below it and not something on
    // link A again.
    tree(editor)->setCurrentIndex(editor->conversationModel()->index(0, 0, link));
    press(editor, "addItemButton");
    QCOMPARE(editor->conversationModel()->rowCount(editor->conversationModel()->index(0, 0, link)),
             1);
    save(editor);
    const ruravor::Conversation saved = readConversation(convos() + "three.convo.txt");
    QCOMPARE(saved.nodes_size(), 2);
    // The new node gets index 1 because N, which is reached first, keeps 0. B and C still end the
    // dialogue.
    QCOMPARE(linksOf(saved.nodes(0)), QStringList({ "A>1", "B>-1", "C>-1" }));
    QCOMPARE(linksOf(saved.nodes(1)), QStringList({ ">-1" }));
    select(editor, "N");
    // An edit made after the save, so that there is something unsaved for the closing question to
    // ask about.
    press(editor, "addItemButton");
    checkAskedOnClose(editor);
}

// Insert Continue puts an empty node between a node and its links; Remove Continue takes such a
// node out again. The saved files before and after show that the links survive the round trip in
// their order.
void TestConversationEditor::insertAndRemoveContinue()
{
    ConversationEditor *editor = open("three");
    select(editor, "N");
    press(editor, "insertContinueButton");
    QVERIFY(editor->isModified());
    save(editor);
    ruravor::Conversation saved = readConversation(convos() + "three.convo.txt");
    // N keeps index 0 and has one empty link to the new node, which has an empty text and index 1.
    // The three answers now hang on that node.
    QCOMPARE(nodeTexts(saved), QStringList({ "N 0", " 1" }));
    QCOMPARE(linksOf(saved.nodes(0)), QStringList({ ">1" }));
    QCOMPARE(linksOf(saved.nodes(1)), QStringList({ "A>-1", "B>-1", "C>-1" }));

    // The new node, empty, shows as an empty line; taking it out gives the links back to N.
    select(editor, "[EMPTY LINE]");
    press(editor, "removeContinueButton");
    save(editor);
    saved = readConversation(convos() + "three.convo.txt");
    QCOMPARE(nodeTexts(saved), QStringList({ "N 0" }));
    QCOMPARE(linksOf(saved.nodes(0)), QStringList({ "A>-1", "B>-1", "C>-1" }));

    select(editor, "N");
    press(editor, "insertContinueButton");
    checkAskedOnClose(editor);
}

// Follows a reference while the node it names is cut and pasted: it has to name the node on the
// clipboard first, and the pasted one afterwards, without the user touching the reference.
void TestConversationEditor::cutAndPasteReferencesFollow()
{
    ConversationEditor *editor = open("numbered");
    ConversationModel *model = editor->conversationModel();
    // The second root link (to D) is cut: B's reference to D follows it to the clipboard.
    const QModelIndex rootRow = model->index(0, 0);
    // Row 1 below the root row is the link, not node D itself, so D leaves the tree together with
    // the link that leads to it.
    tree(editor)->setCurrentIndex(model->index(1, 0, rootRow));
    press(editor, "cutButton");
    QCOMPARE(model->rowCount(rootRow), 1);
    QVERIFY(row(editor, "ahead to D").isValid());
    // A reference is shown as the child row of the link that holds it, so its text is read one
    // level below "ahead to D".
    const QString reference = model->index(0, 0, row(editor, "ahead to D")).data().toString();
    QVERIFY2(reference.contains("[CLIPBOARD]"), qPrintable(reference));
    tree(editor)->setCurrentIndex(rootRow);
    press(editor, "pasteButton");
    QCOMPARE(model->rowCount(rootRow), 2);
    const QString followed = model->index(0, 0, row(editor, "ahead to D")).data().toString();
    QVERIFY2(!followed.contains("[BROKEN LINK]"), qPrintable(followed));
    save(editor);
    const ruravor::Conversation saved = readConversation(convos() + "numbered.convo.txt");
    // The link goes back under the root row as its second link, so the depth-first numbering comes
    // out as it was before the cut and the reference is written as 3 again.
    QCOMPARE(nodeTexts(saved), QStringList({ "A 0", "B 1", "C 2", "D 3" }));
    QCOMPARE(linksOf(saved.nodes(1)), QStringList({ "ahead to D>3*" }));
    QCOMPARE(saved.roots(1).nextnodeindex(), 3);

    // The save reloaded the editor with a model of its own.
    model = editor->conversationModel();
    // Found anew through the model fetched above, since an index taken before the save belongs to
    // the earlier tree. The cut leaves an unsaved edit for the closing question.
    tree(editor)->setCurrentIndex(model->index(1, 0, model->index(0, 0)));
    press(editor, "cutButton");
    checkAskedOnClose(editor);
}

// Whether a reference is broken is worked out once per change of the tree's shape: each
// edit that takes its node out of the tree or brings it back shows at once. D is held, so
// only its place in the tree tells.
void TestConversationEditor::brokenLinkFollowsStructureEdits()
{
    ConversationEditor *editor = open("numbered");
    ConversationModel *model = editor->conversationModel();
    // Looks the row up on each call instead of keeping an index, because the edits below change
    // both the rows and the reference's text.
    const auto referenceText = [&] {
        return model->index(0, 0, row(editor, "ahead to D")).data().toString();
    };
    const QModelIndex rootRow = model->index(0, 0);
    const QModelIndex toD = model->index(1, 0, rootRow);
    // Shared ownership keeps the node object alive after the cut. Without it the reference could
    // look broken merely because its target was freed, and the test could not tell that apart from
    // a node that exists outside the tree.
    const std::shared_ptr<ConversationItem> heldD =
        model->itemFromIndex(model->index(0, 0, toD))->shared_from_this();
    QVERIFY(!referenceText().contains("[BROKEN LINK]"));

    // Cut takes D out: broken while it lives on outside the tree; Paste brings a copy back
    // and the reference follows it.
    tree(editor)->setCurrentIndex(toD);
    press(editor, "cutButton");
    QVERIFY2(referenceText().contains("[BROKEN LINK]"), qPrintable(referenceText()));
    tree(editor)->setCurrentIndex(rootRow);
    press(editor, "pasteButton");
    QVERIFY2(!referenceText().contains("[BROKEN LINK]"), qPrintable(referenceText()));

    // The pasted D's node taken off its link, then a new node added there: still broken.
    ConversationDocument *document = editor->document();
    // The pasted link is again the second one below the root row, and the pasted copy of D is its
    // only child.
    const QModelIndex pastedLink = model->index(1, 0, rootRow);
    ConversationItem *pastedD = model->itemFromIndex(model->index(0, 0, pastedLink));
    // Held for the same reason as the first D: the node has to outlive its removal, so that its
    // place in the tree decides.
    const std::shared_ptr<ConversationItem> heldPasted = pastedD->shared_from_this();
    // Calls the document directly with a name for the step, so no button or question plays a part
    // in what the reference shows.
    QVERIFY(document->removeItem(pastedD, "Remove Item"));
    QVERIFY2(referenceText().contains("[BROKEN LINK]"), qPrintable(referenceText()));
    // The new node takes the same place below the same link, but it is another object. The
    // reference has to stay broken and not adopt whatever now sits where its node was.
    QVERIFY(document->addItem(model->itemFromIndex(pastedLink), "Add Item"));
    QVERIFY(referenceText().contains("[BROKEN LINK]"));
    checkAskedOnClose(editor);
}

// Pasting a copied node as a link adds no node: the link gets a reference to the one that exists.
// The file therefore keeps the single node N, and link A is written as "A>0*", a way back to its
// own node.
void TestConversationEditor::copyAndPasteAsLink()
{
    ConversationEditor *editor = open("three");
    select(editor, "N");
    press(editor, "copyButton");
    // Copying fills the clipboard but is no edit, so the modified mark has to stay off.
    QVERIFY(!editor->isModified());
    select(editor, "A [END DIALOGUE]");
    press(editor, "pasteAsLinkButton");
    save(editor);
    const ruravor::Conversation saved = readConversation(convos() + "three.convo.txt");
    QCOMPARE(nodeTexts(saved), QStringList({ "N 0" }));
    QCOMPARE(linksOf(saved.nodes(0)), QStringList({ "A>0*", "B>-1", "C>-1" }));

    // The save gave the editor a new tree: the copied node is copied anew.
    select(editor, "N");
    press(editor, "copyButton");
    select(editor, "B [END DIALOGUE]");
    press(editor, "pasteAsLinkButton");
    checkAskedOnClose(editor);
}

// A cut node pasted as a link comes back whole, as one step: its id, its links, the scripts
// edited before the Cut, and the references that named it.
void TestConversationEditor::pasteAsLinkAfterCutKeepsTheNode()
{
    ConversationEditor *editor = open("three");
    select(editor, "N");
    auto *trigger = editor->findChild<SceneDataTrigger *>();
    QVERIFY(trigger);
    TriggerModel *scripts = trigger->trigger();
    // Adds a call to the actions block from code. The model alone does not tell the conversation
    // about it, so the change report follows directly, before the Cut, and the scripts go with the
    // node.
    scripts->addFunction(scripts->actionsItem, nullptr);
    SceneDataTrigger::reportChange(scripts);
    press(editor, "cutButton");
    ConversationModel *model = editor->conversationModel();
    // Cutting the node leaves the root link that led to it; this is the link the node is put back
    // on.
    const QModelIndex rootLink = model->index(0, 0, model->index(0, 0));
    QVERIFY(rootLink.isValid());
    tree(editor)->setCurrentIndex(rootLink);
    QUndoStack *history = editor->undoStack();
    // The script edit and the Cut are steps already, so the paste is measured against the current
    // count and not against a fixed number.
    const int steps = history->count();
    press(editor, "pasteAsLinkButton");
    QCOMPARE(history->count(), steps + 1);
    QCOMPARE(history->undoText(), QString("Paste As Link"));
    save(editor);
    ruravor::Conversation saved = readConversation(convos() + "three.convo.txt");
    QCOMPARE(nodeTexts(saved), QStringList({ "N 0" }));
    // The node's own id has to survive. A plain copy under a new id would give the same texts and
    // links but would be a different node to anything that names it by id.
    QCOMPARE(saved.nodes(0).idref().id(), std::string("node_N"));
    QCOMPARE(linksOf(saved.nodes(0)), QStringList({ "A>-1", "B>-1", "C>-1" }));
    QVERIFY(saved.nodes(0).has_actions());

    // One undo takes the whole paste back.
    tree(editor)->setFocus();
    // Sent to the tree, so that it is the editor's history that is undone.
    QTest::keyClick(tree(editor), Qt::Key_Z, Qt::ControlModifier);
    save(editor);
    saved = readConversation(convos() + "three.convo.txt");
    // The undo removes the paste but not the Cut before it, so the tree has no node left and the
    // file is written without any.
    QCOMPARE(saved.nodes_size(), 0);
    editor->close();

    // A reference elsewhere to the cut node leads to it again.
    editor = open("numbered");
    select(editor, "D [END");
    press(editor, "cutButton");
    select(editor, "bye");
    press(editor, "pasteAsLinkButton");
    const QString reference =
        editor->conversationModel()->index(0, 0, row(editor, "ahead to D")).data().toString();
    QVERIFY2(!reference.contains("[BROKEN LINK]") && !reference.contains("[CLIPBOARD]"),
             qPrintable(reference));
    save(editor);
    saved = readConversation(convos() + "numbered.convo.txt");
    // D now hangs on "bye" below C and not on the second root link. Depth first it still comes
    // after C, so it keeps index 3, and "ahead to D" and "bye" both lead to 3, the first as a
    // reference.
    QCOMPARE(nodeTexts(saved), QStringList({ "A 0", "B 1", "C 2", "D 3" }));
    QCOMPARE(saved.nodes(3).idref().id(), std::string("node_D"));
    QCOMPARE(linksOf(saved.nodes(1)), QStringList({ "ahead to D>3*" }));
    QCOMPARE(linksOf(saved.nodes(2)), QStringList({ "back to A>0*", "bye>3" }));
    editor->close();
}

// Each row names what goes to the clipboard, which row is current, and which of the two paste
// buttons should be enabled then. The pattern: nodes go onto a link that leads nowhere yet, links
// go below a node or the root row.
void TestConversationEditor::pasteOnlyWhereItAdds_data()
{
    QTest::addColumn<QString>("source"); // what is copied or cut, and where
    // Mostly the text of a tree row; "root" and "reference" are names of their own that the test
    // turns into rows.
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<bool>("asLink");
    QTest::newRow("empty clipboard") << ""
                                     << "bye" << false << false;
    // The one kind of place that takes a copied node both ways: "bye" ends the dialogue, so it has
    // room for a copy or for a reference.
    QTest::newRow("node on ending link") << "copy C"
                                         << "bye" << true << true;
    QTest::newRow("node on node") << "copy C"
                                  << "A" << false << false;
    // "to B" already has B below it. A link leads to one place at most, so neither paste has room.
    QTest::newRow("node on leading link") << "copy C"
                                          << "to B" << false << false;
    QTest::newRow("node on root row") << "copy C"
                                      << "root" << false << false;
    QTest::newRow("copied reference on ending link") << "copy reference"
                                                     << "bye" << true << true;
    // A link belongs below a node, and a link cannot be referred to, so Paste As Link stays
    // disabled even where Paste works.
    QTest::newRow("link on node") << "copy bye"
                                  << "A" << true << false;
    QTest::newRow("link on root row") << "copy bye"
                                      << "root" << true << false;
    QTest::newRow("link on reference") << "copy bye"
                                       << "reference" << false << false;
    QTest::newRow("link on link") << "copy bye"
                                  << "to B" << false << false;
    // A cut node is a node of its own: pasted as a link it stands for nothing else.
    QTest::newRow("cut node on ending link") << "cut D [END"
                                             << "bye" << true << true;
    // A reference leads to a node of this conversation only.
    QTest::newRow("node of another conversation") << "other N"
                                                  << "bye" << true << false;
}

// Builds the clipboard content, moves to the current row, and compares both buttons with the
// expected state. Where Paste is enabled it is also clicked, so that an enabled button that does
// nothing would be noticed.
void TestConversationEditor::pasteOnlyWhereItAdds()
{
    QFETCH(QString, source);
    QFETCH(QString, current);
    QFETCH(bool, paste);
    QFETCH(bool, asLink);
    ConversationEditor *editor = open("numbered");
    ConversationModel *model = editor->conversationModel();
    // Turns the names of the table into rows. It searches on each call, because a cut may have
    // moved rows since the last one.
    const auto find = [&](const QString &text) {
        if (text == "root")
            return model->index(0, 0);
        if (text == "reference")
            return model->index(0, 0, row(editor, "ahead to D"));
        return row(editor, text);
    };
    // The first word is the command and the rest is the row's text, which may hold blanks itself:
    // "cut D [END" splits into "cut" and "D [END". For an empty source both parts are empty.
    const QString command = source.section(' ', 0, 0);
    const QString from = source.section(' ', 1);
    if (command == "other") {
        // The clipboard changes in another editor while this one shows its current row.
        tree(editor)->setCurrentIndex(find(current));
        // The clipboard is shared by all editors, so a copy made here reaches the first one. The
        // current row was set before, so the buttons have to react to the clipboard and not to a
        // change of row.
        ConversationEditor *other = open("three");
        select(other, from);
        press(other, "copyButton");
        other->close();
    } else if (!command.isEmpty()) {
        // The source row is made current for the cut or copy, and the target row afterwards; the
        // buttons are judged at the target.
        tree(editor)->setCurrentIndex(find(from));
        press(editor, command == "cut" ? "cutButton" : "copyButton");
        tree(editor)->setCurrentIndex(find(current));
    } else {
        tree(editor)->setCurrentIndex(find(current));
    }
    const QModelIndex at = find(current);
    QCOMPARE(tree(editor)->currentIndex(), at);
    auto *pasteButton = child<QToolButton>(editor, "pasteButton");
    auto *asLinkButton = child<QToolButton>(editor, "pasteAsLinkButton");
    QCOMPARE(pasteButton->isEnabled(), paste);
    QCOMPARE(asLinkButton->isEnabled(), asLink);
    // An enabled paste adds a row under the current one, and then has no room left on a link.
    if (paste) {
        // Counted right before the click, so the check sees the effect of the paste alone.
        const int rows = model->rowCount(at);
        QTest::mouseClick(pasteButton, Qt::LeftButton);
        QCOMPARE(model->rowCount(at), rows + 1);
        QVERIFY(editor->isModified());
        // On a node or the root row more links may follow, but a link is full after one paste, so
        // both buttons have to go off without a change of row.
        if (model->itemFromIndex(at)->isLink()) {
            QVERIFY(!pasteButton->isEnabled());
            QVERIFY(!asLinkButton->isEnabled());
        }
    }
    // Rows that cut or pasted something leave unsaved edits, and this answer lets their editor
    // close.
    BoxAnswers answers({ "Discard" });
    editor->close();
}

// Ticks the box on link B and checks in the file that the flag is written and that the link
// carries an id.
void TestConversationEditor::availableOnlyOnce()
{
    ConversationEditor *editor = open("three");
    select(editor, "B [END DIALOGUE]");
    auto *box = child<QCheckBox>(editor, "onlyOnceCheckBox");
    QVERIFY(box->isEnabled());
    box->click();
    QVERIFY(box->isChecked());
    save(editor);
    // Branches are numbered from 0, so branch 1 is B, the second of A, B and C.
    const ruravor::ConversationLink link =
        readConversation(convos() + "three.convo.txt").nodes(0).branches(1);
    QVERIFY(link.onlyonce());
    // The anchors make this exactly 24 lower-case hexadecimal digits: a shorter or longer id, or
    // an empty one, does not match.
    QVERIFY2(QRegularExpression("^[0-9a-f]{24}$")
                 .match(QString::fromStdString(link.idref().id()))
                 .hasMatch(),
             link.idref().id().c_str());

    select(editor, "C [END DIALOGUE]");
    box->click();
    checkAskedOnClose(editor);
}

// Two edits that do not pass through the text fields, a link moved in the model and a call added
// to a node's scripts, have to mark the conversation as modified like typing does.
void TestConversationEditor::movedLinkAndScriptEditAreChanges()
{
    ConversationEditor *editor = open("three");
    ConversationModel *model = editor->conversationModel();
    // The moved link takes the place of the target: C goes from position 2 to A's position 0, and
    // the order becomes C, A, B.
    QVERIFY(model->moveLink(row(editor, "C [END DIALOGUE]"), row(editor, "A [END DIALOGUE]")));
    QVERIFY(editor->isModified());
    save(editor);
    const QStringList moved = linksOf(readConversation(convos() + "three.convo.txt").nodes(0));
    QCOMPARE(moved.first(), QStringLiteral("C>-1"));
    QCOMPARE(moved.size(), 3);
    QVERIFY(!editor->isModified());

    select(editor, "N");
    auto *trigger = editor->findChild<SceneDataTrigger *>();
    QVERIFY(trigger);
    TriggerModel *scripts = trigger->trigger();
    scripts->addFunction(scripts->actionsItem, nullptr);
    // addFunction changes the script model only; this report is what makes it an edit of the
    // conversation, which the closing question then has to mention.
    SceneDataTrigger::reportChange(scripts);
    checkAskedOnClose(editor);
}

// Makes the pack read-only while an edited conversation is open. Save Changes on closing has to be
// refused and the closing called off; the Save button has to refuse as well. In both cases the
// file and the edits stay as they are.
void TestConversationEditor::saveChangesOnReadOnlyPackKeepsEditorOpen()
{
    const QByteArray before = readFile(convos() + "three.convo.txt");
    ConversationEditor *editor = open("three");
    QTest::keyClicks(child<QLineEdit>(editor, "nameLineEdit"), " renamed");
    (*ContentPackRegistry())[m_window->getActiveProjectId()].readOnly = true;
    {
        // The answers are used in the order the boxes appear: first the question about unsaved
        // changes, then the notice that the pack cannot be written.
        BoxAnswers answers({ "Save Changes", "OK" });
        // close() has to report false: an editor that closed after a refused save would take the
        // edits with it.
        QVERIFY(!editor->close());
        QCOMPARE(answers.seen.size(), 2);
        QCOMPARE(answers.seen.at(1),
                 QStringLiteral("Read-Only Content Pack | Saving data is "
                                "disabled for Read-Only Content Packs."));
    }
    QVERIFY(editor->isVisible());
    QVERIFY(editor->isModified());
    QCOMPARE(readFile(convos() + "three.convo.txt"), before);
    // The Save button refuses too and keeps the edits.
    select(editor, "N");
    // A further edit after the refusal, to show that the editor still works and that the next
    // refusal keeps this text too.
    typeAtEnd(child<LongTextField>(editor, "dialogueTextEdit"), "!");
    const QStringList seen = save(editor, { "OK" });
    QCOMPARE(seen.size(), 1);
    QVERIFY(row(editor, "N!").isValid());
    QCOMPARE(readFile(convos() + "three.convo.txt"), before);
    (*ContentPackRegistry())[m_window->getActiveProjectId()].readOnly = false;
    // The flag sits in the registry and not in the editor, so it was set back by hand above before
    // the editor is closed.
    checkAskedOnClose(editor);
}

// Each row is a conversation in text form together with the links its one node should have after
// opening and saving. The index at fault is a missing one in the first row and one past the end in
// the second.
void TestConversationEditor::damagedFilesOpen_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("saved");
    // The example as it was: "Just leaving." without an index leads back to its own node.
    QTest::newRow("cycle") << R"pb(idRef { id: "damaged" }
        nodes { idRef { id: "node_X" } index: 0 text: "X" branches { responseText: "again" } }
        roots { nextNodeIndex: 0 })pb"
                           << QStringList({ "again>0*" });
    // The file has a single node, index 0, so 7 names nothing. The link keeps its text and is
    // written back as an ending link, -1.
    QTest::newRow("out of range") << R"pb(idRef { id: "damaged" }
        nodes { idRef { id: "node_X" } index: 0 text: "X" branches { responseText: "nowhere" nextNodeIndex: 7 } }
        roots { nextNodeIndex: 0 })pb"
                                  << QStringList({ "nowhere>-1" });
}

// Opens a conversation whose links do not hold together. It has to open with one report, show its
// node, and save in a repaired form that is then a proper conversation.
void TestConversationEditor::damagedFilesOpen()
{
    QFETCH(QString, file);
    QFETCH(QStringList, saved);
    ConversationEditor *editor = nullptr;
    {
        BoxAnswers answers;
        // Parsed from the row's text and handed to the editor as a heap object; the test keeps no
        // use of the pointer and does not delete it.
        auto *message =
            new ruravor::Conversation(parsed<ruravor::Conversation>(file.toUtf8().constData()));
        editor =
            new ConversationEditor(message, QString(), m_window->getActiveProjectId(),
                                   m_window->sceneDocument(), m_window.data(), m_window.data());
        editor->show();
        // Waits for the report through the event loop, because it need not be there yet when
        // show() returns. Exactly one box is expected.
        QTRY_COMPARE(answers.seen.size(), 1);
        QVERIFY2(answers.seen.first().startsWith("Damaged Conversation | "),
                 qPrintable(answers.seen.first()));
    }
    QVERIFY(editor);
    QVERIFY(row(editor, "X").isValid());
    save(editor);
    // The conversation came from memory and not from the story folder, so the file name is made of
    // its id, "damaged".
    const ruravor::Conversation written = readConversation(convos() + "damaged.convo.txt");
    QCOMPARE(nodeTexts(written), QStringList({ "X 0" }));
    QCOMPARE(linksOf(written.nodes(0)), saved);
    editor->close();
}

// Forces a write to fail: a directory already has the name the file would get. One error box is
// expected, the old file has to stay, and the editor has to keep both the new id and the edited
// text.
void TestConversationEditor::directoryAtTargetKeepsFileAndEdits()
{
    const QByteArray before = readFile(convos() + "three.convo.txt");
    // Creates a directory under the exact file name the new id leads to. No file can be written
    // there, whatever rights the user has.
    QVERIFY(QDir().mkpath(convos() + "taken.convo.txt"));
    ConversationEditor *editor = open("three");
    auto *id = child<QLineEdit>(editor, "idLineEdit");
    // Selecting the whole text first makes the typed id replace the old one instead of being added
    // to it.
    id->selectAll();
    QTest::keyClicks(id, "taken");
    select(editor, "N");
    typeAtEnd(child<LongTextField>(editor, "dialogueTextEdit"), " edited");
    const QStringList seen = save(editor, { "OK" });
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.at(0),
             QStringLiteral("Duskwirel Editor Error | The conversation could not be saved."));
    QCOMPARE(readFile(convos() + "three.convo.txt"), before);
    QVERIFY(QFileInfo(convos() + "taken.convo.txt").isDir());
    QVERIFY(editor->isModified());
    QVERIFY(row(editor, "N edited").isValid());
    checkAskedOnClose(editor);
}

// Ids become file names. The rows cover a way out of the folder, both kinds of path separator, a
// leading dot, and no name at all.
void TestConversationEditor::unsafeIdRefused_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("parent") << "../x";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("hidden") << ".x";
    QTest::newRow("empty") << "";
}

// Types each id, saves, and expects a single refusal, with not one file added or removed in the
// story.
void TestConversationEditor::unsafeIdRefused()
{
    QFETCH(QString, id);
    // Lists the whole story and not just the conversation folder, since an id such as "../x" would
    // put its file one level above.
    const QStringList filesBefore = fileTree(story());
    ConversationEditor *editor = open("three");
    auto *edit = child<QLineEdit>(editor, "idLineEdit");
    edit->selectAll();
    // The field is cleared with a key of its own because typing an empty id sends no keys at all;
    // without this step the "empty" row would keep the id "three" and save normally.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, id);
    const QStringList seen = save(editor, { "OK" });
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.at(0).startsWith("Invalid Conversation ID | "), qPrintable(seen.at(0)));
    QCOMPARE(fileTree(story()), filesBefore);
    checkAskedOnClose(editor);
}

// Prepares two files that name the conversation "three" in different ways, renames it by its ID
// field, and checks that both name it by its new id afterwards while the old file is gone.
void TestConversationEditor::idChangeRenamesTheFileAndWhatNamesIt()
{
    // A topic names the conversation by its object id, another conversation by its file.
    ruravor::Topic topic;
    topic.mutable_idref()->set_id("topic_a");
    topic.add_relatedconversations()->set_id("three");
    const QString topicFile = story() + "/data/topics/about_three.topic.txt";
    writeFile(topicFile, textOf(topic));
    auto spoken = parsed<ruravor::Conversation>(Spoken);
    // A condition on the first root link whose call has the conversation's name as a plain string
    // argument. The rename has to reach names inside scripts and not just id fields.
    ruravor::TsCall *call = spoken.mutable_roots(0)->mutable_conditions()->add_ops();
    call->set_functionname("Get Map Item (Conversation)");
    call->add_args()->set_string_value("three");
    writeFile(convos() + "spoken.convo.txt", textOf(spoken));
    // Both files were written directly to disk, so the story is read again before the rename has
    // to find them.
    m_window->refreshStoryDataView();

    ConversationEditor *editor = open("three");
    auto *id = child<QLineEdit>(editor, "idLineEdit");
    id->selectAll();
    QTest::keyClicks(id, "renamed");
    // No answers are supplied: the rename with its changes to the other files has to go through
    // without a box.
    QStringList seen = save(editor);
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join('\n')));
    QVERIFY(!editor->isModified());
    QVERIFY(!QFileInfo::exists(convos() + "three.convo.txt"));
    QCOMPARE(nodeTexts(readConversation(convos() + "renamed.convo.txt")), QStringList({ "N 0" }));
    ruravor::Topic savedTopic;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(readFile(topicFile).toStdString(),
                                                          &savedTopic));
    QCOMPARE(savedTopic.relatedconversations(0).id(), std::string("renamed"));
    const ruravor::Conversation savedSpoken = readConversation(convos() + "spoken.convo.txt");
    QCOMPARE(savedSpoken.roots(0).conditions().ops(0).args(0).string_value(),
             std::string("renamed"));
    // A case-only change names a file of its own here; the old spelling goes.
    id->selectAll();
    // The new id differs from the one before in its first letter only, so a comparison that
    // ignores case would take it for no change at all.
    QTest::keyClicks(id, "Renamed");
    seen = save(editor);
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join('\n')));
    QVERIFY(QFileInfo::exists(convos() + "Renamed.convo.txt"));
    QCOMPARE(readConversation(convos() + "Renamed.convo.txt").idref().id(), std::string("Renamed"));
    editor->close();
}

// Gives one conversation the id of another that has a file. The save has to be refused with a box
// that names the id, and both files have to stay in place.
void TestConversationEditor::idOfAnotherConversationIsRefused()
{
    // Kept for a comparison of bytes: the file in danger here is the one of the other
    // conversation.
    const QByteArray before = readFile(convos() + "numbered.convo.txt");
    ConversationEditor *editor = open("three");
    auto *id = child<QLineEdit>(editor, "idLineEdit");
    id->selectAll();
    QTest::keyClicks(id, "numbered");
    const QStringList seen = save(editor, { "OK" });
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.at(0).startsWith("Rename Refused | ") && seen.at(0).contains("numbered"),
             qPrintable(seen.at(0)));
    QCOMPARE(readFile(convos() + "numbered.convo.txt"), before);
    QVERIFY(QFileInfo::exists(convos() + "three.convo.txt"));
    // The user's name stays in the field, the conversation unsaved.
    QCOMPARE(id->text(), QString("numbered"));
    QVERIFY(editor->isModified());
    checkAskedOnClose(editor);
}

// Uses the example whose file name and object id differ. Editing the ID field has to move the file
// and leave the object id in it alone, so a topic that refers to that object id needs no change.
void TestConversationEditor::idIsTheFileName()
{
    // A file named by hand beside an object id made by number: the ID shown and edited is the
    // file's name. A new one renames the file only; the topic that names the conversation by
    // its object id still finds it.
    const QString topicFile = story() + "/data/topics/dockside.topic.txt";
    const std::string objectId = "65f2a1c0643431a51c000150";
    ConversationEditor *editor = open("dock_guard_greeting");
    auto *id = child<QLineEdit>(editor, "idLineEdit");
    QCOMPARE(id->text(), QStringLiteral("dock_guard_greeting"));
    id->selectAll();
    QTest::keyClicks(id, "guard_hello");
    const QStringList seen = save(editor);
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join('\n')));
    QVERIFY(!editor->isModified());
    QVERIFY(!QFileInfo::exists(convos() + "dock_guard_greeting.convo.txt"));
    // The file has its new name, but the id written inside is still the object id from before the
    // rename.
    QCOMPARE(readConversation(convos() + "guard_hello.convo.txt").idref().id(), objectId);
    // The topic still names the object id, which shows that the rename did not rewrite this
    // reference to the new file name.
    QCOMPARE(readMessageFile<ruravor::Topic>(topicFile).relatedconversations(0).id(), objectId);
    QCOMPARE(id->text(), QStringLiteral("guard_hello"));

    // Undo puts the file back under its name, and the field shows it.
    editor->undoStack()->undo();
    QVERIFY(QFileInfo::exists(convos() + "dock_guard_greeting.convo.txt"));
    QVERIFY(!QFileInfo::exists(convos() + "guard_hello.convo.txt"));
    QCOMPARE(id->text(), QStringLiteral("dock_guard_greeting"));
    QCOMPARE(readConversation(convos() + "dock_guard_greeting.convo.txt").idref().id(), objectId);
    {
        BoxAnswers answers({ "Discard" });
        editor->close();
    }
    // Checked once more after closing: discarding the edits must not move or remove the file that
    // the undo put back.
    QVERIFY(QFileInfo::exists(convos() + "dock_guard_greeting.convo.txt"));
}

// Opens three new conversations in a row and compares the position of each with those of all
// editors opened before it.
void TestConversationEditor::newEditorsStepAside()
{
    // Each new editor opens beside the ones already open, never exactly over one.
    QList<QPoint> places;
    QList<ConversationEditor *> editors;
    for (const char *name : { "First", "Second", "Third" }) {
        ConversationEditor *editor = newConversation(name);
        QVERIFY(editor && editor->isVisible());
        QVERIFY(editor->isFloating());
        // as_const keeps the loop from detaching the list. The distance is the sum of both
        // offsets: 20 right and 20 down make 40 and pass, 10 and 15 make 25 and fail.
        for (const QPoint &other : std::as_const(places))
            QVERIFY2(
                (editor->pos() - other).manhattanLength() >= 30,
                qPrintable(QStringLiteral("%1,%2").arg(editor->pos().x()).arg(editor->pos().y())));
        places.append(editor->pos());
        editors.append(editor);
    }
    for (ConversationEditor *editor : std::as_const(editors)) {
        // A conversation that was never saved counts as modified, so each editor asks on closing
        // and gets an answer object of its own.
        BoxAnswers answers({ "Discard" });
        editor->close();
    }
}

// The ending of a conversation file is ".convo.txt", so an id may contain dots itself. The test
// saves "act1.intro" twice beside an existing "act1" and compares the bytes of the latter.
void TestConversationEditor::dottedIdKeepsItsOwnFile()
{
    // A conversation "act1" beside a new one "act1.intro": each save of the new one goes to
    // its own file, and "act1" is never replaced.
    writeFile(convos() + "act1.convo.txt", textOf(parsed<ruravor::Conversation>(Three)));
    m_window->refreshStoryDataView();
    const QByteArray act1 = readFile(convos() + "act1.convo.txt");
    ConversationEditor *editor = newConversation("Intro");
    QVERIFY(editor);
    auto *id = child<QLineEdit>(editor, "idLineEdit");
    id->selectAll();
    QTest::keyClicks(id, "act1.intro");
    auto *name = child<QLineEdit>(editor, "nameLineEdit");
    // The first save creates the file. The second one, after a further edit, is the case of
    // interest: a name cut at its first dot would lead from "act1.intro" to "act1".
    QCOMPARE(save(editor).size(), 0);
    QTest::keyClicks(name, " again");
    const QStringList seen = save(editor);
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join('\n')));
    QCOMPARE(readFile(convos() + "act1.convo.txt"), act1);
    QCOMPARE(readConversation(convos() + "act1.intro.convo.txt").ui_name(),
             std::string("Intro again"));
    // Two names and no third: nothing else that contains "act1" may have been left behind by the
    // two saves.
    QCOMPARE(fileTree(convos()).filter("act1"),
             QStringList({ "act1.convo.txt", "act1.intro.convo.txt" }));
    editor->close();
}

// The first row adds a file whose name differs from the open one by folder and case; the second
// has an empty change, which the test takes as deleting the open conversation's own file.
void TestConversationEditor::saveAsksBeforeItCollides_data()
{
    QTest::addColumn<QString>("change"); // made on disk while the editor is open
    QTest::addColumn<QString>("question");
    QTest::newRow("another file builds to the same output")
        << "sub/THREE.convo.txt"
        << "Replace Conversation | Saving the Conversation \"three\"";
    QTest::newRow("own file deleted") << ""
                                      << "File Changed on Disk | ";
}

// A save that would build over another file, or bring back a file deleted meanwhile, asks
// first; Cancel writes nothing.
void TestConversationEditor::saveAsksBeforeItCollides()
{
    QFETCH(QString, change);
    QFETCH(QString, question);
    ConversationEditor *editor = open("three");
    // An empty change means the file of the open conversation disappears; otherwise another
    // conversation is written to the given path and the story is read again.
    if (change.isEmpty()) {
        QVERIFY(QFile::remove(convos() + "three.convo.txt"));
    } else {
        writeFile(convos() + change, textOf(parsed<ruravor::Conversation>(Numbered)));
        m_window->refreshStoryDataView();
    }
    QTest::keyClicks(child<QLineEdit>(editor, "nameLineEdit"), " changed");
    // Listed after the change on disk, so the later comparison shows the effect of the cancelled
    // save alone.
    const QStringList before = fileTree(convos());
    const QByteArray other = change.isEmpty() ? QByteArray() : readFile(convos() + change);
    // One box, answered with Cancel. The checks below then look for the two things Cancel must not
    // cause: a new or missing file, and a lost edit.
    const QStringList seen = save(editor, { "Cancel" });
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.at(0).startsWith(question), qPrintable(seen.at(0)));
    // The question has to name the other file by its path in the pack, since the two names alone
    // are hard to tell apart.
    if (!change.isEmpty())
        QVERIFY2(seen.at(0).contains("data/convos/" + change), qPrintable(seen.at(0)));
    QCOMPARE(fileTree(convos()), before);
    if (!change.isEmpty())
        QCOMPARE(readFile(convos() + change), other);
    QVERIFY(editor->isModified());
    BoxAnswers discard({ "Discard" });
    editor->close();
}

// The scripts shown belong to a link that Insert Continue moves below the new node: the trigger
// editor keeps showing them, and an edit there is a step on that link.
void TestConversationEditor::insertContinueAfterShowingALink()
{
    ConversationEditor *editor = newConversation("Links");
    QVERIFY(editor);
    ConversationModel *model = editor->conversationModel();
    QTreeView *view = tree(editor);
    const QModelIndex rootRow = model->index(0, 0);
    const QModelIndex emptyLink = model->index(0, 0, rootRow);
    auto *trigger = editor->findChild<SceneDataTrigger *>();
    QVERIFY(trigger);
    // Clicks with the mouse, first on the link and then on the root row. The order matters: the
    // link's scripts are shown first, and the root row brings none of its own to replace them.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(emptyLink).center());
    // The item itself is remembered, not its index, because Insert Continue gives the link a new
    // place in the tree.
    auto *shownLink = static_cast<ConversationLinkItem *>(model->itemFromIndex(emptyLink));
    QVERIFY(shownLink->isLink());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(rootRow).center());
    QCOMPARE(view->currentIndex(), rootRow);
    press(editor, "insertContinueButton");
    // Root row, its new link, the new node, and the moved link below it.
    const QModelIndex newLink = model->index(0, 0, rootRow);
    const QModelIndex newNode = model->index(0, 0, newLink);
    QCOMPARE(model->rowCount(newNode), 1);
    // The same object has to be found one node deeper. Had the link been rebuilt instead of moved,
    // the scripts on display would belong to an item that is no longer in the tree.
    QCOMPARE(model->itemFromIndex(model->index(0, 0, newNode)), shownLink);
    QCOMPARE(view->currentIndex(), model->index(0, 0));
    // The root row is still current, yet the trigger editor stays usable because it shows the link
    // clicked before. The call added next therefore goes to that link, as the last check confirms.
    QVERIFY(trigger->isEnabled());
    TriggerModel *scripts = trigger->trigger();
    scripts->addFunction(scripts->actionsItem, nullptr);
    SceneDataTrigger::reportChange(scripts);
    QCOMPARE(editor->undoStack()->undoText(), QStringLiteral("Edit Scripts"));
    QVERIFY(shownLink->link->has_actions());
    checkAskedOnClose(editor);
}

// The editor keeps no actor of the scene: reopening the scene frees them, and the speaker
// lists are read again from the scene now open.
void TestConversationEditor::speakersFollowTheScene()
{
    SceneDocument *scene = m_window->getActiveScene();
    QVERIFY(scene->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    ConversationEditor *editor = open("spoken");
    auto *speaker = child<QComboBox>(editor, "speakerSceneComboBox");
    // Reads the list from the box at each call, since it is filled again when the scene changes.
    const auto choices = [speaker] {
        QStringList texts;
        for (int i = 0; i < speaker->count(); ++i)
            texts << speaker->itemText(i);
        return texts;
    };
    // The first entry stands for the owner, and the scene's characters follow in their order: that
    // puts the guard at index 2, which the next check relies on.
    QCOMPARE(choices(), QStringList({ "Owner", "Player 1", "Dock Guard" }));
    select(editor, "[DOCK GUARD] Halt");
    QCOMPARE(speaker->currentIndex(), 2);

    // The guard leaves the scene file; a clerk stands in his place.
    const QString scenePath = story() + "/data/scenes/dockside.qvt.txt";
    auto sceneDef = parsed<ruravor::SceneDef>(readFile(scenePath).constData());
    // Characters count from 0, so this is the second one, after the player. Name and id are both
    // changed: under the old id he would still be the speaker that the conversation names.
    ruravor::PropInstance *guard = sceneDef.mutable_characters(1);
    guard->set_displayname("Harbor Clerk");
    guard->mutable_idref()->set_id("65f2a1c0643431a51c000132");
    guard->mutable_character_instance()->set_char_name("Harbor Clerk");
    writeFile(scenePath, textOf(sceneDef));
    QVERIFY(scene->openScene(ProjectFileIndex::instance()->getProjectFile("dockside.qvt")));
    // Retried until the list has followed the newly opened scene, which may take a turn of the
    // event loop.
    QTRY_COMPARE(choices(), QStringList({ "Owner", "Player 1", "Harbor Clerk" }));
    // The current node's speaker is no longer in the scene: the owner shows, nothing is written.
    QCOMPARE(speaker->currentIndex(), 0);
    QVERIFY(!editor->isModified());
    QVERIFY(row(editor, "Halt").isValid());

    select(editor, "Go on");
    QCOMPARE(speaker->currentIndex(), 0);
    // Chosen on "Go on" and not on "Halt", so that the file can show both cases: a speaker that
    // was picked and one that was left alone.
    speaker->setCurrentIndex(2);
    QVERIFY(row(editor, "[HARBOR CLERK] Go on").isValid());
    save(editor);
    const ruravor::Conversation saved = readConversation(convos() + "spoken.convo.txt");
    // "Halt" keeps the guard's id although no such character is in the scene. Showing the owner in
    // the box is display only and must not be written to a node nobody edited.
    QCOMPARE(saved.nodes(0).sourceinsceneref().id(), std::string("65f2a1c0643431a51c000131"));
    QCOMPARE(saved.nodes(1).sourceinsceneref().id(), std::string("65f2a1c0643431a51c000132"));
    editor->close();
}

// Files whose names cannot be made from the id inside them: an example with another name, one in a
// sub-folder, one with a dot in its name, and one with blanks and capitals.
void TestConversationEditor::savesBackWhereItLives_data()
{
    QTest::addColumn<QString>("file"); // below the conversation folder
    QTest::addColumn<QString>("node");
    // The example's file is named otherwise than its id.
    QTest::newRow("file named otherwise") << "dock_guard_greeting.convo.txt"
                                          << "Pier's";
    QTest::newRow("sub-folder") << "sub/deep.convo.txt"
                                << "Deep";
    // The whole name before the type's ending is the file's: no second file beside it.
    QTest::newRow("dots in the name") << "act2.draft.convo.txt"
                                      << "Deep";
    QTest::newRow("blanks, apostrophe, mixed case") << "sub/Harbor Master's Talk.convo.txt"
                                                    << "Deep";
}

// A save has to go back to the file the conversation was read from. The file list is compared
// after a plain save and after an edited one, because a second file named after the id would be
// the sign of a wrong target.
void TestConversationEditor::savesBackWhereItLives()
{
    QFETCH(QString, file);
    QFETCH(QString, node);
    // Rows with "Deep" need a file of their own, whose inner id "deep_id" matches none of the file
    // names. The other row uses the file that is already in the story.
    if (node == "Deep") {
        writeFile(convos() + file, R"pb(idRef { id: "deep_id" }
            nodes { idRef { id: "node_D" } index: 0 text: "Deep" } roots { nextNodeIndex: 0 })pb");
        m_window->refreshStoryDataView();
    }
    const QStringList filesBefore = fileTree(convos());
    const ruravor::Conversation stored = readConversation(convos() + file);
    // open() takes an id, so the file's entry in the pack is asked which one it goes by.
    const QString id = packItemOfFile(convos() + file)->id;

    // A plain save writes the same conversation into the same file, and says nothing more.
    ConversationEditor *editor = open(id);
    QCOMPARE(save(editor), QStringList());
    QCOMPARE(fileTree(convos()), filesBefore);
    // Compared as printed messages, so the contents have to agree while the layout of the file may
    // differ from the hand-written one.
    QCOMPARE(textOf(readConversation(convos() + file)), textOf(stored));

    select(editor, node);
    typeAtEnd(child<LongTextField>(editor, "dialogueTextEdit"), " edited");
    QCOMPARE(save(editor).size(), 0);
    QCOMPARE(fileTree(convos()), filesBefore);
    const ruravor::Conversation saved = readConversation(convos() + file);
    QVERIFY(QString::fromStdString(saved.nodes(0).text()).endsWith(" edited"));
    // The id inside the file has to stay what it was, whatever the file is called.
    QCOMPARE(saved.idref().id(), stored.idref().id());
    editor->close();

    // The dock's entry opens what was written.
    ConversationEditor *again = open(id);
    QVERIFY(row(again, node).data().toString().contains(" edited"));
    again->close();
}

// The two ways in which a save gives a conversation a new file name: a changed id and a first
// save.
void TestConversationEditor::storyDockFollowsSaves_data()
{
    QTest::addColumn<bool>("rename"); // else a new conversation saved without a name
    QTest::newRow("rename") << true;
    QTest::newRow("new without a name") << false;
}

// After either kind of save the pack has to list the conversation under its id and with the path
// of the file just written.
void TestConversationEditor::storyDockFollowsSaves()
{
    QFETCH(bool, rename);
    ConversationEditor *editor = nullptr;
    QString id;
    if (rename) {
        editor = open("three");
        auto *edit = child<QLineEdit>(editor, "idLineEdit");
        edit->selectAll();
        QTest::keyClicks(edit, "renamed");
        id = "renamed";
        save(editor, { "OK" });
        QVERIFY(!packItem("three"));
    } else {
        editor = newConversation("Fresh");
        id = child<QLineEdit>(editor, "idLineEdit")->text();
        save(editor);
    }
    QVERIFY(QFileInfo::exists(convos() + id + ".convo.txt"));
    // The test does not refresh the story view after the save, so an entry found here with the
    // right path was brought up to date by the save itself.
    ContentPackItem *item = packItem(id);
    QVERIFY(item);
    QCOMPARE(item->getFilePath(), convos() + id + ".convo.txt");
    editor->close();
}

// Two editors on one conversation: the second never writes its older copy over the first's
// save without asking.
void TestConversationEditor::olderCopyNeverOverwritesSilently()
{
    ConversationEditor *first = open("three");
    // Opened before the first editor changes anything, so both start from the text "N" and the
    // second knows nothing of the save that follows.
    ConversationEditor *second = open("three");
    select(first, "N");
    typeAtEnd(child<LongTextField>(first, "dialogueTextEdit"), " first");
    QCOMPARE(save(first).size(), 0);
    select(second, "N");
    typeAtEnd(child<LongTextField>(second, "dialogueTextEdit"), " second");
    // Named by its path in its pack.
    const QString changed = "File Changed on Disk | "
        + QDir::toNativeSeparators(QStringLiteral("data/convos/three.convo.txt"))
        + " was changed by another program.\nSave over it anyway?";
    // Cancel has to leave the first editor's text in the file, and the second editor's edit
    // unsaved.
    QCOMPARE(save(second, { "Cancel" }), QStringList({ changed }));
    QCOMPARE(nodeTexts(readConversation(convos() + "three.convo.txt")),
             QStringList({ "N first 0" }));
    QVERIFY(second->isModified());
    QCOMPARE(save(second, { "Save" }).size(), 1);
    QCOMPARE(nodeTexts(readConversation(convos() + "three.convo.txt")),
             QStringList({ "N second 0" }));
    // What it wrote is now its own: a further save asks no more, nor does the same file
    // written again by another program.
    QCOMPARE(save(second).size(), 0);
    const QString path = convos() + "three.convo.txt";
    const QByteArray same = readFile(path);
    // Removed and written again with the same bytes: the file is a new one with a new time, yet
    // its contents are what this editor saved, so there is nothing to ask.
    QVERIFY(QFile::remove(path));
    QVERIFY(writeFile(path, same));
    QCOMPARE(save(second).size(), 0);
    // A change of one byte is still a change.
    QByteArray bytes = readFile(path);
    // The replacement is as long as the original word, so the file size stays the same and a
    // comparison by size would miss the change.
    bytes.replace("second", "secone");
    QVERIFY(writeFile(path, bytes));
    QCOMPARE(save(second, { "Cancel" }).size(), 1);
    first->close();
    second->close();
}

// Another program changes the open conversation's file: its view says so at once, without a
// box; Keep Mine keeps the edits (the next save writes over the file without asking), Reload
// asks, then reads the file as a step Undo takes back, and an editor without changes reads it
// by itself.
void TestConversationEditor::changeOnDiskShowsTheBar()
{
    const QString path = convos() + "three.convo.txt";
    // Edits the file as another program would. The quotes belong to the pattern, so that "N"
    // matches the whole text of the node and not the letter inside an id, and the check before it
    // makes sure that there is something to replace.
    const auto changeElsewhere = [&](const QString &from, const QString &to) {
        QByteArray bytes = readFile(path);
        QVERIFY(bytes.contains(('"' + from + '"').toUtf8()));
        bytes.replace(('"' + from + '"').toUtf8(), ('"' + to + '"').toUtf8());
        QVERIFY(writeFile(path, bytes));
    };
    ConversationEditor *editor = open("three");
    auto *bar = editor->findChild<DocumentChangeBar *>("documentChangeBar");
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    select(editor, "N");
    typeAtEnd(child<LongTextField>(editor, "dialogueTextEdit"), " mine");

    changeElsewhere("N", "N theirs");
    // The news of the change arrives through the event loop, so the bar is waited for.
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->text(), QString("The file was changed on disk."));
    QVERIFY(editor->isModified());
    QTest::mouseClick(child<QPushButton>(bar, "keepMineButton"), Qt::LeftButton);
    QVERIFY(!bar->isVisible());
    // The choice in the bar counts as the answer, so the save asks nothing although the file
    // differs from the one that was read.
    QCOMPARE(save(editor).size(), 0);
    QCOMPARE(nodeTexts(readConversation(path)), QStringList({ "N mine 0" }));

    select(editor, "N");
    typeAtEnd(child<LongTextField>(editor, "dialogueTextEdit"), " again");
    // The file holds "N mine" by now, from the save above, so that is the text to replace.
    changeElsewhere("N mine", "N theirs");
    QTRY_VERIFY(bar->isVisible());
    // Reload asks before it replaces the edits, and is a step Undo takes back.
    SeenBox question;
    {
        // Answers one box with Reload and keeps its title and text for the checks after the block.
        DialogScript script({ answerBox(&question, "Reload") });
        QTest::mouseClick(child<QPushButton>(bar, "reloadButton"), Qt::LeftButton);
        QCOMPARE(script.shown(), 1);
    }
    QCOMPARE(question.title, QString("Reload from Disk"));
    QVERIFY2(question.text.contains("has unsaved changes"), qPrintable(question.text));
    QVERIFY(!bar->isVisible());
    QVERIFY(!editor->isModified());
    // Read from the document, so it shows the reload itself and not just a refreshed tree.
    QCOMPARE(nodeTexts(editor->document()->conversation()), QStringList({ "N theirs 0" }));
    QCOMPARE(editor->document()->undoStack()->undoText(), QString("Reload from Disk"));
    QVERIFY(row(editor, "N theirs").isValid());
    editor->document()->undoStack()->undo();
    // The undo brings back the state just before the reload, with the edit that had not been
    // saved, so the conversation counts as modified again.
    QCOMPARE(nodeTexts(editor->document()->conversation()), QStringList({ "N mine again 0" }));
    QVERIFY(editor->isModified());
    editor->document()->undoStack()->redo();
    // After the redo the document equals the file on disk once more. The saved state belongs to
    // the reload step and not to the save before it.
    QVERIFY(!editor->isModified());

    // Without changes of its own it reads the file again by itself, and says so.
    changeElsewhere("N theirs", "N later");
    // Nothing is clicked this time: with no edits to lose, the bar tells of a reload that has
    // taken place already.
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(bar->text().contains("read again"));
    QCOMPARE(nodeTexts(editor->document()->conversation()), QStringList({ "N later 0" }));
    QVERIFY(!editor->isModified());

    editor->close();
}

// At the window's first size the trigger editor shows each item kind's captions whole.
void TestConversationEditor::scriptCaptionsReadWhole()
{
    ConversationEditor *editor = open("numbered");
    // Widths mean something only once the window has been laid out and shown, so the test waits
    // for that first.
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    auto *trigger = editor->findChild<SceneDataTrigger *>();
    QVERIFY(trigger);
    QAbstractItemView *view = trigger->treeView();
    // Three cases in turn: nothing selected yet, a link, and a node. Each has its own set of
    // captions.
    for (const QString &text : { QString(), QStringLiteral("to B"), QStringLiteral("A") }) {
        if (!text.isEmpty())
            select(editor, text);
        QCoreApplication::processEvents();
        // The first value is the width the column's contents ask for, the second the width there
        // is. If the first were larger, a caption would be cut off.
        QVERIFY2(view->sizeHintForColumn(0) <= view->viewport()->width(),
                 qPrintable(QStringLiteral("%1: %2 > %3")
                                .arg(text)
                                .arg(view->sizeHintForColumn(0))
                                .arg(view->viewport()->width())));
    }
    editor->close();
}

// Each edit marks the conversation modified; taking it back leaves nothing to ask about.
void TestConversationEditor::editsTakenBackAskNothing()
{
    ConversationEditor *editor = open("three");
    ConversationModel *model = editor->conversationModel();
    QVERIFY(!editor->isModified());

    select(editor, "B [END DIALOGUE]");
    auto *hide = child<QCheckBox>(editor, "hideUnavailableCheckBox");
    hide->click();
    QVERIFY(editor->isModified());
    // A second click puts the old value back without undo, and that too has to clear the mark.
    hide->click();
    QVERIFY(!editor->isModified());

    auto *text = child<LongTextField>(editor, "dialogueTextEdit");
    typeAtEnd(text, "x");
    QVERIFY(editor->isModified());
    // Sent to the text field itself, where the character was typed.
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!editor->isModified());

    auto *name = child<QLineEdit>(editor, "nameLineEdit");
    QTest::keyClicks(name, "!");
    QVERIFY(editor->isModified());
    // Deletes the typed character by hand. The name equals the saved one again, so the
    // conversation must count as unchanged although two edits were made.
    QTest::keyClick(name, Qt::Key_Backspace);
    QVERIFY(!editor->isModified());

    QVERIFY(model->moveLink(row(editor, "C [END DIALOGUE]"), row(editor, "A [END DIALOGUE]")));
    QVERIFY(editor->isModified());
    // The first move made the order C, A, B. This one moves C from position 0 to B's position 2,
    // and the order is A, B, C as in the file.
    QVERIFY(model->moveLink(row(editor, "C [END DIALOGUE]"), row(editor, "B [END DIALOGUE]")));
    QVERIFY(!editor->isModified());

    BoxAnswers none;
    QVERIFY(editor->close());
    QVERIFY2(none.seen.isEmpty(), qPrintable(none.seen.join('\n')));
}

// Return ends the typing in a field: the value is the item's, the window stays open and
// nothing is written.
void TestConversationEditor::returnInAFieldOnlyCommitsIt()
{
    const QByteArray before = readFile(convos() + "three.convo.txt");
    ConversationEditor *editor = open("three");
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    select(editor, "N");
    child<QComboBox>(editor, "nodeTypeComboBox")->setCurrentIndex(3); // numeric input
    // Exists from here to the end of the test, so a box raised by a Return key in one of the
    // fields would be recorded.
    BoxAnswers none;
    // Types into a field and presses Return there, then checks that the window is still open: in
    // many windows the same key sets off a default button.
    const auto typeAndReturn = [&](QWidget *field, const QString &text) {
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(editor->isVisible());
    };
    typeAndReturn(child<QLineEdit>(editor, "nameLineEdit"), " named");
    typeAndReturn(child<QLineEdit>(editor, "commentEdit"), "note");
    auto *length = child<QSpinBox>(editor, "maxInputLengthSpinBox");
    // Selected first so that the 5 replaces the number in the box instead of being added to its
    // digits.
    length->selectAll();
    typeAndReturn(length, "5");
    QCOMPARE(length->value(), 5);
    QVERIFY(none.seen.isEmpty());
    // Return has committed three values by now, but the file may change only with the save further
    // down.
    QCOMPARE(readFile(convos() + "three.convo.txt"), before);
    // The tree shows a comment in front of the text, so this row proves that the comment reached
    // the item.
    QVERIFY(row(editor, "(* note *) N").isValid());
    save(editor);
    const ruravor::Conversation saved = readConversation(convos() + "three.convo.txt");
    QCOMPARE(saved.ui_name(), std::string("Three named"));
    QCOMPARE(saved.nodes(0).inputmaxlength(), 5);
    editor->close();
}

// Runs the same checks for a save with an edit and for one without.
void TestConversationEditor::saveKeepsWhatTheViewShows_data()
{
    QTest::addColumn<bool>("edited");
    QTest::newRow("unchanged") << false;
    QTest::newRow("edited") << true;
}

// After a save the tree shows the same rows, expanded and current as before, scrolled as it
// was, with the current item in the editors; what is edited next is saved too.
void TestConversationEditor::saveKeepsWhatTheViewShows()
{
    QFETCH(bool, edited);
    ConversationEditor *editor = open("numbered");
    QTreeView *view = tree(editor);
    // A low fixed height makes the few rows overflow. With everything visible the scroll bar would
    // have no range and the comparison of its position would prove nothing.
    view->setFixedHeight(80);
    // Collapses a branch next to the selected one, so C stays visible while the tree has one row
    // whose state differs from the others.
    view->collapse(row(editor, "to B"));
    select(editor, "C");
    auto *dialogue = child<LongTextField>(editor, "dialogueTextEdit");
    if (edited)
        typeAtEnd(dialogue, "!");
    // What the row and the text field show from here on, with the typed "!" in the edited run.
    const QString text = edited ? "C!" : "C";
    QScrollBar *bar = view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    QCOMPARE(editor->isModified(), edited);
    save(editor);

    QVERIFY(!editor->isModified());
    QCOMPARE(view->currentIndex().data().toString(), text);
    QVERIFY(!view->isExpanded(row(editor, "to B")));
    QVERIFY(view->isExpanded(row(editor, "to C")));
    QVERIFY(view->isExpanded(row(editor, text)));
    QCOMPARE(bar->value(), scrolled);
    QCOMPARE(dialogue->toPlainText(), text);
    QVERIFY(dialogue->isEnabled());
    auto *trigger = editor->findChild<SceneDataTrigger *>();
    QVERIFY(trigger && trigger->isEnabled());
    // The caption for a node's scripts: the trigger editor has to show the current item after the
    // save and not an empty list.
    QCOMPARE(trigger->treeView()->model()->index(0, 0).data().toString(),
             QStringLiteral("When this node is displayed:"));

    // Edits again without selecting anew. This works only if the text field is still tied to the
    // node in the tree as it is after the save.
    typeAtEnd(dialogue, "?");
    QVERIFY(editor->isModified());
    save(editor);
    const ruravor::Conversation saved = readConversation(convos() + "numbered.convo.txt");
    // The file has both edits for C: "C? 2" in the unchanged run and "C!? 2" in the edited one.
    // The other nodes keep text and index.
    QCOMPARE(nodeTexts(saved), QStringList({ "A 0", "B 1", text + "? 2", "D 3" }));
    QCOMPARE(linksOf(saved.nodes(2)), QStringList({ "back to A>0*", "bye>-1" }));
    QVERIFY(!editor->isModified());
    editor->close();
}

// A save keeps the tree: a node copied before it still stands for that node, as a link.
void TestConversationEditor::copyOfTheSavedTreeStaysLinkable()
{
    ConversationEditor *editor = open("three");
    select(editor, "N");
    press(editor, "copyButton");
    // The save comes between the copy and the paste. The clipboard has to go on meaning the node
    // of this tree, or Paste As Link could not make a reference of it.
    save(editor);
    select(editor, "A [END DIALOGUE]");
    press(editor, "pasteAsLinkButton");
    save(editor);
    const ruravor::Conversation saved = readConversation(convos() + "three.convo.txt");
    QCOMPARE(nodeTexts(saved), QStringList({ "N 0" }));
    // One node and "A>0*": the paste has made a reference to N and not a second node.
    QCOMPARE(linksOf(saved.nodes(0)), QStringList({ "A>0*", "B>-1", "C>-1" }));
    editor->close();
}

// The title has to follow the name while it is typed, and the modified mark has to follow edits,
// undo and saves. A new conversation is marked from the start, since it has no file yet.
void TestConversationEditor::titleNamesTheConversation()
{
    ConversationEditor *editor = open("numbered");
    // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as it was set, so
    // the title reads the same in both states and the mark is checked with isWindowModified().
    QCOMPARE(editor->windowTitle(), QStringLiteral("Conversation Editor - Numbered[*]"));
    QVERIFY(!editor->isWindowModified());
    select(editor, "C");
    typeAtEnd(child<LongTextField>(editor, "dialogueTextEdit"), "!");
    QVERIFY(editor->isWindowModified());
    // Undone back to what was read, it is no longer marked.
    tree(editor)->setFocus();
    QTest::keyClick(tree(editor), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!editor->isWindowModified());
    QCOMPARE(child<LongTextField>(editor, "dialogueTextEdit")->toPlainText(), QStringLiteral("C"));

    auto *name = child<QLineEdit>(editor, "nameLineEdit");
    name->selectAll();
    QTest::keyClicks(name, "Harbour Talk");
    // Checked before the save: the title shows the name in the field, not the one in the file.
    QCOMPARE(editor->windowTitle(), QStringLiteral("Conversation Editor - Harbour Talk[*]"));
    QVERIFY(editor->isWindowModified());
    QCOMPARE(save(editor), QStringList());
    QVERIFY(!editor->isWindowModified());
    QCOMPARE(editor->windowTitle(), QStringLiteral("Conversation Editor - Harbour Talk[*]"));
    editor->close();

    // A new conversation goes by the name it was given, marked until it is first saved.
    QPointer<ConversationEditor> closed(editor);
    // The pointer turns null when the closed editor is really deleted. Waiting for that keeps the
    // next lookup of an editor from finding the old one.
    QTRY_VERIFY(!closed);
    ConversationEditor *fresh = newConversation("Night Shift");
    QVERIFY(fresh);
    QCOMPARE(fresh->windowTitle(), QStringLiteral("Conversation Editor - Night Shift[*]"));
    QVERIFY(fresh->isWindowModified());
    QCOMPARE(save(fresh), QStringList());
    QVERIFY(!fresh->isWindowModified());
    fresh->close();
}

// The first column picks the edit to perform, the second is the name the history has to show for
// it. A new kind of edit needs a row here and a branch in the test.
void TestConversationEditor::undoTakesBackEachEdit_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("step");
    QTest::newRow("text") << "text"
                          << "Edit Text";
    QTest::newRow("comment") << "comment"
                             << "Edit Comment";
    QTest::newRow("node type") << "type"
                               << "Change Node Type";
    QTest::newRow("hide if unavailable") << "hide"
                                         << "Change Hide If Unavailable";
    QTest::newRow("name") << "name"
                          << "Rename Conversation";
    QTest::newRow("id") << "id"
                        << "Change Conversation ID";
    QTest::newRow("scripts") << "scripts"
                             << "Edit Scripts";
    QTest::newRow("add item") << "add"
                              << "Add Item";
    QTest::newRow("remove branch") << "remove"
                                   << "Remove Item";
    QTest::newRow("cut") << "cut"
                         << "Cut";
    QTest::newRow("paste") << "paste"
                           << "Paste";
    QTest::newRow("paste as link") << "link"
                                   << "Paste As Link";
    QTest::newRow("insert continue") << "insert"
                                     << "Insert Continue";
    QTest::newRow("remove continue") << "continue"
                                     << "Remove Continue";
    QTest::newRow("move link") << "move"
                               << "Move Link";
}

// Each kind of edit is one step: undone, the saved file is what was read; redone, what the
// edit saved; the modified mark follows.
void TestConversationEditor::undoTakesBackEachEdit()
{
    QFETCH(QString, edit);
    QFETCH(QString, step);
    const QString path = convos() + "numbered.convo.txt";
    const QByteArray original = readFile(path);
    ConversationEditor *editor = open("numbered");
    QUndoStack *history = editor->undoStack();
    // Copying is no step.
    if (edit == "paste" || edit == "link") {
        // The node is copied and the ending link made current before the history is checked, so
        // its count of 0 also shows that a copy leaves no step.
        select(editor, "D [END");
        press(editor, "copyButton");
        select(editor, "bye");
    }
    QCOMPARE(history->count(), 0);
    if (edit == "text") {
        select(editor, "C");
        // Two characters typed in a row: the check for one step below also shows that typing is
        // joined into one edit and not kept per key.
        typeAtEnd(child<LongTextField>(editor, "dialogueTextEdit"), "!?");
    } else if (edit == "comment") {
        select(editor, "to B");
        QTest::keyClicks(child<QLineEdit>(editor, "commentEdit"), "why");
    } else if (edit == "type") {
        select(editor, "A");
        child<QComboBox>(editor, "nodeTypeComboBox")->setCurrentIndex(4);
    } else if (edit == "hide") {
        select(editor, "to B");
        child<QCheckBox>(editor, "hideUnavailableCheckBox")->click();
    } else if (edit == "name") {
        QTest::keyClicks(child<QLineEdit>(editor, "nameLineEdit"), " Two");
    } else if (edit == "id") {
        QTest::keyClicks(child<QLineEdit>(editor, "idLineEdit"), "_two");
    } else if (edit == "scripts") {
        select(editor, "A");
        TriggerModel *scripts = editor->findChild<SceneDataTrigger *>()->trigger();
        scripts->addFunction(scripts->actionsItem, nullptr);
        SceneDataTrigger::reportChange(scripts);
    } else if (edit == "add") {
        select(editor, "bye");
        press(editor, "addItemButton");
    } else if (edit == "remove") {
        select(editor, "to B");
        // "to B" has a node below it, so the removal asks first; the answer has to be ready before
        // the button is pressed.
        BoxAnswers answers({ "Remove" });
        press(editor, "removeItemButton");
        QCOMPARE(answers.seen.size(), 1);
    } else if (edit == "cut") {
        select(editor, "C");
        press(editor, "cutButton");
    } else if (edit == "paste") {
        press(editor, "pasteButton");
    } else if (edit == "link") {
        press(editor, "pasteAsLinkButton");
    } else if (edit == "insert") {
        select(editor, "D [END");
        press(editor, "insertContinueButton");
    } else if (edit == "continue") {
        select(editor, "B");
        BoxAnswers answers({ "Remove" });
        press(editor, "removeContinueButton");
        QCOMPARE(answers.seen.size(), 1);
    } else if (edit == "move") {
        // What a drag of one link onto its sibling does.
        QVERIFY(editor->conversationModel()->moveLink(row(editor, "to C"), row(editor, "to B")));
    }
    // One step for each edit, also where several things change at once, such as a node, its link
    // and the references to it.
    QCOMPARE(history->count(), 1);
    QCOMPARE(history->undoText(), step);
    QVERIFY(editor->isWindowModified());
    // Saving asks nothing, a new id included (the rename follows it everywhere).
    QCOMPARE(save(editor).size(), 0);
    const QByteArray edited = readFile(path);
    // Makes sure that the edit reached the disk. Without this, an edit that did nothing would pass
    // the undo checks below.
    QVERIFY(edited != original);

    QTreeView *view = tree(editor);
    view->setFocus();
    if (edit == "id") {
        // The save's rename of the file is a step of its own: Undo puts the file back at once
        // and keeps the typed id to be saved; Redo renames it again.
        const QString renamed = convos() + "numbered_two.convo.txt";
        const QByteArray saved = readFile(renamed);
        // The edit of the ID field was a step before the save; the save added the move of the file
        // on top, so one undo concerns the file and not the text.
        QCOMPARE(history->undoText(), QString("Rename \"numbered\" to \"numbered_two\""));
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(readFile(path), original);
        QVERIFY(!QFileInfo::exists(renamed));
        QVERIFY(editor->isWindowModified());
        // Redo is the undo key with Shift, here and in the general case below.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(readFile(renamed), saved);
        QVERIFY(!editor->isModified());
        BoxAnswers none;
        QVERIFY(editor->close());
        QVERIFY(none.seen.isEmpty());
        // The checks below read the file under its old name, which this edit has given up, so the
        // row ends here.
        return;
    }
    // Going back past the saved state is a change against the file, hence the mark although the
    // conversation is what was first read.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(editor->isWindowModified());
    save(editor);
    // Compares bytes, so an undo that left behind a new id, an empty field or another order of
    // nodes would be noticed.
    QCOMPARE(readFile(path), original);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    save(editor);
    QCOMPARE(readFile(path), edited);
    // Back to the saved state by undo and redo: nothing to ask on close.
    QTest::mouseClick(child<QToolButton>(editor, "undoButton"), Qt::LeftButton);
    QVERIFY(editor->isModified());
    QTest::mouseClick(child<QToolButton>(editor, "redoButton"), Qt::LeftButton);
    QVERIFY(!editor->isWindowModified());
    QVERIFY(!editor->isModified());
    BoxAnswers none;
    QVERIFY(editor->close());
    QVERIFY(none.seen.isEmpty());
}

// An undone removal shows the item again, selected, and rows the user collapsed stay so.
void TestConversationEditor::undoKeepsExpansionAndSelection()
{
    ConversationEditor *editor = open("numbered");
    QTreeView *view = tree(editor);
    // "to B" is collapsed by hand and "to C" is left open, so the checks at the end can tell a
    // kept state from a tree that is wholly expanded or collapsed again.
    view->collapse(row(editor, "to B"));
    select(editor, "bye");
    // "bye" has nothing below it, so no answer to a question is prepared.
    press(editor, "removeItemButton");
    QVERIFY(!row(editor, "bye").isValid());
    // No neighbour becomes current after a removal, so the selection after the undo comes from the
    // undo.
    QVERIFY(!view->currentIndex().isValid());
    QTest::mouseClick(child<QToolButton>(editor, "undoButton"), Qt::LeftButton);
    QCOMPARE(view->currentIndex(), row(editor, "bye"));
    QCOMPARE(child<LongTextField>(editor, "dialogueTextEdit")->toPlainText(),
             QStringLiteral("bye"));
    QVERIFY(!view->isExpanded(row(editor, "to B")));
    QVERIFY(view->isExpanded(row(editor, "to C")));
    editor->close();
}

// Each row gives a key, the row it acts on, the nodes left afterwards, and whether the clipboard
// holds something. Paste with nothing copied and undo with no step have to leave everything as it
// is.
void TestConversationEditor::editKeysActOnTheTree_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("rowsAfter");
    QTest::addColumn<bool>("clipboardFilled");
    const QStringList all({ "A", "B", "C", "D" });
    // C has no other nodes below it, so A, B and D stay. The cut node goes to the clipboard; with
    // Delete, further down, it does not.
    QTest::newRow("cut") << QKeyCombination(Qt::ControlModifier, Qt::Key_X) << "C"
                         << QStringList({ "A", "B", "D" }) << true;
    QTest::newRow("copy") << QKeyCombination(Qt::ControlModifier, Qt::Key_C) << "C" << all << true;
    QTest::newRow("paste of nothing")
        << QKeyCombination(Qt::ControlModifier, Qt::Key_V) << "bye" << all << false;
    QTest::newRow("delete") << QKeyCombination(Qt::NoModifier, Qt::Key_Delete) << "D [END"
                            << QStringList({ "A", "B", "C" }) << false;
    QTest::newRow("undo of nothing")
        << QKeyCombination(Qt::ControlModifier, Qt::Key_Z) << "C" << all << false;
}

// The editor's keys act on its tree, never on the map behind: the scene stays as it was.
void TestConversationEditor::editKeysActOnTheTree()
{
    QFETCH(QKeyCombination, key);
    QFETCH(QString, selected);
    QFETCH(QStringList, rowsAfter);
    QFETCH(bool, clipboardFilled);
    // Lists which of the four nodes are in the tree. A node that ends the dialogue shows as "D
    // [END DIALOGUE]" and not as "D", hence the two forms that are accepted; a row that is not
    // found gives an empty text, which equals neither.
    const auto nodeRows = [this](ConversationEditor *editor) {
        QStringList texts;
        for (const QString &text : { "A", "B", "C", "D" }) {
            const QModelIndex found = row(editor, text);
            if (found.isValid() && found.data().toString().startsWith(text + " [")
                || found.data().toString() == text)
                texts << text;
        }
        return texts;
    };
    SceneDocument *scene = m_window->getActiveScene();
    // The main window's state before the key; it is compared afterwards to show that the key did
    // not reach the scene.
    const bool sceneModified = m_window->isWindowModified();
    ConversationEditor *editor = open("numbered");
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    select(editor, selected);
    tree(editor)->setFocus();
    QTest::keyClick(tree(editor), key.key(), key.keyboardModifiers());
    QCOMPARE(nodeRows(editor), rowsAfter);
    // The clipboard is a static member of the editor class, not of one editor, so it is read
    // without an object.
    QCOMPARE(bool(ConversationEditor::clipboard), clipboardFilled);
    QCOMPARE(m_window->isWindowModified(), sceneModified);
    QCOMPARE(m_window->getActiveScene(), scene);
    // Fewer than four names means that the key removed a node, and one undo in the same tree has
    // to bring it back.
    if (rowsAfter.size() < 4) {
        // Taken back with the editor's own undo.
        QTest::keyClick(tree(editor), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(nodeRows(editor), QStringList({ "A", "B", "C", "D" }));
    }
    // Delete in a text field deletes a character, not the row.
    select(editor, "to B");
    auto *comment = child<QLineEdit>(editor, "commentEdit");
    comment->setFocus();
    QTest::keyClicks(comment, "ab");
    // After "ab" the cursor moves left to stand between the two letters, so Delete takes the "b"
    // and leaves "a".
    QTest::keyClick(comment, Qt::Key_Left);
    QTest::keyClick(comment, Qt::Key_Delete);
    QCOMPARE(comment->text(), QStringLiteral("a"));
    QVERIFY(row(editor, "(* a *) to B").isValid());
    BoxAnswers answers({ "Discard" });
    editor->close();
}

// The tree's menu offers Cut, Copy, Paste and Delete, enabled where they act.
void TestConversationEditor::treeMenuOffersWhatApplies()
{
    ConversationEditor *editor = open("numbered");
    QTreeView *view = tree(editor);
    // Opens the menu on the row, notes which of its entries are enabled and picks one.
    const auto menuOn = [&](const QString &text, const QString &pick) {
        QStringList enabled;
        // Queued before the menu is opened: while the menu is up, control stays in its event loop,
        // and this timer runs inside it. Set up after the event it would run too late to fill the
        // list.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // The wanted action is only remembered during the loop. It runs after the menu is
            // closed, since Delete may open a question of its own.
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                if (action->isEnabled())
                    enabled << action->text();
                if (action->text() == pick)
                    chosen = action;
            }
            menu->close();
            if (chosen)
                chosen->trigger();
        });
        const QModelIndex index = row(editor, text);
        const QPoint at = view->visualRect(index).center();
        // A context menu event carries its position twice: in the viewport, to find the row, and
        // on the screen, to place the menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        return enabled;
    };
    QCOMPARE(menuOn("[ROOT]", QString()), QStringList());
    // Paste is missing because nothing has been copied yet when the menu opens; the copy picked
    // here is what enables it in the next one.
    QCOMPARE(menuOn("D [END", "Copy"), QStringList({ "Cut", "Copy", "Delete" }));
    QCOMPARE(menuOn("bye", "Paste"), QStringList({ "Cut", "Copy", "Paste", "Delete" }));
    QVERIFY(row(editor, "D [END").isValid());
    QCOMPARE(editor->conversationModel()->rowCount(row(editor, "bye")), 1);
    // Delete from the menu asks as the key does, the pasted node going with the link.
    {
        BoxAnswers remove({ "Remove" });
        // With D's copy below it, "bye" has no room left, so Paste is gone from the list although
        // the clipboard is still filled.
        QCOMPARE(menuOn("bye", "Delete"), QStringList({ "Cut", "Copy", "Delete" }));
        QCOMPARE(remove.seen.size(), 1);
    }
    // The menu's step is called Delete, while the button for removing an item names its step
    // Remove Item.
    QCOMPARE(editor->undoStack()->undoText(), QStringLiteral("Delete"));
    QVERIFY(!row(editor, "bye").isValid());
    BoxAnswers answers({ "Discard" });
    editor->close();
}

// The question has to state what would be lost. Each row gives the item, the way of removing it,
// the answer, the exact text of the box, and whether the item is gone afterwards.
void TestConversationEditor::removingABranchAsks_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("removed");
    // Three nodes are A itself with B and C below it. D hangs on another root link, and B's
    // reference to it does not add to the count.
    const QString branchA = "Remove Branch | \"A\" is removed with everything below it: "
                            "3 node(s) in all.";
    QTest::newRow("remove item, cancel") << "A"
                                         << "removeItemButton"
                                         << "Cancel" << branchA << false;
    QTest::newRow("remove item") << "A"
                                 << "removeItemButton"
                                 << "Remove" << branchA << true;
    // The count covers nodes and not links: "to C" and node C are both removed, but that makes 1.
    QTest::newRow("delete key") << "to C"
                                << "Delete"
                                << "Remove"
                                << "Remove Branch | \"to C\" is removed with everything below "
                                   "it: 1 node(s) in all."
                                << true;
    // B has the one link "ahead to D". It would move up to A, the node before B, so the box speaks
    // of 1 link that stays and 1 node that goes.
    QTest::newRow("remove continue, cancel")
        << "B"
        << "removeContinueButton"
        << "Cancel"
        << "Remove Branch | Remove Continue removes the node \"B\" (1 node) and the link that "
           "leads to it; the 1 link(s) below it move up to the node before it."
        << false;
    // "bye" leads nowhere, so nothing but the link is lost: no box, and the empty answer and
    // question say so.
    QTest::newRow("a link without branch goes at once") << "bye"
                                                        << "Delete"
                                                        << ""
                                                        << "" << true;
}

// Removes the item by key or by button and compares the text of the box, the tree and the number
// of undo steps. A cancelled removal has to leave the history empty.
void TestConversationEditor::removingABranchAsks()
{
    QFETCH(QString, selected);
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(bool, removed);
    ConversationEditor *editor = open("numbered");
    select(editor, selected);
    const QModelIndex index = row(editor, selected);
    // The full text of the row is kept before the removal, because the index cannot be asked for
    // it afterwards.
    const QString shown = index.data().toString();
    {
        // An empty answer means that no box is expected, so no answer is queued and the list of
        // boxes seen has to stay empty.
        BoxAnswers answers(answer.isEmpty() ? QStringList() : QStringList({ answer }));
        if (how == "Delete") {
            tree(editor)->setFocus();
            QTest::keyClick(tree(editor), Qt::Key_Delete);
        } else {
            // For every value but "Delete" the column holds the object name of the button to
            // press.
            press(editor, how.toLatin1().constData());
        }
        QCOMPARE(answers.seen, question.isEmpty() ? QStringList() : QStringList({ question }));
    }
    QCOMPARE(!row(editor, shown).isValid(), removed);
    QCOMPARE(editor->undoStack()->count(), removed ? 1 : 0);
    BoxAnswers answers({ "Discard" });
    editor->close();
}

// Buttons are enabled only where they would do something; the scripts' "+" buttons look
// disabled while there is nothing to add scripts to.
void TestConversationEditor::buttonsActOnlyWhereTheyCan()
{
    ConversationEditor *editor = open("numbered");
    // Collects the names of the enabled buttons in a fixed order, so one comparison covers all
    // ten, those that must be off included.
    const auto enabled = [editor] {
        QStringList names;
        for (const char *name : { "addItemButton", "removeItemButton", "insertContinueButton",
                                  "removeContinueButton", "cutButton", "copyButton", "pasteButton",
                                  "pasteAsLinkButton", "undoButton", "redoButton" }) {
            if (child<QToolButton>(editor, name)->isEnabled())
                names << QString::fromLatin1(name);
        }
        return names;
    };
    auto *scripts = editor->findChild<SceneDataTrigger *>();
    QVERIFY(scripts);
    QCOMPARE(enabled(), QStringList());
    QVERIFY(!scripts->isEnabled());
    // The category rows and their "+" are painted: disabled, they look it.
    QWidget *rows = scripts->treeView()->viewport();
    // Takes a picture of the rows in both states. The enabled state is set by hand for this alone
    // and set back at once, as nothing is selected yet.
    const QImage disabledLook = rows->grab().toImage();
    scripts->setEnabled(true);
    const QImage enabledLook = rows->grab().toImage();
    scripts->setEnabled(false);
    QVERIFY(disabledLook != enabledLook);

    select(editor, "[ROOT]");
    // The root row can take links but cannot be removed, cut or copied, and it has no scripts.
    QCOMPARE(enabled(), QStringList({ "addItemButton", "insertContinueButton" }));
    QVERIFY(!scripts->isEnabled());
    select(editor, "C");
    QCOMPARE(enabled(),
             QStringList({ "addItemButton", "removeItemButton", "insertContinueButton",
                           "removeContinueButton", "cutButton", "copyButton" }));
    QVERIFY(scripts->isEnabled());
    select(editor, "bye");
    // Both Continue buttons are off on a link. Add Item is on because "bye" leads nowhere yet.
    QCOMPARE(enabled(),
             QStringList({ "addItemButton", "removeItemButton", "cutButton", "copyButton" }));
    press(editor, "addItemButton");
    // Now the link has its node, so Add Item goes off, and the step just made switches Undo on.
    QCOMPARE(enabled(),
             QStringList({ "removeItemButton", "cutButton", "copyButton", "undoButton" }));
    BoxAnswers answers({ "Discard" });
    editor->close();
}

// A saved conversation leaves no recovery copy behind: a crash right after the save offers
// nothing.
void TestConversationEditor::recoveryCopyGoesWithTheSave()
{
    RecoveryStore *store = RecoveryStore::instance();
    QVERIFY(store);
    // A short interval makes the store write its copy soon after an edit, well inside the time
    // allowed below.
    store->setInterval(1);
    const QDir session(store->sessionFolder());
    // Lets the store finish what is pending before the files are counted, so the number does not
    // depend on when its own timer runs.
    const auto copies = [&] {
        store->flush();
        return session.entryList({ "*.recovery" }, QDir::Files).size();
    };
    ConversationEditor *editor = open("three");
    select(editor, "N");
    typeAtEnd(child<LongTextField>(editor, "dialogueTextEdit"), " edited");
    // Waits for the copy to exist first. Without this the count of 0 after the save could simply
    // mean that none had been written yet.
    QTRY_COMPARE_WITH_TIMEOUT(copies(), 1, 5000);
    QCOMPARE(save(editor), QStringList());
    // Compared without waiting: the copy has to be gone as soon as the save is done.
    QCOMPARE(copies(), 0);
    // Taken back to the saved state by undo, the edit needs no copy either.
    typeAtEnd(child<LongTextField>(editor, "dialogueTextEdit"), "!");
    QTRY_COMPARE_WITH_TIMEOUT(copies(), 1, 5000);
    tree(editor)->setFocus();
    QTest::keyClick(tree(editor), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!editor->isModified());
    // The undo leads back to the state in the file, so there is nothing left to recover and the
    // copy is removed without a save.
    QCOMPARE(copies(), 0);
    editor->close();
}

// Recovered through the open documents as the window does it: the editor shows the copy's
// conversation as one step over its file, and saves it without asking.
void TestConversationEditor::recoveredConversationSavesWithoutAQuestion()
{
    RecoveryCopy copy;
    {
        ConversationEditor *crashed = open("three");
        select(crashed, "N");
        typeAtEnd(child<LongTextField>(crashed, "dialogueTextEdit"), " unsaved");
        // Fills in what a recovery needs, the kind of document, its pack and a snapshot of its
        // parts, from an editor with an unsaved edit. Closing that editor with Discard then plays
        // the part of the crash.
        copy.kind = crashed->document()->kind();
        copy.packId = m_window->getActiveProjectId();
        copy.parts = crashed->document()->recovery()->takeSnapshot();
        BoxAnswers discard({ "Discard" });
        QVERIFY(crashed->close());
    }
    // The closed editor may still be among the window's children until it is deleted. Listing the
    // editors first makes it possible to tell the recovered one apart.
    const QList<ConversationEditor *> before = m_window->findChildren<ConversationEditor *>();
    QString why;
    QVERIFY2(DocumentRegistry::instance()->recover(copy, &why), qPrintable(why));
    ConversationEditor *editor = nullptr;
    // Keeps the candidate that was not there before; the editors in the earlier list leave the
    // result as it is.
    for (ConversationEditor *candidate : m_window->findChildren<ConversationEditor *>())
        editor = before.contains(candidate) ? editor : candidate;
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    QVERIFY(editor->isWindowModified());
    QVERIFY(row(editor, "N unsaved").isValid());
    QCOMPARE(editor->undoStack()->undoText(), QStringLiteral("Recover Unsaved Work"));
    // Undo goes back to the file, redo to the copy.
    QTest::mouseClick(child<QToolButton>(editor, "undoButton"), Qt::LeftButton);
    // The recovered text is a step on top of the conversation in the file. Undoing it leaves just
    // that conversation, which is unmodified.
    QVERIFY(!editor->isWindowModified());
    QCOMPARE(row(editor, "N").data().toString(), QStringLiteral("N"));
    QTest::mouseClick(child<QToolButton>(editor, "redoButton"), Qt::LeftButton);
    QVERIFY(row(editor, "N unsaved").isValid());
    // The file has not changed since the crash, so the recovered text may be written over it
    // without a box.
    QCOMPARE(save(editor), QStringList());
    QVERIFY(!editor->isWindowModified());
    QCOMPARE(nodeTexts(readConversation(convos() + "three.convo.txt")),
             QStringList({ "N unsaved 0" }));
    editor->close();
}

// Provides main() for this test program. The class is declared in a .cpp file, so moc's output for
// it is included by hand below; it needs the full class and therefore comes after it.
QTEST_MAIN(TestConversationEditor)
#include "tst_conversationeditor.moc"

void TestConversationEditor::scriptsOfItemsWithoutCalls_data()
{
    // The row to look at, whether it is first copied and the copy shown instead, and the captions
    // expected. Nodes have one block of scripts, links have two.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QStringList>("captions");
    const QStringList node({ "When this node is displayed:" });
    const QStringList link(
        { "Prerequisites for selecting this Link:", "Actions when this Link is chosen:" });
    QTest::newRow("node") << "N" << false << node;
    QTest::newRow("link") << "B [END DIALOGUE]" << false << link;
    QTest::newRow("pasted node") << "N" << true << node;
}

// An item without calls shows the script blocks of its kind; a call added there is saved.
void TestConversationEditor::scriptsOfItemsWithoutCalls()
{
    QFETCH(QString, shown);
    QFETCH(bool, pasted);
    QFETCH(QStringList, captions);
    ConversationEditor *editor = open("three");
    if (pasted) {
        select(editor, shown);
        press(editor, "copyButton");
        select(editor, "A [END DIALOGUE]");
        press(editor, "pasteButton");
        // Link "A" led nowhere before the paste, so the copy is its first and only child. The row
        // is looked up as "A" because it no longer ends the dialogue.
        const QModelIndex copy = editor->conversationModel()->index(0, 0, row(editor, "A"));
        QVERIFY(copy.isValid());
        tree(editor)->setCurrentIndex(copy);
    } else {
        select(editor, shown);
    }
    auto *trigger = editor->findChild<SceneDataTrigger *>();
    QVERIFY(trigger);
    QVERIFY(trigger->isEnabled());
    QAbstractItemModel *rows = trigger->treeView()->model();
    QStringList seen;
    // Reads the top level alone, where the blocks are; calls would hang below them, and these
    // items have none yet.
    for (int i = 0; i < rows->rowCount(); ++i)
        seen << rows->index(i, 0).data().toString();
    QCOMPARE(seen, captions);

    TriggerModel *scripts = trigger->trigger();
    scripts->addFunction(scripts->actionsItem, nullptr);
    SceneDataTrigger::reportChange(scripts);
    save(editor);
    const ruravor::Conversation saved = readConversation(convos() + "three.convo.txt");
    // Counts the actions of all nodes and all their links. The total has to be 1: for the pasted
    // node this also shows that the call did not end up in the node it was copied from as well.
    int withActions = 0;
    for (const ruravor::ConversationNode &node : saved.nodes()) {
        withActions += node.has_actions() ? 1 : 0;
        for (const ruravor::ConversationLink &link : node.branches())
            withActions += link.has_actions() ? 1 : 0;
    }
    QCOMPARE(withActions, 1);
    QVERIFY(!editor->isModified());
    editor->close();
}
