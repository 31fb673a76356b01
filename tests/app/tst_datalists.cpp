/*
 * Checks the lists the main window builds from the active content pack and its dependencies:
 * items, credentials, AI data, hiring data, character variants and the story's roster. A test
 * writes small packs into a fresh temporary folder, opens the active one in a MainWindow and
 * compares what the getters return, or reads back the story file that opening rewrites. The packs
 * and settings have to be on disk before the window is made. The last two tests watch memory
 * instead, through replaced global operator new and delete that keep a running total of heap
 * bytes.
 */
#include "appfixtures.h"
#include "contentpackregistry.h"
#include "mainwindow.h"
#include "ruravor.pb.h"
#include "testfiles.h"

#include <atomic>
#include <cstdlib>
#include <google/protobuf/text_format.h>
#include <malloc.h>
#include <memory>
#include <new>

#include <QTemporaryDir>
#include <QtTest>

// Bytes held through operator new, to see what a reload leaves behind. The sanitizers bring
// their own allocator; under them the count stays off.
#if defined(__SANITIZE_ADDRESS__)
#define DATALISTS_COUNT_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This test has an #if of its own because a compiler without __has_feature could not parse the
// call, even behind a defined() check in the same condition.
#define DATALISTS_COUNT_HEAP 0
#endif
#endif
#ifndef DATALISTS_COUNT_HEAP
#define DATALISTS_COUNT_HEAP 1
#endif

#if DATALISTS_COUNT_HEAP
// Atomic because any thread may allocate, and constant-initialized, so allocations made by other
// static objects before main are counted correctly.
static std::atomic<long long> g_heapBytes { 0 };

// Replaces the global operator for the whole test program; the standard array and nothrow forms
// forward to it, so they are counted as well.
void *operator new(std::size_t size)
{
    // malloc(0) may return null, which would look like a failed allocation, so an empty request
    // asks for one byte.
    void *block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    // Counts the block's usable size, not the requested one: delete can ask for the same figure
    // again, so no size has to be stored beside the block.
    g_heapBytes += static_cast<long long>(malloc_usable_size(block));
    return block;
}

void operator delete(void *block) noexcept
{
    if (!block)
        return;
    // The size must be read before the block is freed; afterwards the pointer may not be used.
    g_heapBytes -= static_cast<long long>(malloc_usable_size(block));
    std::free(block);
}

// The size passed in is ignored, since operator new counted the usable size, which can be larger.
// Subtracting the smaller figure would make the total drift upwards.
void operator delete(void *block, std::size_t) noexcept
{
    operator delete(block);
}
#endif

namespace {

const QString DepA = QStringLiteral("depa0001");
const QString DepB = QStringLiteral("depb0001");
const QString Active = QStringLiteral("active01");

// Ends the last line with a newline too, so an empty list gives a file of one empty line.
QByteArray lines(const QStringList &text)
{
    return text.join(QLatin1Char('\n')).toUtf8() + '\n';
}

// QMultiMap returns the values of one key with the latest inserted first, so the expected lists in
// the tests run against load order.
QStringList categoryIds(const QMultiMap<QString, ruravor::ItemDef *> &table, const QString &key)
{
    QStringList ids;
    for (const ruravor::ItemDef *item : table.values(key))
        ids << QString::fromStdString(item->id());
    return ids;
}

// The extra text is pasted in as protobuf text format. It may hold several fields on one line, as
// whitespace separates them, and must bring its own quotes.
QByteArray item(const QString &id, const QString &extra = QString())
{
    return QStringLiteral("id: \"%1\"\n%2\n").arg(id, extra).toUtf8();
}

} // namespace

class TestDataLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void itemsByCategory();
    void credentials_data();
    void credentials();
    void namedFilePrecedence();
    void aiData();
    void hiringCostsAndSetsFollowThePack();
    void variantsAndItemTypes();
    void storyRoster_data();
    void storyRoster();
    void noStoryNothingWritten();
    void reloadsFreeTheLoadBefore();
    void keptItemsOutliveReloads();

private:
    // The active pack with many items, disguises among them, and character variants.
    void writeManyItems();
    // Valid only after init() has made the work folder.
    QString path(const QString &relative) const
    {
        return m_work->path() + QLatin1Char('/') + relative;
    }
    // DepA and DepB, then the active pack that depends on both, all folder packs in "packs".
    void writePacks(bool binary = false, bool hasStory = false);
    QString activePath() const { return path("packs/Active"); }

    // Lasts for the whole run, while m_work is replaced before each test and each data row.
    QTemporaryDir m_home;
    QScopedPointer<QTemporaryDir> m_work;
};

