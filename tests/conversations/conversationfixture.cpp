/*
 * Shared ground for the conversation editor's tests: sample conversations as text, a window on
 * throwaway copies of the example packs, and helpers that work the editor through its widgets.
 * BoxAnswers answers the message boxes that come up meanwhile and has to exist before the step
 * that opens them. openWindow comes before any other step of ConversationWindow, and closeWindow
 * undoes it in reverse. Many helpers use QVERIFY, which on failure leaves only the helper, so the
 * calling test runs on.
 */
#include "conversationfixture.h"

#include "appfixtures.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "conversationeditor.h"
#include "conversationmodel.h"
#include "dialogscript.h"
#include "longtextfield.h"
#include "mainwindow.h"
#include "testfiles.h"

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

BoxAnswers::BoxAnswers(const QStringList &buttons)
    : m_buttons(buttons)
{
    // Waiting starts with construction, so the object is created just before the click or call
    // that opens a box, and it stops waiting when it goes out of scope.
    arm();
}

void BoxAnswers::arm()
{
    m_driver = std::make_unique<ModalDriver>([this](QWidget *modal) { answer(modal); });
}

void BoxAnswers::answer(QWidget *modal)
{
    // The progress of work an answer started (a slow refresh on a loaded machine) asks
    // nothing: it is not recorded, and the next box is still answered.
    if (qobject_cast<QProgressDialog *>(modal)) {
        // The timer is bound to m_context, a member, so a call still pending when this object is
        // destroyed is dropped instead of reaching a dead object.
        QTimer::singleShot(0, &m_context, [this] { arm(); });
        return;
    }
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box) {
        // Recorded without arming again: nothing after this dialog is answered. As no box follows
        // it in the list, seen and details keep matching indices for the boxes before it.
        seen.append(QStringLiteral("not a box: ") + modal->metaObject()->className());
        return;
    }
    seen.append(box->windowTitle() + QLatin1String(" | ") + box->text());
    details.append(box->informativeText());
    // Each box uses up one entry, even when it lacks that button. With { "Cancel" } the first box
    // gets Cancel and a second one its default button.
    const QString wanted = m_buttons.isEmpty() ? QString() : m_buttons.takeFirst();
    QAbstractButton *press = box->defaultButton();
    for (QAbstractButton *candidate : box->buttons()) {
        // Button texts carry their shortcut mark, so "&Discard" has to lose the "&" to equal
        // "Discard".
        if (!wanted.isEmpty() && candidate->text().remove(QLatin1Char('&')) == wanted)
            press = candidate;
    }
    if (!press)
        press = box->buttons().value(0);
    // The next box may follow at once; the driver that answered this one is replaced after
    // it has returned.
    QTimer::singleShot(0, &m_context, [this] { arm(); });
    // Comes after the timer is set, because the click may open the next box and return only when
    // that one is closed; the timer then fires inside that box's event loop.
    QTest::mouseClick(press, Qt::LeftButton);
}

// Links and roots name a node by its index, which here equals its position, 0 to 3. D is reached
// twice, from a root and from B's auxiliary link, and "bye" has -1, which leads to no node.
const char *const Numbered = R"pb(
idRef { id: "numbered" }
ui_name: "Numbered"
nodes { idRef { id: "node_A" } index: 0 text: "A"
  branches { responseText: "to B" nextNodeIndex: 1 }
  branches { responseText: "to C" nextNodeIndex: 2 } }
nodes { idRef { id: "node_B" } index: 1 text: "B"
  branches { responseText: "ahead to D" nextNodeIndex: 3 auxiliaryLink: true } }
nodes { idRef { id: "node_C" } index: 2 text: "C"
  branches { responseText: "back to A" nextNodeIndex: 0 auxiliaryLink: true }
  branches { responseText: "bye" nextNodeIndex: -1 } }
nodes { idRef { id: "node_D" } index: 3 text: "D" }
roots { nextNodeIndex: 0 }
roots { nextNodeIndex: 3 }
)pb";

