#include "killedsession.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

ruravor::Manifest manifest(const char *name)
{
    ruravor::Manifest message;
    message.add_entries()->set_name(name);
    return message;
}

QByteArray bytesOf(const ruravor::Manifest &message)
{
    return QByteArray::fromStdString(message.SerializeAsString());
}

QString typeName()
{
    return QString::fromStdString(ruravor::Manifest::descriptor()->full_name());
}

// A document of one manifest file, as an editor registers it.
struct Document
{
    explicit Document(const QString &file)
        : source(QStringLiteral("Manifest"),
                 [this] {
                     return QList<RecoveryPart> { RecoverySource::part(typeName(), path,
                                                                       bytesOf(content)) };
                 })
        , path(file)
    {
        source.setTitle(QStringLiteral("entries"));
        source.setPack(QStringLiteral("pack"), QStringLiteral("/packs/pack"));
    }
    RecoverySource source;
    QString path;
    ruravor::Manifest content = manifest("edited");
};

// A document of a few entries whose copy is taken one entry a slice; after a slice, the test
// may make an edit before the next, as a user would.
struct SlicedDocument
{
    struct Job : RecoverySnapshotJob
    {
        explicit Job(SlicedDocument *document)
            : document(document)
        {
        }
        bool step(qint64 budgetUs) override
        {
            ++document->slices;
            // After this slice: the edit may drop or start again the job taking it.
            if (budgetUs > 0 && document->editBetweenSlices)
                QMetaObject::invokeMethod(&document->source, document->editBetweenSlices,
                                          Qt::QueuedConnection);
            const int count = budgetUs > 0 ? 1 : document->content.entries_size();
            for (int i = 0; i < count && taken.entries_size() < document->content.entries_size();
                 ++i)
                *taken.add_entries() = document->content.entries(taken.entries_size());
            return taken.entries_size() == document->content.entries_size();
        }
        QList<RecoveryPart> takeParts() override
        {
            // Split in two, as a map's fields and props are.
            const QByteArray all = bytesOf(taken);
            RecoveryPart part = RecoverySource::part(typeName(), document->path, all.mid(3));
            part.lead = all.left(3);
            return { part };
        }
        SlicedDocument *document;
        ruravor::Manifest taken;
    };

    explicit SlicedDocument(const QString &file)
        : source(QStringLiteral("Manifest"),
                 [this] {
                     return QList<RecoveryPart> { RecoverySource::part(typeName(), path,
                                                                       bytesOf(content)) };
                 })
        , path(file)
    {
        for (int i = 0; i < 5; ++i)
            content.add_entries()->set_name("entry " + std::to_string(i));
        source.setSteppedSnapshot([this] { return std::make_unique<Job>(this); });
    }
    // An edit of the first entry, the one a copy takes first.
    void edit(const char *name)
    {
        content.mutable_entries(0)->set_name(name);
        source.noteEdit();
    }
    RecoverySource source;
    QString path;
    ruravor::Manifest content;
    int slices = 0;
    std::function<void()> editBetweenSlices;
};

QStringList copiesIn(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.recovery") }, QDir::Files);
}

void writeLostCopy(const QString &folder, const QString &title)
{
    const RecoveryPart part = RecoverySource::part(
        typeName(), QStringLiteral("/nowhere/a.mf.bytes"), bytesOf(manifest("lost")));
    QVERIFY(writeFile(folder + QStringLiteral("/0.recovery"),
                      RecoveryStore::encodeCopy(QStringLiteral("Manifest"), title,
                                                QStringLiteral("pack"), QString(),
                                                QDateTime::currentDateTime(), { part })));
}

} // namespace

class TestRecoveryStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void copyRoundTrip();
    void editWritesWithinInterval();
    void intervalOffWritesNothing();
    void editsWhileOffCopiedWhenTurnedOn_data();
    void editsWhileOffCopiedWhenTurnedOn();
    void recoveredCopyKeepsItsEdit();
    void runningEditorKeepsItsCopies();
    void endedEditorsCopiesOffered();
    void earlierStartWithThisProcessIdOffered();
    void damagedCopies_data();
    void damagedCopies();
    void cleanEndRemovesEverything();
    void firstFormatStillReads();
    void slicedCopyStartsAgainAfterEdits();
    void slicedCopyDroppedWhenClean_data();
    void slicedCopyDroppedWhenClean();
    void slicedCopyKeptBackTooLongTakenAtOnce();

