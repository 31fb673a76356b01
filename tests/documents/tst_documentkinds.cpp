// Every kind of document without a window, one row per kind: opened from its file, edited
// through its commands, taken back to the saved state and forward again, saved, failing to
// save with its file left as it was, leaving a recovery copy after an edit that its save
// removes, and recovered from a copy as one step over its file.
#include "characterinstancedocument.h"
#include "charactersheetdocument.h"
#include "conversationdocument.h"
#include "conversationlinkitem.h"
#include "conversationnodeitem.h"
#include "document.h"
#include "equipmentsheetdocument.h"
#include "propdefdocument.h"
#include "questitemdocument.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "savefailure.h"
#include "scratchpaddocument.h"
#include "testfiles.h"
#include "topicdocument.h"

#include <functional>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// One kind: its file below the pack's folder with what it holds at first, how a document of
// it opens, one edit made through its commands, and what its content shows (to compare
// states).
struct DocumentKindCase
{
    QString file;
    QByteArray content;
    std::function<std::unique_ptr<Document>(const QString &path, QString *why)> open;
    std::function<void(Document *)> edit;
    std::function<QString(const Document *)> shown;
    // What of the shown state the file keeps, where not all of it (a prop definition's
    // identifier rows come from its file's name).
    std::function<QString(const QString &shown)> kept = [](const QString &shown) { return shown; };
};

template<typename Message> QByteArray textFixture(const char *text)
{
    Message message;
    if (!google::protobuf::TextFormat::ParseFromString(text, &message))
        qFatal("fixture does not parse");
    return textOf(message);
}

// --- Conversation: a node's text is edited.

DocumentKindCase conversationCase()
{
    DocumentKindCase kind;
    kind.file = QStringLiteral("data/convos/gate.convo.txt");
    kind.content = textFixture<ruravor::Conversation>(R"pb(
        idRef { id: "gate" } ui_name: "Gate"
        nodes { idRef { id: "node_A" } index: 0 text: "Halt"
          branches { responseText: "Pass" nextNodeIndex: -1 } }
        roots { nextNodeIndex: 0 })pb");
    kind.open = [](const QString &path, QString *why) {
        auto document = std::make_unique<ConversationDocument>();
        if (!document->load(path, why))
            document.reset();
        return std::unique_ptr<Document>(std::move(document));
    };
    kind.edit = [](Document *document) {
        auto *conversation = static_cast<ConversationDocument *>(document);
        ConversationItem *node = conversation->rootNode()->links.first()->target.get();
        conversation->editItem(node, QStringLiteral("Edit Text"),
                               [](google::protobuf::Message *message) {
                                   static_cast<ruravor::ConversationNode *>(message)->set_text(
                                       "Halt! Who goes there?");
                               });
    };
    kind.shown = [](const Document *document) {
        return QString::fromStdString(
            static_cast<const ConversationDocument *>(document)->conversation().DebugString());
    };
    return kind;
}

// --- Kinds held as one message: the message shows their state.

template<typename Kind>
DocumentKindCase messageCase(const char *file, const QByteArray &content,
                             std::function<void(Kind *)> edit)
{
    DocumentKindCase kind;
    kind.file = QString::fromLatin1(file);
    kind.content = content;
    kind.open = [](const QString &path, QString *why) {
        auto document = std::make_unique<Kind>();
        if (!document->load(path, why))
            document.reset();
        return std::unique_ptr<Document>(std::move(document));
    };
    kind.edit = [edit](Document *document) { edit(static_cast<Kind *>(document)); };
    kind.shown = [](const Document *document) {
        return QString::fromStdString(static_cast<const Kind *>(document)->content().DebugString());
    };
    return kind;
}

