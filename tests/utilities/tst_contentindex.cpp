/*
 * Tests the content index and the renaming built on it against small content packs written to a
 * temporary folder. Before every test, init writes the packs "Core" and "Mine" anew and opens
 * them; tests then add maps, conversations or a second pair of packs, open the packs again, and
 * query the index or run a rename. Index, registry and editor context are process-wide, so each
 * test depends on that reopening to shed the previous test's files. Expected uses are written as
 * path, colon and field path, so placement order inside a map matters.
 */
#include "contentfile.h"
#include "contentindex.h"
#include "contentpackdiscovery.h"
#include "contentpackregistry.h"
#include "contentrename.h"
#include "editorcontext.h"
#include "projectfileindex.h"
#include "referencechecks.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <google/protobuf/text_format.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using google::protobuf::Descriptor;

// Lets a descriptor pointer travel through Qt Test's data tables: addColumn and QFETCH store
// values by meta type, and the rows below carry the message type to look up.
Q_DECLARE_METATYPE(const Descriptor *)

namespace {

// Builds a project file whose id doubles as its name. Values are spliced in without escaping, so
// an id must not contain a double quote or a backslash; an apostrophe is fine inside the double
// quotes.
QByteArray projectText(const QByteArray &id, const QList<QByteArray> &dependencies = {},
                       bool readOnly = false)
{
    QByteArray text =
        "project_id: \"" + id + "\"\nproject_name: \"" + id + "\"\nproject_version: \"1\"\n";
    if (readOnly)
        text += "read_only: true\n";
    // The version asked for is the same "1" that the project text above declares, so packs made by
    // this helper match one another as dependencies.
    for (const QByteArray &dependency : dependencies)
        text += "content_pack_dependencies { package_id: \"" + dependency
            + "\" package_version: \"1\" }\n";
    return text;
}

// The item's own id is given apart from its file name; the callers keep the two equal, which lets
// the rename test check that the id follows the file. itemText("Door.Key", true) gives an id line
// and a quest type line.
QByteArray itemText(const QByteArray &id, bool quest = false)
{
    return "id: \"" + id + "\"\n" + (quest ? "type: ItemType_QuestItem\n" : "");
}

// Makes one prop instance for each name, in list order, so the position in the list is the index
// in the expected field paths: mapPlacing({ "a", "b" }) puts "b" at props[1].name. Names are
// stored as given, pack qualifier and letter case included.
ruravor::MapDef mapPlacing(const QStringList &props)
{
    ruravor::MapDef map;
    map.set_name("map");
    for (const QString &prop : props) {
        ruravor::PropInstance *instance = map.add_props();
        instance->set_name(prop.toStdString());
        instance->mutable_gridpoint()->set_x(1);
        instance->set_orientation(ruravor::ORIENTATION_N);
    }
    return map;
}

// Turns references into "path below root:field path". The order is left as the index returned it,
// so comparing with a fixed list also checks the order of the results, unlike paths(), which
// sorts.
QStringList wheres(const QList<ContentReference> &references, const QString &root)
{
    QStringList result;
    for (const ContentReference &reference : references)
        result << QString(reference.path).remove(root + '/') + ':' + reference.where;
    return result;
}

QStringList paths(const QList<ContentIndexEntry> &entries, const QString &root)
{
    QStringList result;
    for (const ContentIndexEntry &entry : entries)
        result << QString(entry.path).remove(root + '/');
    // Sorting makes the comparison independent of the index's own order. It is by character code,
    // so upper case comes before lower: "Door.Key" stands before "pistol" in the expected lists.
    result.sort();
    return result;
}

// The editor context the index sees during the tests. The active pack is a plain field, so a test
// can switch packs by assigning id and opening the packs again, without installing another
// context.
struct ActivePack : HeadlessEditorContext
{
    QString activeProjectId() const override { return id; }
    QString id;
};

} // namespace

// Two packs: "core" (read-only) and "mine", which depends on it and is the active pack.
class TestContentIndex : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, then init before each test function and again before each
    // data row. A slot named with _data fills the table for the slot of the same name, so the two
    // must be renamed together.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void identifiers_data();
    void identifiers();
    void lookups();
    void conflictsForWrite_data();
    void conflictsForWrite();
    void conflictsSeeDiskChanges();
    void updateAndRemove();
    void fileStamp();

    void usesOf_data();
    void usesOf();
    void usesFollowDiskChanges();
    void sceneNameUses();

    void renameRewritesEveryForm();
    void renameRefusesUsedNames_data();
    void renameRefusesUsedNames();
    void renameFailureKeepsOldFile();
    void renameLeavesOpenDocumentsToTheirHolder();
    void usesBeforeDelete();
    void imageUses();
    void objectIdReferences();

    void packOrderResolves_data();
    void packOrderResolves();
    void entryForFollowsPackOrder();
    void renameStaysInItsPack_data();
    void renameStaysInItsPack();
    void referenceFieldsCoverTheSchema();
    void conversationsByFileName();
    void rescanSeesOtherPrograms();

private:
    // Two writable packs: "base", and "story" that depends on it and overrides its crate in
    // another letter case; each with a map placing the crate and the skiff. Story is active.
    void writePackPair();
    // Paths into the current test's packs, valid only after init has set m_packs. An empty
    // argument gives the pack's folder with a trailing slash, which is what the tests hand to
    // DiscoverContentPacks.
    QString base(const QString &relative) const { return m_packs + "/Base/" + relative; }
    QString story(const QString &relative) const { return m_packs + "/Story/" + relative; }
    // A binary map in a sub-folder, a text map with a pickup and a conversation fetching the
    // note, then the packs opened again.
    void writeReferringFiles();
    QString mine(const QString &relative) const { return m_packs + "/Mine/" + relative; }
    QString core(const QString &relative) const { return m_packs + "/Core/" + relative; }

    // Both folders live as long as the test object and are deleted with it, so files of all tests
    // pile up in m_work until the end and init has to keep them apart by name.
    QTemporaryDir m_home;
    QTemporaryDir m_work;
    // Folder holding the packs of the running test or data row; set by init, and the prefix
    // stripped from paths before they are compared.
    QString m_packs;
    ActivePack m_context;
};

void TestContentIndex::initTestCase()
{
    // Checked first because every later path is built on these folders; an invalid temporary
    // folder has no usable path.
    QVERIFY(m_home.isValid() && m_work.isValid());
    useTemporaryHome(m_home.path());
    m_context.id = "mine";
    EditorContext::setInstance(&m_context);
}

// Empties the process-wide state in the end. The context pointer is reset because m_context is a
// member and goes away with the test object, which would leave the global pointer dangling.
void TestContentIndex::cleanupTestCase()
{
    ProjectFileIndex::instance()->clearFiles();
    ClearContentPackRegistry(ContentPackRegistry());
    EditorContext::setInstance(nullptr);
}

void TestContentIndex::init()
{
    // A fresh pair of packs for each test, so that a test that writes leaves nothing behind.
    m_packs = m_work.path() + "/" + QTest::currentTestFunction()
        + (QTest::currentDataTag() ? QString("-") + QTest::currentDataTag() : QString());
    // Data row names contain blanks and become part of the folder name: the row "mixed case" of
    // identifiers gets the folder "identifiers-mixed_case". Row names must stay unique within a
    // function for the folders to be separate.
    m_packs.replace(' ', '_');
    // writePackPair switches the active pack to "story", so it has to be put back here before the
    // packs are opened for the next test.
    m_context.id = "mine";
    // The third argument makes Core read-only, which the writable() checks in lookups rely on.
    writeFile(core("project.cpack.txt"), projectText("core", {}, true));
    writeFile(core("data/items/pistol.item.txt"), itemText("pistol"));
    writeFile(core("data/items/Door.Key.item.txt"), itemText("Door.Key", true));
    writeFile(core("data/props/ts_crate_small.pb.txt"), "ui_name: \"Crate\"\n");

    writeFile(mine("project.cpack.txt"), projectText("mine", { "core" }));
    writeFile(mine("data/items/quests/O'Brien's Note.item.txt"), itemText("O'Brien's Note", true));
    writeFile(mine("data/props/Barrel.pb.txt"), "ui_name: \"Barrel\"\n");
    // The instance is called "hero" but names the sheet "guard", so that a test can tell the use
    // of a sheet from a mere likeness of file names.
    writeFile(mine("data/chars/hero.ch_inst.txt"), "character_sheet_id: \"guard\"\n");
    writeFile(mine("data/chars/guard.ch_sht.txt"), "");
    // Opens Mine only; Core lies beside it and is found as its dependency, as the lookups of
    // Core's files show.
    QVERIFY(DiscoverContentPacks(mine("")));
}