private:
    QTemporaryDir m_dir;
    QString m_root;
    std::unique_ptr<RecoveryStore> m_store;
};

void TestRecoveryStore::init()
{
    QVERIFY(m_dir.isValid());
    m_root = m_dir.filePath(QStringLiteral("recovery-%1").arg(QTest::currentTestFunction()));
    m_store = std::make_unique<RecoveryStore>(m_root);
    RecoveryStore::setInstance(m_store.get());
    QVERIFY(m_store->isActive());
}

void TestRecoveryStore::cleanup()
{
    RecoveryStore::setInstance(nullptr);
    m_store.reset();
}

void TestRecoveryStore::copyRoundTrip()
{
    const QString original = m_dir.filePath(QStringLiteral("entries.mf.bytes"));
    QVERIFY(writeFile(original, bytesOf(manifest("saved"))));
    Document document(original);
    // What an editor keeps beside the message, such as a prop definition's identifier rows.
    document.source.setExtra({ QStringLiteral("ts"), QString(), QStringLiteral("crate") });
    document.source.noteEdit();
    document.source.writeNow();
    m_store->flush();
    QCOMPARE(copiesIn(m_store->sessionFolder()).size(), 1);

    const RecoveryCopy copy = RecoveryStore::readCopy(document.source.copyPath());
    QVERIFY2(!copy.damaged(), qPrintable(copy.damage));
    QCOMPARE(copy.kind, QStringLiteral("Manifest"));
    QCOMPARE(copy.title, QStringLiteral("entries"));
    QCOMPARE(copy.packId, QStringLiteral("pack"));
    QCOMPARE(copy.packPath, QStringLiteral("/packs/pack"));
    QCOMPARE(copy.extra, QStringList({ "ts", "", "crate" }));
    QVERIFY(qAbs(copy.lastEdit.secsTo(QDateTime::currentDateTime())) < 60);
    QCOMPARE(copy.parts.size(), 1);
    QCOMPARE(copy.parts.first().typeName, typeName());
    QCOMPARE(copy.parts.first().originalPath, original);
    QCOMPARE(copy.parts.first().bytes, bytesOf(manifest("edited")));
    QVERIFY(!copy.originalChanged());
    // The original was replaced since the document was opened: the copy says so.
    QVERIFY(writeFile(original, bytesOf(manifest("changed elsewhere, longer"))));
    QVERIFY(RecoveryStore::readCopy(copy.path).originalChanged());

    // A save makes the document clean: its copy goes.
    document.source.noteClean();
    m_store->flush();
    QVERIFY(copiesIn(m_store->sessionFolder()).isEmpty());
}

void TestRecoveryStore::editWritesWithinInterval()
{
    m_store->setInterval(1);
    Document document(m_dir.filePath(QStringLiteral("typed.mf.bytes")));
    QElapsedTimer clock;
    clock.start();
    // Edits keep coming: the copy is still written within the interval of the first one.
    QTRY_VERIFY_WITH_TIMEOUT(
        (document.source.noteEdit(), !copiesIn(m_store->sessionFolder()).isEmpty()), 5000);
    QVERIFY(clock.elapsed() < 4000);
    m_store->flush();
    QCOMPARE(RecoveryStore::readCopy(document.source.copyPath()).parts.first().bytes,
             bytesOf(manifest("edited")));
}

void TestRecoveryStore::intervalOffWritesNothing()
{
    m_store->setInterval(0);
    Document document(m_dir.filePath(QStringLiteral("off.mf.bytes")));
    document.source.noteEdit();
    QTest::qWait(1200);
    m_store->flush();
    QVERIFY(copiesIn(m_store->sessionFolder()).isEmpty());
    // Nor at once, as a recovered or renamed document asks.
    document.source.writeNow();
    m_store->flush();
    QVERIFY(copiesIn(m_store->sessionFolder()).isEmpty());
}

void TestRecoveryStore::editsWhileOffCopiedWhenTurnedOn_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("edited") << "edited";
    QTest::newRow("copy asked at once") << "copy asked at once";
    QTest::newRow("edited before the store was made") << "edited before the store was made";
}

