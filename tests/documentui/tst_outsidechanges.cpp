// Another program's change of an open editor's file, as many editors and version control make
// it, seen through the watch alone while another window is active: the bar, Reload and its
// question, Keep Mine, Undo of the reload into the edits before it, and the bytes on disk.
#include "appfixtures.h"
#include "chareditor.h"
#include "documentchangebar.h"
#include "documentcontroller.h"
#include "documentcontrollerchecks.h"
#include "documentview.h"
#include "editorsbeside.h"
#include "mainwindow.h"
#include "propdefdocument.h"
#include "propeditor.h"
#include "scratchpad.h"
#include "testfiles.h"

#include <cstdio>

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

class TestOutsideChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void seenByTheWatch_data();
    void seenByTheWatch();
    void reloadAsksAndUndoes_data();
    void reloadAsksAndUndoes();
    void reloadOfTheContentHeld_data();
    void reloadOfTheContentHeld();
    void sheetsSeenByTheWatch_data();
    void sheetsSeenByTheWatch();
    void unreadableFileTellsNoFullPath_data();
    void unreadableFileTellsNoFullPath();

private:
    // Whether the editor shows the edit of edit().
    static bool showsEdit(const QString &kind, QWidget *editor);
    // Whether the kind's history before a reload stays under it (its steps put whole states
    // back); the others keep the reload's own step, which goes back to the edits.
    static bool keepsHistory(const QString &kind)
    {
        return kind != "Conversation" && kind != "Scene";
    }
    static const QStringList &kinds();
    static const QStringList &patterns();
    // What another program does to path, leaving bytes there (nothing for a deletion).
    static bool outside(const QString &pattern, const QString &path, const QByteArray &bytes);

    EditorsBeside m_editors;
    QWidget *open(const QString &kind) { return m_editors.open(kind); }
    void edit(const QString &kind, QWidget *editor) { m_editors.edit(kind, editor); }
    static void focus(QWidget *widget) { EditorsBeside::focus(widget); }
};

void TestOutsideChanges::initTestCase()
{
    m_editors.setUpHome();
}

void TestOutsideChanges::init()
{
    m_editors.openWindow(DUSKWIREL_SOURCE_DIR);
}

void TestOutsideChanges::cleanup()
{
    m_editors.closeWindow();
}

const QStringList &TestOutsideChanges::kinds()
{
    static const QStringList all { "Topic",     "Quest Item", "Prop Definition",
                                   "Character", "Scratchpad", "Conversation",
                                   "Scene" };
    return all;
}

const QStringList &TestOutsideChanges::patterns()
{
    static const QStringList all { "write in place",
                                   "rename over",
                                   "delete",
                                   "delete, write after 300 ms",
                                   "move aside, write",
                                   "folder moved aside, written anew",
                                   "folder deleted, written anew" };
    return all;
}

bool TestOutsideChanges::showsEdit(const QString &kind, QWidget *editor)
{
    const auto ends = [editor](const char *name, const QString &text) {
        auto *field = editor->findChild<QLineEdit *>(name);
        return field && field->text().endsWith(text);
    };
    if (kind == "Conversation")
        return ends("nameLineEdit", " at the gate");
    if (kind == "Topic")
        return ends("titleLineEdit", " at night");
    if (kind == "Quest Item")
        return ends("nameEdit", " copy");
    if (kind == "Character")
        return ends("characterNameLineEdit", " Mine");
    if (kind == "Prop Definition") {
        return static_cast<PropEditor *>(editor)->document()->definition().ui_name() == "Big Crate";
    }
    // The others' fields are read from their document at each step.
    return true;
}

bool TestOutsideChanges::outside(const QString &pattern, const QString &path,
                                 const QByteArray &bytes)
{
    if (pattern == "write in place")
        return writeFile(path, bytes);
    if (pattern == "rename over")
        return writeFile(path + ".new", bytes)
            && std::rename(QFile::encodeName(path + ".new"), QFile::encodeName(path)) == 0;
    if (pattern == "delete")
        return QFile::remove(path);
    if (pattern == "delete, write after 300 ms") {
        if (!QFile::remove(path))
            return false;
        QTest::qWait(300);
        return writeFile(path, bytes);
    }
    if (pattern == "move aside, write")
        return QFile::rename(path, path + ".orig") && writeFile(path, bytes);
    if (pattern == "folder moved aside, written anew") {
        // A checkout that replaces the folder: the old one aside (out of its pack, where it
        // would be content of its own), a new one with the file.
        const QString folder = QFileInfo(path).absolutePath();
        const QString aside =
            QDir(folder).absoluteFilePath("../../../" + QFileInfo(folder).fileName() + ".orig");
        if (!QDir().rename(folder, QDir::cleanPath(aside)))
            return false;
        QTest::qWait(300);
        return QDir().mkpath(folder) && writeFile(path, bytes);
    }
    if (pattern == "folder deleted, written anew") {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir(folder).removeRecursively())
            return false;
        QTest::qWait(300);
        return QDir().mkpath(folder) && writeFile(path, bytes);
    }
    return false;
}

