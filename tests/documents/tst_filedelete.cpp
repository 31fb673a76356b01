/*
 * Deletes content files from small packs written to a temporary folder and checks what is left on
 * disk, in the content index and on the undo history. A test writes its packs, notes the bytes of
 * the files it cares about, calls FileDelete::remove and compares. Successful deletes are then
 * walked through undo and redo, while refused and failed ones must leave bytes and step count as
 * they were. The tests share one process-wide history of file steps, so they either clear it or
 * count relative to what it already holds.
 */
#include "contentindex.h"
#include "contentpackdiscovery.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "documentregistry.h"
#include "editorcontext.h"
#include "filechangesstep.h"
#include "filedelete.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "saveresult.h"
#include "testfiles.h"

#include <functional>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// Makes "mine" the active pack for the whole run. The refusal of a conversation in "side" rests on
// this: that pack is writable, but it is not the active one.
struct ActivePack : HeadlessEditorContext
{
    QString activeProjectId() const override { return QStringLiteral("mine"); }
};

} // namespace

// The one delete of a pack's file: its refusals, and the step Undo and Redo walk, on the
// history of the steps no document holds or on the one the caller names.
class TestFileDelete : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void deleteUndoRedo_data();
    void deleteUndoRedo();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void failedRemovalPutsBackItsRewrites();

private:
    // "mine" (active, writable) depends on "core" (read-only) and "side" (writable); packs of
    // their own per row.
    void writePacks();
    // Gives a row a folder of its own, so files left by one row cannot affect the next. Row
    // "read-only pack" gets "read-only_pack"; a test without rows has a null tag and falls back to
    // its function name. The result depends on the running test and row, so it has no use outside
    // them.
    QString root() const
    {
        QString tag = QTest::currentDataTag();
        return m_dir.path() + '/'
            + (tag.isEmpty() ? QString(QTest::currentTestFunction()) : tag).replace(' ', '_');
    }
    QString mine(const QString &relative) const { return root() + "/Mine/" + relative; }
    QString core(const QString &relative) const { return root() + "/Core/" + relative; }
    QString side(const QString &relative) const { return root() + "/Side/" + relative; }

    QTemporaryDir m_dir;
    ActivePack m_context;
};

void TestFileDelete::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTemporaryHome(m_dir.filePath("home"));
    EditorContext::setInstance(&m_context);
}

void TestFileDelete::cleanupTestCase()
{
    ProjectFileIndex::instance()->clearFiles();
    ClearContentPackRegistry(ContentPackRegistry());
    // The context is a member of this object, so the global pointer to it must be dropped before
    // the object goes.
    EditorContext::setInstance(nullptr);
}

// Discovery comes last because it has to find the files written above it. It starts from "mine",
// whose project names the other two packs as dependencies.
void TestFileDelete::writePacks()
{
    writeFile(core("project.cpack.txt"), textOf(packProject("core", "Core", {}, true)));
    writeFile(core("data/items/anchor.item.txt"), "unique_id: \"anchor\"\n");
    writeFile(side("project.cpack.txt"), textOf(packProject("side", "Side")));
    writeFile(side("data/convos/old.convo.txt"), "");
    writeFile(mine("project.cpack.txt"), textOf(packProject("mine", "Mine", { "core", "side" })));
    writeFile(mine("data/items/key.item.txt"), "unique_id: \"key\"\n");
    writeFile(mine("data/convos/talk.convo.txt"), "");
    writeFile(mine("data/maps/pier.qvm.txt"), "# the map before the delete\n");
    QVERIFY(DiscoverContentPacks(mine("")));
}

void TestFileDelete::deleteUndoRedo_data()
{
    QTest::addColumn<QString>("file"); // below the pack "mine"
    QTest::addColumn<bool>("withRewrite"); // a map rewritten with the delete (a prop's maps)
    QTest::addColumn<bool>("onOwnHistory"); // pushed where the caller says, not the docks'

    QTest::newRow("quest item, from a dock") << "data/items/key.item.txt" << false << false;
    QTest::newRow("conversation of the active pack")
        << "data/convos/talk.convo.txt" << false << false;
    QTest::newRow("with a map rewritten") << "data/items/key.item.txt" << true << false;
    QTest::newRow("on a document's history") << "data/items/key.item.txt" << true << true;
}