const char *const Three = R"pb(
idRef { id: "three" }
ui_name: "Three"
nodes { idRef { id: "node_N" } index: 0 text: "N"
  branches { responseText: "A" nextNodeIndex: -1 }
  branches { responseText: "B" nextNodeIndex: -1 }
  branches { responseText: "C" nextNodeIndex: -1 } }
roots { nextNodeIndex: 0 }
)pb";

// Both nodes carry the same source id, and unlike the other two samples this one has no ui_name.
const char *const Spoken = R"pb(
idRef { id: "spoken" }
nodes { idRef { id: "node_H" } index: 0 text: "Halt"
  sourceInSceneRef { id: "65f2a1c0643431a51c000131" }
  branches { responseText: "on" nextNodeIndex: 1 } }
nodes { idRef { id: "node_G" } index: 1 text: "Go on"
  sourceInSceneRef { id: "65f2a1c0643431a51c000131" } }
roots { nextNodeIndex: 0 }
)pb";

void typeAtEnd(LongTextField *edit, const QString &text)
{
    // Ctrl+End goes to the end of the whole text, where End alone would stop at the end of the
    // line.
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

QStringList nodeTexts(const ruravor::Conversation &conversation)
{
    QStringList texts;
    // The number is the index stored in the node, not its place in the list, so nodes that were
    // reordered without being renumbered show up. Numbered gives "A 0", "B 1", "C 2", "D 3".
    for (const ruravor::ConversationNode &node : conversation.nodes())
        texts << QStringLiteral("%1 %2").arg(QString::fromStdString(node.text())).arg(node.index());
    return texts;
}

QStringList linksOf(const ruravor::ConversationNode &node)
{
    QStringList links;
    // An unset index would read as the field's default, so it is shown as "none" and not as a
    // number. Node C of Numbered gives "back to A>0*" and "bye>-1".
    for (const ruravor::ConversationLink &link : node.branches()) {
        QString text = QString::fromStdString(link.responsetext()) + QLatin1Char('>')
            + (link.has_nextnodeindex() ? QString::number(link.nextnodeindex())
                                        : QStringLiteral("none"));
        if (link.auxiliarylink())
            text += QLatin1Char('*');
        links << text;
    }
    return links;
}

void ConversationWindow::openWindow()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/base", m_work->path() + "/packs/base"));
    QVERIFY(copyTree(DUSKWIREL_SOURCE_DIR "/examples/story", story()));
    // Parsing and printing the sample again stops the program on a typing error in it and gives
    // the file the same form as textOf. The files have to be in place before the pack is opened,
    // or it would have no items for them.
    writeFile(convos() + "numbered.convo.txt", textOf(parsed<ruravor::Conversation>(Numbered)));
    writeFile(convos() + "three.convo.txt", textOf(parsed<ruravor::Conversation>(Three)));
    writeFile(convos() + "spoken.convo.txt", textOf(parsed<ruravor::Conversation>(Spoken)));
    m_window.reset(new MainWindow(story()));
    m_window->openContentPack(story(), false);
    m_window->show();
    // Clicks and keys sent to a window that is not yet on screen may be lost.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
}

// The window goes first, while the registry and the files it works on still exist. The clipboard
// is static and outlives the window, so it is emptied lest one test paste what another copied. The
// folder goes last.
void ConversationWindow::closeWindow()
{
    m_window.reset();
    ConversationEditor::setClipboard(nullptr);
    ClearContentPackRegistry(ContentPackRegistry());
    m_work.reset();
}

ConversationEditor *ConversationWindow::open(const QString &id)
{
    ContentPackItem *item = packItem(id);
    if (!item)
        qFatal("no conversation %s", qPrintable(id));
    // The new editor is found by comparing the window's editors before and after the call. If the
    // call only brought an open editor to the front, none would be new and the run would stop with
    // qFatal.
    const QList<ConversationEditor *> before = m_window->findChildren<ConversationEditor *>();
    ConversationEditor::openConversation(item, m_window->sceneDocument(), m_window.data());
    for (ConversationEditor *editor : m_window->findChildren<ConversationEditor *>()) {
        if (!before.contains(editor))
            return editor;
    }
    qFatal("no editor for %s", qPrintable(id));
    return nullptr;
}