// The home folder is redirected once, before a window is made, so that the settings the tests
// write and remove are not the user's own.
void TestDataLists::initTestCase()
{
    QVERIFY(m_home.isValid());
    useTemporaryHome(m_home.path());
}

// Resetting the pointer also deletes the folder of the test before, and removing the settings
// keeps its pack paths from reaching this one.
void TestDataLists::init()
{
    m_work.reset(new QTemporaryDir);
    QVERIFY(m_work->isValid());
    removeSettings();
}

// QtTest calls this after a failed test as well, so packs registered by one test do not carry over
// to the next.
void TestDataLists::cleanup()
{
    ClearContentPackRegistry(ContentPackRegistry());
}

// The order of the dependencies matters: DepB is named after DepA, and namedFilePrecedence relies
// on the later one winning. The binary flag reaches only the active pack, so files added to a
// dependency stay text.
void TestDataLists::writePacks(bool binary, bool hasStory)
{
    writeFolderPack(path("packs/DepA"), projectDef(DepA, QStringLiteral("A")));
    writeFolderPack(path("packs/DepB"), projectDef(DepB, QStringLiteral("B")));
    writeFolderPack(activePath(),
                    projectDef(Active, QStringLiteral("Active"), { DepA, DepB }, hasStory), binary);
    writeSettings({ { QStringLiteral("firstStartup"), false } }, { path("packs") });
}

void TestDataLists::itemsByCategory()
{
    writePacks();
    const QString items = activePath() + QStringLiteral("/data/items/");
    // The file names decide what replaces what across packs, while the ids inside decide what the
    // lists show.
    writeFile(items + "weapon.item.txt", item("weapon", "sorting_group: \"Weapons\""));
    // An item without a sorting group goes under "Generic Items", and so does one whose group is
    // "items" in lower case. "Items" with a capital stays a category of its own, and an empty
    // group is kept under the empty key.
    writeFile(items + "plain.item.txt", item("plain"));
    writeFile(items + "lower.item.txt", item("lower", "sorting_group: \"items\""));
    writeFile(items + "upper.item.txt", item("upper", "sorting_group: \"Items\""));
    writeFile(items + "empty.item.txt", item("empty", "sorting_group: \"\""));
    // The group "backer" in any letter case keeps an item out of the category table. This one is a
    // disguise as well, to show that it is left out of the disguises too.
    writeFile(items + "b1.item.txt",
              item("b1", "sorting_group: \"backer\" type: ItemType_Disguise"));
    writeFile(items + "b2.item.txt", item("b2", "sorting_group: \"Backer\""));
    writeFile(items + "b3.item.txt", item("b3", "sorting_group: \"BACKER\""));
    // The ids run against the file names on purpose: "suit" is in a.item.txt and "coat" in
    // b.item.txt, so a list sorted by id can be told from one in file order.
    writeFile(items + "a.item.txt",
              item("suit", "sorting_group: \"Outfits\" type: ItemType_Disguise"));
    writeFile(items + "b.item.txt",
              item("coat", "sorting_group: \"Outfits\" type: ItemType_Disguise"));
    // The same file name in a dependency is replaced by the active pack's.
    writeFile(path("packs/DepA/data/items/weapon.item.txt"), item("old_weapon"));
    // No file of the active pack has this name, so the dependency's item stays and shares the
    // category with "weapon".
    writeFile(path("packs/DepA/data/items/knife.item.txt"),
              item("knife", "sorting_group: \"Weapons\""));

    MainWindow window { QString() };
    window.openContentPack(activePath(), false);
    const QMultiMap<QString, ruravor::ItemDef *> table = window.getItemsByCategory();
    // "weapon" comes first because it was inserted last: the dependency's items go in before the
    // active pack's.
    QCOMPARE(categoryIds(table, "Weapons"), QStringList({ "weapon", "knife" }));
    QCOMPARE(categoryIds(table, "Generic Items"), QStringList({ "plain", "lower" }));
    QCOMPARE(categoryIds(table, "Items"), QStringList({ "upper" }));
    QCOMPARE(categoryIds(table, ""), QStringList({ "empty" }));
    QCOMPARE(categoryIds(table, "Outfits"), QStringList({ "coat", "suit" }));
    // Twelve files are written; the three backer items and the replaced old_weapon drop out, which
    // leaves eight.
    QCOMPARE(table.size(), 8);

    QStringList disguises;
    for (const ruravor::ItemDef *disguise : window.getDisguiseItems())
        disguises << QString::fromStdString(disguise->id());
    // The disguise list keeps load order, the reverse of what the multimap returns for "Outfits"
    // above.
    QCOMPARE(disguises, QStringList({ "suit", "coat" }));
    QVERIFY(window.findDisguiseItem(QStringLiteral("coat")));
    // The lookup is case-sensitive.
    QVERIFY(!window.findDisguiseItem(QStringLiteral("Suit")));
    QVERIFY(!window.findDisguiseItem(QStringLiteral("b1")));
}

