// The document frame without a window: modified exactly when the stack is not clean, saves
// that fail leave the file as it was, the recovery copy that follows the stack, recovery as a
// step over the file, and the registry's kinds.
#include "contentfile.h"
#include "document.h"
#include "documentfilewriter.h"
#include "documentregistry.h"
#include "messagedocument.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "testfiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoGroup>
#include <QUndoStack>

namespace {

using ItemDocument = TypedMessageDocument<ruravor::ItemDef>;

// Fills in the id as well as the name because the writer refuses a bare ItemDef over its required
// fields, as saveOfSeveralFilesIsWhole() shows.
ruravor::ItemDef item(const char *name)
{
    ruravor::ItemDef item;
    item.set_id("key");
    item.mutable_uirep()->set_name(name);
    return item;
}

QString nameOf(const ItemDocument &document)
{
    return QString::fromStdString(document.content().uirep().name());
}

// The default mergeId of -1 is the id of a QUndoCommand that does not merge; repeated edits with
// the same other id can fold into one step. The lambda holds name by reference and callers pass
// temporaries, so it can only run inside this call and redo has to work from stored content.
void rename(ItemDocument &document, const QString &name, int mergeId = -1)
{
    document.edit(
        QStringLiteral("Change Name"),
        [&name](ruravor::ItemDef &item) { item.mutable_uirep()->set_name(name.toStdString()); },
        mergeId);
}

} // namespace

// Qt Test runs init() before and cleanup() after each test and each data row, so every one starts
// in a new folder. A typical test writes an item to m_file, loads it, edits it through rename()
// and then compares the document, its undo stack and the bytes on disk.
class TestDocument : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modifiedFollowsTheStack();
    void typingIsOneStep();
    void failedSaveKeepsEverything_data();
    void failedSaveKeepsEverything();
    void saveOfSeveralFilesIsWhole();
    void saveAsNamesTheNewFile();
    void changesOnDiskAreSeen();
    void recoveryCopyFollowsTheStack();
    void recoveryIsAStepOverTheFile();
    void recoveryOfADeletedFile();
    void registryFindsAndRecovers();
    void noWidgetsLinked();

private:
    QString write(const ruravor::ItemDef &content);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

void TestDocument::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    useTemporaryHome(m_dir->filePath(QStringLiteral("home")));
    m_file = m_dir->filePath(QStringLiteral("data/items/key.item.txt"));
}

// Runs after a failed or skipped test too. The test function has returned by then and its local
// documents are gone, so the store outlives them.
void TestDocument::cleanup()
{
    if (RecoveryStore *store = RecoveryStore::instance()) {
        // Unset first, so that instance() does not hand out a store that is being destroyed.
        RecoveryStore::setInstance(nullptr);
        delete store;
    }
    m_dir.reset();
}

QString TestDocument::write(const ruravor::ItemDef &content)
{
    writeFile(m_file, textOf(content));
    return m_file;
}

void TestDocument::modifiedFollowsTheStack()
{
    write(item("Key"));
    ItemDocument document(QStringLiteral("Quest Item"));
    QSignalSpy modified(&document, &Document::modifiedChanged);
    QString why;
    QVERIFY2(document.load(m_file, &why), qPrintable(why));
    QVERIFY(!document.isModified());
    QCOMPARE(document.displayName(), QStringLiteral("key.item"));

    rename(document, QStringLiteral("Brass Key"));
    QVERIFY(document.isModified());
    QCOMPARE(document.undoStack()->undoText(), QStringLiteral("Change Name"));
    document.undoStack()->undo();
    QVERIFY(!document.isModified());
    QCOMPARE(nameOf(document), QStringLiteral("Key"));
    document.undoStack()->redo();
    QVERIFY(document.isModified());
    QCOMPARE(nameOf(document), QStringLiteral("Brass Key"));
    // One signal each for the rename, the undo and the redo. The spy was made before load(), so
    // the count also shows that loading emits none.
    QCOMPARE(modified.count(), 3);

    QVERIFY(document.save());
    QVERIFY(!document.isModified());
    QCOMPARE(readFile(m_file), textOf(item("Brass Key")));
    // Undo past the save is an edit again, and back at the save is not.
    document.undoStack()->undo();
    QVERIFY(document.isModified());
    document.undoStack()->redo();
    QVERIFY(!document.isModified());

    // An edit that changes nothing is no step.
    rename(document, QStringLiteral("Brass Key"));
    // Still the one step from Key to Brass Key; the undo and redo above moved the stack's index,
    // not its count.
    QCOMPARE(document.undoStack()->count(), 1);

    // A document never saved is modified until its first save.
    ItemDocument fresh(QStringLiteral("Quest Item"));
    fresh.setNew(item("New"), m_dir->filePath(QStringLiteral("data/items/new.item.txt")));
    QVERIFY(fresh.isModified());
    QVERIFY(fresh.save());
    QVERIFY(!fresh.isModified());
}

