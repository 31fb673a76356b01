// Every editor of a document has its frame from one view base: the bar that tells of another
// program's change of its file, the history that Edit > Undo and the Undo History follow while
// it has the focus, the title's modified mark, and the close question with its three answers.
#include "appfixtures.h"
#include "characterinstancedocument.h"
#include "charactersheetdocument.h"
#include "chareditor.h"
#include "contentpack.h"
#include "contentpackitem.h"
#include "conversationeditor.h"
#include "documentchangebar.h"
#include "documentcontroller.h"
#include "documentcontrollerchecks.h"
#include "documentregistry.h"
#include "documentview.h"
#include "editorsbeside.h"
#include "interactioneditor.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propdefdocument.h"
#include "propeditor.h"
#include "propinstance.h"
#include "questitemeditor.h"
#include "qvector3.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scratchpad.h"
#include "scratchpaddocument.h"
#include "testfiles.h"
#include "topicdocument.h"
#include "topiceditordialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUndoView>
#include <QtTest>

class TestDocumentViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void frameOfEveryEditor_data();
    void frameOfEveryEditor();
    void closeQuestion_data();
    void closeQuestion();
    void sheetsOfTheCharacterEditor_data();
    void sheetsOfTheCharacterEditor();
    void sceneViews_data();
    void sceneViews();

private:
    static void addKinds();

    EditorsBeside m_editors;
    QWidget *open(const QString &kind) { return m_editors.open(kind); }
    void edit(const QString &kind, QWidget *editor) { m_editors.edit(kind, editor); }
    static void focus(QWidget *widget) { EditorsBeside::focus(widget); }
};

void TestDocumentViews::initTestCase()
{
    m_editors.setUpHome();
}

void TestDocumentViews::init()
{
    m_editors.openWindow(DUSKWIREL_SOURCE_DIR);
}

void TestDocumentViews::cleanup()
{
    m_editors.closeWindow();
}

void TestDocumentViews::addKinds()
{
    QTest::addColumn<QString>("kind");
    // Whether the document stands for a file that another program may change.
    QTest::addColumn<bool>("file");
}

void TestDocumentViews::frameOfEveryEditor_data()
{
    addKinds();
    QTest::newRow("conversation") << "Conversation" << true;
    QTest::newRow("topic") << "Topic" << true;
    QTest::newRow("quest item") << "Quest Item" << true;
    QTest::newRow("prop definition") << "Prop Definition" << true;
    QTest::newRow("character") << "Character" << true;
    QTest::newRow("interaction") << "Interaction" << false;
    QTest::newRow("scratchpad") << "Scratchpad" << true;
}