void TestDataLists::credentials_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("values");

    // Both ends are included when the step lands on them: 1, 1+2, 3+2.
    QTest::newRow("1 to 5 by 2") << QStringList { "min 1", "max 5", "step 2" }
                                 << QStringList { "1", "3", "5" };
    QTest::newRow("0 to 10 by 5") << QStringList { "min 0", "max 10", "step 5" }
                                  << QStringList { "0", "5", "10" };
    // A range of a single value gives an empty list, not "3".
    QTest::newRow("min equals max") << QStringList { "min 3", "max 3", "step 1" } << QStringList();
    QTest::newRow("no step") << QStringList { "min 1", "max 3" } << QStringList();
    QTest::newRow("zero step") << QStringList { "min 1", "max 3", "step 0" } << QStringList();
    QTest::newRow("min above max") << QStringList { "min 4", "max 3", "step 1" } << QStringList();
    // Splitting at single blanks leaves an empty part between the two, and that part is read as 0,
    // so the range runs from 0 to 2 and not from 4.
    QTest::newRow("two blanks read as 0")
        << QStringList { "min  4", "max 2", "step 1" } << QStringList { "0", "1", "2" };
    // The keyword is looked for anywhere in the line. "maxmin 7" contains both, sets the minimum
    // to 7 and leaves the maximum to the next line.
    QTest::newRow("min is tested first")
        << QStringList { "maxmin 7", "max 9", "step 1" } << QStringList { "7", "8", "9" };
    QTest::newRow("later line wins")
        << QStringList { "min 1", "min 2", "max 3", "step 1" } << QStringList { "2", "3" };
    // The bare "min" leaves the earlier 3 in place instead of resetting it to 0.
    QTest::newRow("keyword without a value skipped")
        << QStringList { "min 3", "min", "max 4", "step 1" } << QStringList { "3", "4" };
    QTest::newRow("negative start")
        << QStringList { "min -2", "max 2", "step 2" } << QStringList { "-2", "0", "2" };
}

void TestDataLists::credentials()
{
    QFETCH(QStringList, file);
    QFETCH(QStringList, values);
    writePacks();
    writeFile(activePath() + QStringLiteral("/data/misc/credentials.txt"), lines(file));
    MainWindow window { QString() };
    window.openContentPack(activePath(), false);
    QCOMPARE(window.getCredentialValues(), values);
}

void TestDataLists::namedFilePrecedence()
{
    writePacks();
    // One file lies in the pack's root and the other in its data folder, so the place within a
    // pack is shown not to outweigh the order of the packs.
    writeFile(path("packs/DepA/credentials.txt"), lines({ "min 1", "max 2", "step 1" }));
    writeFile(path("packs/DepB/data/CREDENTIALS.txt"), lines({ "min 5", "max 6", "step 1" }));
    MainWindow window { QString() };
    window.openContentPack(activePath(), false);
    // The later dependency's file, whatever its letter case.
    QCOMPARE(window.getCredentialValues(), QStringList({ "5", "6" }));

    // The active pack's own file beats both dependencies. The same window opens the pack again, so
    // this also shows that the new values replace the old ones and are not added to them.
    writeFile(activePath() + QStringLiteral("/credentials.txt"),
              lines({ "min 8", "max 9", "step 1" }));
    window.openContentPack(activePath(), false);
    QCOMPARE(window.getCredentialValues(), QStringList({ "8", "9" }));

    // A range up to the largest int stops at the cap instead of wrapping around.
    writeFile(activePath() + QStringLiteral("/credentials.txt"),
              lines({ "min 0", "max 2147483647", "step 1" }));
    window.openContentPack(activePath(), false);
    const QStringList capped = window.getCredentialValues();
    QCOMPARE(capped.size(), MainWindow::MaxCredentialValues);
    // Counting starts at 0 in steps of 1, so the last of MaxCredentialValues entries is one less
    // than their number.
    QCOMPARE(capped.last(), QString::number(MainWindow::MaxCredentialValues - 1));
}

