#include "contentindex.h"
#include "contentpackdiscovery.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "documentregistry.h"
#include "messagedocument.h"
#include "projectfileindex.h"
#include "renamestep.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>
#include <memory>

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// One kind of named file: where it lies (below the packs' folder), and a file of another kind
// that names it (below the pack "mine", which depends on "base").
struct Kind
{
    const char *renamed;
    const char *renamedText;
    const char *referring;
    const google::protobuf::Descriptor *referringType;
    const char *referringText;
    // The referring file names it by the object id its file holds, which a rename keeps: the
    // referring file stays as it is and still finds it.
    const char *objectId = nullptr;
};

const Kind kinds[] = {
    { "Base/data/props/crate.pb.txt", "ui_name: \"Crate\"\n", "data/maps/quay.qvm.txt",
      ruravor::MapDef::descriptor(),
      "name: \"quay\" props { name: \"crate\" gridPoint { } orientation: ORIENTATION_S }" },
    { "Mine/data/items/pass.item.txt", "id: \"pass\"\n", "data/maps/quay.qvm.txt",
      ruravor::MapDef::descriptor(),
      "name: \"quay\" props { name: \"box\" gridPoint { } orientation: ORIENTATION_S "
      "interactionRoot { isEnabled: true pickupItem { itemName: \"pass\" destroyOnPickup: false } "
      "} }" },
    { "Mine/data/convos/hello.convo.txt", "idRef { id: \"hello\" }\n", "data/maps/quay.qvm.txt",
      ruravor::MapDef::descriptor(),
      "name: \"quay\" props { name: \"box\" gridPoint { } orientation: ORIENTATION_S "
      "interactionRoot { isEnabled: true conversationPoint { conversationID: \"hello\" } } }" },
    { "Mine/data/scenes/pier.qvt.txt", "mapName: \"quay\"\n", "data/stories/tale.story.txt",
      ruravor::StoryDef::descriptor(), "id: \"tale\" startScene: \"pier\" scenes: \"pier\"" },
    { "Mine/data/maps/quay.qvm.txt", "name: \"quay\"\n", "data/scenes/pier.qvt.txt",
      ruravor::SceneDef::descriptor(), "mapName: \"quay\"" },
    { "Base/data/chars/guard.ch_sht.txt", "unique_id: \"guard\"\n", "data/chars/hero.ch_inst.txt",
      ruravor::CharacterInstance::descriptor(), "character_sheet_id: \"guard\"" },
    { "Mine/data/chars/templates/guard.ch_inst.txt", "character_sheet_id: \"x\"\n",
      "data/scenes/pier.qvt.txt", ruravor::SceneDef::descriptor(),
      "mapName: \"quay\" character_roster { roster_entries { reference_id: \"guard\" "
      "hiring_conditions { } hiring_cost: 0 } }" },
    { "Mine/data/topics/harbour.topic.txt", "idRef { id: \"5f01a2b3c4d5e6f700000001\" }\n",
      "data/convos/talk.convo.txt", ruravor::Conversation::descriptor(),
      "idRef { id: \"talk\" } nodes { idRef { id: \"n0\" } index: 0 sourceTopicRef { "
      "topicIDRef { id: \"5f01a2b3c4d5e6f700000001\" } } }",
      "5f01a2b3c4d5e6f700000001" },
};

} // namespace

Q_DECLARE_METATYPE(const Kind *)

// Renames of each kind of named file from a dock (a step of its own) with the file that names
// it open as a document or closed, then Undo, a discard or a save and close: no way out leaves a
// file naming one that is gone, and the step's Undo still puts every file back.
class TestRenameKinds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void renameThenLeave_data();
    void renameThenLeave();
    void fileOfNoPackIsRefused_data();
    void fileOfNoPackIsRefused();

private:
    QString root() const
    {
        return m_dir.path() + '/' + QString(QTest::currentDataTag()).replace(' ', '_').remove(',')
            + '/';
    }
    // Every file below the packs with its bytes.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> found;
        QDirIterator it(root(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            found.insert(path, readFile(path));
        }
        return found;
    }
    QTemporaryDir m_dir;
};

