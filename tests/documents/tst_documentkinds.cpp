// Every kind of document without a window, one row each: open, edit through commands, undo to
// the saved state, redo, save, a failed save that leaves the file as it was, the recovery copy
// that follows the edits, and recovery as a step over the file.
#include "characterinstancedocument.h"
#include "charactersheetdocument.h"
#include "contentfile.h"
#include "document.h"
#include "equipmentsheetdocument.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "testfiles.h"

#include <functional>
#include <memory>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// A kind's row: the file it is opened from, that file's text, how a document of the kind opens
// it, and one edit made through the document's commands.
using Opener = std::function<Document *(const QString &path, QString *why)>;
using Editor = std::function<void(Document *)>;

template<typename Kind> Opener opener()
{
    return [](const QString &path, QString *why) -> Document * {
        auto document = std::make_unique<Kind>();
        if (!document->load(path, why))
            return nullptr;
        return document.release();
    };
}

template<typename Kind, typename Message>
Editor editor(const std::function<void(Message &)> &change)
{
    return [change](Document *document) {
        static_cast<Kind *>(document)->edit(QStringLiteral("Edit"), change);
    };
}

// What the document holds, as its recovery copy takes it.
QList<QByteArray> stateOf(Document *document)
{
    QList<QByteArray> state;
    for (const RecoveryPart &part : document->recovery()->takeSnapshot())
        state << part.lead + part.bytes;
    return state;
}

} // namespace

Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(Editor)

class TestDocumentKinds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void editUndoRedoSave_data() { kinds(); }
    void editUndoRedoSave();
    void failedSaveKeepsTheFile_data();
    void failedSaveKeepsTheFile();
    void recoveryCopyFollowsTheEdits_data() { kinds(); }
    void recoveryCopyFollowsTheEdits();
    void recoveryIsAStepOverTheFile_data() { kinds(); }
    void recoveryIsAStepOverTheFile();

private:
    void kinds();
    // Writes the row's fixture and opens it.
    std::unique_ptr<Document> openRow();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

// The kinds, one row each.
struct Kind
{
    const char *name;
    QString file;
    QByteArray fixture;
    Opener open;
    Editor edit;
};

static QList<Kind> allKinds()
{
    using Instance = ruravor::CharacterInstance;
    using Sheet = ruravor::Character;
    using Equipment = ruravor::EquipmentSheet;
    return {
        { "Character", QStringLiteral("data/chars/templates/guard.ch_inst.txt"),
          "char_name: \"Guard\" character_sheet_id: \"watch\"\n",
          opener<CharacterInstanceDocument>(),
          editor<CharacterInstanceDocument, Instance>([](Instance &instance) {
              instance.set_char_name("Night Guard");
              instance.mutable_character_mod()->mutable_stats()->set_body(2);
          }) },
        { "Character Sheet", QStringLiteral("data/chars/watch.ch_sht.txt"),
          "unique_id: \"watch\" stats { body: 3 }\n", opener<CharacterSheetDocument>(),
          editor<CharacterSheetDocument, Sheet>(
              [](Sheet &sheet) { sheet.mutable_stats()->set_body(5); }) },
        { "Equipment Sheet", QStringLiteral("data/chars/kit.eq_sht.txt"),
          "unique_id: \"kit\" equipment { prefab_name: \"Pistol\" }\n",
          opener<EquipmentSheetDocument>(),
          editor<EquipmentSheetDocument, Equipment>(
              [](Equipment &sheet) { sheet.add_equipment()->set_prefab_name("Knife"); }) },
    };
}

void TestDocumentKinds::kinds()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("fixture");
    QTest::addColumn<Opener>("open");
    QTest::addColumn<Editor>("edit");
    for (const Kind &kind : allKinds())
        QTest::newRow(kind.name) << kind.file << kind.fixture << kind.open << kind.edit;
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

std::unique_ptr<Document> TestDocumentKinds::openRow()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, fixture);
    QFETCH(Opener, open);
    m_file = m_dir->filePath(file);
    writeFile(m_file, fixture);
    QString why;
    std::unique_ptr<Document> document(open(m_file, &why));
    if (!document)
        qWarning("%s", qPrintable(why));
    return document;
}