void TestDataLists::aiData()
{
    writePacks();
    const QString ai = activePath() + QStringLiteral("/data/ai/");
    // The letter in front of each file name fixes the load order. Two files share the name
    // "Sniper" and one has no name, to show that duplicates and empty names are kept.
    writeFile(ai + "a_sniper.ai.txt", "name: \"Sniper\"\n");
    writeFile(ai + "b_unnamed.ai.txt", "\n");
    writeFile(ai + "c_guard.ai.txt", "name: \"Guard - Protect\"\n");
    writeFile(ai + "d_sniper.ai.txt", "name: \"Sniper\"\n");
    // The second "sight" replaces the first, so 15 counts. A negative number and one that cannot
    // be read both give 0, while "smell" without a value and the empty line add no entry, which
    // leaves three.
    writeFile(activePath() + QStringLiteral("/ai_perception.txt"),
              lines({ "sight 12", "hearing -3", "sight 15", "smell", "", "touch x" }));
    MainWindow window { QString() };
    window.openContentPack(activePath(), false);

    // "Guard - Protect" moves from third place to the front; the other three keep their file
    // order.
    QCOMPARE(window.getAiArchetypeNames(),
             QStringList({ "Guard - Protect", "Sniper", "", "Sniper" }));
    // The test writes no file for attitudes or attack styles, yet both lists are filled and their
    // order is fixed.
    QCOMPARE(window.getAttitudeNames(),
             QStringList({ "Cautious", "Aggressive", "Boss", "Furious" }));
    QCOMPARE(window.getAttackStyleNames(),
             QStringList({ "BestOnly", "AllEqual", "AnyNonZero", "CycleAll", "RandomAll" }));
    const QMap<QString, uint> perception = window.getAiPerceptionValues();
    QCOMPARE(perception.value("sight"), 15u);
    QCOMPARE(perception.value("hearing"), 0u);
    QCOMPARE(perception.value("touch"), 0u);
    QCOMPARE(perception.size(), 3);

    // Without "Guard - Protect" the names stay in file-name order.
    QVERIFY(QFile::remove(ai + "c_guard.ai.txt"));
    window.openContentPack(activePath(), false);
    QCOMPARE(window.getAiArchetypeNames(), QStringList({ "Sniper", "", "Sniper" }));
}

void TestDataLists::hiringCostsAndSetsFollowThePack()
{
    writePacks();
    // A line counts only if it has two readable numbers. "ten 600", "10 five" and "30" are
    // skipped, so 10 keeps its cost of 500, while the second line for 20 replaces 700 with 750.
    writeFile(activePath() + QStringLiteral("/hiring.txt"),
              lines({ "10 500", "ten 600", "10 five", "20 700", "30", "20 750" }));
    writeFile(activePath() + QStringLiteral("/data/hiring/crewA.hiring.txt"), "id: \"crewA\"\n");
    writeFolderPack(path("packs/Other"),
                    projectDef(QStringLiteral("other001"), QStringLiteral("O")));
    writeFile(path("packs/Other/hiring.txt"), lines({ "5 100" }));
    writeFile(path("packs/Other/data/hiring/crewB.hiring.txt"), "id: \"crewB\"\n");

    MainWindow window { QString() };
    window.openContentPack(activePath(), false);
    const QMap<int, int> costs { { 10, 500 }, { 20, 750 } };
    QCOMPARE(window.getHiringCosts(), costs);
    QCOMPARE(window.getHiringSetIds(), QStringList({ "crewA" }));

    // Opening another pack in the same window must leave nothing of the first: neither its costs
    // for 10 and 20 nor the set "crewA".
    window.openContentPack(path("packs/Other"), false);
    const QMap<int, int> otherCosts { { 5, 100 } };
    QCOMPARE(window.getHiringCosts(), otherCosts);
    QCOMPARE(window.getHiringSetIds(), QStringList({ "crewB" }));
}

