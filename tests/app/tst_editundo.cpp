// Edit > Undo and Redo are the undo group's: their texts name the step of the history the focus
// is in (the scene's from the map, a conversation's from its editor, the file steps from a dock
// of no document), the keys act on that history alone, and nothing is undone under a step
// being made.
#include "appfixtures.h"
#include "contentbrowserview.h"
#include "contentpackregistry.h"
#include "conversationeditor.h"
#include "dialogscript.h"
#include "documentregistry.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propinstance.h"
#include "scenedocument.h"
#include "storydataview.h"
#include "testfiles.h"
#include "tile.h"
#include "treeclicks.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <QUndoGroup>
#include <QUndoStack>
#include <QtTest>

class TestEditUndo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void editMenuNamesTheFocusedStep();
    void keysUndoOnTheFocusedHistoryOnly();
    void nothingIsUndoneUnderADrag();
    void readOnlyPackKeepsItsFiles();
    void renameFromStoryDataIsUndoneThere();
    void closedFileRenameAfterAMapRenameIsUndoneThere();

private:
    QString story() const { return m_work->path() + "/examples/story"; }
    QString topicFile() const { return story() + "/data/topics/dockside.topic.txt"; }
    MapView *view() const { return m_window->getMapView(); }
    QUndoStack *sceneSteps() const { return m_window->sceneDocument()->undoStack(); }
    QUndoStack *fileSteps() const { return DocumentRegistry::instance()->fileSteps(); }
    QAction *undo() const { return windowAction(*m_window, "actionUndo"); }
    QAction *redo() const { return windowAction(*m_window, "actionRedo"); }
    PropInstance *crate() const;
    // Gives the widget the focus inside the active window, as a click on it does.
    void focus(QWidget *widget);
    QTreeView *storyTree() const;
    QAction *storyEntry(const QString &path, const char *entry) const;
    // The crate selected and moved one cell by a key: one step of the scene.
    void moveCrate();
    // The topic deleted from Story Data: one of the file steps.
    void deleteTopic();
    // The dock guard's conversation opened from Story Data and its name typed.
    ConversationEditor *editConversation();

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
};

void TestEditUndo::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
}

void TestEditUndo::init()
{
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window, QSize(1300, 900)));
    QVERIFY(view());
    fileSteps()->clear();
}

void TestEditUndo::cleanup()
{
    m_window.reset();
    fileSteps()->clear();
    resetWindowTestState();
}

PropInstance *TestEditUndo::crate() const
{
    for (PropInstance *prop : std::as_const(view()->sceneMap()->propInstances())) {
        if (prop->familyName() == QLatin1String("crate"))
            return prop;
    }
    return nullptr;
}

void TestEditUndo::focus(QWidget *widget)
{
    QApplication::setActiveWindow(widget->window());
    QVERIFY(QTest::qWaitForWindowActive(widget->window()));
    widget->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), widget);
}

QTreeView *TestEditUndo::storyTree() const
{
    auto *frame = m_window->findChild<QDockWidget *>(QStringLiteral("storyDataDockWidget"));
    frame->show();
    frame->raise();
    return frame->findChild<QTreeView *>();
}

QAction *TestEditUndo::storyEntry(const QString &path, const char *entry) const
{
    storyTree();
    return dockEntryOf(m_window->findChild<StoryDataView *>(QStringLiteral("storyDataView")), path,
                       entry);
}

void TestEditUndo::moveCrate()
{
    PropInstance *prop = crate();
    QVERIFY(prop);
    const QPoint at = view()->mapFromScene(mapTileOf(prop)->sceneBoundingRect().center());
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    focus(view());
    const int steps = sceneSteps()->count();
    QTest::keyClick(view(), Qt::Key_Right);
    QCOMPARE(sceneSteps()->count(), steps + 1);
}

