// Every kind of document on the frame, without a window: opened from a file, edited through
// its commands, undone to the saved state, done again, saved, failing to save with the file
// left as it was, its recovery copy following the stack, and recovered as a step over the
// file. One row per kind; a kind adds its fixture, its opener and one edit.
#include "document.h"
#include "propdefdocument.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "testfiles.h"

#include <functional>
#include <memory>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// Opens the fixture's file in a new document of the kind; null with why when it cannot.
using Opener = std::function<std::unique_ptr<Document>(const QString &path, QString *why)>;
// Makes one edit through the kind's commands.
using Editor = std::function<void(Document *)>;
// What the edit changes, as text: compared before and after.
using Probe = std::function<QString(const Document *)>;

struct Kind
{
    QString file; // the fixture's path below the test's folder
    QByteArray bytes; // the fixture's content
    Opener open;
    Editor edit;
    Probe shown;
};

// --- Prop definition ---

Kind propDefinition()
{
    ruravor::PropDef crate;
    crate.set_ui_name("Crate");
    ruravor::PropView *view = crate.add_views();
    view->set_orientation(ruravor::ORIENTATION_N);
    view->mutable_texture()->set_filename("ts/ts_crate_big_n.png");
    return { QStringLiteral("data/props/ts_crate_big.pb.txt"), textOf(crate),
             [](const QString &path, QString *why) -> std::unique_ptr<Document> {
                 auto document = std::make_unique<PropDefDocument>();
                 if (!document->load(path, why))
                     return nullptr;
                 return document;
             },
             [](Document *document) {
                 auto *definition = static_cast<PropDefDocument *>(document);
                 const PropDefDocument::Edit step(definition, QStringLiteral("Edit Name"));
                 definition->mutableDefinition()->set_ui_name("Big Crate");
                 definition->setIdentifierRow(2, QStringLiteral("crate_huge"));
             },
             [](const Document *document) {
                 const auto *definition = static_cast<const PropDefDocument *>(document);
                 return QString::fromStdString(definition->definition().ui_name())
                     + QLatin1Char('|') + definition->identifierRows().join(QLatin1Char('_'));
             } };
}

// The kinds in the table, by the names their documents give.
const QStringList Kinds = { QStringLiteral("Prop Definition") };

Kind kindNamed(const QString &name)
{
    if (name == QLatin1String("Prop Definition"))
        return propDefinition();
    return {};
}

void addKinds()
{
    QTest::addColumn<QString>("kind");
    for (const QString &kind : Kinds)
        QTest::newRow(qPrintable(kind)) << kind;
}

} // namespace

class TestDocumentKinds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void editUndoRedoSave_data() { addKinds(); }
    void editUndoRedoSave();
    void failedSaveKeepsTheFile_data();
    void failedSaveKeepsTheFile();
    void recoveryCopyFollowsTheStack_data() { addKinds(); }
    void recoveryCopyFollowsTheStack();
    void recoverAndUndoBackToTheFile_data() { addKinds(); }
    void recoverAndUndoBackToTheFile();

private:
    // The row's kind with its fixture written; its document opened in *document.
    Kind open(std::unique_ptr<Document> *document);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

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

Kind TestDocumentKinds::open(std::unique_ptr<Document> *document)
{
    QFETCH(QString, kind);
    const Kind row = kindNamed(kind);
    m_file = m_dir->filePath(row.file);
    writeFile(m_file, row.bytes);
    QString why;
    *document = row.open(m_file, &why);
    if (!*document)
        qWarning("%s", qPrintable(why));
    return row;
}

void TestDocumentKinds::editUndoRedoSave()
{
    std::unique_ptr<Document> document;
    const Kind kind = open(&document);
    QVERIFY(document);
    QVERIFY(!document->isModified());
    const QString before = kind.shown(document.get());

    kind.edit(document.get());
    const QString edited = kind.shown(document.get());
    QVERIFY(edited != before);
    QVERIFY(document->isModified());
    QVERIFY(!document->undoStack()->undoText().isEmpty());
    document->undoStack()->undo();
    QCOMPARE(kind.shown(document.get()), before);
    QVERIFY(!document->isModified());
    document->undoStack()->redo();
    QCOMPARE(kind.shown(document.get()), edited);
    QVERIFY(document->isModified());

    QVERIFY(document->save());
    QVERIFY(!document->isModified());
    QVERIFY(readFile(m_file) != kind.bytes);
    QVERIFY(document->filesChangedOnDisk().isEmpty());
    // What was saved opens as it was edited.
    QString why;
    const std::unique_ptr<Document> reopened = kind.open(m_file, &why);
    QVERIFY2(reopened, qPrintable(why));
    QCOMPARE(kind.shown(reopened.get()).section(QLatin1Char('|'), 0, 0),
             edited.section(QLatin1Char('|'), 0, 0));
}