// The name typed in two keys: one step.
DocumentKindCase questItemCase()
{
    return messageCase<QuestItemDocument>(
        "data/items/Quest/brass_key.item.txt", textFixture<ruravor::ItemDef>(R"pb(
            id: "brass_key" type: ItemType_QuestItem credentials: 0 sorting_group: "Quest"
            uirep { name: "Brass Key" description: "Opens the pier's gate." })pb"),
        [](QuestItemDocument *item) {
            item->setField(QuestItemDocument::Name, QStringLiteral("Iron Key"));
            item->setField(QuestItemDocument::Name, QStringLiteral("Iron Keys"));
        });
}

DocumentKindCase topicCase()
{
    return messageCase<TopicDocument>(
        "data/topics/pier.topic.txt", textFixture<ruravor::Topic>(R"pb(
            idRef { id: "pier" } topicType: TopicType_Place title: "The Pier"
            keywords: "docks" images: "/topics/pier.png")pb"),
        [](TopicDocument *topic) {
            topic->setField(TopicDocument::Keywords, QStringLiteral("docks, night"));
        });
}

DocumentKindCase scratchpadCase()
{
    return messageCase<ScratchpadDocument>(
        "data/scratchpad/dockside.scratch.txt", textFixture<ruravor::ScratchpadDef>(R"pb(
            working_directory: "" project_id: "" scene_name: "dockside" nuyen: 500)pb"),
        [](ScratchpadDocument *values) {
            values->edit(QStringLiteral("Change Money"),
                         [](ruravor::ScratchpadDef &def) { def.set_nuyen(10000); });
        });
}

// --- Prop definition: its name and an identifier row in one step.

DocumentKindCase propDefinitionCase()
{
    DocumentKindCase kind;
    ruravor::PropDef crate;
    crate.set_ui_name("Crate");
    ruravor::PropView *view = crate.add_views();
    view->set_orientation(ruravor::ORIENTATION_N);
    view->mutable_texture()->set_filename("ts/ts_crate_big_n.png");
    kind.file = QStringLiteral("data/props/ts_crate_big.pb.txt");
    kind.content = textOf(crate);
    kind.open = [](const QString &path, QString *why) {
        auto document = std::make_unique<PropDefDocument>();
        if (!document->load(path, why))
            document.reset();
        return std::unique_ptr<Document>(std::move(document));
    };
    kind.edit = [](Document *document) {
        auto *definition = static_cast<PropDefDocument *>(document);
        const PropDefDocument::Edit step(definition, QStringLiteral("Edit Name"));
        definition->mutableDefinition()->set_ui_name("Big Crate");
        definition->setIdentifierRow(2, QStringLiteral("crate_huge"));
    };
    kind.shown = [](const Document *document) {
        const auto *definition = static_cast<const PropDefDocument *>(document);
        return QString::fromStdString(definition->definition().ui_name()) + QLatin1Char('|')
            + definition->identifierRows().join(QLatin1Char('_'));
    };
    kind.kept = [](const QString &shown) { return shown.section(QLatin1Char('|'), 0, 0); };
    return kind;
}

// --- Characters: a file's character, its sheet and an equipment sheet, each one edit.

DocumentKindCase characterCase()
{
    return messageCase<CharacterInstanceDocument>(
        "data/chars/templates/guard.ch_inst.txt",
        "char_name: \"Guard\" character_sheet_id: \"watch\"\n",
        [](CharacterInstanceDocument *document) {
            document->edit(QStringLiteral("Edit"), [](ruravor::CharacterInstance &instance) {
                instance.set_char_name("Night Guard");
                instance.mutable_character_mod()->mutable_stats()->set_body(2);
            });
        });
}

DocumentKindCase characterSheetCase()
{
    return messageCase<CharacterSheetDocument>(
        "data/chars/watch.ch_sht.txt", "unique_id: \"watch\" stats { body: 3 }\n",
        [](CharacterSheetDocument *document) {
            document->edit(QStringLiteral("Edit"),
                           [](ruravor::Character &sheet) { sheet.mutable_stats()->set_body(5); });
        });
}

