// Where the watch and Reload meet what another program does beyond the common patterns: a file
// replaced where no event could tell, the user's window active or not and coming to the front,
// Undo and Redo round a reload, and the Properties dock over a scene read again.
#include "appfixtures.h"
#include "documentchangebar.h"
#include "documentcontroller.h"
#include "documentcontrollerchecks.h"
#include "documentview.h"
#include "editorsbeside.h"
#include "interactioneditor.h"
#include "mainwindow.h"
#include "mapview.h"
#include "propdefdocument.h"
#include "propeditor.h"
#include "propertybrowser.h"
#include "propinstance.h"
#include "protobufdirdialog.h"
#include "scenedocument.h"
#include "scenemap.h"
#include "scratchpad.h"
#include "scratchpaddocument.h"
#include "testfiles.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

class TestWatchLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_editors.setUpHome(); }
    void init() { m_editors.openWindow(DUSKWIREL_SOURCE_DIR); }
    void cleanup() { m_editors.closeWindow(); }
    void watchedAgainAfterTheFront();
    void comingToTheFront_data();
    void comingToTheFront();
    void undoRedoRoundReload_data();
    void undoRedoRoundReload();
    void dockOverSceneReload();

private:
    static bool keepsHistory(const QString &kind)
    {
        return kind != "Conversation" && kind != "Scene";
    }
    Document *documentOf(QWidget *editor)
    {
        DocumentView *view = DocumentView::of(editor);
        return view ? view->document() : nullptr;
    }
    EditorsBeside m_editors;
};

// The prop's data folder (in a pack not the active one) replaced unseen; the window comes to the
// front and reads the file again. From then on a write in place is seen by the watch as before.
void TestWatchLimits::watchedAgainAfterTheFront()
{
    ScriptedQuestionsInPlace questions;
    QWidget *editor = m_editors.open("Prop Definition");
    QVERIFY(editor);
    Document *document = documentOf(editor);
    DocumentChangeBar *bar = DocumentView::of(editor)->bar();
    const QString path = document->filePath();
    const QString data = QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
    const QString kept = m_editors.work() + "/kept-data";
    QVERIFY(QDir().rename(data, kept));
    QTest::qWait(300);
    QVERIFY(copyTree(kept, data));
    QVERIFY(writeFile(path, readFile(path) + "\n# changed by another program\n"));
    QTest::qWait(500);
    DocumentController::instance()->checkFiles();
    QTRY_VERIFY(!bar->isHidden());
    QTRY_VERIFY2(bar->text().contains("read again"), qPrintable(bar->text()));
    bar->findChild<QPushButton *>("closeBarButton")->click();
    QVERIFY(bar->isHidden());

    QVERIFY(writeFile(path, readFile(path) + "# and again\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isHidden(), 3000);
    QVERIFY(!document->isModified());
}

void TestWatchLimits::comingToTheFront_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("editorActive");
    QTest::addColumn<bool>("edited");
    for (const char *kind : { "Topic", "Prop Definition", "Conversation" }) {
        for (bool active : { true, false }) {
            for (bool edited : { false, true }) {
                QTest::addRow("%s, %s, %s", kind, active ? "editor active" : "elsewhere",
                              edited ? "edited" : "unedited")
                    << QString::fromLatin1(kind) << active << edited;
            }
        }
    }
}

// Deleted while the editor is active or not: told at once; the window's check on coming to the
// front tells nothing more; written back as it was, the deletion is taken back, and the
// document is as before (modified only with the user's edit).
void TestWatchLimits::comingToTheFront()
{
    QFETCH(QString, kind);
    QFETCH(bool, editorActive);
    QFETCH(bool, edited);
    ScriptedQuestionsInPlace questions;
    QWidget *editor = m_editors.open(kind);
    QVERIFY(editor);
    Document *document = documentOf(editor);
    DocumentChangeBar *bar = DocumentView::of(editor)->bar();
    const QString path = document->filePath();
    if (edited) {
        m_editors.edit(kind, editor);
        QTRY_VERIFY(document->isModified());
    }
    const int steps = document->undoStack()->index();
    QWidget elsewhere;
    if (editorActive) {
        EditorsBeside::focus(editor);
    } else {
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    }
    QSignalSpy told(DocumentController::instance(), &DocumentController::diskChanged);
    const QByteArray bytes = readFile(path);
    QVERIFY(QFile::remove(path));
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isHidden(), 3000);
    QVERIFY2(bar->text().contains("deleted"), qPrintable(bar->text()));
    const int tellings = told.count();
    DocumentController::instance()->checkFiles();
    QCOMPARE(told.count(), tellings);
    QVERIFY(bar->text().contains("deleted"));

    QVERIFY(writeFile(path, bytes));
    QTRY_VERIFY_WITH_TIMEOUT(bar->isHidden(), 3000);
    QCOMPARE(document->isModified(), edited);
    QCOMPARE(document->undoStack()->index(), steps);
    QVERIFY(document->filesChangedOnDisk().isEmpty());
}