void TestDocument::typingIsOneStep()
{
    write(item("K"));
    ItemDocument document(QStringLiteral("Quest Item"));
    QString why;
    QVERIFY(document.load(m_file, &why));
    constexpr int nameField = 1;
    for (const char *typed : { "Ke", "Key", "Keys" })
        rename(document, QString::fromLatin1(typed), nameField);
    // K to Ke, Ke to Key and Key to Keys fold into a single step from K to Keys, so one undo skips
    // the stages in between.
    QCOMPARE(document.undoStack()->count(), 1);
    document.undoStack()->undo();
    QCOMPARE(nameOf(document), QStringLiteral("K"));
    document.undoStack()->redo();
    QCOMPARE(nameOf(document), QStringLiteral("Keys"));

    // Typed back to where it started: no step is left.
    rename(document, QStringLiteral("Key"), nameField);
    rename(document, QStringLiteral("Keys"), nameField);
    QCOMPARE(document.undoStack()->count(), 1);

    // Typing after a save starts a step of its own, so that Undo reaches the saved state.
    QVERIFY(document.save());
    rename(document, QStringLiteral("Keys!"), nameField);
    // QUndoStack does not merge into the command at its clean index. Had it merged, the step would
    // run from K to Keys! and one undo would jump past the saved Keys.
    QCOMPARE(document.undoStack()->count(), 2);
    document.undoStack()->undo();
    QVERIFY(!document.isModified());
}

void TestDocument::failedSaveKeepsEverything_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a folder in the way") << "folder";
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("full file system") << "full";
}

void TestDocument::failedSaveKeepsEverything()
{
    QFETCH(QString, how);
    write(item("Key"));
    ItemDocument document(QStringLiteral("Quest Item"));
    QString why;
    QVERIFY(document.load(m_file, &why));
    rename(document, QStringLiteral("Brass Key"));
    const QByteArray before = readFile(m_file);

    // Set up only after the load and the edit, so that the save alone meets the obstacle. It lasts
    // until the object is destroyed at the end of the function, before cleanup() removes the
    // folder.
    SaveFailure failure(how, m_file);
    if (!failure.ready())
        QSKIP(qPrintable(failure.skipReason()));
    const SaveResult result = document.save();
    QVERIFY(!result.ok());
    QCOMPARE(result.path, m_file);
    QVERIFY2(result.reason.contains(QRegularExpression(failure.expectedReason())),
             qPrintable(result.reason));
    // A failed save must not mark the stack clean, or the edit would pass for saved.
    QVERIFY(document.isModified());
    QCOMPARE(nameOf(document), QStringLiteral("Brass Key"));
    if (how != QLatin1String("folder"))
        QCOMPARE(readFile(m_file), before);
}