// The identifier is the lower-cased file name without its last two parts, so dots inside the name
// survive: "Door.Key.item.txt" gives "door.key" with suffix "item". The output name is lower case
// too and drops sub-folders below the kind's folder, so "data/items/quests/" becomes
// "/data/items/".
void TestContentIndex::identifiers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("output");

    // Paths below the packs' folder.
    QTest::newRow("dotted, mixed case") << "Core/data/items/Door.Key.item.txt"
                                        << "door.key"
                                        << "item"
                                        << "/data/items/door.key.item.bytes";
    QTest::newRow("apostrophes and blanks in a sub-folder")
        << "Mine/data/items/quests/O'Brien's Note.item.txt"
        << "o'brien's note"
        << "item"
        << "/data/items/o'brien's note.item.bytes";
    QTest::newRow("mixed case") << "Mine/data/props/Barrel.pb.txt"
                                << "barrel"
                                << "pb"
                                << "/data/props/barrel.pb.bytes";
    QTest::newRow("project file") << "Mine/project.cpack.txt"
                                  << "project"
                                  << "cpack"
                                  << "/project.cpack.bytes";
}

void TestContentIndex::identifiers()
{
    QFETCH(QString, file);
    QFETCH(QString, identifier);
    QFETCH(QString, suffix);
    QFETCH(QString, output);

    // The entry is fetched by full path, and the same identifier must come from the bare file name
    // below, so that code holding only a name agrees with the index.
    const ContentIndexEntry entry = ContentIndex::instance()->entryForPath(m_packs + '/' + file);
    QVERIFY(entry.isValid());
    QCOMPARE(entry.identifier, identifier);
    QCOMPARE(entry.suffix, suffix);
    QCOMPARE(entry.outputName, output);
    QCOMPARE(ContentIndex::identifierOf(QFileInfo(file).fileName()), identifier);
    QCOMPARE(entry.type, ContentIndex::typeOfSuffix(suffix));
}

// An entry is found by message type and identifier together, ignoring letter case, with an
// optional "pack||" in front that limits the search to that pack.
void TestContentIndex::lookups()
{
    ContentIndex *index = ContentIndex::instance();
    const Descriptor *item = ruravor::ItemDef::descriptor();

    QCOMPARE(index->entryFor(item, "DOOR.KEY").path, core("data/items/Door.Key.item.txt"));
    QCOMPARE(index->entryFor(item, "core||door.key").packId, QString("core"));
    // Mine depends on Core and would see this item by its bare name, but a qualified name does not
    // fall back to dependencies.
    QVERIFY(!index->entryFor(item, "mine||door.key").isValid());
    // "door" is only the first part of "Door.Key"; a dotted name must match as a whole.
    QVERIFY(!index->entryFor(item, "door").isValid());
    // The identifier exists, but as an item; asking for a prop of that name finds nothing.
    QVERIFY(!index->entryFor(ruravor::PropDef::descriptor(), "pistol").isValid());
    // The output is asked for in mixed case although outputName is stored in lower case. The
    // entry's name keeps the spelling of the file, while its identifier does not.
    QCOMPARE(index->entryForOutput("mine", "/data/items/O'Brien's Note.item.bytes").name,
             QString("O'Brien's Note"));
    QCOMPARE(paths(index->entriesOfType(item), m_packs),
             QStringList({ "Core/data/items/Door.Key.item.txt", "Core/data/items/pistol.item.txt",
                           "Mine/data/items/quests/O'Brien's Note.item.txt" }));

    // Writability comes from the owning pack: Core's project file says read_only, Mine's does not.
    QVERIFY(!index->entryFor(item, "pistol").writable());
    QVERIFY(index->entryFor(item, "o'brien's note").writable());
}

// A write conflicts with a file that has the same identifier and type, whatever its pack, folder,
// letter case or text or binary form. Each row names the target in Mine and the files that already
// claim it.
void TestContentIndex::conflictsForWrite_data()
{
    QTest::addColumn<QString>("file"); // written in Mine
    QTest::addColumn<const Descriptor *>("type");
    QTest::addColumn<QStringList>("conflicts");
    QTest::addColumn<bool>("newThing"); // written by nothing that owns a file yet

    const Descriptor *item = ruravor::ItemDef::descriptor();
    const Descriptor *prop = ruravor::PropDef::descriptor();
    const Descriptor *instance = ruravor::CharacterInstance::descriptor();
    QTest::newRow("a new name") << "data/items/door.item.txt" << item << QStringList() << false;
    // Writing a file back to its own path is a plain save and must not be reported as a clash with
    // itself; the last row covers the case where it must be.
    QTest::newRow("the file itself")
        << "data/props/Barrel.pb.txt" << prop << QStringList() << false;
    QTest::newRow("an identifier another pack owns")
        << "data/items/pistol.item.txt" << item
        << QStringList({ "Core/data/items/pistol.item.txt" }) << false;
    QTest::newRow("a dotted name") << "data/items/door.key.item.txt" << item
                                   << QStringList({ "Core/data/items/Door.Key.item.txt" }) << false;
    QTest::newRow("a case variant") << "data/props/BARREL.pb.txt" << prop
                                    << QStringList({ "Mine/data/props/Barrel.pb.txt" }) << false;
    QTest::newRow("another folder, same output")
        << "data/props/old/barrel.pb.txt" << prop
        << QStringList({ "Mine/data/props/Barrel.pb.txt" }) << false;
    // Sub-folders do not reach the output name, so both files would be written to the same
    // hero.ch_inst output.
    QTest::newRow("a template beside an instance")
        << "data/chars/templates/hero.ch_inst.txt" << instance
        << QStringList({ "Mine/data/chars/hero.ch_inst.txt" }) << false;
    QTest::newRow("the binary form of a text file")
        << "data/props/barrel.pb.bytes" << prop << QStringList({ "Mine/data/props/Barrel.pb.txt" })
        << false;
    // Same folder and same name "hero", but the suffix differs, ch_sht against ch_inst, so type
    // and output differ and both may exist.
    QTest::newRow("a sheet beside an instance of that name")
        << "data/chars/hero.ch_sht.txt" << ruravor::Character::descriptor() << QStringList()
        << false;
    QTest::newRow("a new thing onto an existing file")
        << "data/props/Barrel.pb.txt" << prop << QStringList({ "Mine/data/props/Barrel.pb.txt" })
        << true;
}

void TestContentIndex::conflictsForWrite()
{
    QFETCH(QString, file);
    QFETCH(const Descriptor *, type);
    QFETCH(QStringList, conflicts);
    QFETCH(bool, newThing);

    ContentIndex *index = ContentIndex::instance();
    // The two overloads differ on the target itself. With three arguments an existing file at that
    // path counts as the one being saved; with the fourth, given empty here, it is reported as a
    // conflict, so a new thing cannot silently replace it.
    QCOMPARE(paths(newThing ? index->conflictsForWrite(mine(file), type, QString(), QString())
                            : index->conflictsForWrite(mine(file), type, QString()),
                   m_packs),
             conflicts);
}