void TestRenameKinds::initTestCase()
{
    QVERIFY(m_dir.isValid());
    useTemporaryHome(m_dir.filePath("home"));
}

void TestRenameKinds::cleanupTestCase()
{
    ProjectFileIndex::instance()->clearFiles();
    ClearContentPackRegistry(ContentPackRegistry());
}

void TestRenameKinds::renameThenLeave_data()
{
    QTest::addColumn<const Kind *>("kind");
    QTest::addColumn<bool>("open"); // the referring file open as a document
    QTest::addColumn<QString>("then");
    const char *const names[] = { "prop definition", "item",     "conversation", "scene", "map",
                                  "character",       "template", "topic" };
    static_assert(std::size(names) == std::size(kinds));
    for (size_t i = 0; i < std::size(kinds); ++i) {
        QTest::addRow("%s, nothing open, undo", names[i]) << &kinds[i] << false << "undo";
        for (const char *then : { "undo", "discard", "save" })
            QTest::addRow("%s, open, %s", names[i], then) << &kinds[i] << true << QString(then);
    }
}

void TestRenameKinds::renameThenLeave()
{
    QFETCH(const Kind *, kind);
    QFETCH(bool, open);
    QFETCH(QString, then);
    writeFile(root() + "Base/project.cpack.txt", textOf(packProject("base", "Base")));
    writeFile(root() + "Mine/project.cpack.txt", textOf(packProject("mine", "Mine", { "base" })));
    const QString renamed = root() + kind->renamed;
    writeFile(renamed, kind->renamedText);
    const QString referring = root() + "Mine/" + kind->referring;
    std::unique_ptr<google::protobuf::Message> message(
        google::protobuf::MessageFactory::generated_factory()
            ->GetPrototype(kind->referringType)
            ->New());
    QVERIFY(google::protobuf::TextFormat::ParseFromString(kind->referringText, message.get()));
    writeFile(referring, textOf(*message));
    QVERIFY(DiscoverContentPacks(root() + "Mine"));
    const QString oldName = QFileInfo(renamed).fileName().section('.', 0, 0);
    const QString newName = "renamed_" + oldName;
    const QByteArray oldQuoted = '"' + oldName.toUtf8() + '"';
    const QByteArray newQuoted = '"' + newName.toUtf8() + '"';
    const QMap<QString, QByteArray> before = files();

    std::unique_ptr<MessageDocument> document;
    if (open) {
        document = std::make_unique<MessageDocument>("Referring", kind->referringType);
        document->setPack("mine");
        QString why;
        QVERIFY2(document->load(referring, &why), qPrintable(why));
    }
    ContentRenameResult result;
    RenameStep::push(RenameStep::rename(nullptr, renamed, newName, nullptr, &result));
    QVERIFY2(result.ok, qPrintable(result.error));
    const QString newPath = result.newPath;
    QVERIFY(!QFileInfo::exists(renamed));
    QVERIFY(QFileInfo::exists(newPath));
    QUndoStack *steps = DocumentRegistry::instance()->fileSteps();
    const auto names = [&](const QByteArray &quoted) {
        QStringList naming;
        const QMap<QString, QByteArray> now = files();
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (it.key() != newPath && it.key() != renamed && it.value().contains(quoted))
                naming << it.key();
        }
        return naming;
    };
    if (kind->objectId) {
        // Nothing names it by its file: the referring file and the open document stay as they
        // were, and the object id they name is the renamed file's.
        const auto stillFound = [&] {
            const QList<ContentIndexEntry> found = ContentIndex::instance()->entriesWithObjectId(
                ruravor::Topic::descriptor(), kind->objectId);
            return found.size() == 1 ? found.first().path : QString();
        };
        QCOMPARE(readFile(referring), before.value(referring));
        QCOMPARE(stillFound(), newPath);
        if (document) {
            QVERIFY(!document->isModified());
            QCOMPARE(document->undoStack()->count(), 0);
            if (then == "save")
                QVERIFY(document->save().ok());
            document.reset();
        }
        QCOMPARE(readFile(referring), before.value(referring));
        steps->undo();
        QCOMPARE(files(), before);
        QCOMPARE(stillFound(), renamed);
        steps->redo();
        QCOMPARE(stillFound(), newPath);
        steps->clear();
        return;
    }
    if (document) {
        // The open document took it in memory, as a step of its own history.
        QCOMPARE(readFile(referring), before.value(referring));
        QVERIFY(document->isModified());
        QCOMPARE(document->undoStack()->undoText(), ContentRename::stepText(oldName, newName));
        if (then == "undo") {
            document->undoStack()->undo();
            QVERIFY(!document->isModified());
            QCOMPARE(files(), before);
            return;
        }
        if (then == "save")
            QVERIFY(document->save().ok());
        document.reset(); // closed, unsaved when discarding
    }
    // Closed: whatever named the old name names the new one.
    QCOMPARE(names(oldQuoted), QStringList());
    QCOMPARE(names(newQuoted), QStringList { referring });

    // The step takes it back with every document closed, and does it again.
    steps->undo();
    QCOMPARE(names(newQuoted), QStringList());
    QVERIFY(QFileInfo::exists(renamed));
    QVERIFY(!QFileInfo::exists(newPath));
    if (then != "save")
        QCOMPARE(files(), before);
    steps->redo();
    QCOMPARE(names(oldQuoted), QStringList());
    QCOMPARE(names(newQuoted), QStringList { referring });
    steps->clear();
}