// Opened, edited, its history followed from the window, told of another program's change of
// its file, and saved: each through the one base.
void TestDocumentViews::frameOfEveryEditor()
{
    QFETCH(QString, kind);
    QFETCH(bool, file);
    ScriptedQuestionsInPlace questions;
    questions->saveOver = true;
    QWidget *editor = open(kind);
    QVERIFY(editor);
    DocumentView *view = DocumentView::of(editor);
    QVERIFY(view && view->document());
    Document *document = view->document();
    QVERIFY(!editor->isWindowModified());
    QVERIFY(editor->windowTitle().contains("[*]"));

    edit(kind, editor);
    QTRY_VERIFY(editor->isWindowModified());
    QVERIFY(document->isModified());
    QUndoStack *steps = document->undoStack();
    QVERIFY(steps->canUndo());

    // The history the window's Undo and its Undo History act on is the editor's.
    DocumentRegistry *registry = DocumentRegistry::instance();
    QTRY_COMPARE(registry->activeDocument(), document);
    QCOMPARE(registry->undoGroup()->activeStack(), steps);
    QAction *undo = windowAction(*m_editors.window(), "actionUndo");
    QCOMPARE(undo->text(), "&Undo " + steps->undoText());
    QUndoView *history = m_editors.window()->findChild<QUndoView *>();
    QVERIFY(history);
    QCOMPARE(history->stack(), steps);
    const int index = steps->index();
    undo->trigger();
    QCOMPARE(steps->index(), index - 1);
    windowAction(*m_editors.window(), "actionRedo")->trigger();
    QCOMPARE(steps->index(), index);
    QTRY_VERIFY(editor->isWindowModified());

    // Another program writes the file: the bar offers Reload and Keep Mine.
    DocumentChangeBar *bar = view->bar();
    QCOMPARE(bar != nullptr, file);
    if (file) {
        QVERIFY(!bar->isVisible());
        const QString path = document->filePath();
        QVERIFY(!path.isEmpty());
        writeFile(path, readFile(path) + "\n# changed by another program\n");
        DocumentController::instance()->checkFiles();
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->text(), QStringLiteral("The file was changed on disk."));
        auto *keep = bar->findChild<QPushButton *>("keepMineButton");
        QVERIFY(keep->isVisible());
        keep->click();
        QVERIFY(!bar->isVisible());
        QVERIFY(editor->isWindowModified());

        // Saved, the mark goes.
        QVERIFY(DocumentController::instance()->save(document, editor));
        QTRY_VERIFY(!editor->isWindowModified());
        QVERIFY(!readFile(path).contains("changed by another program"));
    }
}

void TestDocumentViews::closeQuestion_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer");
    using Answer = DocumentQuestions::CloseAnswer;
    const QList<QPair<const char *, Answer>> answers = {
        { "Cancel keeps the editor", Answer::Cancel },
        { "Discard drops the edits", Answer::Discard },
        { "Save writes them", Answer::Save },
    };
    for (const char *kind :
         { "Conversation", "Topic", "Quest Item", "Prop Definition", "Character", "Interaction" }) {
        for (const auto &[text, answer] : answers)
            QTest::addRow("%s: %s", kind, text) << kind << int(answer);
    }
    // The scratchpad's values outlive its dialog: the window's close asks about them; its Save
    // asks a file name first.
    QTest::addRow("Scratchpad: Cancel keeps the window") << "Scratchpad" << int(Answer::Cancel);
    QTest::addRow("Scratchpad: Discard drops the values") << "Scratchpad" << int(Answer::Discard);
}

void TestDocumentViews::closeQuestion()
{
    QFETCH(QString, kind);
    QFETCH(int, answer);
    const auto given = DocumentQuestions::CloseAnswer(answer);
    ScriptedQuestionsInPlace questions;
    questions->closeAnswer = given;
    questions->saveOver = true;
    QPointer<QWidget> editor = open(kind);
    QVERIFY(editor);
    QPointer<Document> document = DocumentView::of(editor)->document();
    const QString path = document->filePath();
    const QByteArray before = path.isEmpty() ? QByteArray() : readFile(path);
    const int sceneSteps = m_editors.window()->sceneDocument()->undoStack()->count();
    edit(kind, editor);
    QTRY_VERIFY(editor->isWindowModified());

    if (kind == "Scratchpad") {
        // Its own close asks nothing.
        editor->close();
        QTRY_VERIFY(!editor);
        QCOMPARE(questions->asked, QStringList());
        const bool closed = m_editors.window()->close();
        QCOMPARE(questions->asked, QStringList { "close" });
        QCOMPARE(closed, given != DocumentQuestions::CloseAnswer::Cancel);
        QCOMPARE(Scratchpad::hasUnsavedEdits(), given == DocumentQuestions::CloseAnswer::Cancel);
        QCOMPARE(readFile(path), before);
        return;
    }

    int finished = -1;
    if (auto *dialog = qobject_cast<QDialog *>(editor.data()))
        connect(dialog, &QDialog::finished, this, [&finished](int result) { finished = result; });
    editor->close();
    QVERIFY(!questions->asked.isEmpty());
    QCOMPARE(questions->asked.first(), QStringLiteral("close"));
    switch (given) {
    case DocumentQuestions::CloseAnswer::Cancel:
        QVERIFY(editor && editor->isVisible());
        QVERIFY(document->isModified());
        QCOMPARE(path.isEmpty() ? QByteArray() : readFile(path), before);
        break;
    case DocumentQuestions::CloseAnswer::Discard:
        QTRY_VERIFY(!editor || !editor->isVisible());
        QCOMPARE(path.isEmpty() ? QByteArray() : readFile(path), before);
        QCOMPARE(m_editors.window()->sceneDocument()->undoStack()->count(), sceneSteps);
        break;
    case DocumentQuestions::CloseAnswer::Save:
        QTRY_VERIFY(!editor || !editor->isVisible());
        if (path.isEmpty()) {
            // The interaction's Save is Apply: the dialog is accepted, for its caller to store.
            QCOMPARE(finished, int(QDialog::Accepted));
        } else {
            QVERIFY(readFile(path) != before);
        }
        break;
    }
}