void TestEditUndo::deleteTopic()
{
    QAction *remove = storyEntry(topicFile(), "actionDelete");
    QVERIFY(remove);
    SeenBox question;
    DialogScript script({ answerBox(&question, "Yes") });
    remove->trigger();
    QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
    QVERIFY(!QFileInfo::exists(topicFile()));
    QCOMPARE(fileSteps()->count(), 1);
}

ConversationEditor *TestEditUndo::editConversation()
{
    if (!doubleClickRow(storyTree(), { "Dock Guard Greeting", "dock_guard_greeting" }))
        return nullptr;
    ConversationEditor *editor = nullptr;
    if (!QTest::qWaitFor([&] {
            return (editor = m_window->findChild<ConversationEditor *>()) && editor->isVisible();
        }))
        return nullptr;
    auto *name = editor->findChild<QLineEdit *>("nameLineEdit");
    focus(name);
    QTest::keyClicks(name, QStringLiteral(" at the gate"));
    return editor->undoStack()->canUndo() ? editor : nullptr;
}

void TestEditUndo::editMenuNamesTheFocusedStep()
{
    // The form's places hold the group's actions, one object in the menu and the tool bar.
    auto *edit = m_window->menuBar()->findChild<QMenu *>("menuEdit");
    auto *tools = m_window->findChild<QToolBar *>("FileActionsToolbar");
    QVERIFY(edit->actions().contains(undo()) && tools->actions().contains(undo()));
    QVERIFY(edit->actions().contains(redo()) && tools->actions().contains(redo()));
    QVERIFY(!undo()->icon().isNull() && !redo()->icon().isNull());
    QCOMPARE(undo()->text(), QStringLiteral("&Undo"));
    QVERIFY(!undo()->isEnabled());

    moveCrate();
    QCOMPARE(undo()->text(), QStringLiteral("&Undo Move"));
    QVERIFY(undo()->isEnabled());
    deleteTopic();
    ConversationEditor *editor = editConversation();
    QVERIFY(editor);
    const QString conversationStep = editor->undoStack()->undoText();
    QVERIFY(!conversationStep.isEmpty());

    // Each focus move picks the history of the widget focused, and Redo goes with it.
    const QString deleteStep = fileSteps()->undoText();
    QVERIFY(deleteStep.startsWith("Delete"));
    QCOMPARE(undo()->text(), "&Undo " + conversationStep);
    focus(storyTree());
    QCOMPARE(undo()->text(), "&Undo " + deleteStep);
    focus(view());
    QCOMPARE(undo()->text(), QStringLiteral("&Undo Move"));
    undo()->trigger();
    QCOMPARE(redo()->text(), QStringLiteral("&Redo Move"));
    QVERIFY(redo()->isEnabled());
    focus(editor->findChild<QTreeView *>("nodesTreeView"));
    QCOMPARE(undo()->text(), "&Undo " + conversationStep);
    QVERIFY(!redo()->isEnabled());
    QCOMPARE(redo()->text(), QStringLiteral("&Redo"));
    // The window's tool bar is the scene's, as the window itself is.
    focus(m_window->findChild<QToolBar *>("SceneActionsToolbar")->findChild<QSpinBox *>());
    QCOMPARE(redo()->text(), QStringLiteral("&Redo Move"));
}