void TestFileDelete::deleteUndoRedo()
{
    QFETCH(QString, file);
    QFETCH(bool, withRewrite);
    QFETCH(bool, onOwnHistory);
    writePacks();
    const QString path = mine(file);
    const QByteArray bytes = readFile(path);
    const QString map = mine("data/maps/pier.qvm.txt");
    const QByteArray mapBefore = readFile(map);

    // The caller rewrites the map itself and hands the finished change to the delete. noteFile
    // must run before the write and noteAfter after it, so that the change knows both states.
    QList<ContentRenameFileChange> changes;
    if (withRewrite) {
        ContentRenameFileChange rewrite = ContentRename::noteFile(map);
        writeFile(map, "# the map after the delete\n");
        ContentRename::noteAfter(&rewrite);
        changes << rewrite;
    }
    QUndoStack own;
    QUndoStack *history = onOwnHistory ? &own : DocumentRegistry::instance()->fileSteps();
    // The rows before left their steps undone there: a new step drops them.
    DocumentRegistry::instance()->fileSteps()->clear();
    // Counted after the clear on purpose. With one undone step left over, the count would be 1
    // before and still 1 after the push, as the new step replaces the undone one, and the check
    // for one more would fail.
    const int stepsBefore = history->count();
    FileDelete::PushStep pushInto;
    if (onOwnHistory)
        pushInto = [&own](QUndoCommand *step) {
            // A macro counts as a single entry on the stack and shows its own text, so the history
            // reads "Delete Prop Definition" and not the text given to remove. The stack owns the
            // step once it is pushed.
            own.beginMacro(QStringLiteral("Delete Prop Definition"));
            own.push(step);
            own.endMacro();
        };
    QString problem;
    QVERIFY(
        FileDelete::remove(path, QStringLiteral("Delete \"key\""), changes, &problem, pushInto));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!ContentIndex::instance()->entryForPath(path).isValid());
    // One step, wherever it went.
    QCOMPARE(history->count(), stepsBefore + 1);
    QCOMPARE(history->text(history->count() - 1),
             onOwnHistory ? QStringLiteral("Delete Prop Definition")
                          : QStringLiteral("Delete \"key\""));

    history->undo();
    QCOMPARE(readFile(path), bytes);
    QCOMPARE(readFile(map), mapBefore);
    history->redo();
    QVERIFY(!QFile::exists(path));
    if (withRewrite)
        QCOMPARE(readFile(map), QByteArray("# the map after the delete\n"));
    // A second undo shows that the step still holds the bytes after a redo.
    history->undo();
    QCOMPARE(readFile(path), bytes);
}

void TestFileDelete::refusalsChangeNothing_data()
{
    QTest::addColumn<QString>("pack"); // "core", "side" or "mine"
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("read-only pack") << "core"
                                    << "data/items/anchor.item.txt"
                                    << "The Content Pack \"Core\" cannot be changed.";
    // The pack is writable, so the refusal can come from the rule on conversations alone.
    QTest::newRow("conversation of another pack")
        << "side"
        << "data/convos/old.convo.txt"
        << "Conversations and scenes can only be deleted from the active Content Pack.";
    QTest::newRow("no content file") << "mine"
                                     << "data/items/none.item.txt"
                                     << "data/items/none.item.txt is not a content file";
}

void TestFileDelete::refusalsChangeNothing()
{
    QFETCH(QString, pack);
    QFETCH(QString, file);
    QFETCH(QString, refusal);
    writePacks();
    const QString path = pack == "core" ? core(file) : pack == "side" ? side(file) : mine(file);
    const QByteArray bytes = readFile(path);
    QUndoStack *history = DocumentRegistry::instance()->fileSteps();
    const int stepsBefore = history->count();

    const QString asked = FileDelete::refusal(path);
    // The expected text is a fragment written with forward slashes. Converting it matters for the
    // row that quotes a path; the other texts hold no slash and stay as they are.
    QVERIFY2(asked.contains(QDir::toNativeSeparators(refusal)), qPrintable(asked));
    QString problem;
    QVERIFY(!FileDelete::remove(path, QStringLiteral("Delete"), {}, &problem));
    // Asking beforehand and trying the delete must give the same words.
    QCOMPARE(problem, asked);
    QCOMPARE(readFile(path), bytes);
    QCOMPARE(history->count(), stepsBefore);
}

// A file that cannot be removed (its folder read-only) after a map was rewritten for it: the
// map is put back, no step is left, and the one failure names the file and the system's reason.
void TestFileDelete::failedRemovalPutsBackItsRewrites()
{
    writePacks();
    const QString path = mine("data/items/key.item.txt");
    const QByteArray bytes = readFile(path);
    const QString map = mine("data/maps/pier.qvm.txt");
    const QByteArray mapBefore = readFile(map);
    ContentRenameFileChange rewrite = ContentRename::noteFile(map);
    writeFile(map, "# the map after the delete\n");
    ContentRename::noteAfter(&rewrite);
    QList<SaveResult> told;
    QString heading;
    // Collects the reported failures and their heading for the checks below.
    FileChangesStep::setQuestions({}, [&](const QList<SaveResult> &failures, const QString &h) {
        told = failures;
        heading = h;
    });
    QUndoStack *history = DocumentRegistry::instance()->fileSteps();
    history->clear();

    // Set up after the map is rewritten. The map lies in data/maps and the file in data/items, so
    // a read-only items folder blocks the removal but not putting the map back.
    SaveFailure failure(QStringLiteral("read-only"), path);
    if (!failure.ready())
        QSKIP(qPrintable(failure.skipReason()));
    QString problem;
    QVERIFY(!FileDelete::remove(path, QStringLiteral("Delete \"key\""), { rewrite }, &problem));
    FileChangesStep::setQuestions({}, {});
    // Unlike a refusal, a failed removal is told through the handler and leaves this text empty.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(readFile(path), bytes);
    QCOMPARE(readFile(map), mapBefore);
    QCOMPARE(history->count(), 0);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().path, path);
    // The expected reason is a pattern, so it is matched as a regular expression and not compared
    // as text.
    QVERIFY2(told.first().reason.contains(QRegularExpression(failure.expectedReason())),
             qPrintable(told.first().reason));
    QCOMPARE(heading, QStringLiteral("data/items/key.item.txt could not be deleted."));
}

QTEST_GUILESS_MAIN(TestFileDelete)
#include "tst_filedelete.moc"