// Nothing here calls updateFile or rescanPacks: the conflict check has to look at the disk by
// itself, both in the folder written to and in other folders of the pack.
void TestContentIndex::conflictsSeeDiskChanges()
{
    ContentIndex *index = ContentIndex::instance();
    const Descriptor *prop = ruravor::PropDef::descriptor();

    // Made on disk after the packs were opened, in the folder written to.
    writeFile(mine("data/props/Ts_Crate_SMALL.pb.txt"), "ui_name: \"Crate\"\n");
    QCOMPARE(paths(index->conflictsForWrite(mine("data/props/ts_crate_small.pb.txt"), prop, {}),
                   m_packs),
             QStringList({ "Core/data/props/ts_crate_small.pb.txt",
                           "Mine/data/props/Ts_Crate_SMALL.pb.txt" }));

    // Made in another folder of the pack: a source of the same output.
    writeFile(mine("data/items/old/Key.item.txt"), itemText("Key"));
    QCOMPARE(paths(index->conflictsForWrite(mine("data/items/key.item.txt"),
                                            ruravor::ItemDef::descriptor(), {}),
                   m_packs),
             QStringList({ "Mine/data/items/old/Key.item.txt" }));

    // Deleted behind the index: it owns nothing any more.
    QVERIFY(QFile::remove(mine("data/props/Barrel.pb.txt")));
    // The old spelling "Barrel" would block "barrel" if the index trusted its stored entry. The
    // lookup by identifier afterwards must have dropped the entry as well.
    QCOMPARE(index->conflictsForWrite(mine("data/props/barrel.pb.txt"), prop, {}).size(), 0);
    QVERIFY(!index->entryFor(prop, "barrel").isValid());
}

// Covers the calls an editor makes after changing files itself. The index does not touch the disk
// here: the file is moved, written or removed first, and the index is told afterwards.
void TestContentIndex::updateAndRemove()
{
    ContentIndex *index = ContentIndex::instance();
    const Descriptor *item = ruravor::ItemDef::descriptor();

    const QString note = mine("data/items/quests/O'Brien's Note.item.txt");
    const QString renamed = mine("data/items/quests/letter.item.txt");
    QVERIFY(QFile::rename(note, renamed));
    // Takes old and new path in one call, so the old identifier stops resolving and the new one
    // appears with the folder and pack taken from the new path.
    index->renameFile(note, renamed);
    QVERIFY(!index->entryFor(item, "o'brien's note").isValid());
    QCOMPARE(index->entryFor(item, "letter").folder, QString("/data/items/quests"));
    QCOMPARE(index->entryFor(item, "letter").packId, QString("mine"));

    // A save of a new file, and one outside every pack.
    writeFile(mine("data/items/rope.item.txt"), itemText("rope"));
    index->updateFile(mine("data/items/rope.item.txt"));
    QCOMPARE(index->entryFor(item, "rope").outputName, QString("/data/items/rope.item.bytes"));
    writeFile(m_work.path() + "/elsewhere.item.txt", itemText("elsewhere"));
    // A path below no opened pack has no pack id to be filed under, so the call must leave the
    // index as it was.
    index->updateFile(m_work.path() + "/elsewhere.item.txt");
    QVERIFY(!index->entryFor(item, "elsewhere").isValid());

    // updateFile of a file that is gone removes it.
    QVERIFY(QFile::remove(renamed));
    index->updateFile(renamed);
    QVERIFY(!index->entryForPath(renamed).isValid());
    QVERIFY(!index->entryFor(item, "letter").isValid());
}

// A stamp records the state of a file at one moment, and changedOnDisk compares that record with
// the file as it is now. A missing file counts as changed for a stamp that saw it, and a stamp
// taken of a missing file has exists false.
void TestContentIndex::fileStamp()
{
    const QString path = mine("data/props/Barrel.pb.txt");
    const FileStamp opened = FileStamp::of(path);
    QVERIFY(opened.exists);
    QVERIFY(!opened.changedOnDisk(path));

    // Rewritten with another size: changed.
    writeFile(path, "ui_name: \"A barrel\"\n");
    QVERIFY(opened.changedOnDisk(path));

    // Renamed away, or replaced by another file of the same size and an older time.
    const FileStamp now = FileStamp::of(path);
    QVERIFY(QFile::rename(path, path + ".old"));
    QVERIFY(now.changedOnDisk(path));
    QVERIFY(!FileStamp::of(path).exists);
}

// The rows describe the files of writeReferringFiles. Searches ignore letter case, so "BARREL"
// finds both "Barrel" and "barrel", and a qualified search finds the reference stored with its
// qualifier.
void TestContentIndex::usesOf_data()
{
    QTest::addColumn<const Descriptor *>("type");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QStringList>("uses");

    QTest::newRow("prop in a binary map in a sub-folder")
        << ruravor::PropDef::descriptor() << "BARREL"
        << QStringList({ "Mine/data/maps/act1/town.qvm.bytes:props[1].name",
                         "Mine/data/maps/yard.qvm.txt:props[0].name" });
    QTest::newRow("item in a conversation and a pickup")
        << ruravor::ItemDef::descriptor() << "o'brien's note"
        << QStringList(
               { "Mine/data/convos/talk.convo.txt:nodes[0].branches[0].actions.ops[0]."
                 "args[0].string_value",
                 "Mine/data/maps/yard.qvm.txt:props[1].interactionRoot.pickupItem.itemName" });
    QTest::newRow("sheet from an instance") << ruravor::Character::descriptor() << "guard"
                                            << QStringList({ "Mine/data/chars/hero.ch_inst.txt:"
                                                             "character_sheet_id" });
    QTest::newRow("pack-qualified reference")
        << ruravor::PropDef::descriptor() << "core||ts_crate_small"
        << QStringList({ "Mine/data/maps/act1/town.qvm.bytes:props[0].name" });
    QTest::newRow("scene from a transition")
        << ruravor::SceneDef::descriptor() << "pier"
        << QStringList({ "Mine/data/maps/yard.qvm.txt:props[2].interactionRoot.transitionPoint."
                         "scene_name" });
    QTest::newRow("nothing refers") << ruravor::ItemDef::descriptor() << "pistol" << QStringList();
}

void TestContentIndex::usesOf()
{
    QFETCH(const Descriptor *, type);
    QFETCH(QString, identifier);
    QFETCH(QStringList, uses);

    // Called for each row, since init has just made a fresh folder that holds only the two basic
    // packs.
    writeReferringFiles();
    QCOMPARE(wheres(ContentIndex::instance()->usesOf(type, identifier), m_packs), uses);
}

// After the first updateFile the map is changed only on disk. The query must notice that its
// cached references are stale, drop the old ones and read the new ones.
void TestContentIndex::usesFollowDiskChanges()
{
    ContentIndex *index = ContentIndex::instance();
    const Descriptor *prop = ruravor::PropDef::descriptor();
    const QString map = mine("data/maps/yard.qvm.txt");
    writeFile(map, textOf(mapPlacing({ "barrel" })));
    index->updateFile(map);
    QCOMPARE(index->usesOf(prop, "barrel").size(), 1);

    // Rewritten behind the index with a different size: read again on the next query.
    writeFile(map, textOf(mapPlacing({ "ts_crate_small", "ts_crate_small" })));
    QCOMPARE(index->usesOf(prop, "barrel").size(), 0);
    QCOMPARE(index->usesOf(prop, "ts_crate_small").size(), 2);

    QVERIFY(QFile::remove(map));
    // A vanished map takes its uses with it, and the query also removes the map's own entry, as
    // the next check shows.
    QCOMPARE(index->usesOf(prop, "ts_crate_small").size(), 0);
    QVERIFY(!index->entryForPath(map).isValid());
}