void TestOutsideChanges::seenByTheWatch_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("answer"); // on the bar, over edits: "Reload" or "Keep Mine"
    for (const QString &kind : kinds()) {
        for (const QString &pattern : patterns()) {
            const QByteArray row = (kind + ", " + pattern).toUtf8();
            QTest::addRow("%s, unedited", row.constData()) << kind << pattern << false << "";
            if (pattern == "delete") {
                QTest::addRow("%s, edited", row.constData()) << kind << pattern << true << "";
                continue;
            }
            for (const char *answer : { "Reload", "Keep Mine" }) {
                QTest::addRow("%s, edited, %s", row.constData(), answer)
                    << kind << pattern << true << answer;
            }
        }
    }
}

// No call of the file check: the watch alone tells, while another window has the focus.
void TestOutsideChanges::seenByTheWatch()
{
    QFETCH(QString, kind);
    QFETCH(QString, pattern);
    QFETCH(bool, edited);
    QFETCH(QString, answer);
    ScriptedQuestionsInPlace questions;
    questions->reloadAnswer = DocumentQuestions::ReloadAnswer::Reload;
    QWidget *editor = open(kind);
    QVERIFY(editor);
    DocumentView *view = DocumentView::of(editor);
    QVERIFY(view && view->document() && view->bar());
    Document *document = view->document();
    const QString path = document->filePath();
    QVERIFY(QFileInfo(path).isFile());
    QUndoStack *steps = document->undoStack();
    if (edited) {
        edit(kind, editor);
        QTRY_VERIFY(document->isModified());
    }
    const int edits = steps->index();
    // The user is in another program's window meanwhile.
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));

    const QByteArray theirs = readFile(path) + "\n# changed by another program\n";
    QVERIFY(outside(pattern, path, theirs));
    DocumentChangeBar *bar = view->bar();
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isHidden(), 3000);
    if (pattern == "delete") {
        QVERIFY2(bar->text().contains("deleted"), qPrintable(bar->text()));
        QVERIFY(document->isModified());
        return;
    }
    if (!edited) {
        QTRY_VERIFY2(bar->text().contains("read again"), qPrintable(bar->text()));
        QVERIFY(!document->isModified());
        QVERIFY(document->filesChangedOnDisk().isEmpty());
        QCOMPARE(readFile(path), theirs);
        return;
    }
    QTRY_VERIFY2(bar->text().contains("changed on disk."), qPrintable(bar->text()));
    auto *reload = bar->findChild<QPushButton *>("reloadButton");
    auto *keep = bar->findChild<QPushButton *>("keepMineButton");
    QVERIFY(reload->isVisibleTo(bar) && keep->isVisibleTo(bar));
    QVERIFY(document->isModified());
    QVERIFY(showsEdit(kind, editor));
    QCOMPARE(steps->index(), edits);

    if (answer == "Keep Mine") {
        keep->click();
        QVERIFY(bar->isHidden());
        QVERIFY(document->isModified());
        QCOMPARE(steps->index(), edits);
        // The next save writes over their change without asking.
        QVERIFY(DocumentController::instance()->save(document, editor));
        QCOMPARE(questions->asked, QStringList());
        QVERIFY(!readFile(path).contains("changed by another program"));
        return;
    }
    reload->click();
    QCOMPARE(questions->asked, QStringList { "reload" });
    QVERIFY(bar->isHidden());
    QVERIFY(!document->isModified());
    QCOMPARE(steps->undoText(), QStringLiteral("Reload from Disk"));
    QCOMPARE(steps->index(), keepsHistory(kind) ? edits + 1 : 1);
    QCOMPARE(readFile(path), theirs);
    steps->undo();
    QVERIFY(document->isModified());
    QTRY_VERIFY(showsEdit(kind, editor));
    QCOMPARE(steps->canUndo(), keepsHistory(kind));
}