DocumentKindCase equipmentSheetCase()
{
    return messageCase<EquipmentSheetDocument>(
        "data/chars/kit.eq_sht.txt", "unique_id: \"kit\" equipment { prefab_name: \"Pistol\" }\n",
        [](EquipmentSheetDocument *document) {
            document->edit(QStringLiteral("Edit"), [](ruravor::EquipmentSheet &sheet) {
                sheet.add_equipment()->set_prefab_name("Knife");
            });
        });
}

} // namespace

Q_DECLARE_METATYPE(DocumentKindCase)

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
    void recoveryCopyGoesWithTheSave_data() { kinds(); }
    void recoveryCopyGoesWithTheSave();
    void recoveryIsAStepOverTheFile_data() { kinds(); }
    void recoveryIsAStepOverTheFile();

private:
    static QList<QPair<QByteArray, DocumentKindCase>> allKinds();
    static void kinds();
    // The row's fixture on disk, opened; null (and a failure) when it does not open.
    std::unique_ptr<Document> openFixture(const DocumentKindCase &kind);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

QList<QPair<QByteArray, DocumentKindCase>> TestDocumentKinds::allKinds()
{
    return { { "conversation", conversationCase() },
             { "quest item", questItemCase() },
             { "topic", topicCase() },
             { "scratchpad values", scratchpadCase() },
             { "prop definition", propDefinitionCase() },
             { "character", characterCase() },
             { "character sheet", characterSheetCase() },
             { "equipment sheet", equipmentSheetCase() } };
}

