// Every kind of document without a window: opened from a file, edited through its commands,
// undone to the saved state, saved, failing to save with the file left as it was, and its
// recovery copy written, removed and recovered. One row per kind.
#include "document.h"
#include "messagedocument.h"
#include "questitemdocument.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "scratchpaddocument.h"
#include "testfiles.h"
#include "topicdocument.h"

#include <functional>
#include <memory>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// Opens the kind's document on the file (an empty path: a new, empty one); null with why when
// it cannot.
using OpenDocument = std::function<std::unique_ptr<Document>(const QString &path, QString *why)>;
// One change a user makes through the kind's commands.
using EditDocument = std::function<void(Document *document)>;

template<typename Kind> OpenDocument opener()
{
    return [](const QString &path, QString *why) -> std::unique_ptr<Document> {
        auto document = std::make_unique<Kind>();
        if (!path.isEmpty() && !document->load(path, why))
            return nullptr;
        return document;
    };
}

ruravor::ItemDef questItem()
{
    ruravor::ItemDef item;
    item.set_id("brass_key");
    item.set_type(ruravor::ItemType_QuestItem);
    item.mutable_uirep()->set_name("Brass Key");
    item.mutable_uirep()->set_description("Opens the pier's gate.");
    item.set_credentials(0);
    item.set_sorting_group("Quest");
    return item;
}

ruravor::Topic topic()
{
    ruravor::Topic topic;
    topic.mutable_idref()->set_id("pier");
    topic.set_topictype(ruravor::TopicType_Place);
    topic.set_title("The Pier");
    topic.add_keywords("docks");
    topic.add_images("/topics/pier.png");
    return topic;
}

ruravor::ScratchpadDef scratchpad()
{
    ruravor::ScratchpadDef values;
    values.set_working_directory("");
    values.set_project_id("");
    values.set_scene_name("dockside");
    values.set_nuyen(500);
    return values;
}

} // namespace

Q_DECLARE_METATYPE(OpenDocument)
Q_DECLARE_METATYPE(EditDocument)

class TestDocumentKinds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void editUndoSave_data() { kinds(); }
    void editUndoSave();
    void failedSaveKeepsTheFile_data();
    void failedSaveKeepsTheFile();
    void recoveryCopyAndRecover_data() { kinds(); }
    void recoveryCopyAndRecover();

private:
    // A kind, its fixture (a file of the kind as its save writes it, and where it lies below
    // the test folder), and one edit.
    struct Kind
    {
        const char *name;
        OpenDocument open;
        const char *fixture;
        QByteArray content;
        EditDocument edit;
    };
    static QList<Kind> kindRows();
    // A row for each kind, or for each kind with each of hows.
    static void kinds(const QStringList &hows = {});
    std::unique_ptr<Document> open(QString *path);
    std::unique_ptr<QTemporaryDir> m_dir;
};

QList<TestDocumentKinds::Kind> TestDocumentKinds::kindRows()
{
    return {
        { "quest item", opener<QuestItemDocument>(), "data/items/Quest/brass_key.item.txt",
          textOf(questItem()),
          [](Document *document) {
              auto *item = static_cast<QuestItemDocument *>(document);
              item->setField(QuestItemDocument::Name, QStringLiteral("Iron Key"));
              item->setField(QuestItemDocument::Name, QStringLiteral("Iron Keys"));
          } },
        { "topic", opener<TopicDocument>(), "data/topics/pier.topic.txt", textOf(topic()),
          [](Document *document) {
              static_cast<TopicDocument *>(document)->setField(TopicDocument::Keywords,
                                                               QStringLiteral("docks, night"));
          } },
        { "scratchpad values", opener<ScratchpadDocument>(),
          "data/scratchpad/dockside.scratch.txt", textOf(scratchpad()),
          [](Document *document) {
              static_cast<ScratchpadDocument *>(document)->edit(
                  QStringLiteral("Change Money"),
                  [](ruravor::ScratchpadDef &values) { values.set_nuyen(10000); });
          } },
    };
}

void TestDocumentKinds::kinds(const QStringList &hows)
{
    QTest::addColumn<OpenDocument>("open");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<EditDocument>("edit");
    QTest::addColumn<QString>("how");
    for (const Kind &kind : kindRows()) {
        for (const QString &how : hows.isEmpty() ? QStringList { QString() } : hows) {
            QTest::addRow("%s%s%s", kind.name, how.isEmpty() ? "" : ", ", qPrintable(how))
                << kind.open << QString::fromLatin1(kind.fixture) << kind.content << kind.edit
                << how;
        }
    }
}

void TestDocumentKinds::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    useTemporaryHome(m_dir->filePath(QStringLiteral("home")));
}

void TestDocumentKinds::cleanup()
{
    if (RecoveryStore *store = RecoveryStore::instance()) {
        RecoveryStore::setInstance(nullptr);
        delete store;
    }
    m_dir.reset();
}

std::unique_ptr<Document> TestDocumentKinds::open(QString *path)
{
    QFETCH(OpenDocument, open);
    QFETCH(QString, fixture);
    QFETCH(QByteArray, content);
    *path = m_dir->filePath(fixture);
    writeFile(*path, content);
    QString why;
    std::unique_ptr<Document> document = open(*path, &why);
    if (!document)
        qWarning("%s", qPrintable(why));
    return document;
}