// Scene variables are named inside nested script calls, not in fields of their own. The index has
// to go through ops, args and call_value, and tell a variable from an event by the function that
// receives the name.
void TestContentIndex::sceneNameUses()
{
    // Parses to one op whose only argument is itself a call; the name sits in that inner call's
    // first argument. This is the path "ops[0].args[0].call_value.args[0]" expected below.
    const char *condition = R"pb(ops { functionName: "Is True"
        args { call_value { functionName: "Get Variable (bool)" args { string_value: "door_open" } } } })pb";
    ruravor::TsBlock block;
    QVERIFY(google::protobuf::TextFormat::ParseFromString(condition, &block));
    // A response link's condition, an interaction's prerequisite in a binary map below a
    // sub-folder; a scene variable of another name.
    ruravor::Conversation talk;
    talk.mutable_idref()->set_id("talk");
    *talk.add_roots()->mutable_conditions() = block;
    writeFile(mine("data/convos/talk.convo.txt"), textOf(talk));
    ruravor::MapDef map = mapPlacing({ "barrel" });
    ruravor::InteractionBehaviorRoot *root = map.mutable_props(0)->mutable_interactionroot();
    root->set_isenabled(true);
    *root->mutable_prerequisites() = block;
    writeFile(mine("data/maps/act1/town.qvm.bytes"), binaryOf(map));
    *block.mutable_ops(0)->mutable_args(0)->mutable_call_value()->mutable_args(0) =
        ruravor::TsVariant();
    block.mutable_ops(0)->mutable_args(0)->mutable_call_value()->mutable_args(0)->set_string_value(
        "door_closed");
    *root->mutable_prerequisites() = block;
    // The map object is reused. town was already serialized with "door_open", so only yard holds
    // "door_closed", and it must be missing from the result.
    writeFile(mine("data/maps/yard.qvm.txt"), textOf(map));
    QVERIFY(DiscoverContentPacks(mine("")));

    QStringList found;
    for (const ContentIndex::SceneNameUse &use :
         ContentIndex::instance()->sceneNameUses(SceneNameKind::Variable, "door_open"))
        found << QString(use.path).remove(m_packs + '/') + ':' + use.reference.where;
    QCOMPARE(found,
             QStringList({ "Mine/data/convos/talk.convo.txt:roots[0].conditions.ops[0].args[0]."
                           "call_value.args[0]",
                           "Mine/data/maps/act1/town.qvm.bytes:props[0].interactionRoot."
                           "prerequisites.ops[0].args[0].call_value.args[0]" }));
    // The same text asked for as an event finds nothing: the kind of name is part of the match.
    QVERIFY(ContentIndex::instance()->sceneNameUses(SceneNameKind::Event, "door_open").isEmpty());
}

// Lays out the references that the expected field paths point at: town has a qualified crate at
// props[0] and "Barrel" at props[1]; yard has "barrel", a pickup and a door at props[0] to
// props[2]. Changing the order or letter case here means changing the expected lists of several
// tests.
void TestContentIndex::writeReferringFiles()
{
    writeFile(mine("data/maps/act1/town.qvm.bytes"),
              binaryOf(mapPlacing({ "core||ts_crate_small", "Barrel" })));
    ruravor::MapDef yard = mapPlacing({ "barrel", "note", "door" });
    ruravor::InteractionBehaviorRoot *root = yard.mutable_props(1)->mutable_interactionroot();
    root->set_isenabled(true);
    root->mutable_pickupitem()->set_itemname("O'Brien's Note");
    root->mutable_pickupitem()->set_destroyonpickup(true);
    // A door that leads to another scene.
    ruravor::InteractionBehaviorRoot *door = yard.mutable_props(2)->mutable_interactionroot();
    door->set_isenabled(true);
    door->mutable_transitionpoint()->set_scene_name("Pier");
    writeFile(mine("data/maps/yard.qvm.txt"), textOf(yard));
    ruravor::Conversation talk;
    talk.mutable_idref()->set_id("talk");
    ruravor::ConversationNode *node = talk.add_nodes();
    node->mutable_idref()->set_id("n0");
    node->set_index(0);
    // An item given by a script call: it is the argument's string_value that counts as the
    // reference, so this use lies in a script rather than in a field made for items.
    ruravor::TsCall *call = node->add_branches()->mutable_actions()->add_ops();
    call->set_functionname("Give Item: Get Map Item (Item)");
    call->add_args()->set_string_value("o'brien's note");
    writeFile(mine("data/convos/talk.convo.txt"), textOf(talk));
    // The packs were opened by init before these files existed; opening them again puts the files
    // into the index.
    QVERIFY(DiscoverContentPacks(mine("")));
}

// Runs three renames on the same files: an item used in text files, a prop used in text and
// binary, and a change of letter case only. Each one starts from what the one before left behind.
void TestContentIndex::renameRewritesEveryForm()
{
    writeReferringFiles();
    ContentIndex *index = ContentIndex::instance();
    const Descriptor *item = ruravor::ItemDef::descriptor();
    const QString note = mine("data/items/quests/O'Brien's Note.item.txt");

    // Into another name with an apostrophe: stored escaped in text, as it is in binary.
    const ContentRenameResult result = ContentRename::renameFile(note, "Rosie's Key");
    QVERIFY2(result.ok, qPrintable(result.error));
    const QString renamed = mine("data/items/quests/Rosie's Key.item.txt");
    QCOMPARE(result.newPath, renamed);
    QVERIFY(!QFile::exists(note));
    QVERIFY(QFile::exists(renamed));
    // The list holds the new file first, then the files that used the name, then the old file that
    // was removed. town is absent because it does not mention the item, so it must not be
    // rewritten.
    QCOMPARE(result.changedFiles,
             QStringList({ renamed, mine("data/convos/talk.convo.txt"),
                           mine("data/maps/yard.qvm.txt"), note }));
    // The item's own id follows its file.
    std::unique_ptr<ruravor::ItemDef> saved(LoadItemDef(renamed));
    QVERIFY(saved);
    QCOMPARE(saved->id(), std::string("Rosie's Key"));
    // The text format writes an apostrophe as a backslash and an apostrophe, so the raw file is
    // searched for the escaped form, while the loaded id above has the plain one.
    QVERIFY(readFile(mine("data/maps/yard.qvm.txt")).contains("itemName: \"Rosie\\'s Key\""));
    QCOMPARE(wheres(index->usesOf(item, "rosie's key"), m_packs).size(), 2);
    QVERIFY(index->usesOf(item, "o'brien's note").isEmpty());

    // A definition used in a binary map in a sub-folder and a text map.
    const ContentRenameResult prop =
        ContentRename::rename(ruravor::PropDef::descriptor(), "barrel", "Cask");
    QVERIFY2(prop.ok, qPrintable(prop.error));
    // The location's binary flag selects how LoadMapDef reads the file; the text maps below are
    // loaded without a location.
    ContentPackLocation binary;
    binary.binary = true;
    std::unique_ptr<ruravor::MapDef> town(
        LoadMapDef(mine("data/maps/act1/town.qvm.bytes"), binary));
    QVERIFY(town);
    // A rename of "barrel" must leave the neighbouring prop and its "core||" qualifier as they
    // were.
    QCOMPARE(town->props(0).name(), std::string("core||ts_crate_small"));
    QCOMPARE(town->props(1).name(), std::string("Cask"));
    std::unique_ptr<ruravor::MapDef> yard(LoadMapDef(mine("data/maps/yard.qvm.txt")));
    QCOMPARE(yard->props(0).name(), std::string("Cask"));
    QVERIFY(QFile::exists(mine("data/props/Cask.pb.txt")));
    QVERIFY(!QFile::exists(mine("data/props/Barrel.pb.txt")));

    // In letter case only: the file and every use take the new spelling.
    const ContentRenameResult respelt =
        ContentRename::renameFile(mine("data/props/Cask.pb.txt"), "CASK");
    QVERIFY2(respelt.ok, qPrintable(respelt.error));
    // Checks the folder's listing rather than whether a path exists, because on a file system that
    // ignores letter case both spellings would exist. The filter itself ignores case, so a
    // leftover "Cask.pb.txt" would be listed too.
    QCOMPARE(QDir(mine("data/props")).entryList({ "*ask*" }), QStringList({ "CASK.pb.txt" }));
    yard.reset(LoadMapDef(mine("data/maps/yard.qvm.txt")));
    QCOMPARE(yard->props(0).name(), std::string("CASK"));
}