void TestEditUndo::keysUndoOnTheFocusedHistoryOnly()
{
    moveCrate();
    PropInstance *prop = crate();
    const QVector3 moved = prop->position();
    deleteTopic();
    ConversationEditor *editor = editConversation();
    QVERIFY(editor);
    QUndoStack *conversationSteps = editor->undoStack();
    auto *name = editor->findChild<QLineEdit *>("nameLineEdit");
    const int sceneIndex = sceneSteps()->index();

    // In the conversation: its own step back, the scene and the file left.
    auto *nodes = editor->findChild<QTreeView *>("nodesTreeView");
    focus(nodes);
    QTest::keyClick(nodes, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!conversationSteps->canUndo());
    QVERIFY(!name->text().contains("at the gate"));
    QCOMPARE(sceneSteps()->index(), sceneIndex);
    QVERIFY(!QFileInfo::exists(topicFile()));

    // In Story Data: the file comes back, the rest stays.
    QTreeView *tree = storyTree();
    focus(tree);
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(QFileInfo::exists(topicFile()));
    QCOMPARE(sceneSteps()->index(), sceneIndex);
    QCOMPARE(prop->position(), moved);
    QVERIFY(!conversationSteps->canUndo() && conversationSteps->canRedo());

    // On the map: the move back; Redo's keys take it forward again.
    focus(view());
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(sceneSteps()->index(), sceneIndex - 1);
    QVERIFY(prop->position() != moved);
    QVERIFY(QFileInfo::exists(topicFile()));
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(prop->position(), moved);
    QVERIFY(!conversationSteps->canUndo());
    QCOMPARE(fileSteps()->index(), 0);
}

void TestEditUndo::nothingIsUndoneUnderADrag()
{
    moveCrate();
    PropInstance *prop = crate();
    const QVector3 before = prop->position();
    const int index = sceneSteps()->index();
    QVERIFY(undo()->isEnabled());

    // The press on the selected crate begins the move; its first change is still to come.
    const QPoint on = view()->mapFromScene(mapTileOf(prop)->sceneBoundingRect().center());
    QTest::mousePress(view()->viewport(), Qt::LeftButton, Qt::NoModifier, on);
    QVERIFY(m_window->sceneDocument()->inMacro());
    QVERIFY(!undo()->isEnabled() && !redo()->isEnabled());
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    undo()->trigger();
    QCOMPARE(sceneSteps()->index(), index);
    QCOMPARE(prop->position(), before);
    // Nor does a focus move hand the keys another history meanwhile.
    focus(storyTree());
    QCOMPARE(DocumentRegistry::instance()->undoGroup()->activeStack(), sceneSteps());
    QVERIFY(!undo()->isEnabled());

    QTest::mouseEvent(QTest::MouseMove, view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      on + QPoint(-40, 20));
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, Qt::NoModifier, on + QPoint(-40, 20));
    QVERIFY(!m_window->sceneDocument()->inMacro());
    QCOMPARE(sceneSteps()->index(), index + 1);
    QVERIFY(prop->position() != before);
    // Released, Undo follows the focus again: Story Data has nothing to take back.
    QCOMPARE(DocumentRegistry::instance()->undoGroup()->activeStack(), fileSteps());
    QVERIFY(!undo()->isEnabled());
    focus(view());
    QCOMPARE(undo()->text(), "&Undo " + sceneSteps()->undoText());
    undo()->trigger();
    QCOMPARE(prop->position(), before);
    QCOMPARE(sceneSteps()->index(), index);
}

void TestEditUndo::readOnlyPackKeepsItsFiles()
{
    // Opened read-only while its project file says otherwise: the registry's word holds.
    (*ContentPackRegistry())[m_window->getActiveProjectId()].readOnly = true;
    QVERIFY(!IsContentPackWritable(m_window->getActiveProjectId(), false));
    const QByteArray topic = readFile(topicFile());
    QAction *rename = storyEntry(topicFile(), "actionRename");
    QAction *remove = storyEntry(topicFile(), "actionDelete");
    QVERIFY(rename && remove);
    QVERIFY(!rename->isEnabled());
    QVERIFY(!remove->isEnabled());
    // Delete's key on the row meets the same refusal.
    QTreeView *tree = storyTree();
    focus(tree);
    tree->setCurrentIndex(dockRowOf(
        m_window->findChild<StoryDataView *>(QStringLiteral("storyDataView")), topicFile()));
    DialogScript noBox({});
    QTest::keyClick(tree, Qt::Key_Delete);
    QVERIFY(noBox.done());
    QCOMPARE(readFile(topicFile()), topic);
    QCOMPARE(fileSteps()->count(), 0);
}