void TestDocumentKinds::kinds()
{
    QTest::addColumn<DocumentKindCase>("kind");
    for (const auto &[name, kind] : allKinds())
        QTest::newRow(name.constData()) << kind;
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

std::unique_ptr<Document> TestDocumentKinds::openFixture(const DocumentKindCase &kind)
{
    m_path = m_dir->filePath(QStringLiteral("pack/") + kind.file);
    writeFile(m_path, kind.content);
    QString why;
    std::unique_ptr<Document> document = kind.open(m_path, &why);
    if (!document)
        qWarning("%s does not open: %s", qPrintable(kind.file), qPrintable(why));
    return document;
}

void TestDocumentKinds::editUndoRedoSave()
{
    QFETCH(DocumentKindCase, kind);
    std::unique_ptr<Document> document = openFixture(kind);
    QVERIFY(document);
    QVERIFY(!document->isModified());
    const QString original = kind.shown(document.get());

    kind.edit(document.get());
    QVERIFY(document->isModified());
    QCOMPARE(document->undoStack()->count(), 1);
    QVERIFY(!document->undoStack()->undoText().isEmpty());
    const QString edited = kind.shown(document.get());
    QVERIFY(edited != original);

    document->undoStack()->undo();
    QVERIFY(!document->isModified());
    QCOMPARE(kind.shown(document.get()), original);
    document->undoStack()->redo();
    QVERIFY(document->isModified());
    QCOMPARE(kind.shown(document.get()), edited);

    QVERIFY(document->save());
    QVERIFY(!document->isModified());
    QVERIFY(readFile(m_path) != kind.content);
    QString why;
    const std::unique_ptr<Document> again = kind.open(m_path, &why);
    QVERIFY2(again, qPrintable(why));
    QCOMPARE(kind.kept(kind.shown(again.get())), kind.kept(edited));
}

void TestDocumentKinds::failedSaveKeepsTheFile_data()
{
    QTest::addColumn<DocumentKindCase>("kind");
    QTest::addColumn<QString>("how");
    for (const auto &[name, kind] : allKinds()) {
        for (const char *how : { "folder", "read-only", "full" })
            QTest::addRow("%s, %s", name.constData(), how) << kind << QString::fromLatin1(how);
    }
}

void TestDocumentKinds::failedSaveKeepsTheFile()
{
    QFETCH(DocumentKindCase, kind);
    QFETCH(QString, how);
    std::unique_ptr<Document> document = openFixture(kind);
    QVERIFY(document);
    kind.edit(document.get());
    const QString edited = kind.shown(document.get());

    SaveFailure failure(how, m_path);
    if (!failure.ready())
        QSKIP(qPrintable(failure.skipReason()));
    const SaveResult result = document->save();
    QVERIFY(!result.ok());
    QCOMPARE(result.path, m_path);
    QVERIFY2(result.reason.contains(QRegularExpression(failure.expectedReason())),
             qPrintable(result.reason));
    QVERIFY(document->isModified());
    QCOMPARE(kind.shown(document.get()), edited);
    // A folder stands where the file was; anywhere else the file is as it was, byte for byte.
    if (how != QLatin1String("folder"))
        QCOMPARE(readFile(m_path), kind.content);
}

void TestDocumentKinds::recoveryCopyGoesWithTheSave()
{
    QFETCH(DocumentKindCase, kind);
    auto *store = new RecoveryStore(m_dir->filePath(QStringLiteral("recovery")));
    RecoveryStore::setInstance(store);
    store->setInterval(1);
    const QDir session(store->sessionFolder());
    const auto copies = [&] {
        store->flush();
        return session.entryList({ QStringLiteral("*.recovery") }, QDir::Files).size();
    };
    std::unique_ptr<Document> document = openFixture(kind);
    QVERIFY(document);
    kind.edit(document.get());
    QTRY_COMPARE_WITH_TIMEOUT(copies(), 1, 5000);
    // Saved work leaves no copy behind: a crash right after the save offers nothing.
    QVERIFY(document->save());
    QCOMPARE(copies(), 0);
    QTest::qWait(1500);
    QCOMPARE(copies(), 0);
}

void TestDocumentKinds::recoveryIsAStepOverTheFile()
{
    QFETCH(DocumentKindCase, kind);
    RecoveryCopy copy;
    QString edited;
    {
        std::unique_ptr<Document> crashed = openFixture(kind);
        QVERIFY(crashed);
        kind.edit(crashed.get());
        edited = kind.shown(crashed.get());
        const QString path = m_dir->filePath(QStringLiteral("copy.recovery"));
        // The snapshot sets the extra texts (a prop definition's identifier rows).
        const QList<RecoveryPart> parts = crashed->recovery()->takeSnapshot();
        writeFile(path,
                  RecoveryStore::encodeCopy(crashed->kind(), crashed->displayName(), QString(),
                                            QString(), QDateTime(), parts,
                                            crashed->recovery()->extra()));
        copy = RecoveryStore::readCopy(path);
        QVERIFY2(!copy.damaged(), qPrintable(copy.damage));
        QCOMPARE(copy.originalPath(), m_path);
    }
    QString why;
    std::unique_ptr<Document> document = kind.open(m_path, &why);
    QVERIFY2(document, qPrintable(why));
    const QString original = kind.shown(document.get());
    QVERIFY2(document->recover(copy, &why), qPrintable(why));
    QVERIFY(document->isModified());
    QCOMPARE(kind.shown(document.get()), edited);
    QCOMPARE(document->undoStack()->undoText(), QStringLiteral("Recover Unsaved Work"));
    document->undoStack()->undo();
    QCOMPARE(kind.shown(document.get()), original);
    QVERIFY(!document->isModified());
    document->undoStack()->redo();
    QCOMPARE(kind.shown(document.get()), edited);
    // The file is as the copy found it: its save asks nothing.
    QVERIFY(document->filesChangedOnDisk().isEmpty());
    QVERIFY(document->save());
    const std::unique_ptr<Document> again = kind.open(m_path, &why);
    QCOMPARE(kind.kept(kind.shown(again.get())), kind.kept(edited));
}

QTEST_GUILESS_MAIN(TestDocumentKinds)
#include "tst_documentkinds.moc"