// Names a rename must turn down: one that clashes with Core, two that clash with a file beside it,
// one holding a path separator, and the empty name.
void TestContentIndex::renameRefusesUsedNames_data()
{
    QTest::addColumn<QString>("newName");
    QTest::newRow("another pack's identifier") << "TS_CRATE_SMALL";
    QTest::newRow("a file beside it in another case") << "crate";
    QTest::newRow("the path of a file beside it") << "Crate";
    QTest::newRow("not a name") << "a/b";
    QTest::newRow("empty") << "";
}

void TestContentIndex::renameRefusesUsedNames()
{
    QFETCH(QString, newName);
    writeReferringFiles();
    // Written after the packs were opened and not announced to the index, so the refusal of
    // "crate" and "Crate" has to come from a look at the disk.
    writeFile(mine("data/props/Crate.pb.txt"), "ui_name: \"Crate\"\n");
    const QStringList before = fileTree(m_packs, QDir::Files);
    const QByteArray yard = readFile(mine("data/maps/yard.qvm.txt"));

    const ContentRenameResult result =
        ContentRename::renameFile(mine("data/props/Barrel.pb.txt"), newName);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(result.changedFiles.isEmpty());
    // A refusal must come before the first write. The file listing shows that nothing was created,
    // moved or removed, and the bytes of yard that no reference was rewritten.
    QCOMPARE(fileTree(m_packs, QDir::Files), before);
    QCOMPARE(readFile(mine("data/maps/yard.qvm.txt")), yard);
}

// A rename that cannot read one of the files using the name must stop without changing any of
// them: the old file stays, the new one is not there, and the readable map keeps its bytes.
void TestContentIndex::renameFailureKeepsOldFile()
{
    writeReferringFiles();
    ContentIndex *index = ContentIndex::instance();
    // The references have to be cached while the map can still be parsed. If the index read it
    // only after it was spoiled, it would find no use in it and the rename would not try to open
    // it.
    index->readAllReferences();
    // The text map is spoiled behind the index's back, its stamp kept: the rename finds it
    // among the uses and fails to read it.
    const QString map = mine("data/maps/yard.qvm.txt");
    const QDateTime modified = QFileInfo(map).lastModified();
    // Same length as the real map, so the size in the stamp still matches; a run of opening braces
    // cannot be parsed as a message.
    const QByteArray spoiled(readFile(map).size(), '{');
    writeFile(map, spoiled);
    QFile file(map);
    // ReadWrite opens the file without truncating it, which WriteOnly would do, and setFileTime
    // needs an open file. With size and time as before, the index takes its cached references for
    // current.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();
    const QByteArray town = readFile(mine("data/maps/act1/town.qvm.bytes"));

    const ContentRenameResult result =
        ContentRename::renameFile(mine("data/props/Barrel.pb.txt"), "cask");
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains("yard.qvm.txt"), qPrintable(result.error));
    QVERIFY(QFile::exists(mine("data/props/Barrel.pb.txt")));
    QVERIFY(!QFile::exists(mine("data/props/cask.pb.txt")));
    // town is the use listed before yard, so a rename that wrote each file as soon as it had read
    // it would already have changed town here.
    QCOMPARE(readFile(mine("data/maps/act1/town.qvm.bytes")), town);
    QCOMPARE(readFile(map), spoiled);
    // The index must match the disk after the failure: the old identifier still resolves.
    QVERIFY(index->entryFor(ruravor::PropDef::descriptor(), "barrel").isValid());
}

namespace {

// Stands for an editor that has the map open. The rename asks holdsFile for the paths it would
// change and leaves a held file to the holder, which changes its copy in memory. The test only
// constructs the object, with no separate step to register it.
struct OpenMap : NameHolder
{
    bool holdsFile(const QString &path) const override { return path == file; }
    QString holderName(const QString &) const override { return "map \"yard\""; }
    // Logs its arguments as "file:suffix:from>to:pack", with ":bare" when unqualified names are to
    // be changed as well, then does the replacement with the index's own function, so open and
    // closed files follow the same rules.
    int renameNames(const QString &, const QString &suffix, const QString &from, const QString &to,
                    const QString &packId, bool unqualified) override
    {
        calls << file + ":" + suffix + ":" + from + ">" + to + ":" + packId
                + (unqualified ? ":bare" : "");
        return ContentIndex::replaceReferences(&map, suffix, from, to, packId, unqualified);
    }
    void fileRenamed(const QString &from, const QString &to) override { moves << from + ">" + to; }

    QString file;
    ruravor::MapDef map;
    QStringList calls;
    QStringList moves;
};

} // namespace

void TestContentIndex::renameLeavesOpenDocumentsToTheirHolder()
{
    writeReferringFiles();
    const QString yard = mine("data/maps/yard.qvm.txt");
    const QByteArray onDisk = readFile(yard);
    OpenMap open;
    open.file = yard;
    // Differs from the map on disk, with two barrels in two spellings, so the checks can tell
    // whether the copy in memory or the file was changed.
    open.map = mapPlacing({ "Barrel", "barrel" });

    const ContentRenameResult result =
        ContentRename::renameFile(mine("data/props/Barrel.pb.txt"), "Cask");
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.changedInOpen, QStringList({ "changed in the open map \"yard\"" }));
    // One call for the whole document, although it has two references to change. The old name
    // arrives as the lower-case identifier, and the replacement still matches "Barrel".
    QCOMPARE(open.calls, QStringList({ yard + ":pb:barrel>Cask:mine:bare" }));
    QCOMPARE(
        open.moves,
        QStringList({ mine("data/props/Barrel.pb.txt") + ">" + mine("data/props/Cask.pb.txt") }));
    QCOMPARE(open.map.props(0).name(), std::string("Cask"));
    QCOMPARE(open.map.props(1).name(), std::string("Cask"));
    // The holder has not saved, so the file on disk keeps its old bytes and is missing from
    // changedFiles; town, which nobody holds, is rewritten as usual.
    QCOMPARE(readFile(yard), onDisk);
    QVERIFY(!result.changedFiles.contains(yard));
    QVERIFY(result.changedFiles.contains(mine("data/maps/act1/town.qvm.bytes")));
}

// Takes the path of the file to be deleted and works out type and identifier from it, giving the
// same uses as usesOf. Nothing names the instance "hero", so its list is empty.
void TestContentIndex::usesBeforeDelete()
{
    writeReferringFiles();
    QCOMPARE(wheres(ContentRename::usesBeforeDelete(mine("data/props/Barrel.pb.txt")), m_packs),
             QStringList({ "Mine/data/maps/act1/town.qvm.bytes:props[1].name",
                           "Mine/data/maps/yard.qvm.txt:props[0].name" }));
    QVERIFY(ContentRename::usesBeforeDelete(mine("data/chars/hero.ch_inst.txt")).isEmpty());
}

// Textures and portraits name images by file name, in any folder and letter case: the uses of
// an image are what a delete of it would leave without a picture.
void TestContentIndex::imageUses()
{
    writeFile(mine("art/props/crate.png"), "png");
    writeFile(mine("art/portraits/Face.png"), "png");
    // The reference has a folder and another letter case but must still lead to crate.png; the
    // second view names another image and must not be listed.
    writeFile(mine("data/props/Box.pb.txt"),
              "views { texture { filename: \"props/Crate.png\" } }\n"
              "views { texture { filename: \"props/other.png\" } }\n");
    writeFile(mine("data/chars/sub/ann.ch_inst.txt"), "portrait { filename: \"face\" }\n");
    // The scene names the image without folder or extension, and that counts as a use as well. The
    // portrait "face" above works the same way.
    writeFile(mine("data/scenes/pier.qvt.txt"), "mapName: \"pier\" scene_image: \"crate\"\n");
    writeFile(mine("data/hiring/crew.hiring.txt"), "id: \"crew\" portrait: \"Face\"\n");
    QVERIFY(DiscoverContentPacks(mine("")));

    QCOMPARE(wheres(ContentRename::usesBeforeDelete(mine("art/props/crate.png")), m_packs),
             QStringList({ "Mine/data/props/Box.pb.txt:views[0].texture.filename",
                           "Mine/data/scenes/pier.qvt.txt:scene_image" }));
    QCOMPARE(wheres(ContentIndex::instance()->usesOfFile(mine("art/portraits/Face.png")), m_packs),
             QStringList({ "Mine/data/chars/sub/ann.ch_inst.txt:portrait.filename",
                           "Mine/data/hiring/crew.hiring.txt:portrait[0]" }));

    // The index follows an edit on disk; a renamed type's identifier is not an image's.
    writeFile(mine("data/props/Box.pb.txt"), "views { texture { filename: \"crate.PNG\" } }\n");
    QCOMPARE(wheres(ContentIndex::instance()->usesOfFile(mine("art/props/crate.png")), m_packs),
             QStringList({ "Mine/data/props/Box.pb.txt:views[0].texture.filename",
                           "Mine/data/scenes/pier.qvt.txt:scene_image" }));
    // The scene holds the string "crate", but in an image field; a search for scenes of that name
    // must not pick it up.
    QVERIFY(ContentIndex::instance()->usesOf(ruravor::SceneDef::descriptor(), "crate").isEmpty());
}

