// Every kind of document without a window, one row per kind, through the checks every kind
// passes (documentkindchecks.h). The scene's row is the scene tests' own: it needs the scene.
#include "characterinstancedocument.h"
#include "charactersheetdocument.h"
#include "conversationdocument.h"
#include "conversationlinkitem.h"
#include "conversationnodeitem.h"
#include "documentkindchecks.h"
#include "equipmentsheetdocument.h"
#include "propdefdocument.h"
#include "questitemdocument.h"
#include "ruravor.pb.h"
#include "scratchpaddocument.h"
#include "testfiles.h"
#include "topicdocument.h"

#include <functional>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QTest>

namespace {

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

class TestDocumentKinds : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_checks.init(); }
    void cleanup() { m_checks.cleanup(); }
    void editUndoRedoSave_data() { DocumentKindChecks::addKindRows(allKinds()); }
    void editUndoRedoSave();
    void failedSaveKeepsTheFile_data() { DocumentKindChecks::addSaveFailureRows(allKinds()); }
    void failedSaveKeepsTheFile();
    void recoveryCopyGoesWithTheSave_data() { DocumentKindChecks::addKindRows(allKinds()); }
    void recoveryCopyGoesWithTheSave();
    void recoveryIsAStepOverTheFile_data() { DocumentKindChecks::addKindRows(allKinds()); }
    void recoveryIsAStepOverTheFile();

private:
    static DocumentKindRows allKinds();

    DocumentKindChecks m_checks;
};

DocumentKindRows TestDocumentKinds::allKinds()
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

void TestDocumentKinds::editUndoRedoSave()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.editUndoRedoSave(kind);
}

void TestDocumentKinds::failedSaveKeepsTheFile()
{
    QFETCH(DocumentKindCase, kind);
    QFETCH(QString, how);
    m_checks.failedSaveKeepsTheFile(kind, how);
}

void TestDocumentKinds::recoveryCopyGoesWithTheSave()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.recoveryCopyGoesWithTheSave(kind);
}

void TestDocumentKinds::recoveryIsAStepOverTheFile()
{
    QFETCH(DocumentKindCase, kind);
    m_checks.recoveryIsAStepOverTheFile(kind);
}

QTEST_GUILESS_MAIN(TestDocumentKinds)
#include "tst_documentkinds.moc"