void TestDataLists::variantsAndItemTypes()
{
    writePacks();
    const QString variants = activePath() + QStringLiteral("/data/chars/variants/");
    writeFile(variants + "a.cvf.txt", "id: \"a\"\ncrew_id: \"crew1\"\n");
    writeFile(variants + "b.cvf.txt", "id: \"b\"\ncrew_id: \"crew1\"\n");
    // An empty crew id is not dropped: the variant is listed under the empty key.
    writeFile(variants + "c.cvf.txt", "id: \"c\"\ncrew_id: \"\"\n");
    writeFile(activePath() + QStringLiteral("/data/items/key.item.txt"),
              item("key", "type: ItemType_QuestItem"));
    writeFile(activePath() + QStringLiteral("/data/items/note.item.txt"),
              item("note", "type: ItemType_QuestNote"));
    // A second item of a type already seen; the list of type names must not grow with it.
    writeFile(activePath() + QStringLiteral("/data/items/key2.item.txt"),
              item("key2", "type: ItemType_QuestItem"));
    MainWindow window { QString() };
    window.openContentPack(activePath(), false);

    const auto table = window.getCharacterVariantsByCrew();
    QCOMPARE(table.values("crew1").size(), 2);
    // "b" was loaded after "a", and the multimap returns the latest first.
    QCOMPARE(QString::fromStdString(table.values("crew1").first()->id()), QStringLiteral("b"));
    QCOMPARE(table.values("").size(), 1);
    QCOMPARE(window.getItemTypeNames(),
             QStringList({ "ItemType_QuestItem", "ItemType_QuestNote" }));
    // A number the enum does not define is still registered, and its name comes out as an empty
    // string at the end of the list.
    window.registerItemType(9999);
    QCOMPARE(window.getItemTypeNames().last(), QString());
}

void TestDataLists::storyRoster_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("text pack") << false;
    QTest::newRow("binary pack") << true;
}