void TestOutsideChanges::reloadAsksAndUndoes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer");
    using Answer = DocumentQuestions::ReloadAnswer;
    for (const QString &kind : kinds()) {
        const QByteArray name = kind.toUtf8();
        QTest::addRow("%s: Reload", name.constData()) << kind << int(Answer::Reload);
        QTest::addRow("%s: Keep Mine", name.constData()) << kind << int(Answer::KeepMine);
        QTest::addRow("%s: Cancel", name.constData()) << kind << int(Answer::Cancel);
    }
}

// Reload on the bar over unsaved edits asks; Reload is a step that Undo takes back to the edits
// and Redo does again; the editor shows what the document holds at each.
void TestOutsideChanges::reloadAsksAndUndoes()
{
    QFETCH(QString, kind);
    QFETCH(int, answer);
    const auto given = DocumentQuestions::ReloadAnswer(answer);
    ScriptedQuestionsInPlace questions;
    questions->reloadAnswer = given;
    questions->saveOver = true;
    QWidget *editor = open(kind);
    QVERIFY(editor);
    DocumentView *view = DocumentView::of(editor);
    Document *document = view->document();
    const QString path = document->filePath();
    edit(kind, editor);
    QTRY_VERIFY(document->isModified());
    QUndoStack *steps = document->undoStack();
    const int edits = steps->index();
    QVERIFY(edits > 0);

    const QByteArray theirs = readFile(path) + "\n# changed by another program\n";
    QVERIFY(writeFile(path, theirs));
    DocumentChangeBar *bar = view->bar();
    QTRY_VERIFY(bar->isVisible());
    bar->findChild<QPushButton *>("reloadButton")->click();
    QCOMPARE(questions->asked, QStringList { "reload" });
    switch (given) {
    case DocumentQuestions::ReloadAnswer::Cancel:
        QVERIFY(bar->isVisible());
        QCOMPARE(steps->index(), edits);
        QVERIFY(document->isModified());
        QVERIFY(showsEdit(kind, editor));
        break;
    case DocumentQuestions::ReloadAnswer::KeepMine:
        QVERIFY(!bar->isVisible());
        QCOMPARE(steps->index(), edits);
        QVERIFY(document->isModified());
        // The next save writes over their change without asking again.
        QVERIFY(DocumentController::instance()->save(document, editor));
        QCOMPARE(questions->asked, QStringList { "reload" });
        QVERIFY(!readFile(path).contains("changed by another program"));
        break;
    case DocumentQuestions::ReloadAnswer::Reload: {
        QVERIFY(!bar->isVisible());
        QTRY_VERIFY(!editor->window()->isWindowModified());
        QVERIFY(!document->isModified());
        QCOMPARE(steps->undoText(), QStringLiteral("Reload from Disk"));
        QCOMPARE(readFile(path), theirs);
        // Undo brings the edits back, in the editor too, and the steps before them; Redo reads
        // the file's content again.
        steps->undo();
        QTRY_VERIFY(document->isModified());
        QTRY_VERIFY(showsEdit(kind, editor));
        QCOMPARE(steps->index(), keepsHistory(kind) ? edits : 0);
        if (keepsHistory(kind)) {
            // The steps before it still go back and forth over the content read in between.
            steps->undo();
            QCOMPARE(steps->index(), edits - 1);
            steps->redo();
            QTRY_VERIFY(showsEdit(kind, editor));
        }
        steps->redo();
        QTRY_VERIFY(!document->isModified());
        QTRY_VERIFY(!editor->window()->isWindowModified());
        QCOMPARE(readFile(path), theirs);
        break;
    }
    }
}

