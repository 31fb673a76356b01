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
#include "interactioneditor.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propdefdocument.h"
#include "propeditor.h"
#include "propinstance.h"
#include "questitemeditor.h"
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
    void cleanupTestCase();
    void frameOfEveryEditor_data();
    void frameOfEveryEditor();
    void closeQuestion_data();
    void closeQuestion();
    void sheetsOfTheCharacterEditor_data();
    void sheetsOfTheCharacterEditor();

private:
    static void addKinds();
    // The editor of the kind open beside the window over a file of the example packs; null when
    // it did not open.
    QWidget *open(const QString &kind);
    // One edit as the user makes it, in the field the editor shows first.
    void edit(const QString &kind, QWidget *editor);
    // Gives the widget the focus inside its active window, as a click on it does.
    static void focus(QWidget *widget);
    ContentPackItem *item(const QString &id, const google::protobuf::Descriptor *type) const;
    QString story() const { return m_work->path() + "/examples/story"; }

    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
    QScopedPointer<MainWindow> m_window;
    CharEditor::TemplateSaver m_saver;
};

void TestDocumentViews::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
    Q_INIT_RESOURCE(editor);
    m_saver = CharEditor::saveAsTemplate;
    // The template over the editor's own file, without its dialog.
    CharEditor::saveAsTemplate = [](ruravor::CharacterInstance *, const QString &, PackContext *,
                                    const CharTemplateSave::OwnFile &own) {
        return own.document && DocumentController::instance()->save(own.document) ? 1 : 0;
    };
}

void TestDocumentViews::init()
{
    QVERIFY(openExampleWindow(DUSKWIREL_SOURCE_DIR, m_work, m_window, QSize(1300, 900)));
}

void TestDocumentViews::cleanup()
{
    // The editors beside the window first: one may hold another.
    QList<QPointer<QWidget>> editors;
    for (QWidget *widget : QApplication::topLevelWidgets())
        editors << widget;
    for (const QPointer<QWidget> &editor : std::as_const(editors)) {
        if (editor && DocumentView::of(editor))
            delete editor.data();
    }
    m_window.reset();
    Scratchpad::resetStatics();
    resetWindowTestState();
}

void TestDocumentViews::cleanupTestCase()
{
    CharEditor::saveAsTemplate = m_saver;
}

ContentPackItem *TestDocumentViews::item(const QString &id,
                                         const google::protobuf::Descriptor *type) const
{
    ContentPack *pack = m_window->getContentPack();
    return pack ? pack->itemFromIndex(pack->getItem(id, type)) : nullptr;
}

void TestDocumentViews::focus(QWidget *widget)
{
    QApplication::setActiveWindow(widget->window());
    QVERIFY(QTest::qWaitForWindowActive(widget->window()));
    widget->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), widget);
}

void TestDocumentViews::addKinds()
{
    QTest::addColumn<QString>("kind");
    // Whether the document stands for a file that another program may change.
    QTest::addColumn<bool>("file");
}