// A topic names its related conversations, and a conversation node its topics, by the object id
// in the other file's idRef: the index finds them under the file's identifier, a file rename
// rewrites nothing, and validation never took them for file names.
void TestContentIndex::objectIdReferences()
{
    ContentIndex *index = ContentIndex::instance();
    const Descriptor *conversation = ruravor::Conversation::descriptor();
    ruravor::Topic docks;
    docks.mutable_idref()->set_id("t1");
    // No conversation has the id "c0", so only the second entry leads to a file, and the use is
    // expected at relatedConversations[1].
    docks.add_relatedconversations()->set_id("c0");
    docks.add_relatedconversations()->set_id("c1");
    writeFile(mine("data/topics/docks.topic.txt"), textOf(docks));
    ruravor::Conversation talk;
    talk.mutable_idref()->set_id("c1");
    ruravor::ConversationNode *node = talk.add_nodes();
    node->mutable_idref()->set_id("n0");
    node->set_index(0);
    node->add_subjecttopicrefs()->mutable_topicidref()->set_id("t1");
    // An id that no topic holds. It shows up under no file, and ValidateMessageReferences must
    // still accept the conversation.
    node->add_subjecttopicrefs()->mutable_topicidref()->set_id("gone");
    writeFile(mine("data/convos/sub/talk.convo.txt"), textOf(talk));
    QVERIFY(DiscoverContentPacks(mine("")));

    // The path from file to reference goes through the idRef: "talk" is the file's identifier, the
    // index takes the id "c1" held in that file, and finds the topic that names "c1".
    QCOMPARE(wheres(index->usesOf(conversation, "TALK"), m_packs),
             QStringList { "Mine/data/topics/docks.topic.txt:relatedConversations[1].id" });
    QCOMPARE(wheres(index->usesOf(ruravor::Topic::descriptor(), "mine||docks"), m_packs),
             QStringList { "Mine/data/convos/sub/talk.convo.txt:"
                           "nodes[0].subjectTopicRefs[0].topicIDRef.id" });
    // The object id is no file identifier.
    QVERIFY(index->usesOf(conversation, "c1").isEmpty());
    QVERIFY(ValidateMessageReferences(talk));

    const QByteArray topicText = readFile(mine("data/topics/docks.topic.txt"));
    const ContentRenameResult result =
        ContentRename::renameFile(mine("data/convos/sub/talk.convo.txt"), "greeting");
    QVERIFY2(result.ok, qPrintable(result.error));
    // Only the file itself moves. The topic refers by object id, which a file rename does not
    // change, so its text stays the same and the use is found under the new file name.
    QCOMPARE(result.changedFiles,
             QStringList({ mine("data/convos/sub/greeting.convo.txt"),
                           mine("data/convos/sub/talk.convo.txt") }));
    QCOMPARE(readFile(mine("data/topics/docks.topic.txt")), topicText);
    QCOMPARE(index->usesOf(conversation, "greeting").size(), 1);
    QVERIFY(index->usesOf(conversation, "talk").isEmpty());

    // Another id written into the conversation on disk: the topic names something else now.
    talk.mutable_idref()->set_id("c22");
    writeFile(mine("data/convos/sub/greeting.convo.txt"), textOf(talk));
    QVERIFY(index->usesOf(conversation, "greeting").isEmpty());
}

// Base sees only its own crate, while Story sees its override first. The pier map holds the cases
// the tests need: props[0] and props[1] mean Story's crate in two spellings, props[2] names Base's
// crate with a qualifier, and props[3] falls through to Base's skiff.
void TestContentIndex::writePackPair()
{
    writeFile(base("project.cpack.txt"), projectText("base"));
    writeFile(base("data/props/crate.pb.txt"), "ui_name: \"Crate\"\n");
    writeFile(base("data/props/skiff.pb.txt"), "ui_name: \"Skiff\"\n");
    writeFile(base("data/maps/dock.qvm.txt"), textOf(mapPlacing({ "crate", "Skiff" })));
    writeFile(story("project.cpack.txt"), projectText("story", { "base" }));
    writeFile(story("data/props/Crate.pb.txt"), "ui_name: \"Story Crate\"\n");
    writeFile(story("data/maps/act2/pier.qvm.bytes"),
              binaryOf(mapPlacing({ "crate", "CRATE", "base||crate", "skiff" })));
    // Changed before the packs are opened, so that Story counts as the active pack from the start;
    // init sets it back to "mine" for the next test.
    m_context.id = "story";
    QVERIFY(DiscoverContentPacks(story("")));
}

// A reference means the definition its own pack sees: its own, else its dependencies'.
void TestContentIndex::packOrderResolves_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QStringList>("uses");
    QTest::newRow("the story's own crate, in any case")
        << "story||crate"
        << QStringList({ "Story/data/maps/act2/pier.qvm.bytes:props[0].name",
                         "Story/data/maps/act2/pier.qvm.bytes:props[1].name" });
    QTest::newRow("base's crate: its own map and a qualified name")
        << "base||crate"
        << QStringList({ "Base/data/maps/dock.qvm.txt:props[0].name",
                         "Story/data/maps/act2/pier.qvm.bytes:props[2].name" });
    QTest::newRow("base's skiff, seen from both packs")
        << "base||SKIFF"
        << QStringList({ "Base/data/maps/dock.qvm.txt:props[1].name",
                         "Story/data/maps/act2/pier.qvm.bytes:props[3].name" });
}

void TestContentIndex::packOrderResolves()
{
    QFETCH(QString, identifier);
    QFETCH(QStringList, uses);
    writePackPair();
    const Descriptor *prop = ruravor::PropDef::descriptor();
    QCOMPARE(wheres(ContentIndex::instance()->usesOf(prop, identifier), m_packs), uses);
    // Picks the file that belongs to the qualified identifier. The test for "story" must come
    // first, because "story||crate" also ends in "crate"; "base||SKIFF" is what remains.
    const QString file = identifier.startsWith("story") ? story("data/props/Crate.pb.txt")
        : identifier.endsWith("crate")                  ? base("data/props/crate.pb.txt")
                                                        : base("data/props/skiff.pb.txt");
    // Deleting a file must report the same uses as searching for its qualified name, so deleting
    // Base's crate does not warn about names that mean Story's.
    QCOMPARE(wheres(ContentRename::usesBeforeDelete(file), m_packs), uses);
}