void TestDocumentViews::sheetsOfTheCharacterEditor_data()
{
    QTest::addColumn<QString>("file"); // below the base pack's data/chars
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QByteArray>("was");
    QTest::addColumn<QByteArray>("now");
    QTest::newRow("character sheet")
        << "guard.ch_sht.txt"
        << "sheetChangeBar" << QByteArray("body: 4") << QByteArray("body: 6");
    QTest::newRow("equipment sheet")
        << "guard_kit.eq_sht.txt"
        << "equipmentSheetChangeBar" << QByteArray("\"pistol\"") << QByteArray("\"lantern\"");
}

// The sheets the character editor shows are documents of their files: another program's change
// is seen through the watch alone, told above the sheets and read into the form, under the
// character's own edits, which stay unsaved on the character's history; closing asks about the
// character only, and leaves the sheet as the other program wrote it.
void TestDocumentViews::sheetsOfTheCharacterEditor()
{
    QFETCH(QString, file);
    QFETCH(QString, bar);
    QFETCH(QByteArray, was);
    QFETCH(QByteArray, now);
    ScriptedQuestionsInPlace questions;
    questions->closeAnswer = DocumentQuestions::CloseAnswer::Discard;
    auto *editor = qobject_cast<CharEditor *>(open("Character"));
    QVERIFY(editor);
    auto *told = editor->findChild<DocumentChangeBar *>(bar);
    // On the page of its sheet.
    QVERIFY(told && told->isHidden());
    edit("Character", editor);
    QTRY_VERIFY(editor->isWindowModified());
    auto *name = editor->findChild<QLineEdit *>("characterNameLineEdit");
    const QString typed = name->text();
    Document *character = editor->document();

    const QString path = m_editors.work() + "/examples/base/data/chars/" + file;
    const QByteArray theirs = readFile(path).replace(was, now);
    QVERIFY(writeFile(path, theirs));
    QTRY_VERIFY(!told->isHidden());
    QVERIFY2(told->text().contains("read again"), qPrintable(told->text()));
    if (bar == "sheetChangeBar") {
        QCOMPARE(editor->findChild<QSpinBox *>("bodySpinBox")->value(), 6);
    } else {
        auto *tree = editor->findChild<QTreeWidget *>("equipSheetTree");
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), "lantern");
    }
    QCOMPARE(name->text(), typed);
    QVERIFY(character->isModified());
    QVERIFY(editor->isWindowModified());
    focus(name);
    QTRY_COMPARE(DocumentRegistry::instance()->activeDocument(), character);

    QPointer<QWidget> shown = editor;
    editor->close();
    QCOMPARE(questions->asked, QStringList { "close" });
    QTRY_VERIFY(!shown || !shown->isVisible());
    QCOMPARE(readFile(path), theirs);
}