// Edits made while copies are off get their copy once copies are on again, within the
// interval, as a new edit would: a kill after that loses nothing.
void TestRecoveryStore::editsWhileOffCopiedWhenTurnedOn()
{
    QFETCH(QString, how);
    Document document(m_dir.filePath(QStringLiteral("later.mf.bytes")));
    if (how == "edited before the store was made")
        RecoveryStore::setInstance(nullptr);
    else
        m_store->setInterval(0);
    if (how == "copy asked at once")
        document.source.writeNow();
    else
        document.source.noteEdit();
    m_store->flush();
    QVERIFY(copiesIn(m_store->sessionFolder()).isEmpty());
    m_store->setInterval(1);
    if (how == "edited before the store was made")
        RecoveryStore::setInstance(m_store.get());
    QTRY_COMPARE_WITH_TIMEOUT(copiesIn(m_store->sessionFolder()).size(), 1, 5000);
    m_store->flush();
    QCOMPARE(RecoveryStore::readCopy(document.source.copyPath()).parts.first().bytes,
             bytesOf(manifest("edited")));
}

void TestRecoveryStore::recoveredCopyKeepsItsEdit()
{
    // A recovered document writes its own copy at once: that copy holds the same edit, and
    // says when it was made, until the document is edited again.
    m_store->setInterval(1);
    const QDateTime edited = QDateTime::currentDateTime().addDays(-2);
    Document document(m_dir.filePath(QStringLiteral("recovered.mf.bytes")));
    m_store->setRecoveredEdit(edited);
    document.source.writeNow();
    m_store->setRecoveredEdit(QDateTime());
    m_store->flush();
    const auto lastEdit = [&] {
        m_store->flush();
        return RecoveryStore::readCopy(document.source.copyPath()).lastEdit;
    };
    QCOMPARE(lastEdit(), edited);
    // Without an edit: not written again.
    QTest::qWait(2500);
    QCOMPARE(lastEdit(), edited);
    document.content = manifest("edited after the recovery");
    document.source.noteEdit();
    QTRY_VERIFY_WITH_TIMEOUT(lastEdit().secsTo(QDateTime::currentDateTime()) < 60, 5000);
}

void TestRecoveryStore::runningEditorKeepsItsCopies()
{
    Document document(m_dir.filePath(QStringLiteral("mine.mf.bytes")));
    document.source.writeNow();
    m_store->flush();
    // A second window started meanwhile: the first one's lock is held.
    RecoveryStore second(m_root);
    QVERIFY(second.isActive());
    QVERIFY(second.sessionFolder() != m_store->sessionFolder());
    QVERIFY(second.orphanedCopies().isEmpty());
    second.releaseOrphans();
    QCOMPARE(copiesIn(m_store->sessionFolder()).size(), 1);
}

void TestRecoveryStore::endedEditorsCopiesOffered()
{
    const QString folder = deadSession(m_root, QStringLiteral("4242-dead"));
    RecoveryPart part = RecoverySource::part(typeName(), QStringLiteral("/nowhere/a.mf.bytes"),
                                             bytesOf(manifest("lost")));
    QVERIFY(writeFile(folder + QStringLiteral("/0.recovery"),
                      RecoveryStore::encodeCopy(QStringLiteral("Manifest"), QStringLiteral("a"),
                                                QStringLiteral("pack"), QString(),
                                                QDateTime::currentDateTime(), { part })));
    QVERIFY(writeFile(folder + QStringLiteral("/1.recovery"),
                      RecoveryStore::encodeCopy(QStringLiteral("Manifest"), QStringLiteral("b"),
                                                QStringLiteral("pack"), QString(),
                                                QDateTime::currentDateTime(), { part })));
    // A crash before any copy was written leaves an empty folder.
    const QString empty = deadSession(m_root, QStringLiteral("4343-dead"));

    const QList<RecoveryCopy> copies = m_store->orphanedCopies();
    QCOMPARE(copies.size(), 2);
    QCOMPARE(copies.at(0).title, QStringLiteral("a"));
    QVERIFY(!copies.at(0).damaged());
    QCOMPARE(copies.at(0).parts.first().bytes, bytesOf(manifest("lost")));
    // Nothing stood at the original: it did not change.
    QVERIFY(!copies.at(0).originalChanged());
    // Its editor was killed: they were not kept by a choice.
    QVERIFY(!copies.at(0).keptForLater);

    // Another editor starting now does not get them while this one holds them.
    {
        RecoveryStore other(m_root);
        QVERIFY(other.orphanedCopies().isEmpty());
    }
    m_store->discardCopy(copies.at(0).path);
    m_store->releaseOrphans();
    // The copy kept for later keeps its folder; the emptied folder went.
    QCOMPARE(copiesIn(folder), QStringList { QStringLiteral("1.recovery") });
    QVERIFY(!QFileInfo::exists(empty));
    // At the next start it is offered again, as kept for later: this editor ended cleanly.
    RecoveryStore next(m_root);
    const QList<RecoveryCopy> again = next.orphanedCopies();
    QCOMPARE(again.size(), 1);
    QVERIFY(again.first().keptForLater);
}