// A bare name resolves from the active pack outwards, its own files first and then its
// dependencies, however recently a file was indexed.
void TestContentIndex::entryForFollowsPackOrder()
{
    writePackPair();
    ContentIndex *index = ContentIndex::instance();
    const Descriptor *prop = ruravor::PropDef::descriptor();
    QCOMPARE(index->entryFor(prop, "crate").path, story("data/props/Crate.pb.txt"));
    // A save of the dependency's file does not put it in front.
    writeFile(base("data/props/crate.pb.txt"), "ui_name: \"Saved\"\n");
    index->updateFile(base("data/props/crate.pb.txt"));
    QCOMPARE(index->entryFor(prop, "CRATE").path, story("data/props/Crate.pb.txt"));
    QCOMPARE(index->entriesFor(prop, "crate").size(), 2);
    QCOMPARE(index->lookupOrder("story"), QStringList({ "story", "base" }));
    // The first argument is the pack that holds the reference: seen from Base, "crate" is Base's
    // own although Story overrides it. A name that no visible pack defines gives an empty string.
    QCOMPARE(index->resolvingPack("base", "pb", "crate"), QString("base"));
    QCOMPARE(index->resolvingPack("story", "pb", "Skiff"), QString("base"));
    QCOMPARE(index->resolvingPack("base", "pb", "nothing"), QString());
}

// The last two columns are the prop names expected in Base's dock map and Story's pier map after
// the rename, in order, with untouched names in their old spelling.
void TestContentIndex::renameStaysInItsPack_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QStringList>("dock");
    QTest::addColumn<QStringList>("pier");
    QTest::newRow("the story's override") << "Story/data/props/Crate.pb.txt"
                                          << "box" << QStringList({ "crate", "Skiff" })
                                          << QStringList({ "box", "box", "base||crate", "skiff" });
    QTest::newRow("base's overridden crate")
        << "Base/data/props/crate.pb.txt"
        << "bin" << QStringList({ "bin", "Skiff" })
        << QStringList({ "crate", "CRATE", "base||bin", "skiff" });
    QTest::newRow("base's skiff, named in another case")
        << "Base/data/props/skiff.pb.txt"
        << "raft" << QStringList({ "crate", "raft" })
        << QStringList({ "crate", "CRATE", "base||crate", "raft" });
}

void TestContentIndex::renameStaysInItsPack()
{
    QFETCH(QString, file);
    QFETCH(QString, newName);
    QFETCH(QStringList, dock);
    QFETCH(QStringList, pier);
    writePackPair();
    const ContentRenameResult result = ContentRename::renameFile(m_packs + '/' + file, newName);
    QVERIFY2(result.ok, qPrintable(result.error));
    auto names = [](const ruravor::MapDef &map) {
        QStringList list;
        for (const ruravor::PropInstance &prop : map.props())
            list << QString::fromStdString(prop.name());
        return list;
    };
    std::unique_ptr<ruravor::MapDef> dockMap(LoadMapDef(base("data/maps/dock.qvm.txt")));
    QVERIFY(dockMap);
    QCOMPARE(names(*dockMap), dock);
    ContentPackLocation binary;
    binary.binary = true;
    std::unique_ptr<ruravor::MapDef> pierMap(
        LoadMapDef(story("data/maps/act2/pier.qvm.bytes"), binary));
    QVERIFY(pierMap);
    QCOMPARE(names(*pierMap), pier);
}

// Every string field of the schema whose name says it may name a thing is either walked as a
// reference to a file, or known to name none: a new field fails here until it is placed.
void TestContentIndex::referenceFieldsCoverTheSchema()
{
    // String fields that look like references but are not. Keys are full field names without the
    // package, with outer messages in front for nested ones, so renaming a field or message in the
    // schema means renaming its key here.
    static const QSet<QString> namesNoFile = {
        // The game's running state, saves and the test datagram.
        "ScratchpadDef.project_id",
        "ScratchpadDef.scene_name",
        "ScratchpadDef.file_load_path",
        "Cooldown.item_id",
        "Cooldown.ability_id",
        "CharacterStateInstance.scene_transition_name",
        "CharacterGumboInstance.archetype_name",
        "CharacterGumboInstance.patrol_name",
        "CharacterGumboInstance.bank_item_names",
        "CharacterAIInstance.archetypeName",
        "CharacterAIInstance.patrol_name",
        "SaveStoryBlock.display_name",
        "SaveStoryBlock.scene_name",
        "SaveStoryBlock.team_items",
        "SaveStoryBlock.topic_conversation_history",
        "SaveGame.save_name",
        "SaveGame.display_name",
        "SaveGame.save_image",
        "SaveGame.campaign_id",
        "ActiveCharacterState.char_id",
        "SaveStoryBlock.VariableDataSection.scope_name",
        "SaveStoryBlock.SavedRandomHire.template_root_name",
        "SaveStoryBlock.SavedRandomHire.permadead_id",
        "SaveStoryBlock.SceneVersionMapping.scene_name",
        "SaveStoryBlock.SceneVersionMapping.filename",
        "SaveStoryBlock.SceneFactionItem.team_id",
        "SaveStoryBlock.SceneFactionItem.item",
        "SaveStoryBlock.SavedRandomHire.CurrentRandomState.prefab_name",
        "SaveStoryBlock.SavedRandomHire.CurrentRandomState.portrait_name",
        "SaveStoryBlock.SavedRandomHire.CurrentRandomState.portrait_code_override",
        "SaveStoryBlock.SavedRandomHire.CurrentRandomState.character_name",
        // Script and property names, resolved by the trigger library and the scene.
        "TsStoryId.account_id",
        "TsStoryId.content_pack_id",
        "TsStoryId.story_id",
        "TsNameValuePair.name",
        "TsPresetValue.name",
        "TsType.name",
        "TsType.baseTypeName",
        "TsVariableRef.scope_name",
        "TsVariableRef.name",
        "TsVariableRef.typeName",
        "TsCall.functionName",
        "TsParam.name",
        "TsParam.typeName",
        "TsFunction.name",
        "TsFunction.returnTypeName",
        "TsLibrary.name",
        "CustomPropertyDef.id",
        "CustomPropertyDef.ui_name",
        "CustomPropertyMapping.id",
        "CustomProperty.property_id",
        "Task.run_type_name",
        "Task.run_method_name",
        "Task.event_name",
        "TsTriggerDef.name",
        "AIObjectiveVariable.name",
        // Names shown to the player, a message's own id, things inside a scene or a file, and
        // assets
        // the game ships (prefabs, effects, sounds).
        "UIRep.name",
        "FxRep.preActionFxName",
        "FxRep.actionFxName",
        "FxRep.postActionFxName",
        "FxRep.hitReactionFxName",
        "FxRep.missReactionFxName",
        "ScreenLabel.label_name",
        "Mesh.meshfile",
        "PropDef.ui_name",
        "PropInstance.displayName",
        "IDRef.id",
        "InteractionBehaviorMatrixNode.hackingObjectID",
        "InteractionBehaviorDummyMatrixLabel.hackingObjectID",
        "MapDef.name",
        "WorldMapLocation.filename",
        "TeamAffiliation.team_name",
        "FactionInformation.team_name",
        "DimensionInformation.dimension_name",
        "SceneDef.mapEvents",
        "SceneDef.scene_title",
        "SceneDef.scene_subtitle",
        "SceneDef.scene_synopsis",
        "SceneDef.ambience_template",
        "SceneDef.isolated_team_name",
        "SceneDef.conversation_only_once",
        "SceneDef.environmental_fx_name",
        "MissionDef.id",
        "SceneGoal.name",
        "ConversationNode.sourceWithTagInScene",
        "Conversation.ui_name",
        "Topic.images",
        "StoryDef.id",
        "StoryDef.fallbackCharacterName",
        "ProjectDef.project_id",
        "ProjectDef.project_name",
        "ProjectDef.author_name",
        "ProjectDef.story_id",
        "ProjectDef.preview_image",
        "PackageRef.package_id",
        "PackageRef.package_name",
        "RegionDef.name",
        "RegionDef.ambience_template",
        "PathNode.name",
        "PathRoute.name",
        "TriggeredFx.fx_name",
        "EquipmentSheet.unique_id",
        "Character.unique_id",
        "Character.prefab_name",
        "Character.char_name",
        "Character.crew_id",
        "CrewNode.name",
        "CrewEntry.id",
        "CrewEntry.name",
        "CharacterVariant.id",
        "CharacterVariant.crew_id",
        "CharacterVariant.name",
        "CharacterInstance.prefab_name",
        "CharacterInstance.team_id",
        "CharacterInstance.char_name",
        "CharacterInstance.portrait_code_override",
        "CharacterInstance.dimension_name",
        "CharacterInstance.id",
        "CharacterInstance.current_weapon_name",
        "CharacterInstance.current_ability_name",
        "CharacterInstance.temp_body_name",
        "CharacterInstance.crew_id",
        "ObjectiveArchetype.name",
        "NameDescription.name",
        "HiringSet.id",
        "HiringSet.prefab",
        "NameSet.id",
        "NameSet.names",
        "CharacterPrefabData.prefab_name",
        "CharacterPrefabData.prefab_group",
        "CharacterPrefabData.prefab_race",
        "CharacterPrefabData.prefab_gender",
        "AbilityDef.id",
        "ItemDef.id",
        "ItemDef.equipPrefabName",
        "ItemDef.character_prefab_id",
        "ItemDef.character_ui_name",
        "ItemDef.gear_prefab",
        "DeckProgramDef.id",
        "PortraitPart.name",
        "Portrait.filename",
        "AmbienceTemplate.id",
        "AudioBundle.id",
        "SubMixSound.sound_name",
        "SubMixGroup.group_name",
        "PortraitCodeEntry.portrait",
        "AnimationModifierEntry.ui_name",
        "AnimationModifierEntry.mod_name",
        "BackerPCData.id",
        "Manifest.Entry.name",
        "TotemList.Entry.totem_name",
        "TotemList.Entry.totem_item_id",
    };
    // Parts of names, compared with the lower-case field name anywhere in it. They are wide on
    // purpose and also hit fields such as SceneDef.mapEvents, which is why such fields need a
    // place in the list above.
    const QStringList hints = { "name",      "file",   "scene", "map",      "sheet",
                                "conv",      "item",   "image", "portrait", "template",
                                "archetype", "abilit", "mode",  "prefab",   "topic" };
    QList<const Descriptor *> types;
    const google::protobuf::FileDescriptor *schema = ruravor::MapDef::descriptor()->file();
    for (int i = 0; i < schema->message_type_count(); ++i)
        types << schema->message_type(i);
    // The list grows while it is walked: nested types are appended and reached later by the same
    // loop, so nesting of any depth is covered. The size must therefore be read anew on each pass.
    for (int i = 0; i < types.size(); ++i)
        for (int n = 0; n < types.at(i)->nested_type_count(); ++n)
            types << types.at(i)->nested_type(n);
    QStringList unplaced;
    int walked = 0;
    for (const Descriptor *type : std::as_const(types)) {
        for (int f = 0; f < type->field_count(); ++f) {
            const google::protobuf::FieldDescriptor *field = type->field(f);
            const QString suffix = ContentIndex::referenceSuffixOf(field);
            if (!suffix.isEmpty()) {
                // Every walked field names a type of file there is.
                QVERIFY2(suffix == "png" || ContentIndex::typeOfSuffix(suffix), qPrintable(suffix));
                ++walked;
                continue;
            }
            // Numbers, enums and messages cannot hold a name. Protobuf gives bytes fields the same
            // C++ type as strings, so those are looked at as well.
            if (field->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_STRING)
                continue;
            const QString name = QString::fromStdString(field->name()).toLower();
            const QString full =
                QString::fromStdString(field->full_name()).remove(QStringLiteral("ruravor."));
            // The ending "id" is checked apart from the hints because it would match far too much
            // in the middle of a word; lower-casing makes "hackingObjectID" count too.
            const bool hinted = name.endsWith("id")
                || std::any_of(hints.cbegin(), hints.cend(),
                               [&](const QString &hint) { return name.contains(hint); });
            if (hinted && !namesNoFile.contains(full))
                unplaced << full;
        }
    }
    // Keeps the test from passing on nothing: with no types collected, the list of unplaced fields
    // would be empty as well.
    QVERIFY(walked > 0);
    // Prints every unplaced field before the check fails, so that all of them can be placed in one
    // go.
    for (const QString &field : std::as_const(unplaced))
        qWarning("neither walked nor known to name no file: %s", qPrintable(field));
    QVERIFY(unplaced.isEmpty());
}