// DocumentFileWriter gathers files through addBytes() and add() and reports on them together in
// commit(): when one fails, the others stay as they were and the result names the path that
// failed.
void TestDocument::saveOfSeveralFilesIsWhole()
{
    const QString first = m_dir->filePath(QStringLiteral("a.txt"));
    const QString second = m_dir->filePath(QStringLiteral("b/c.txt"));
    writeFile(first, "first");
    // A file where the second one's folder goes.
    writeFile(m_dir->filePath(QStringLiteral("b")), "in the way");
    DocumentFileWriter writer;
    // Queued ahead of the file that fails, so a writer that simply replaced its files one after
    // the other would already have changed this one.
    writer.addBytes(first, "new first");
    writer.addBytes(second, "new second");
    const SaveResult result = writer.commit();
    QVERIFY(!result.ok());
    QCOMPARE(result.path, second);
    QCOMPARE(readFile(first), QByteArray("first"));

    // A message that cannot be saved fails before anything is written.
    DocumentFileWriter incomplete;
    incomplete.addBytes(first, "new first");
    ruravor::ItemDef missing;
    // Has to be set before the warning is logged; Qt Test also fails the test if the warning does
    // not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Not saved: .*d\\.txt"));
    // The refusal is read from the result of commit(), so a caller can queue all its files and
    // check once.
    incomplete.add(m_dir->filePath(QStringLiteral("d.txt")), missing, true);
    const SaveResult refused = incomplete.commit();
    QVERIFY(refused.reason.contains(QStringLiteral("required")));
    QCOMPARE(readFile(first), QByteArray("first"));
}

void TestDocument::saveAsNamesTheNewFile()
{
    write(item("Key"));
    ItemDocument document(QStringLiteral("Quest Item"));
    QString why;
    QVERIFY(document.load(m_file, &why));
    QSignalSpy renamed(&document, &Document::fileNameChanged);
    rename(document, QStringLiteral("Spare Key"));
    const QString other = m_dir->filePath(QStringLiteral("data/items/spare.item.txt"));
    QVERIFY(document.save(other));
    QCOMPARE(document.filePath(), other);
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(renamed.first().at(0).toString(), other);
    QCOMPARE(renamed.first().at(1).toString(), m_file);
    QCOMPARE(readFile(m_file), textOf(item("Key")));
    // The new path replaces the old one in the list, so the document no longer answers for
    // key.item.txt.
    QCOMPARE(document.files().size(), 1);
    QVERIFY(document.filesChangedOnDisk().isEmpty());
}

void TestDocument::changesOnDiskAreSeen()
{
    write(item("Key"));
    ItemDocument document(QStringLiteral("Quest Item"));
    QString why;
    QVERIFY(document.load(m_file, &why));
    QSignalSpy seen(&document, &Document::fileChangedOnDisk);

    // The same bytes written again (a copy, a touch) are the same file.
    QTest::qWait(20);
    write(item("Key"));
    QVERIFY(document.filesChangedOnDisk().isEmpty());

    write(item("Changed elsewhere"));
    // This call looks at the disk there and then, while the signal below needs the event loop,
    // which QTRY_VERIFY runs while it waits.
    QCOMPARE(document.filesChangedOnDisk(), QStringList { m_file });
    QTRY_VERIFY(seen.count() > 0);
    QCOMPARE(seen.last().at(0).toString(), m_file);

    QFile::remove(m_file);
    QCOMPARE(document.filesChangedOnDisk(), QStringList { m_file });

    // Our own save is no change.
    QVERIFY(document.save());
    QVERIFY(document.filesChangedOnDisk().isEmpty());
}

void TestDocument::recoveryCopyFollowsTheStack()
{
    const QString root = m_dir->filePath(QStringLiteral("recovery"));
    // Made on the heap because cleanup() deletes it through instance().
    auto *store = new RecoveryStore(root);
    RecoveryStore::setInstance(store);
    store->setInterval(1);
    write(item("Key"));
    ItemDocument document(QStringLiteral("Quest Item"));
    QString why;
    QVERIFY(document.load(m_file, &why));
    const QDir session(store->sessionFolder());
    // Flushes before listing, so that the folder shows what the store still had to write or
    // remove.
    const auto copies = [&] {
        store->flush();
        return session.entryList({ QStringLiteral("*.recovery") }, QDir::Files);
    };

    rename(document, QStringLiteral("Brass Key"));
    // A copy is made on the interval, so this check has to wait. The removals are compared without
    // waiting, because they must be done by the time undo() or save() returns.
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 5000);
    // Back at the file's state: the copy goes at once.
    document.undoStack()->undo();
    QCOMPARE(copies().size(), 0);
    document.undoStack()->redo();
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 5000);
    // A save removes it at once, not at the next check.
    QVERIFY(document.save());
    QCOMPARE(copies().size(), 0);

    // The copy names the original as the document read it, with its hash.
    rename(document, QStringLiteral("Iron Key"));
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 5000);
    const RecoveryCopy copy = RecoveryStore::readCopy(session.filePath(copies().first()));
    QVERIFY2(!copy.damaged(), qPrintable(copy.damage));
    QCOMPARE(copy.kind, QStringLiteral("Quest Item"));
    QCOMPARE(copy.parts.first().originalPath, m_file);
    // The last save wrote Brass Key, so size and hash belong to that file, not to the Key first
    // loaded or the unsaved Iron Key.
    QCOMPARE(copy.parts.first().originalSize, QFileInfo(m_file).size());
    QCOMPARE(copy.parts.first().originalHash, FileStamp::hashOf(readFile(m_file)));
    QVERIFY(!copy.originalChanged());

    // Closing the document takes its copy with it.
    {
        ItemDocument other(QStringLiteral("Quest Item"));
        other.setNew(item("Other"), m_dir->filePath(QStringLiteral("o.item.txt")));
        rename(other, QStringLiteral("Another"));
        // Does not wait for the interval, so the count of 2, Iron Key's copy and this one, holds
        // straight away.
        other.recovery()->writeNow();
        QCOMPARE(copies().size(), 2);
    }
    QCOMPARE(copies().size(), 1);
}