void TestDocumentKinds::editUndoSave()
{
    QFETCH(QByteArray, content);
    QFETCH(EditDocument, edit);
    QString path;
    std::unique_ptr<Document> document = open(&path);
    QVERIFY(document);
    QVERIFY(!document->isModified());
    QCOMPARE(document->filePath(), path);

    edit(document.get());
    QVERIFY(document->isModified());
    QCOMPARE(document->undoStack()->count(), 1);
    QVERIFY(!document->undoStack()->undoText().isEmpty());
    document->undoStack()->undo();
    QVERIFY(!document->isModified());
    document->undoStack()->redo();
    QVERIFY(document->isModified());

    QVERIFY(document->save());
    QVERIFY(!document->isModified());
    const QByteArray edited = readFile(path);
    QVERIFY(edited != content);
    // Undone past the save: modified again, and saved, the file as it was.
    document->undoStack()->undo();
    QVERIFY(document->isModified());
    QVERIFY(document->save());
    QCOMPARE(readFile(path), content);
    document->undoStack()->redo();
    QVERIFY(document->save());
    QCOMPARE(readFile(path), edited);
}

void TestDocumentKinds::failedSaveKeepsTheFile_data()
{
    // SaveFailure's ways: a folder in the way, a read-only folder, a full file system.
    kinds({ QStringLiteral("folder"), QStringLiteral("read-only"), QStringLiteral("full") });
}

void TestDocumentKinds::failedSaveKeepsTheFile()
{
    QFETCH(QByteArray, content);
    QFETCH(EditDocument, edit);
    QFETCH(QString, how);
    QString path;
    std::unique_ptr<Document> document = open(&path);
    QVERIFY(document);
    edit(document.get());
    const QString saved = m_dir->filePath(QStringLiteral("saved"));
    {
        SaveFailure failure(how, path);
        if (!failure.ready())
            QSKIP(qPrintable(failure.skipReason()));
        const SaveResult result = document->save();
        QVERIFY(!result.ok());
        QCOMPARE(result.path, path);
        QVERIFY2(result.reason.contains(QRegularExpression(failure.expectedReason())),
                 qPrintable(result.reason));
        QVERIFY(document->isModified());
        if (how != QLatin1String("folder"))
            QCOMPARE(readFile(path), content);
    }
    QCOMPARE(readFile(path), content);
    // Nothing of the document was lost: the next save writes the edit.
    QVERIFY(document->save());
    QVERIFY(!document->isModified());
    QVERIFY(readFile(path) != content);
}

void TestDocumentKinds::recoveryCopyAndRecover()
{
    QFETCH(OpenDocument, open);
    QFETCH(QByteArray, content);
    QFETCH(EditDocument, edit);
    auto *store = new RecoveryStore(m_dir->filePath(QStringLiteral("recovery")));
    RecoveryStore::setInstance(store);
    store->setInterval(1);
    const QDir session(store->sessionFolder());
    const auto copies = [&] {
        store->flush();
        return session.entryList({ QStringLiteral("*.recovery") }, QDir::Files);
    };

    QString path;
    RecoveryCopy copy;
    {
        std::unique_ptr<Document> document = this->open(&path);
        QVERIFY(document);
        edit(document.get());
        QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 5000);
        QVERIFY(document->save());
        QCOMPARE(copies().size(), 0);
        // Back at the file's content, then edited again: the copy a crash leaves.
        document->undoStack()->undo();
        QVERIFY(document->save());
        edit(document.get());
        QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 5000);
        copy = RecoveryStore::readCopy(session.filePath(copies().first()));
        QVERIFY2(!copy.damaged(), qPrintable(copy.damage));
        QCOMPARE(copy.originalPath(), path);
        QVERIFY(!copy.originalChanged());
    }
    QCOMPARE(readFile(path), content);

    QString why;
    std::unique_ptr<Document> recovered = open(path, &why);
    QVERIFY2(recovered, qPrintable(why));
    QVERIFY2(recovered->recover(copy, &why), qPrintable(why));
    QVERIFY(recovered->isModified());
    QCOMPARE(recovered->undoStack()->undoText(), QStringLiteral("Recover Unsaved Work"));
    // The file is as the copy recorded it: its save asks nothing.
    QVERIFY(recovered->filesChangedOnDisk().isEmpty());
    recovered->undoStack()->undo();
    QVERIFY(!recovered->isModified());
    recovered->undoStack()->redo();
    QVERIFY(recovered->save());
    QVERIFY(readFile(path) != content);

    // Reopened from the copy after its file was deleted: what the copy holds, at the copy's
    // file, with a save that asks first.
    recovered.reset();
    QFile::remove(path);
    std::unique_ptr<Document> fresh = open(QString(), &why);
    auto *reopened = qobject_cast<MessageDocument *>(fresh.get());
    if (!reopened)
        return;
    QVERIFY2(reopened->reopen(copy, &why), qPrintable(why));
    QCOMPARE(reopened->filePath(), path);
    QVERIFY(reopened->isModified());
    QCOMPARE(reopened->filesChangedOnDisk(), QStringList { path });
    QVERIFY(reopened->save());
    QVERIFY(QFile::exists(path));
}

QTEST_GUILESS_MAIN(TestDocumentKinds)
#include "tst_documentkinds.moc"