// A rename from Story Data is a step of the open scene that follows it: Undo, Ctrl+Z and the
// tool bar's Undo take it back from Story Data itself, without a click on the map first; a
// later file step there takes Undo back to the file steps.
void TestEditUndo::renameFromStoryDataIsUndoneThere()
{
    const QString map = story() + "/data/maps/dockside.qvm.txt";
    const QString renamed = story() + "/data/maps/dockside_quay.qvm.txt";
    QTreeView *tree = storyTree();
    focus(tree);
    QVERIFY(!undo()->isEnabled());
    QAction *rename = storyEntry(map, "actionRename");
    QVERIFY(rename);
    {
        SeenBox question;
        DialogScript script(
            { DialogScript::typeAndAccept("dockside_quay"), answerBox(&question, "Yes") });
        rename->trigger();
        QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
    }
    QVERIFY(QFileInfo::exists(renamed) && !QFileInfo::exists(map));
    focus(tree);
    QCOMPARE(DocumentRegistry::instance()->undoGroup()->activeStack(), sceneSteps());
    QVERIFY(undo()->isEnabled());
    QCOMPARE(undo()->text(), "&Undo " + sceneSteps()->undoText());
    auto *tools = m_window->findChild<QToolBar *>("FileActionsToolbar");
    QVERIFY(tools->widgetForAction(undo())->isEnabled());

    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(QFileInfo::exists(map) && !QFileInfo::exists(renamed));
    focus(tree);
    QCOMPARE(redo()->text(), "&Redo " + sceneSteps()->redoText());
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(QFileInfo::exists(renamed));

    // A delete of a file no document holds is Story Data's own step again.
    deleteTopic();
    focus(tree);
    QCOMPARE(DocumentRegistry::instance()->undoGroup()->activeStack(), fileSteps());
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(QFileInfo::exists(topicFile()));
    QVERIFY(QFileInfo::exists(renamed));
}

// The map renamed from Story Data and undone there, a rename of a file no document holds
// (the conversation) from Story Data is what Ctrl+Z and Edit > Undo take back next, with
// no click in between: in the window Edit offered the scene's "Redo Rename" and Undo was
// off until a row was clicked.
void TestEditUndo::closedFileRenameAfterAMapRenameIsUndoneThere()
{
    const QString map = story() + "/data/maps/dockside.qvm.txt";
    const QString convo = story() + "/data/convos/dock_guard_greeting.convo.txt";
    const QString convoRenamed = story() + "/data/convos/dock_guard_hello.convo.txt";
    QTreeView *tree = storyTree();
    focus(tree);
    const auto renameFrom = [&](const QString &path, const char *name) {
        QAction *rename = storyEntry(path, "actionRename");
        QVERIFY(rename);
        SeenBox question;
        DialogScript script({ DialogScript::typeAndAccept(name), answerBox(&question, "Yes") });
        rename->trigger();
        QVERIFY2(script.done(), qPrintable(script.texts().join('\n')));
    };
    renameFrom(map, "dockside_quay");
    focus(tree);
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(QFileInfo::exists(map));
    QVERIFY(QFileInfo::exists(convo));
    focus(tree);
    renameFrom(convo, "dock_guard_hello");
    QVERIFY(QFileInfo::exists(convoRenamed));
    // What Edit > Undo offers once the question has gone, before any click.
    QVERIFY2(DocumentRegistry::instance()->undoGroup()->activeStack() != sceneSteps(),
             "Edit > Undo is still the scene's, which the map rename was handed");
    QCOMPARE(DocumentRegistry::instance()->undoGroup()->activeStack(), fileSteps());
    QVERIFY(undo()->isEnabled());
    // The focus comes back to the tree as the question closes (the offscreen platform leaves
    // it nowhere).
    focus(tree);
    QCOMPARE(DocumentRegistry::instance()->undoGroup()->activeStack(), fileSteps());
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(QFileInfo::exists(convo) && !QFileInfo::exists(convoRenamed));
}

QTEST_MAIN(TestEditUndo)
#include "tst_editundo.moc"