void TestDocumentKinds::editUndoRedoSave()
{
    QFETCH(QByteArray, fixture);
    QFETCH(Editor, edit);
    std::unique_ptr<Document> document = openRow();
    QVERIFY(document);
    QVERIFY(!document->isModified());
    const QList<QByteArray> opened = stateOf(document.get());

    edit(document.get());
    QVERIFY(document->isModified());
    QCOMPARE(document->undoStack()->count(), 1);
    QVERIFY(!document->undoStack()->undoText().isEmpty());
    const QList<QByteArray> edited = stateOf(document.get());
    QVERIFY(edited != opened);

    document->undoStack()->undo();
    QVERIFY(!document->isModified());
    QCOMPARE(stateOf(document.get()), opened);
    document->undoStack()->redo();
    QVERIFY(document->isModified());
    QCOMPARE(stateOf(document.get()), edited);

    const SaveResult saved = document->save();
    QVERIFY2(saved.ok(), qPrintable(saved.reason));
    QVERIFY(!document->isModified());
    QVERIFY(readFile(m_file) != fixture);
    QVERIFY(document->filesChangedOnDisk().isEmpty());
    // Read again, the file holds what was saved.
    QFETCH(Opener, open);
    QString why;
    std::unique_ptr<Document> again(open(m_file, &why));
    QVERIFY2(again, qPrintable(why));
    QCOMPARE(stateOf(again.get()), edited);
}

void TestDocumentKinds::failedSaveKeepsTheFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("fixture");
    QTest::addColumn<Opener>("open");
    QTest::addColumn<Editor>("edit");
    QTest::addColumn<QString>("how");
    for (const Kind &kind : allKinds()) {
        for (const char *how : { "folder", "read-only", "full" })
            QTest::addRow("%s, %s", kind.name, how)
                << kind.file << kind.fixture << kind.open << kind.edit << QString::fromLatin1(how);
    }
}

void TestDocumentKinds::failedSaveKeepsTheFile()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, fixture);
    QFETCH(Editor, edit);
    std::unique_ptr<Document> document = openRow();
    QVERIFY(document);
    edit(document.get());
    const QList<QByteArray> edited = stateOf(document.get());

    SaveFailure failure(how, m_file);
    if (!failure.ready())
        QSKIP(qPrintable(failure.skipReason()));
    const SaveResult result = document->save();
    QVERIFY(!result.ok());
    QVERIFY2(result.reason.contains(QRegularExpression(failure.expectedReason())),
             qPrintable(result.reason));
    QVERIFY(document->isModified());
    QCOMPARE(stateOf(document.get()), edited);
    if (how != QLatin1String("folder"))
        QCOMPARE(readFile(m_file), fixture);
}

void TestDocumentKinds::recoveryCopyFollowsTheEdits()
{
    QFETCH(Editor, edit);
    auto *store = new RecoveryStore(m_dir->filePath(QStringLiteral("recovery")));
    RecoveryStore::setInstance(store);
    store->setInterval(1);
    std::unique_ptr<Document> document = openRow();
    QVERIFY(document);
    const QDir session(store->sessionFolder());
    const auto copies = [&] {
        store->flush();
        return session.entryList({ QStringLiteral("*.recovery") }, QDir::Files);
    };
    edit(document.get());
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 5000);
    const RecoveryCopy copy = RecoveryStore::readCopy(session.filePath(copies().first()));
    QVERIFY2(!copy.damaged(), qPrintable(copy.damage));
    QCOMPARE(copy.kind, document->kind());
    QCOMPARE(copy.parts.first().originalPath, m_file);
    QVERIFY(document->save());
    QCOMPARE(copies().size(), 0);
}

void TestDocumentKinds::recoveryIsAStepOverTheFile()
{
    QFETCH(Editor, edit);
    QFETCH(Opener, open);
    RecoveryCopy copy;
    QList<QByteArray> edited;
    {
        std::unique_ptr<Document> crashed = openRow();
        QVERIFY(crashed);
        edit(crashed.get());
        edited = stateOf(crashed.get());
        copy.kind = crashed->kind();
        copy.parts = crashed->recovery()->takeSnapshot();
    }
    QString why;
    std::unique_ptr<Document> document(open(m_file, &why));
    QVERIFY2(document, qPrintable(why));
    const QList<QByteArray> onDisk = stateOf(document.get());
    QVERIFY2(document->recover(copy, &why), qPrintable(why));
    QVERIFY(document->isModified());
    QCOMPARE(stateOf(document.get()), edited);
    QCOMPARE(document->undoStack()->undoText(), QStringLiteral("Recover Unsaved Work"));
    // Saved without a question: the file is as the copy recorded it.
    QVERIFY(document->filesChangedOnDisk().isEmpty());
    document->undoStack()->undo();
    QVERIFY(!document->isModified());
    QCOMPARE(stateOf(document.get()), onDisk);
}

QTEST_GUILESS_MAIN(TestDocumentKinds)
#include "tst_documentkinds.moc"