void TestRenameKinds::fileOfNoPackIsRefused_data()
{
    QTest::addColumn<QString>("file"); // below the packs' folder
    QTest::addColumn<QString>("packId"); // of the pack it lies in, made for the row
    QTest::newRow("outside every pack") << "Loose/data/items/pass.item.txt" << QString();
    QTest::newRow("pack without an id") << "Nameless/data/items/pass.item.txt"
                                        << "";
}

// A file whose pack has no id could not tell its own pack's names from another's: its rename
// is refused before anything is written, and no open document takes it.
void TestRenameKinds::fileOfNoPackIsRefused()
{
    QFETCH(QString, file);
    QFETCH(QString, packId);
    writeFile(root() + "Base/project.cpack.txt", textOf(packProject("base", "Base")));
    writeFile(root() + "Mine/project.cpack.txt", textOf(packProject("mine", "Mine", { "base" })));
    if (!packId.isNull())
        writeFile(root() + file.section('/', 0, 0) + "/project.cpack.txt",
                  textOf(packProject(packId, "Nameless")));
    writeFile(root() + file, "id: \"pass\"\n");
    const QString map = root() + "Mine/data/maps/quay.qvm.txt";
    writeFile(map,
              "name: \"quay\" props { name: \"box\" gridPoint { } orientation: ORIENTATION_S "
              "interactionRoot { isEnabled: true pickupItem { itemName: \"pass\" "
              "destroyOnPickup: false } } }");
    QVERIFY(DiscoverContentPacks(root() + "Mine"));
    const ContentIndexEntry entry = ContentIndex::instance()->entryForPath(root() + file);
    QVERIFY(!entry.isValid() || entry.packId.isEmpty());
    const QMap<QString, QByteArray> before = files();
    MessageDocument document("Referring", ruravor::MapDef::descriptor());
    document.setPack("mine");
    QString why;
    QVERIFY2(document.load(map, &why), qPrintable(why));

    ContentRenameResult result;
    std::unique_ptr<RenameStep> step =
        RenameStep::rename(nullptr, root() + file, "renamed_pass", nullptr, &result);
    QVERIFY(!step);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains("not a content file"), qPrintable(result.error));
    QCOMPARE(files(), before);
    QVERIFY(!document.isModified());
    QCOMPARE(document.undoStack()->count(), 0);
    QCOMPARE(DocumentRegistry::instance()->fileSteps()->count(), 0);
}

QTEST_GUILESS_MAIN(TestRenameKinds)
#include "tst_renamekinds.moc"