QWidget *TestDocumentViews::open(const QString &kind)
{
    QWidget *editor = nullptr;
    QString why;
    if (kind == "Conversation") {
        ConversationEditor::openConversation(
            item("dock_guard_greeting", ruravor::Conversation::descriptor()),
            m_window->sceneDocument(), m_window.data());
        editor = m_window->findChild<ConversationEditor *>();
    } else if (kind == "Topic") {
        ContentPackItem *topic = item("dockside", ruravor::Topic::descriptor());
        auto *document = new TopicDocument;
        document->setPack(topic->packId);
        if (!document->load(topic->getFilePath(), &why))
            qWarning() << why;
        auto *dialog = new TopicEditorDialog(document, m_window.data(), m_window.data());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setModal(false);
        editor = dialog;
    } else if (kind == "Quest Item") {
        QuestItemEditor::editQuestItem(item("harbor_pass", ruravor::ItemDef::descriptor()),
                                       m_window.data());
        editor = m_window->findChild<QuestItemEditor *>();
    } else if (kind == "Prop Definition") {
        ContentPackItem *crate = item("crate", ruravor::PropDef::descriptor());
        auto *document = new PropDefDocument;
        document->setPack(crate->packId);
        if (!document->load(crate->getFilePath(), &why))
            qWarning() << why;
        auto *dialog = new PropEditor(document, m_window.data());
        document->setParent(dialog);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        editor = dialog;
    } else if (kind == "Character") {
        auto *document = new CharacterInstanceDocument;
        document->setPack(m_window->getActiveProjectId());
        if (!document->load(story() + "/data/chars/dock_guard.ch_inst.txt", &why))
            qWarning() << why;
        auto *dialog = new CharEditor(document, "dock_guard", m_window.data(),
                                      m_window->sceneDocument(), m_window.data());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        editor = dialog;
    } else if (kind == "Interaction") {
        PropInstance *prop = m_window->getMapView()->sceneMap()->propInstances().value(0);
        auto *dialog = new InteractionEditor(m_window->sceneDocument(), prop, m_window.data(),
                                             m_window.data());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        editor = dialog;
    } else if (kind == "Scratchpad") {
        // Saved once, so that the values have a file another program can change.
        ScratchpadDocument *pad = Scratchpad::document();
        pad->setPack(m_window->getActiveProjectId(), m_window->getActiveProjectPath());
        if (!DocumentController::instance()->saveAs(
                pad, story() + "/data/scratchpad/night" + ScratchpadDocument::fileSuffix()))
            qWarning() << "the scratchpad was not saved";
        editor = Scratchpad::openBeside(m_window.data(), m_window->sceneDocument(), {});
    }
    if (!editor)
        return nullptr;
    editor->show();
    if (!QTest::qWaitForWindowExposed(editor))
        return nullptr;
    return editor;
}

void TestDocumentViews::edit(const QString &kind, QWidget *editor)
{
    const auto type = [editor](const char *name, const QString &text) {
        auto *field = editor->findChild<QLineEdit *>(name);
        QVERIFY2(field, name);
        focus(field);
        field->end(false);
        QTest::keyClicks(field, text);
    };
    if (kind == "Conversation")
        type("nameLineEdit", " at the gate");
    else if (kind == "Topic")
        type("titleLineEdit", " at night");
    else if (kind == "Quest Item")
        type("nameEdit", " copy");
    else if (kind == "Character")
        type("characterNameLineEdit", " Mine");
    else if (kind == "Interaction") {
        auto *types = editor->findChild<QComboBox *>("InteractionTypeBox");
        focus(types);
        QTest::keyClick(types, Qt::Key_Down);
    } else if (kind == "Scratchpad") {
        auto *money = editor->findChild<QSpinBox *>("nuyenBox");
        focus(money);
        QTest::keyClick(money, Qt::Key_Up);
    } else if (kind == "Prop Definition") {
        // Its rows are a property sheet's: the edit goes in as the sheet's does.
        auto *editorOf = static_cast<PropEditor *>(editor);
        PropDefDocument *document = editorOf->document();
        document->edit("Change UI Name", "ui_name",
                       [document] { document->mutableDefinition()->set_ui_name("Big Crate"); });
        focus(editor);
        QTest::keyClick(editor, Qt::Key_Shift);
    }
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
    QAction *undo = windowAction(*m_window, "actionUndo");
    QCOMPARE(undo->text(), "&Undo " + steps->undoText());
    QUndoView *history = m_window->findChild<QUndoView *>();
    QVERIFY(history);
    QCOMPARE(history->stack(), steps);
    const int index = steps->index();
    undo->trigger();
    QCOMPARE(steps->index(), index - 1);
    windowAction(*m_window, "actionRedo")->trigger();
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
    const int sceneSteps = m_window->sceneDocument()->undoStack()->count();
    edit(kind, editor);
    QTRY_VERIFY(editor->isWindowModified());

    if (kind == "Scratchpad") {
        // Its own close asks nothing.
        editor->close();
        QTRY_VERIFY(!editor);
        QCOMPARE(questions->asked, QStringList());
        const bool closed = m_window->close();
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
        QCOMPARE(m_window->sceneDocument()->undoStack()->count(), sceneSteps);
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

    const QString path = m_work->path() + "/examples/base/data/chars/" + file;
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

QTEST_MAIN(TestDocumentViews)
#include "tst_documentviews.moc"