void TestDocument::recoveryIsAStepOverTheFile()
{
    write(item("Key"));
    RecoveryCopy copy;
    {
        // Plays the crash: the document is destroyed with its edit unsaved. No store is installed
        // in this test, so the copy is encoded, written and read back by hand.
        ItemDocument crashed(QStringLiteral("Quest Item"));
        QString why;
        QVERIFY(crashed.load(m_file, &why));
        rename(crashed, QStringLiteral("Unsaved Key"));
        const QByteArray bytes =
            RecoveryStore::encodeCopy(crashed.kind(), crashed.displayName(), QString(), QString(),
                                      QDateTime(), crashed.recovery()->takeSnapshot());
        writeFile(m_dir->filePath(QStringLiteral("copy.recovery")), bytes);
        copy = RecoveryStore::readCopy(m_dir->filePath(QStringLiteral("copy.recovery")));
        QVERIFY2(!copy.damaged(), qPrintable(copy.damage));
    }

    ItemDocument document(QStringLiteral("Quest Item"));
    QString why;
    QVERIFY(document.load(m_file, &why));
    // Called after load(), so the step it pushes leads from the file's content to the copy's, and
    // undo returns to the clean state.
    QVERIFY2(document.recover(copy, &why), qPrintable(why));
    QVERIFY(document.isModified());
    QCOMPARE(nameOf(document), QStringLiteral("Unsaved Key"));
    QCOMPARE(document.undoStack()->undoText(), QStringLiteral("Recover Unsaved Work"));
    document.undoStack()->undo();
    QCOMPARE(nameOf(document), QStringLiteral("Key"));
    QVERIFY(!document.isModified());
    document.undoStack()->redo();
    QVERIFY(document.filesChangedOnDisk().isEmpty());

    // The file changed after the copy was made: the save check holds the copy's original.
    ItemDocument later(QStringLiteral("Quest Item"));
    write(item("Changed after the crash"));
    QVERIFY(later.load(m_file, &why));
    // The document has just read the newer file, so its own record would match the disk. recover()
    // puts the copy's record in its place, which was taken when the file held Key, and the file is
    // listed as changed.
    QVERIFY(later.recover(copy, &why));
    QCOMPARE(later.filesChangedOnDisk(), QStringList { m_file });

    // A copy of another kind does not fit.
    RecoveryCopy wrong = copy;
    // Only the type name differs; the path and the content would still fit, so the type alone
    // causes the refusal.
    wrong.parts.first().typeName = QStringLiteral("ruravor.Topic");
    ItemDocument untouched(QStringLiteral("Quest Item"));
    QVERIFY(untouched.load(m_file, &why));
    QVERIFY(!untouched.recover(wrong, &why));
    QVERIFY(!why.isEmpty());
    QVERIFY(!untouched.isModified());
    QCOMPARE(untouched.undoStack()->count(), 0);
}