void TestOutsideChanges::reloadOfTheContentHeld_data()
{
    QTest::addColumn<QString>("kind");
    // The editors whose first state is their file's as read (the scratchpad, for one, takes the
    // scene's values as it opens).
    for (const char *kind : { "Topic", "Quest Item", "Conversation", "Scene" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Saved with an edit, the edit undone, and the files put back by another program as they were
// before: the content held is the files' again. Reload reads them, and the document is saved as
// it is, with no step of its own; what can be done again stays.
void TestOutsideChanges::reloadOfTheContentHeld()
{
    QFETCH(QString, kind);
    ScriptedQuestionsInPlace questions;
    questions->reloadAnswer = DocumentQuestions::ReloadAnswer::Reload;
    questions->saveOver = true;
    QWidget *editor = open(kind);
    QVERIFY(editor);
    DocumentView *view = DocumentView::of(editor);
    Document *document = view->document();
    QHash<QString, QByteArray> originals;
    for (const Document::File &file : document->files())
        originals.insert(file.path, readFile(file.path));
    edit(kind, editor);
    QTRY_VERIFY(document->isModified());
    QVERIFY(DocumentController::instance()->save(document, editor));
    QVERIFY(!document->isModified());
    QUndoStack *steps = document->undoStack();
    steps->setIndex(0);
    QVERIFY(document->isModified());

    // The same content, as another program writes it.
    for (auto file = originals.cbegin(); file != originals.cend(); ++file)
        QVERIFY(writeFile(file.key(), file.value() + "\n# written by another program\n"));
    DocumentChangeBar *bar = view->bar();
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isHidden(), 3000);
    QVERIFY2(bar->text().contains("changed on disk."), qPrintable(bar->text()));
    bar->findChild<QPushButton *>("reloadButton")->click();
    QCOMPARE(questions->asked, QStringList { "reload" });
    QVERIFY(bar->isHidden());
    QVERIFY(!document->isModified());
    QTRY_VERIFY(!editor->window()->isWindowModified());
    QVERIFY(steps->undoText() != QStringLiteral("Reload from Disk"));
    if (keepsHistory(kind)) {
        QCOMPARE(steps->index(), 0);
        QVERIFY(steps->canRedo());
    }
}

void TestOutsideChanges::sheetsSeenByTheWatch_data()
{
    QTest::addColumn<QString>("file"); // below the base pack's data/chars
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("pattern");
    for (const auto &[file, bar] :
         { std::pair { "guard.ch_sht.txt", "sheetChangeBar" },
           std::pair { "guard_kit.eq_sht.txt", "equipmentSheetChangeBar" } }) {
        for (const QString &pattern : patterns())
            QTest::addRow("%s, %s", bar, qPrintable(pattern)) << file << bar << pattern;
    }
}

// The sheets in the character editor, under an edit of the character's, told of every pattern.
void TestOutsideChanges::sheetsSeenByTheWatch()
{
    QFETCH(QString, file);
    QFETCH(QString, bar);
    QFETCH(QString, pattern);
    ScriptedQuestionsInPlace questions;
    auto *editor = qobject_cast<CharEditor *>(open("Character"));
    QVERIFY(editor);
    auto *told = editor->findChild<DocumentChangeBar *>(bar);
    QVERIFY(told && told->isHidden());
    edit("Character", editor);
    QTRY_VERIFY(editor->window()->isWindowModified());
    const QString path = m_editors.work() + "/examples/base/data/chars/" + file;
    const QByteArray theirs = readFile(path) + "\n# changed by another program\n";
    QVERIFY(outside(pattern, path, theirs));
    QTRY_VERIFY_WITH_TIMEOUT(!told->isHidden(), 3000);
    QTRY_VERIFY2(told->text().contains(pattern == "delete" ? "deleted" : "read again"),
                 qPrintable(told->text()));
    QVERIFY(editor->window()->isWindowModified());
}

void TestOutsideChanges::unreadableFileTellsNoFullPath_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("edited");
    for (const char *kind : { "Topic", "Quest Item", "Prop Definition", "Conversation" }) {
        QTest::addRow("%s, unedited", kind) << kind << false;
        QTest::addRow("%s, edited", kind) << kind << true;
    }
}

// Another program leaves the file half written: the bar offers Reload, and Reload tells why it
// cannot, naming the file as the user knows it, not by the whole path of the pack's folder.
void TestOutsideChanges::unreadableFileTellsNoFullPath()
{
    QFETCH(QString, kind);
    QFETCH(bool, edited);
    ScriptedQuestionsInPlace questions;
    questions->reloadAnswer = DocumentQuestions::ReloadAnswer::Reload;
    QWidget *editor = open(kind);
    QVERIFY(editor);
    DocumentView *view = DocumentView::of(editor);
    Document *document = view->document();
    const QString path = document->filePath();
    if (edited) {
        edit(kind, editor);
        QTRY_VERIFY(document->isModified());
    }
    QVERIFY(writeFile(path, "name: \"unterminated\n{{{"));
    DocumentChangeBar *bar = view->bar();
    QTRY_VERIFY(bar->isVisible());
    QVERIFY2(bar->text().contains("changed on disk."), qPrintable(bar->text()));
    bar->findChild<QPushButton *>("reloadButton")->click();
    QVERIFY(!questions->asked.isEmpty());
    const QString told = questions->asked.last();
    QVERIFY2(told.startsWith("refused: Reload"), qPrintable(told));
    QVERIFY2(!told.contains(m_editors.work()), qPrintable(told));
    QCOMPARE(document->isModified(), edited);
}

QTEST_MAIN(TestOutsideChanges)
#include "tst_outsidechanges.moc"