// The one stored form names a conversation by its file; an object id an older form held is
// read as the conversation that holds it, unless a file has that name.
void TestContentIndex::conversationsByFileName()
{
    ruravor::Conversation talk;
    talk.mutable_idref()->set_id("65f2abc");
    writeFile(mine("data/convos/sub/Talk.convo.txt"), textOf(talk));
    ruravor::Conversation named;
    named.mutable_idref()->set_id("zzz");
    writeFile(mine("data/convos/c9.convo.txt"), textOf(named));
    ruravor::Conversation other;
    other.mutable_idref()->set_id("c9");
    // This conversation's object id equals the file name of the one before. The stored string "c9"
    // could mean either, and the file name has to win.
    writeFile(mine("data/convos/other.convo.txt"), textOf(other));
    QVERIFY(DiscoverContentPacks(mine("")));

    ruravor::MapDef map = mapPlacing({ "barrel", "barrel", "barrel", "barrel" });
    // In order: the object id of Talk, a file name in another letter case, a string that is both
    // file name and id, and one that is neither.
    const char *stored[] = { "65f2abc", "talk", "c9", "unknown" };
    for (int i = 0; i < 4; ++i) {
        ruravor::InteractionBehaviorRoot *root = map.mutable_props(i)->mutable_interactionroot();
        root->mutable_conversationpoint()->set_conversationid(stored[i]);
        ruravor::TsCall *call = root->mutable_prerequisites()->add_ops();
        call->set_functionname("Get Map Item (Conversation)");
        call->add_args()->set_string_value(stored[i]);
    }
    // Only "65f2abc" is replaced, once in the interaction and once in the script call, hence 2. It
    // becomes "Talk", in the file's spelling, while "talk" already names the file and is left as
    // it is.
    QCOMPARE(ContentIndex::instance()->useFileNames(&map), 2);
    QStringList interactions;
    QStringList calls;
    for (const ruravor::PropInstance &prop : map.props()) {
        interactions << QString::fromStdString(
            prop.interactionroot().conversationpoint().conversationid());
        calls << QString::fromStdString(
            prop.interactionroot().prerequisites().ops(0).args(0).string_value());
    }
    const QStringList expected { "Talk", "talk", "c9", "unknown" };
    QCOMPARE(interactions, expected);
    QCOMPARE(calls, expected);
}

// Files another program adds or removes are seen after a rescan: uses in a new sub-folder, a
// new file that a write would collide with, a file gone.
void TestContentIndex::rescanSeesOtherPrograms()
{
    writeReferringFiles();
    ContentIndex *index = ContentIndex::instance();
    const Descriptor *prop = ruravor::PropDef::descriptor();
    QCOMPARE(index->usesOf(prop, "barrel").size(), 2);

    writeFile(mine("data/maps/act2/quay.qvm.txt"), textOf(mapPlacing({ "Barrel" })));
    writeFile(mine("data/items/old/Key.item.txt"), itemText("Key"));
    QVERIFY(QFile::remove(mine("data/props/Barrel.pb.txt")));
    index->rescanPacks();

    // The definition of "barrel" is gone, yet its uses are still listed, the new map among them:
    // finding uses does not need an entry for the name, which lets dangling references be found.
    QCOMPARE(wheres(index->usesOf(prop, "barrel"), m_packs),
             QStringList({ "Mine/data/maps/act1/town.qvm.bytes:props[1].name",
                           "Mine/data/maps/act2/quay.qvm.txt:props[0].name",
                           "Mine/data/maps/yard.qvm.txt:props[0].name" }));
    QCOMPARE(paths(index->conflictsForWrite(mine("data/items/key.item.txt"),
                                            ruravor::ItemDef::descriptor(), QString()),
                   m_packs),
             QStringList({ "Mine/data/items/old/Key.item.txt" }));
    QVERIFY(!index->entryFor(prop, "barrel").isValid());
}

// Runs the tests with a QCoreApplication and no GUI, so no display is needed. The moc file is
// included after it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestContentIndex)
#include "tst_contentindex.moc"
