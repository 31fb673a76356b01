// The conversation document without a window: steps that keep their items across a recovery
// taken back and done again, renames that reach every script as one step, continue steps
// that move links with their ids, and a save that ends broken references as it writes them.
#include "conversationdocument.h"
#include "conversationlinkitem.h"
#include "conversationnodeitem.h"
#include "recoverystore.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>

#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// Root link to A (links to B and "bye"), root link to D; B's link to D is a reference. A and
// the link to B have scripts.
const char *const Numbered = R"pb(
idRef { id: "numbered" }
ui_name: "Numbered"
nodes { idRef { id: "node_A" } index: 0 text: "A"
  actions { ops { functionName: "Set Variable (int)" args { string_value: "alarm" } } }
  branches { idRef { id: "link_B" } responseText: "to B" nextNodeIndex: 1
    conditions { ops { functionName: "Compare Variable (int)" args { string_value: "alarm" } } } }
  branches { idRef { id: "link_bye" } responseText: "bye" nextNodeIndex: -1 } }
nodes { idRef { id: "node_B" } index: 1 text: "B"
  branches { idRef { id: "link_D" } responseText: "ahead to D" nextNodeIndex: 2 auxiliaryLink: true } }
nodes { idRef { id: "node_D" } index: 2 text: "D" }
roots { nextNodeIndex: 0 }
roots { nextNodeIndex: 2 }
)pb";

ruravor::Conversation parsed(const char *text)
{
    ruravor::Conversation message;
    if (!google::protobuf::TextFormat::ParseFromString(text, &message))
        qFatal("fixture does not parse");
    return message;
}

QByteArray encoded(const ConversationDocument &document)
{
    return QByteArray::fromStdString(document.conversation().SerializeAsString());
}

ConversationNodeItem *node(ConversationDocument &document, const char *id)
{
    return static_cast<ConversationNodeItem *>(document.tree().findItemById(id));
}

ConversationLinkItem *link(ConversationDocument &document, const char *id)
{
    return static_cast<ConversationLinkItem *>(document.tree().findItemById(id));
}

void setText(ConversationDocument &document, ConversationItem *item, const char *text)
{
    document.editItem(item, QStringLiteral("Edit Text"), [text](google::protobuf::Message *m) {
        static_cast<ruravor::ConversationNode *>(m)->set_text(text);
    });
}

} // namespace

class TestConversationDocument : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { m_dir.reset(); }
    void stepsAfterARecoveryKeepTheirItems();
    void renamesEverywhereAreOneStep();
    void continueStepsMoveLinksWhole();
    void saveEndsBrokenReferencesAsWritten();
    void readAgainItIsShownByItsFileName();

private:
    void open(ConversationDocument &document);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

void TestConversationDocument::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    useTemporaryHome(m_dir->filePath(QStringLiteral("home")));
    m_file = m_dir->filePath(QStringLiteral("data/convos/numbered.convo.txt"));
    writeFile(m_file, textOf(parsed(Numbered)));
}

void TestConversationDocument::open(ConversationDocument &document)
{
    QString why;
    QVERIFY2(document.load(m_file, &why), qPrintable(why));
    QVERIFY(!document.damage().any());
    QCOMPARE(document.openedId(), QStringLiteral("numbered"));
}

// Recovery puts the copy's tree in place as a step; taken back and done again, the steps made
// after it still act on the items they made.
void TestConversationDocument::stepsAfterARecoveryKeepTheirItems()
{
    RecoveryCopy copy;
    {
        ConversationDocument crashed;
        open(crashed);
        setText(crashed, node(crashed, "node_D"), "D, unsaved");
        copy.parts = crashed.recovery()->takeSnapshot();
    }
    ConversationDocument document;
    open(document);
    const QByteArray file = encoded(document);
    QString why;
    QVERIFY2(document.recover(copy, &why), qPrintable(why));
    QVERIFY(document.addItem(link(document, "link_bye"), QStringLiteral("Add Item")));
    ConversationItem *added = link(document, "link_bye")->target.get();
    setText(document, added, "new");
    const QByteArray edited = encoded(document);
    QUndoStack *stack = document.undoStack();
    QCOMPARE(stack->count(), 3);
    while (stack->canUndo())
        stack->undo();
    QCOMPARE(encoded(document), file);
    QVERIFY(!document.isModified());
    while (stack->canRedo())
        stack->redo();
    QCOMPARE(encoded(document), edited);
    QCOMPARE(link(document, "link_bye")->target.get(), added);
}