// Opening a pack with a story rebuilds the roster from the hireable characters and writes it to
// the story file, without a save from the test. The test therefore plants a story and characters
// first, then reads the file back from disk.
void TestDataLists::storyRoster()
{
    QFETCH(bool, binary);
    writePacks(binary, true);
    // The story held a confirmation prerequisite: no instance makes one, so it stays.
    ruravor::StoryDef story;
    story.set_id("story");
    ruravor::RosterConfirmPrereq *prereq = story.mutable_character_roster()->add_confirm_prereqs();
    prereq->set_prereq_description("old");
    // Calling the mutable accessor is enough to make the submessage present, even though it stays
    // empty.
    prereq->mutable_prereq_conditions();
    const QString suffix = binary ? QStringLiteral(".bytes") : QStringLiteral(".txt");
    const QString storyFile = activePath() + QStringLiteral("/data/stories/story.story") + suffix;
    writeMessage(storyFile, story, binary);

    const QString chars = QStringLiteral("/data/chars/");
    // Text in both rows, because writePacks() writes the dependencies as text even when the active
    // pack is binary.
    writeMessage(path("packs/DepA") + chars + "merc.ch_inst.txt", [] {
        ruravor::CharacterInstance instance;
        instance.set_hiring_type(ruravor::HiringType_Hireable);
        instance.set_karma(12);
        return instance;
    }());
    // Karma and the cost override differ, so the test can tell which one becomes the hiring cost:
    // the roster has to show 30, not 99. Without a type the field stays unset, which is not the
    // same as setting it to None.
    auto instance = [](ruravor::HiringType type, bool withType) {
        ruravor::CharacterInstance result;
        if (withType)
            result.set_hiring_type(type);
        result.set_karma(30);
        result.set_hiring_cost_override(99);
        return result;
    };
    writeMessage(activePath() + chars + "hero.ch_inst" + suffix,
                 instance(ruravor::HiringType_Hireable, true), binary);
    // Neither this character nor "plain" may enter the roster; only the type Hireable does.
    writeMessage(activePath() + chars + "forced.ch_inst" + suffix,
                 instance(ruravor::HiringType_Forced, true), binary);
    writeMessage(activePath() + chars + "plain.ch_inst" + suffix,
                 instance(ruravor::HiringType_None, false), binary);

    MainWindow window { QString() };
    window.openContentPack(activePath(), false);
    QVERIFY(window.getActiveStory());

    ruravor::StoryDef saved;
    // Reads the file and not the window's story, so that a roster rebuilt only in memory would
    // fail the test.
    const QByteArray bytes = readFile(storyFile);
    if (binary)
        QVERIFY(saved.ParseFromString(bytes.toStdString()));
    else
        QVERIFY(google::protobuf::TextFormat::ParseFromString(bytes.toStdString(), &saved));
    QVERIFY(saved.has_character_roster());
    const ruravor::CharacterRoster &roster = saved.character_roster();
    QCOMPARE(roster.confirm_prereqs_size(), 1);
    QCOMPARE(roster.confirm_prereqs(0).prereq_description(), "old");
    QCOMPARE(roster.roster_entries_size(), 2);
    // The dependency's character comes before the active pack's, and each entry records the id of
    // the pack it came from.
    QCOMPARE(roster.roster_entries(0).reference_id(), "merc");
    QCOMPARE(roster.roster_entries(0).hiring_cost(), 12);
    QCOMPARE(roster.roster_entries(0).content_pack_source(), DepA.toStdString());
    // The conditions are present but hold no operations.
    QVERIFY(roster.roster_entries(0).has_hiring_conditions());
    QCOMPARE(roster.roster_entries(0).hiring_conditions().ops_size(), 0);
    QCOMPARE(roster.roster_entries(1).reference_id(), "hero");
    QCOMPARE(roster.roster_entries(1).hiring_cost(), 30);
    QCOMPARE(roster.roster_entries(1).content_pack_source(), Active.toStdString());

    // Without hireable characters the roster keeps only its prerequisite.
    QVERIFY(QFile::remove(path("packs/DepA") + chars + "merc.ch_inst.txt"));
    // With both hireable files gone, reopening must empty the entries: the roster is built anew,
    // not added to the one already in the file.
    QVERIFY(QFile::remove(activePath() + chars + "hero.ch_inst" + suffix));
    window.openContentPack(activePath(), false);
    saved.Clear();
    const QByteArray again = readFile(storyFile);
    if (binary)
        QVERIFY(saved.ParseFromString(again.toStdString()));
    else
        QVERIFY(google::protobuf::TextFormat::ParseFromString(again.toStdString(), &saved));
    QCOMPARE(saved.character_roster().roster_entries_size(), 0);
    QCOMPARE(saved.character_roster().confirm_prereqs_size(), 1);
}

void TestDataLists::noStoryNothingWritten()
{
    writePacks();
    writeFile(activePath() + QStringLiteral("/data/chars/hero.ch_inst.txt"),
              "hiring_type: HiringType_Hireable\n");
    MainWindow window { QString() };
    window.openContentPack(activePath(), false);
    QVERIFY(!window.getActiveStory());
    // Opening the pack has already had its chance to write; the direct call shows that the rebuild
    // itself does nothing without a story, not even create the folder.
    window.rebuildStoryRoster();
    QVERIFY(!QFileInfo::exists(activePath() + QStringLiteral("/data/stories")));
}

// The identifiers are too long for the buffer std::string keeps inside itself, so each needs a
// heap block of its own and a leaked message shows clearly in the byte count.
void TestDataLists::writeManyItems()
{
    writePacks();
    const QString items = activePath() + QStringLiteral("/data/items/");
    // Every fourth item, starting with 0, is a disguise without a sorting group: 50 disguises and
    // 150 weapons.
    for (int i = 0; i < 200; ++i) {
        const QString id = QStringLiteral("item_with_a_long_identifier_%1").arg(i);
        writeFile(items + id + ".item.txt",
                  item(id,
                       i % 4 ? QStringLiteral("sorting_group: \"Weapons\"")
                             : QStringLiteral("type: ItemType_Disguise")));
    }
    const QString variants = activePath() + QStringLiteral("/data/chars/variants/");
    for (int i = 0; i < 50; ++i)
        writeFile(variants + QStringLiteral("v%1.cvf.txt").arg(i),
                  QStringLiteral("id: \"variant_with_a_long_identifier_%1\"\ncrew_id: \"crew\"\n")
                      .arg(i)
                      .toUtf8());
}