void TestRecoveryStore::earlierStartWithThisProcessIdOffered()
{
    // A crash of an earlier start that had this process's id, as in a container: its folder
    // differs from this start's by its random part.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString folder = deadSession(m_root, pid + QStringLiteral("-0badc0de"), true);
    writeLostCopy(folder, QStringLiteral("earlier"));
    // A store of this start (a second window's, say) keeps its own copies all the same.
    RecoveryStore running(m_root);
    QVERIFY(running.isActive());
    writeLostCopy(running.sessionFolder(), QStringLiteral("running"));

    const QList<RecoveryCopy> copies = m_store->orphanedCopies();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies.first().title, QStringLiteral("earlier"));
    QVERIFY(!copies.first().keptForLater);
    // Taken over: no other store gets it while this one holds it.
    QVERIFY(running.orphanedCopies().isEmpty());
    m_store->releaseOrphans();
    QCOMPARE(copiesIn(running.sessionFolder()), QStringList { QStringLiteral("0.recovery") });
}

void TestRecoveryStore::damagedCopies_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const RecoveryPart good =
        RecoverySource::part(typeName(), QStringLiteral("/p/a.mf.bytes"), bytesOf(manifest("x")));
    const QByteArray whole = RecoveryStore::encodeCopy(QStringLiteral("Manifest"), QString(),
                                                       QString(), QString(), QDateTime(), { good });
    QTest::newRow("not a copy") << QByteArray("name: \"x\"\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut off") << whole.left(whole.size() - 9);
    QTest::newRow("trailing bytes") << whole + "x";
    RecoveryPart garbage = good;
    garbage.bytes = QByteArray("\xff\xff\xff\xff", 4);
    QTest::newRow("part does not parse") << RecoveryStore::encodeCopy(
        QStringLiteral("Manifest"), QString(), QString(), QString(), QDateTime(), { garbage });
    RecoveryPart unknown = good;
    unknown.typeName = QStringLiteral("ruravor.NoSuchType");
    QTest::newRow("unknown type") << RecoveryStore::encodeCopy(
        QStringLiteral("Manifest"), QString(), QString(), QString(), QDateTime(), { unknown });
    QTest::newRow("no parts") << RecoveryStore::encodeCopy(QStringLiteral("Manifest"), QString(),
                                                           QString(), QString(), QDateTime(), {});
    // The extra texts' count is read before the texts: one far beyond the file ends the copy.
    QByteArray hugeCount;
    {
        QDataStream out(&hugeCount, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32(0x44575243) << quint32(2) << QStringLiteral("Scene") << QString()
            << QString() << QString() << qint64(-1) << quint32(0x7ffffff0) << QStringLiteral("x");
    }
    QTest::newRow("extra texts counted beyond the file") << hugeCount;
}

void TestRecoveryStore::damagedCopies()
{
    QFETCH(QByteArray, bytes);
    const QString folder = deadSession(m_root, QStringLiteral("5151-dead"));
    const QString path = folder + QStringLiteral("/0.recovery");
    QVERIFY(writeFile(path, bytes));
    const QList<RecoveryCopy> copies = m_store->orphanedCopies();
    QCOMPARE(copies.size(), 1);
    QVERIFY(copies.first().damaged());
    // Listed, never removed by itself.
    m_store->releaseOrphans();
    QCOMPARE(readFile(path), bytes);
}

void TestRecoveryStore::cleanEndRemovesEverything()
{
    Document document(m_dir.filePath(QStringLiteral("open.mf.bytes")));
    document.source.writeNow();
    const QString folder = m_store->sessionFolder();
    cleanup();
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// A copy an earlier editor wrote, before the extra texts: offered like any other.
void TestRecoveryStore::firstFormatStillReads()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32(0x44575243) << quint32(1) << QStringLiteral("Manifest")
            << QStringLiteral("old") << QStringLiteral("pack") << QStringLiteral("/packs/pack")
            << qint64(1000) << qint32(1) << typeName() << QStringLiteral("/packs/pack/a.mf.txt")
            << qint64(-1) << qint64(-1) << bytesOf(manifest("kept")) << quint32(0x44575243);
    }
    const QString path = m_dir.filePath(QStringLiteral("old.recovery"));
    QVERIFY(writeFile(path, bytes));
    const RecoveryCopy copy = RecoveryStore::readCopy(path);
    QVERIFY2(!copy.damaged(), qPrintable(copy.damage));
    QCOMPARE(copy.title, QStringLiteral("old"));
    QVERIFY(copy.extra.isEmpty());
    QCOMPARE(copy.parts.value(0).bytes, bytesOf(manifest("kept")));
}