// A rename of the scene's names reaches every script and speaker of an open conversation as one
// step, which takes them all back.
void TestConversationDocument::renamesEverywhereAreOneStep()
{
    ConversationDocument document;
    open(document);
    const QByteArray before = encoded(document);
    const auto renameAlarm = [](google::protobuf::Message *message) {
        std::string text;
        google::protobuf::TextFormat::PrintToString(*message, &text);
        int count = 0;
        for (size_t at = text.find("\"alarm\""); at != std::string::npos;
             at = text.find("\"alarm\"", at)) {
            text.replace(at, 7, "\"siren\"");
            ++count;
        }
        if (count)
            google::protobuf::TextFormat::ParseFromString(text, message);
        return count;
    };
    int changed = 0;
    connect(&document, &ConversationDocument::itemChanged, this, [&changed] { ++changed; });
    QCOMPARE(document.editEverywhere(QStringLiteral("Rename Scene Names"), renameAlarm), 2);
    QCOMPARE(changed, 2);
    QCOMPARE(document.undoStack()->count(), 1);
    QVERIFY(!encoded(document).contains("alarm"));
    document.undoStack()->undo();
    QCOMPARE(encoded(document), before);
    QVERIFY(!document.isModified());
    QCOMPARE(document.editEverywhere(QStringLiteral("Rename Scene Names"),
                                     [](google::protobuf::Message *) { return 0; }),
             0);
    QCOMPARE(document.undoStack()->count(), 1);
}

// Insert Continue puts a new link and node between a node and its links; Remove Continue takes
// them out again. The links move with their ids, branches and references.
void TestConversationDocument::continueStepsMoveLinksWhole()
{
    ConversationDocument document;
    open(document);
    const QByteArray before = encoded(document);
    ConversationNodeItem *a = node(document, "node_A");
    ConversationLinkItem *toB = link(document, "link_B");
    QVERIFY(document.insertContinue(a));
    QCOMPARE(a->links.size(), 1);
    ConversationNodeItem *inserted = a->links.first()->target.get();
    QVERIFY(inserted && inserted->node);
    QCOMPARE(inserted->links.first().get(), toB);
    ruravor::Conversation written = document.conversation();
    QCOMPARE(written.nodes_size(), 4);
    QCOMPARE(written.nodes(1).branches(0).idref().id(), std::string("link_B"));
    QCOMPARE(written.nodes(2).idref().id(), std::string("node_B"));

    QVERIFY(document.removeContinue(inserted));
    QCOMPARE(encoded(document), before);
    QCOMPARE(document.undoStack()->count(), 2);
    document.undoStack()->undo();
    document.undoStack()->undo();
    QCOMPARE(encoded(document), before);
    QVERIFY(!document.isModified());
    document.undoStack()->redo();
    QCOMPARE(a->links.first()->target.get(), inserted);
}

// A reference whose node was cut is written as ending the dialogue, and the save drops the row
// it showed; the document stays as saved. Taking the cut back brings both back.
void TestConversationDocument::saveEndsBrokenReferencesAsWritten()
{
    ConversationDocument document;
    open(document);
    const std::shared_ptr<ConversationItem> clipboard = document.cut(node(document, "node_D"));
    QVERIFY(clipboard);
    QVERIFY(link(document, "link_D")->target);
    QVERIFY(document.save());
    QVERIFY(!document.isModified());
    QVERIFY(!link(document, "link_D")->target);
    ruravor::Conversation saved = parsed(readFile(m_file).constData());
    QCOMPARE(saved.nodes_size(), 2);
    QCOMPARE(saved.nodes(1).branches(0).nextnodeindex(), -1);
    QVERIFY(!saved.nodes(1).branches(0).auxiliarylink());

    document.undoStack()->undo();
    QVERIFY(link(document, "link_D")->target);
    QVERIFY(document.save());
    saved = parsed(readFile(m_file).constData());
    QCOMPARE(saved.nodes(1).branches(0).nextnodeindex(), 2);
    QVERIFY(saved.nodes(1).branches(0).auxiliarylink());
}

// A file named otherwise than its object id is known by its file name: the header a view last
// shows after the file is read again names it so, never the object id.
void TestConversationDocument::readAgainItIsShownByItsFileName()
{
    const QString named = m_dir->filePath(QStringLiteral("data/convos/greeting.convo.txt"));
    writeFile(named, textOf(parsed(Numbered)));
    ConversationDocument document;
    QStringList shown;
    connect(&document, &ConversationDocument::headerChanged, this, [&] { shown << document.id(); });
    QString why;
    QVERIFY2(document.load(named, &why), qPrintable(why));
    QCOMPARE(shown.value(shown.size() - 1), QStringLiteral("greeting"));
    shown.clear();
    QVERIFY2(document.reload(&why), qPrintable(why));
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last(), QStringLiteral("greeting"));
}

QTEST_GUILESS_MAIN(TestConversationDocument)
#include "tst_conversationdocument.moc"