void TestWatchLimits::undoRedoRoundReload_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : { "Topic", "Quest Item", "Prop Definition", "Character", "Scratchpad",
                              "Conversation", "Scene" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Reload over an edit, Undo back to the edit, Save it: the file holds the edit and nothing is
// unsaved. Redo reads their content in again, unsaved now, and Save writes it.
void TestWatchLimits::undoRedoRoundReload()
{
    QFETCH(QString, kind);
    ScriptedQuestionsInPlace questions;
    questions->reloadAnswer = DocumentQuestions::ReloadAnswer::Reload;
    questions->saveOver = true;
    QWidget *editor = m_editors.open(kind);
    QVERIFY(editor);
    Document *document = documentOf(editor);
    DocumentChangeBar *bar = DocumentView::of(editor)->bar();
    const QString path = document->filePath();
    m_editors.edit(kind, editor);
    QTRY_VERIFY(document->isModified());
    QUndoStack *steps = document->undoStack();
    const QByteArray theirs = readFile(path) + "\n# changed by another program\n";
    QVERIFY(writeFile(path, theirs));
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isHidden(), 3000);
    bar->findChild<QPushButton *>("reloadButton")->click();
    QVERIFY(!document->isModified());
    steps->undo();
    QVERIFY(document->isModified());
    QVERIFY(DocumentController::instance()->save(document, editor));
    QVERIFY(!document->isModified());
    QTRY_VERIFY(!editor->window()->isWindowModified());
    // The scene's edit is in its map: every file of the document counts.
    const auto allBytes = [document] {
        QByteArray bytes;
        for (const Document::File &file : document->files())
            bytes += readFile(file.path);
        return bytes;
    };
    const QByteArray mine = allBytes();
    QVERIFY(!mine.contains("changed by another program"));
    QVERIFY(steps->canRedo());
    steps->redo();
    QVERIFY(document->isModified());
    QTRY_VERIFY(editor->window()->isWindowModified());
    QVERIFY(DocumentController::instance()->save(document, editor));
    QVERIFY(!document->isModified());
    QVERIFY(allBytes() != mine);
    // Back once more: the edit, unsaved against the file that now holds their content.
    steps->undo();
    QVERIFY(document->isModified());
    QVERIFY(bar->isHidden());
}

// The Properties dock shows a prop of the scene; the scene, edited, is read again from the bar and
// its Reload undone and redone. The dock shows that same prop (or none) at each step, never
// another object that took its number.
void TestWatchLimits::dockOverSceneReload()
{
    ScriptedQuestionsInPlace questions;
    questions->reloadAnswer = DocumentQuestions::ReloadAnswer::Reload;
    MainWindow *window = m_editors.window();
    SceneDocument *scene = window->sceneDocument();
    QTRY_VERIFY(window->getMapView()->sceneMap()->propInstances().size() > 1);
    auto *browser = window->findChild<PropertyBrowser *>();
    PropInstance *shown = window->getMapView()->sceneMap()->propInstances().last();
    browser->showPropInstance(shown);
    QCOMPARE(browser->selectedPropInstance(), shown);
    const auto identity = [](const PropInstance *prop) {
        return prop && prop->instanceData() ? QString::fromStdString(prop->instanceData()->name())
                + QString::fromStdString(prop->instanceData()->gridpoint().ShortDebugString())
                                            : QString();
    };
    const QString before = identity(shown);
    QWidget *map = m_editors.open("Scene");
    m_editors.edit("Scene", map);
    QTRY_VERIFY(scene->isModified());
    const QString path = scene->filePath();
    QVERIFY(writeFile(path, readFile(path) + "\n# changed by another program\n"));
    DocumentChangeBar *bar = DocumentView::of(map)->bar();
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isHidden(), 3000);
    bar->findChild<QPushButton *>("reloadButton")->click();
    QVERIFY(!scene->isModified());
    const auto check = [&](const char *when) {
        PropInstance *now = browser->selectedPropInstance();
        QVERIFY2(!now || identity(now) == before,
                 qPrintable(QString::fromLatin1(when) + ": " + identity(now)));
        QVERIFY(!now || window->getMapView()->sceneMap()->propInstances().values().contains(now));
    };
    check("reloaded");
    scene->undoStack()->undo();
    check("undone");
    scene->undoStack()->redo();
    check("redone");
}

QTEST_MAIN(TestWatchLimits)
#include "tst_watchlimits.moc"