void TestDocumentKinds::failedSaveKeepsTheFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how");
    for (const QString &kind : Kinds) {
        for (const char *how : { "folder", "read-only", "full" })
            QTest::addRow("%s, %s", qPrintable(kind), how) << kind << QString::fromLatin1(how);
    }
}

void TestDocumentKinds::failedSaveKeepsTheFile()
{
    QFETCH(QString, how);
    std::unique_ptr<Document> document;
    const Kind kind = open(&document);
    QVERIFY(document);
    kind.edit(document.get());
    const QString edited = kind.shown(document.get());

    SaveFailure failure(how, m_file);
    if (!failure.ready())
        QSKIP(qPrintable(failure.skipReason()));
    const SaveResult result = document->save();
    QVERIFY(!result.ok());
    QCOMPARE(result.path, m_file);
    QVERIFY2(result.reason.contains(QRegularExpression(failure.expectedReason())),
             qPrintable(result.reason));
    QVERIFY(document->isModified());
    QCOMPARE(kind.shown(document.get()), edited);
    // A folder in the way took the file's place; otherwise the file is as it was.
    if (how != QLatin1String("folder"))
        QCOMPARE(readFile(m_file), kind.bytes);
}

void TestDocumentKinds::recoveryCopyFollowsTheStack()
{
    auto *store = new RecoveryStore(m_dir->filePath(QStringLiteral("recovery")));
    RecoveryStore::setInstance(store);
    store->setInterval(1);
    std::unique_ptr<Document> document;
    const Kind kind = open(&document);
    QVERIFY(document);
    const QDir session(store->sessionFolder());
    const auto copies = [&] {
        store->flush();
        return session.entryList({ QStringLiteral("*.recovery") }, QDir::Files);
    };

    kind.edit(document.get());
    QTRY_COMPARE_WITH_TIMEOUT(copies().size(), 1, 5000);
    const RecoveryCopy copy = RecoveryStore::readCopy(session.filePath(copies().first()));
    QVERIFY2(!copy.damaged(), qPrintable(copy.damage));
    QCOMPARE(copy.kind, document->kind());
    QCOMPARE(copy.originalPath(), m_file);
    QVERIFY(!copy.originalChanged());
    QVERIFY(document->save());
    QCOMPARE(copies().size(), 0);
}

void TestDocumentKinds::recoverAndUndoBackToTheFile()
{
    RecoveryCopy copy;
    QString edited;
    Kind kind;
    {
        std::unique_ptr<Document> crashed;
        kind = open(&crashed);
        QVERIFY(crashed);
        kind.edit(crashed.get());
        edited = kind.shown(crashed.get());
        const QString path = m_dir->filePath(QStringLiteral("copy.recovery"));
        // The snapshot sets the extra.
        const QList<RecoveryPart> parts = crashed->recovery()->takeSnapshot();
        writeFile(path,
                  RecoveryStore::encodeCopy(crashed->kind(), crashed->displayName(), QString(),
                                            QString(), QDateTime(), parts,
                                            crashed->recovery()->extra()));
        copy = RecoveryStore::readCopy(path);
        QVERIFY2(!copy.damaged(), qPrintable(copy.damage));
    }

    QString why;
    const std::unique_ptr<Document> document = kind.open(m_file, &why);
    QVERIFY2(document, qPrintable(why));
    const QString saved = kind.shown(document.get());
    QVERIFY2(document->recover(copy, &why), qPrintable(why));
    QCOMPARE(kind.shown(document.get()), edited);
    QVERIFY(document->isModified());
    QCOMPARE(document->undoStack()->undoText(), QStringLiteral("Recover Unsaved Work"));
    // The file is as the copy recorded it: a save asks nothing.
    QVERIFY(document->filesChangedOnDisk().isEmpty());
    document->undoStack()->undo();
    QCOMPARE(kind.shown(document.get()), saved);
    QVERIFY(!document->isModified());
}

QTEST_GUILESS_MAIN(TestDocumentKinds)
#include "tst_documentkinds.moc"