void TestDocumentViews::sceneViews_data()
{
    QTest::addColumn<int>("answer");
    using Answer = DocumentQuestions::CloseAnswer;
    QTest::newRow("Cancel keeps the window") << int(Answer::Cancel);
    QTest::newRow("Discard drops the edit") << int(Answer::Discard);
    QTest::newRow("Save writes the scene") << int(Answer::Save);
}

// The scene's views (the map and its docks) have the frame too: the bar over the map, the
// window's Undo and Undo History on the scene's steps while the map has the focus, the title's
// mark, and the window's close asking through the same question.
void TestDocumentViews::sceneViews()
{
    QFETCH(int, answer);
    const auto given = DocumentQuestions::CloseAnswer(answer);
    ScriptedQuestionsInPlace questions;
    questions->closeAnswer = given;
    SceneDocument *scene = m_editors.window()->sceneDocument();
    MapView *map = m_editors.window()->getMapView();
    QVERIFY(map);
    DocumentView *view = DocumentView::of(map);
    QVERIFY(view && view->document() == scene && view->bar());
    for (const char *dock : { "sceneDataDockWidget", "sceneContentsDockWidget" }) {
        auto *widget = m_editors.window()->findChild<QWidget *>(dock);
        QVERIFY2(widget && DocumentView::of(widget), dock);
        QCOMPARE(DocumentView::of(widget)->document(), scene);
    }
    QVERIFY(!m_editors.window()->isWindowModified());
    QVERIFY(m_editors.window()->windowTitle().contains("[*]"));

    const QString path = scene->filePath();
    const QByteArray before = readFile(path);
    SceneDocument::State was = scene->takeState();
    PropInstance *prop = scene->sceneMap()->propInstances().first();
    const QVector3 at = prop->position;
    prop->setPosition(QVector3(at.x + 1, at.y, at.z));
    scene->pushStateStep(QStringLiteral("Move Props"), std::move(was));
    QTRY_VERIFY(m_editors.window()->isWindowModified());

    focus(map);
    QUndoStack *steps = scene->undoStack();
    QTRY_COMPARE(DocumentRegistry::instance()->activeDocument(), scene);
    QAction *undo = windowAction(*m_editors.window(), "actionUndo");
    QCOMPARE(undo->text(), QStringLiteral("&Undo Move Props"));
    QCOMPARE(m_editors.window()->findChild<QUndoView *>()->stack(), steps);
    undo->trigger();
    QTRY_VERIFY(!m_editors.window()->isWindowModified());
    windowAction(*m_editors.window(), "actionRedo")->trigger();
    QTRY_VERIFY(m_editors.window()->isWindowModified());

    // Another program's change of the scene's file, seen by the watch alone.
    DocumentChangeBar *bar = view->bar();
    QVERIFY(bar->isHidden());
    const QByteArray theirs = before + "\n# changed by another program\n";
    QVERIFY(writeFile(path, theirs));
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isHidden(), 3000);
    QCOMPARE(bar->text(), QStringLiteral("The file was changed on disk."));
    bar->findChild<QPushButton *>("keepMineButton")->click();
    QVERIFY(bar->isHidden());
    QVERIFY(m_editors.window()->isWindowModified());

    const bool closed = m_editors.window()->close();
    QCOMPARE(questions->asked, QStringList { "close" });
    QCOMPARE(closed, given != DocumentQuestions::CloseAnswer::Cancel);
    switch (given) {
    case DocumentQuestions::CloseAnswer::Cancel:
        QVERIFY(scene->isModified());
        QCOMPARE(readFile(path), theirs);
        break;
    case DocumentQuestions::CloseAnswer::Discard:
        QCOMPARE(readFile(path), theirs);
        break;
    case DocumentQuestions::CloseAnswer::Save:
        // Kept over their change: written without asking again.
        QVERIFY(!scene->isModified());
        QVERIFY(!readFile(path).contains("changed by another program"));
        break;
    }
}

QTEST_MAIN(TestDocumentViews)
#include "tst_documentviews.moc"