// First measures what one load of the lists holds, then reloads ten times and compares the growth
// with that figure. A relative limit is used because the byte counts depend on the platform and
// the library builds.
void TestDataLists::reloadsFreeTheLoadBefore()
{
#if !DATALISTS_COUNT_HEAP
    QSKIP("the heap is not counted under the sanitizers");
#else
    writeManyItems();
    MainWindow window { QString() };
    window.openContentPack(activePath(), false);
    QCOMPARE(window.getItemsByCategory().size(), 200);
    QCOMPARE(window.getCharacterVariantsByCrew().size(), 50);
    // The figure is taken after a reload, not after the first opening, so what only a first reload
    // allocates is already counted.
    window.reloadProjectData();

    // What one load of the lists holds: 250 messages with their identifiers.
    const long long withLists = g_heapBytes;
    // With no project open, the two load calls find nothing and leave the lists empty, so the drop
    // in heap bytes covers what the lists held.
    window.closeActiveProject();
    window.loadItemDefs();
    window.loadCharacterVariants();
    QVERIFY(window.getItemsByCategory().isEmpty());
    const long long oneLoad = withLists - g_heapBytes;
    // Guards the measurement itself: at 64 bytes a message the lists must account for more than
    // 16000 bytes, otherwise the limit below would say little.
    QVERIFY2(oneLoad > 250 * 64, qPrintable(QString::number(oneLoad)));

    window.openContentPack(activePath(), false);
    window.reloadProjectData();
    // Taken after one more reload, so that both ends of the comparison are in the same state.
    const long long before = g_heapBytes;
    for (int i = 0; i < 10; ++i)
        window.reloadProjectData();
    const long long growth = g_heapBytes - before;
    // If each reload left its lists behind, the growth would be about ten times oneLoad; a quarter
    // of one load leaves room for small changes elsewhere.
    QVERIFY2(growth < oneLoad / 4,
             qPrintable(QStringLiteral("%1 bytes more after ten reloads; one load holds %2")
                            .arg(growth)
                            .arg(oneLoad)));
    QCOMPARE(window.getItemsByCategory().size(), 200);
#endif
}

// The lists are owned by the window and handed out as raw pointers, which a reload would leave
// dangling. The handle from keepDataLists() extends the life of the messages until it is released.
void TestDataLists::keptItemsOutliveReloads()
{
    writeManyItems();
    MainWindow window { QString() };
    window.openContentPack(activePath(), false);
    // 8 is divisible by 4, so writeManyItems() made this item a disguise.
    const QString id = QStringLiteral("item_with_a_long_identifier_8");
    ruravor::ItemDef *disguise = window.findDisguiseItem(id);
    QVERIFY(disguise);
    ruravor::CharacterVariant *variant = window.getCharacterVariantsByCrew().value("crew");
    QVERIFY(variant);
    // A copy, so the later comparison does not read both sides from the same message.
    const std::string variantId = variant->id();

    // The handle is typed as const void: it holds the messages in memory but gives no access to
    // them.
    std::shared_ptr<const void> kept = window.keepDataLists();
#if DATALISTS_COUNT_HEAP
    const long long before = g_heapBytes;
#endif
    window.reloadProjectData();
    // Loads the items a second time, so the kept messages have to outlast more than one
    // replacement.
    window.loadItemDefs();
    // The kept messages are still there, beside the new load's.
    QCOMPARE(QString::fromStdString(disguise->id()), id);
    QCOMPARE(variant->id(), variantId);
    // The old message is still alive, so its address cannot have been reused, and a different
    // pointer proves that the lookup returns the new load.
    QVERIFY(window.findDisguiseItem(id) != disguise);
    QVERIFY(!window.getDisguiseItems().contains(disguise));

#if DATALISTS_COUNT_HEAP
    // Once nothing keeps them, they go.
    const long long withKept = g_heapBytes;
    kept.reset();
    // The kept load must make up more than half of the growth since the reload. If the count rose
    // from 1000 to 1800 bytes, releasing the handle has to free more than 400.
    QVERIFY2(withKept - g_heapBytes > (withKept - before) / 2,
             qPrintable(QStringLiteral("%1 bytes before, %2 while kept, %3 after")
                            .arg(before)
                            .arg(withKept)
                            .arg(qint64(g_heapBytes))));
#endif
}

// Creates the application object that the main window, a widget, needs.
QTEST_MAIN(TestDataLists)
#include "tst_datalists.moc"