// A copy taken in slices holds one state of the document: an edit between two slices starts
// it again, and the lead and bytes of its part read back as one encoding.
void TestRecoveryStore::slicedCopyStartsAgainAfterEdits()
{
    m_store->setInterval(1);
    SlicedDocument document(m_dir.filePath(QStringLiteral("sliced.mf.bytes")));
    int edits = 0, calls = 0;
    document.editBetweenSlices = [&] {
        // Two edits while the copy is taken, the second after the first entries were taken.
        ++calls;
        if (calls == 2 || calls == 5)
            document.edit(++edits == 1 ? "first edit" : "second edit");
    };
    document.source.noteEdit();
    QTRY_VERIFY_WITH_TIMEOUT(!copiesIn(m_store->sessionFolder()).isEmpty(), 5000);
    m_store->flush();
    QCOMPARE(edits, 2);
    QVERIFY(!document.source.copying());
    const RecoveryCopy copy = RecoveryStore::readCopy(document.source.copyPath());
    QVERIFY2(!copy.damaged(), qPrintable(copy.damage));
    QCOMPARE(copy.parts.first().bytes, bytesOf(document.content));
    QVERIFY(copy.parts.first().bytes.contains("second edit"));
    // The edits came with the copy being taken: no further copy is due for them.
    const QDateTime written = QFileInfo(document.source.copyPath()).lastModified();
    QTest::qWait(1300);
    m_store->flush();
    QCOMPARE(QFileInfo(document.source.copyPath()).lastModified(), written);
}

void TestRecoveryStore::slicedCopyDroppedWhenClean_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("saved while the copy is taken") << true;
    QTest::newRow("copies turned off meanwhile") << false;
}

void TestRecoveryStore::slicedCopyDroppedWhenClean()
{
    QFETCH(bool, save);
    m_store->setInterval(1);
    SlicedDocument document(m_dir.filePath(QStringLiteral("clean.mf.bytes")));
    int calls = 0;
    document.editBetweenSlices = [&] {
        if (++calls != 2)
            return;
        if (save)
            document.source.noteClean();
        else
            m_store->setInterval(0);
    };
    document.source.noteEdit();
    QTRY_VERIFY_WITH_TIMEOUT(document.slices >= 2 && !document.source.copying(), 5000);
    QTest::qWait(100);
    m_store->flush();
    QVERIFY(copiesIn(m_store->sessionFolder()).isEmpty());
    // Dropped, not finished: the copy takes five slices.
    QVERIFY(document.slices < 5);
    if (save)
        return;
    // Still unsaved: turned on again, the copy is taken after all.
    m_store->setInterval(1);
    QTRY_COMPARE_WITH_TIMEOUT(copiesIn(m_store->sessionFolder()).size(), 1, 5000);
    m_store->flush();
    QCOMPARE(RecoveryStore::readCopy(document.source.copyPath()).parts.first().bytes,
             bytesOf(document.content));
}

// Edits between every two slices would put the copy off for ever: after an interval of that,
// it is taken in one go.
void TestRecoveryStore::slicedCopyKeptBackTooLongTakenAtOnce()
{
    m_store->setInterval(1);
    SlicedDocument document(m_dir.filePath(QStringLiteral("busy.mf.bytes")));
    int edits = 0;
    document.editBetweenSlices = [&] { document.edit(QByteArray::number(++edits).constData()); };
    document.source.noteEdit();
    QTRY_VERIFY_WITH_TIMEOUT(!copiesIn(m_store->sessionFolder()).isEmpty(), 8000);
    m_store->flush();
    QVERIFY(edits > 1);
    QCOMPARE(RecoveryStore::readCopy(document.source.copyPath()).parts.first().bytes,
             bytesOf(document.content));
}

QTEST_GUILESS_MAIN(TestRecoveryStore)
#include "tst_recoverystore.moc"