// Null when the pack has no such conversation, so a test can check for absence; packItemOfFile
// ends the run instead.
ContentPackItem *ConversationWindow::packItem(const QString &id) const
{
    for (ContentPackItem *item :
         m_window->getContentPack()->getItems(ruravor::Conversation::descriptor())) {
        if (item->id == id)
            return item;
    }
    return nullptr;
}

ContentPackItem *ConversationWindow::packItemOfFile(const QString &path) const
{
    for (ContentPackItem *item :
         m_window->getContentPack()->getItems(ruravor::Conversation::descriptor())) {
        // Canonical paths make two spellings of one file equal, such as through a symbolic link.
        // They are empty for a file that does not exist, so the path given must name an existing
        // one.
        if (QFileInfo(item->getFilePath()).canonicalFilePath()
            == QFileInfo(path).canonicalFilePath())
            return item;
    }
    qFatal("no conversation item of %s", qPrintable(path));
    return nullptr;
}

QTreeView *ConversationWindow::tree(ConversationEditor *editor) const
{
    return child<QTreeView>(editor, "nodesTreeView");
}

QModelIndex ConversationWindow::row(ConversationEditor *editor, const QString &text) const
{
    QAbstractItemModel *model = editor->conversationModel();
    // Asks for a single hit and takes the first in tree order, parents before their children. The
    // comparison ignores case, and without a hit the index is invalid.
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, text, 1,
                                               Qt::MatchRecursive | Qt::MatchStartsWith);
    return found.value(0);
}

void ConversationWindow::select(ConversationEditor *editor, const QString &text)
{
    const QModelIndex index = row(editor, text);
    QVERIFY2(index.isValid(), qPrintable(text));
    tree(editor)->setCurrentIndex(index);
}

ConversationEditor *ConversationWindow::newConversation(const QString &name)
{
    const QList<ConversationEditor *> before = m_window->findChildren<ConversationEditor *>();
    // Set up before the action is triggered, since the question for the name blocks until it is
    // answered.
    DialogScript asked({ DialogScript::typeAndAccept(name) });
    windowAction(*m_window, "actionNew_Conversation")->trigger();
    for (ConversationEditor *editor : m_window->findChildren<ConversationEditor *>())
        if (!before.contains(editor))
            return editor;
    return nullptr;
}

void ConversationWindow::press(ConversationEditor *editor, const char *button)
{
    auto *widget = child<QToolButton>(editor, button);
    // A disabled button swallows the click silently, so the test would otherwise fail somewhere
    // later.
    QVERIFY2(widget->isEnabled(), button);
    QTest::mouseClick(widget, Qt::LeftButton);
}

QStringList ConversationWindow::save(ConversationEditor *editor, const QStringList &more)
{
    // Lives only until this method returns, so it answers the boxes that open during the click and
    // none after it.
    BoxAnswers answers(more);
    QTest::mouseClick(child<QToolButton>(editor, "saveButton"), Qt::LeftButton);
    return answers.seen;
}

void ConversationWindow::checkAskedOnClose(ConversationEditor *editor)
{
    QVERIFY(editor->isModified());
    // Becomes null when the editor is destroyed, which lets the end of the method check that
    // without touching a deleted object.
    QPointer<ConversationEditor> guard(editor);
    {
        BoxAnswers answers({ "Cancel" });
        QVERIFY(!editor->close());
        // The question names the conversation: several may be open.
        const QString name = editor->windowTitle().section(QStringLiteral(" - "), 1).chopped(3);
        // The name is all that follows the first " - " in the title, less the last three
        // characters: "X - a - b[*]" gives "a - b". The separator may therefore occur in the name
        // itself.
        QCOMPARE(answers.seen,
                 QStringList({ "Confirm Discard | Are you sure you want to discard unsaved "
                               "changes to the conversation \""
                               + name + "\"?" }));
    }
    QVERIFY(editor->isVisible());
    // The first BoxAnswers ended with its block, so two of them never wait for the same box.
    BoxAnswers answers({ "Discard" });
    QVERIFY(editor->close());
    QCOMPARE(answers.seen.size(), 1);
    // Deletion may come only after close() has returned, so the event loop runs until the editor
    // is gone.
    QTRY_VERIFY(!guard);
}