void TestDocument::recoveryOfADeletedFile()
{
    write(item("Key"));
    ItemDocument crashed(QStringLiteral("Quest Item"));
    QString why;
    QVERIFY(crashed.load(m_file, &why));
    rename(crashed, QStringLiteral("Unsaved Key"));
    RecoveryCopy copy;
    // Taken while the file still exists, so it records the original that is then deleted. Only the
    // parts are filled in, which is enough for recover().
    copy.parts = crashed.recovery()->takeSnapshot();
    QFile::remove(m_file);

    // Made new at the copy's file: what the copy holds, and a save that asks first.
    ItemDocument document(QStringLiteral("Quest Item"));
    document.setNew(ruravor::ItemDef(), copy.parts.first().originalPath);
    QVERIFY(document.recover(copy, &why));
    QCOMPARE(nameOf(document), QStringLiteral("Unsaved Key"));
    QVERIFY(document.isModified());
    QCOMPARE(document.filesChangedOnDisk(), QStringList { m_file });
    // save() does not ask by itself: it writes even though filesChangedOnDisk() lists the file, so
    // the question is up to the caller.
    QVERIFY(document.save());
    QCOMPARE(readFile(m_file), textOf(item("Unsaved Key")));
}

void TestDocument::registryFindsAndRecovers()
{
    DocumentRegistry *registry = DocumentRegistry::instance();
    write(item("Key"));
    RecoveryCopy copy;
    {
        ItemDocument document(QStringLiteral("Quest Item"));
        QString why;
        QVERIFY(document.load(m_file, &why));
        QCOMPARE(registry->find(m_file), &document);
        // The same file by a longer path: the lookup must not compare paths as plain strings.
        QCOMPARE(
            registry->find(m_dir->filePath(QStringLiteral("data/items/../items/key.item.txt"))),
            &document);
        QVERIFY(registry->documents().contains(&document));
        registry->setActiveDocument(&document);
        QCOMPARE(registry->undoGroup()->activeStack(), document.undoStack());
        rename(document, QStringLiteral("Unsaved"));
        copy.parts = document.recovery()->takeSnapshot();
    }
    // Destroying the document is enough to take it out of the registry, clear it as the active one
    // and drop its stack from the undo group.
    QVERIFY(!registry->find(m_file));
    QVERIFY(!registry->activeDocument());
    QVERIFY(!registry->undoGroup()->activeStack());

    QString why;
    // Has to run before registerKind() below, while no kind takes this copy.
    QVERIFY(!registry->recover(copy, &why));
    QCOMPARE(why, QStringLiteral("this kind of document cannot be recovered"));

    std::unique_ptr<ItemDocument> opened;
    // The opener loads the original first and then recovers over it. The copy's kind is empty
    // here, so the match has to come from its parts; the 1 is the rank that recoveryRank() returns
    // below.
    registry->registerKind({ QStringLiteral("Quest Item"), QStringLiteral("ruravor.ItemDef"), 1,
                             [&opened](const RecoveryCopy &copy, QString *why) {
                                 opened =
                                     std::make_unique<ItemDocument>(QStringLiteral("Quest Item"));
                                 return opened->load(copy.parts.first().originalPath, why)
                                     && opened->recover(copy, why);
                             } });
    QCOMPARE(registry->recoveryRank(copy), 1);
    QVERIFY2(registry->recover(copy, &why), qPrintable(why));
    QCOMPARE(nameOf(*opened), QStringLiteral("Unsaved"));
    RecoveryCopy damaged = copy;
    damaged.damage = QStringLiteral("the copy is cut off or damaged");
    QVERIFY(!registry->recover(damaged, &why));
    QCOMPARE(why, damaged.damage);
}

// Reads a list of link names from a file instead of inspecting the running program.
// DUSKWIREL_LINKS_DIR has to be a string literal, since it is joined to the file name at compile
// time.
void TestDocument::noWidgetsLinked()
{
    // Documents open, edit, save and recover without the widgets library: nothing the
    // library links, however far down, is Qt Widgets or links it.
    verifyNoWidgetsLinked(QStringLiteral(DUSKWIREL_LINKS_DIR "/documents.txt"),
                          { QStringLiteral("utilities"), QStringLiteral("Qt6::Core") });
}

// Runs the tests under a QCoreApplication, which needs no display but still gives the waiting
// checks an event loop.
QTEST_GUILESS_MAIN(TestDocument)
#include "tst_document.moc"
