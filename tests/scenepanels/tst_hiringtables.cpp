/*
 * Checks the calculations and round trips behind the hiring panels on small rosters built by hand.
 * The helpers make characters and roster entries that differ in which optional fields are set,
 * because several checks ask whether an unset field stays unset. The cost tests compare computed
 * levels and averages with known numbers. The read-back tests start from a stored roster, change
 * slots or ids, ask for a new roster and compare it with the stored one, as a whole or entry by
 * entry. Each test builds its own data, so no state passes between them.
 */
#include "forcedhireslots.h"
#include "hiringtables.h"
#include "overridereadback.h"
#include "ruravor.pb.h"
#include "stringconversion.h"

#include <memory>

#include <QtTest>

namespace {

// A negative cost leaves the override unset, which is how a runner without a cost of its own is
// made; 0 would be set as a real cost.
ruravor::CharacterInstance runner(ruravor::HiringType type, int cost = -1)
{
    ruravor::CharacterInstance character;
    character.set_hiring_type(type);
    if (cost >= 0)
        character.set_hiring_cost_override(cost);
    return character;
}

// A null argument leaves its field unset instead of setting an empty string, so the read-backs can
// be checked for presence as well as value. The entry belongs to the roster; the returned pointer
// is only borrowed.
ruravor::CharacterRosterEntry *addEntry(ruravor::CharacterRoster *roster, const char *id,
                                        const char *pack = nullptr, int cost = -1,
                                        const char *condition = nullptr)
{
    ruravor::CharacterRosterEntry *entry = roster->add_roster_entries();
    if (id)
        entry->set_reference_id(id);
    if (pack)
        entry->set_content_pack_source(pack);
    entry->set_hiring_cost(cost);
    // Creates the conditions message and marks it as present even when no call follows, so an
    // entry without a condition still holds an empty block.
    entry->mutable_hiring_conditions();
    if (condition)
        entry->mutable_hiring_conditions()->add_ops()->set_functionname(condition);
    return entry;
}

// An entry without an id gives an empty string and so keeps its place in the list; a null roster
// gives an empty list.
QStringList idsOf(const ruravor::CharacterRoster *roster)
{
    QStringList ids;
    if (roster) {
        for (const ruravor::CharacterRosterEntry &entry : roster->roster_entries())
            ids.append(FromStdString(entry.reference_id()));
    }
    return ids;
}

// A pack lookup that finds nothing, for loads in which a source can only come from the stored
// entries.
QString noPack(const QString &)
{
    return QString();
}

} // namespace

// The hiring panels' arithmetic and read-backs, without a dialog.
class TestHiringTables : public QObject
{
    Q_OBJECT

private slots:
    void levelForCost_data();
    void levelForCost();
    void averageRosterCost_data();
    void averageRosterCost();
    void packLookups();
    void forcedSlotsHandBackWhatTheyLoaded();
    void forcedSlotsHandBackChanges_data();
    void forcedSlotsHandBackChanges();
    void overridesHandBack();
};

// A cost gets the highest level whose cost is not above it: 250 lies between 200 and 300 and gets
// level 2. Outside 100 to 400 the result is -1 rather than the nearest level, at the upper end as
// well.
void TestHiringTables::levelForCost_data()
{
    QTest::addColumn<int>("cost");
    QTest::addColumn<int>("level");
    QTest::newRow("equal to a level's cost") << 200 << 2;
    QTest::newRow("between two levels") << 250 << 2;
    QTest::newRow("the highest level") << 400 << 4;
    QTest::newRow("below the highest") << 350 << 3;
    QTest::newRow("below the lowest") << 50 << -1;
    QTest::newRow("above the highest") << 500 << -1;
}

void TestHiringTables::levelForCost()
{
    QFETCH(int, cost);
    QFETCH(int, level);
    const QMap<int, int> costs { { 1, 100 }, { 2, 200 }, { 3, 300 }, { 4, 400 } };
    QCOMPARE(HiringTables::levelForCost(costs, cost), level);
    QCOMPARE(HiringTables::levelForCost({}, cost), -1);
}

// The row "overrides" sums 100 + 151 + 300 + 100 = 651, which averages 162.75, rounds to 163 and
// gives 326 for two slots. The id "gone" has no character and adds neither a cost nor a count.
void TestHiringTables::averageRosterCost_data()
{
    QTest::addColumn<int>("forced");
    QTest::addColumn<QStringList>("overrides");
    QTest::addColumn<int>("maximumLevel");
    QTest::addColumn<int>("average");
    // Costs 100 and 151 average 125.5, rounded to 126, times the two open slots.
    QTest::newRow("three slots, one forced") << 1 << QStringList() << 20 << 252;
    // All three slots are taken, so the average is multiplied by 0.
    QTest::newRow("three slots, three forced") << 3 << QStringList() << 20 << 0;
    // The forced runner counts as an override; an override on offer counts twice.
    QTest::newRow("overrides") << 1 << QStringList { "forced", "a", "gone" } << 20
                               << 2 * int(((100 + 151 + 300 + 100) / 4.0f) + 0.5f);
    // 151 lies between levels 1 and 2 and has level 1; 100 has level 1: a range of 2 and up
    // keeps only the costs without a level.
    QTest::newRow("nothing in range") << 1 << QStringList() << 0 << 0;
}

void TestHiringTables::averageRosterCost()
{
    QFETCH(int, forced);
    QFETCH(QStringList, overrides);
    QFETCH(int, maximumLevel);
    QFETCH(int, average);

    HiringTables tables;
    tables.addCharacter("pack", "a", runner(ruravor::HiringType_Hireable, 100));
    tables.addCharacter("pack", "b", runner(ruravor::HiringType_Hireable, 151));
    tables.addCharacter("pack", "forced", runner(ruravor::HiringType_Forced, 300));
    tables.addCharacter("pack", "uncosted", runner(ruravor::HiringType_Hireable));
    tables.addCharacter("other", "c", runner(ruravor::HiringType_Hireable, 999));

    HiringTables::AverageInput input;
    input.costs = { { 1, 100 }, { 2, 200 }, { 3, 300 } };
    input.hiringPacks = { "pack" };
    input.overrideIds = overrides;
    // A maximumLevel of 0 in the data is only a marker for the range 2 to 20; the other rows use 0
    // up to their own maximum.
    input.minimumLevel = maximumLevel == 0 ? 2 : 0;
    input.maximumLevel = maximumLevel == 0 ? 20 : maximumLevel;
    input.openSlots = 3 - forced;
    // Rounding comes before the multiplication: 126 * 2 is the expected 252, while 125.5 * 2 would
    // be 251.
    QCOMPARE(tables.averageRosterCost(input), average);
}

// Two packs hold an id that differs only in case, which tells the lookups apart: packOfHireable()
// ignores case and packOfCharacter() does not. Pack "b" is filled first, yet "a" is found first,
// so the order of adding does not count.
void TestHiringTables::packLookups()
{
    HiringTables tables;
    tables.addCharacter("b", "Merc", runner(ruravor::HiringType_Hireable));
    tables.addCharacter("a", "merc", runner(ruravor::HiringType_Forced));
    tables.addCharacter("a", "civ", runner(ruravor::HiringType_None));
    tables.addHireablePack("z");

    // Without regard to case, the first pack of the table holding the id.
    QCOMPARE(tables.packOfHireable("MERC"), QStringLiteral("a"));
    QCOMPARE(tables.packOfHireable("Merc"), QStringLiteral("a"));
    // The character exists but has HiringType_None, so only packOfCharacter() finds it.
    QCOMPARE(tables.packOfHireable("civ"), QString());
    QCOMPARE(tables.packOfCharacter("Merc"), QStringLiteral("b"));
    QCOMPARE(tables.packOfCharacter("civ"), QStringLiteral("a"));
    QCOMPARE(tables.packOfCharacter("CIV"), QString());
    QVERIFY(tables.hireableCharacters.value("z").isEmpty());
    // An unknown pack would also look empty through value(), so this check is what shows that "z"
    // was added.
    QVERIFY(tables.hireableCharacters.contains("z"));
    // The exact id picks the forced runner of pack "a", not the hireable "Merc" of pack "b".
    QCOMPARE(tables.character("merc")->hiring_type(), ruravor::HiringType_Forced);
}

void TestHiringTables::forcedSlotsHandBackWhatTheyLoaded()
{
    ruravor::CharacterRoster stored;
    addEntry(&stored, "x", "unknown");
    addEntry(&stored, "a", nullptr, 300, "Has Money");
    // The entry without an id and the one after it fill no used slot, yet both have to survive the
    // round trip.
    addEntry(&stored, nullptr);
    addEntry(&stored, "d", "pack", 5);
    stored.add_confirm_prereqs()->set_prereq_description("team");

    ForcedHireSlots forced;
    // The result lists only the source stored with x; neither the pack looked up for a nor the one
    // stored with d is in it.
    const QStringList recorded =
        forced.load(stored, [](const QString &id) { return id == "a" ? "pack" : QString(); });
    QCOMPARE(recorded, QStringList { "unknown" });
    QVERIFY(forced.isUsed(0) && forced.isUsed(1) && !forced.isUsed(2));
    QCOMPARE(forced.id(0), QStringLiteral("x"));
    QCOMPARE(forced.id(1), QStringLiteral("a"));
    QCOMPARE(forced.usedCount(), 2);
    QCOMPARE(forced.firstFree(), 2);
    QCOMPARE(forced.lastUsed(), 1);

    // Nothing changed: the same roster, sources and conditions included, and no source filled.
    const std::unique_ptr<ruravor::CharacterRoster> back(forced.toRoster());
    QVERIFY(back);
    // Partial serialization does not insist on required fields, so the entry without an id can be
    // compared too.
    QCOMPARE(back->SerializePartialAsString(), stored.SerializePartialAsString());

    // An empty roster comes back as null, not as a roster without entries, so the result has to be
    // checked before use.
    ForcedHireSlots empty;
    empty.load(ruravor::CharacterRoster(), noPack);
    QVERIFY(!std::unique_ptr<ruravor::CharacterRoster>(empty.toRoster()));
}

// Each list is the whole roster expected back, with "" for the stored entry that has no id. A
// cleared slot loses its entry and the later ones move up, a changed slot keeps its position, and
// a newly taken slot is appended after d.
void TestHiringTables::forcedSlotsHandBackChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("slot 1 cleared") << "clear" << QStringList { "x", "", "d" };
    QTest::newRow("slot 1 changed") << "change" << QStringList { "x", "b", "", "d" };
    QTest::newRow("slot 3 taken") << "add" << QStringList { "x", "a", "", "d", "c" };
}

void TestHiringTables::forcedSlotsHandBackChanges()
{
    QFETCH(QString, change);
    QFETCH(QStringList, ids);
    ruravor::CharacterRoster stored;
    addEntry(&stored, "x", "unknown");
    addEntry(&stored, "a", "pack", 300, "Has Money");
    addEntry(&stored, nullptr);
    addEntry(&stored, "d", "pack", 5);

    ForcedHireSlots forced;
    forced.load(stored, noPack);
    if (change == "clear") {
        forced.setUsed(1, false);
        forced.setId(1, QString());
    } else if (change == "change") {
        forced.setId(1, "b");
    } else {
        forced.setUsed(2, true);
        forced.setId(2, "c");
    }
    const std::unique_ptr<ruravor::CharacterRoster> back(forced.toRoster());
    QCOMPARE(idsOf(back.get()), ids);
    // Untouched entries keep everything they held; a new one has the cost -1 and no conditions.
    QCOMPARE(back->roster_entries(0).content_pack_source(), std::string("unknown"));
    // The last entry is the new c when a slot was taken; otherwise it is d with its stored cost of
    // 5.
    const ruravor::CharacterRosterEntry &last =
        back->roster_entries(back->roster_entries_size() - 1);
    if (change == "add") {
        QCOMPARE(last.hiring_cost(), -1);
        QVERIFY(!last.has_content_pack_source());
        QCOMPARE(last.hiring_conditions().ops_size(), 0);
    } else {
        QCOMPARE(last.hiring_cost(), 5);
    }
    // The new id takes the position of a but none of its data: the cost 300 and the condition "Has
    // Money" must not pass to b.
    if (change == "change") {
        QCOMPARE(back->roster_entries(1).hiring_cost(), -1);
        QCOMPARE(back->roster_entries(1).hiring_conditions().ops_size(), 0);
    }
}

// The stored roster holds a twice, with different packs and costs, so matching by id alone has to
// tell the two apart: listing a twice returns both entries, listing it once returns the first,
// with cost 77.
void TestHiringTables::overridesHandBack()
{
    ruravor::CharacterRoster stored;
    addEntry(&stored, "a", "pa", 77, "Old");
    addEntry(&stored, "b", nullptr, 12, "Keep");
    addEntry(&stored, "a", "pb", 88);
    stored.add_confirm_prereqs()->set_prereq_description("team");

    ruravor::TsBlock edited;
    edited.add_ops()->set_functionname("New");
    ruravor::TsBlock kept;
    kept.add_ops()->set_functionname("Loaded");
    // The map borrows blocks that live on the stack, so they must outlive the read-backs. The
    // block for b differs from the stored one but b is not named as edited, so the stored "Keep"
    // has to win over "Loaded".
    const QMap<QString, ruravor::TsBlock *> prerequisites { { "a", &edited },
                                                            { "b", &kept },
                                                            { "n", &edited } };
    const auto packOf = [](const QString &id) { return id == "n" ? QString("hp") : QString(); };

    // Listed as loaded, nothing edited: the stored roster comes back as it was.
    std::unique_ptr<ruravor::CharacterRoster> back(
        overridesReadBack(stored, { "a", "b", "a" }, prerequisites, {}, packOf));
    QCOMPARE(back->SerializePartialAsString(), stored.SerializePartialAsString());

    // An edited block replaces the stored conditions of every entry of its id; new ids get the
    // cost -1, their hireable pack or none, and their block or an empty one.
    back.reset(overridesReadBack(stored, { "b", "a", "n", "m" }, prerequisites, { "a" }, packOf));
    // The result follows the order of the listed ids, not the stored order, and the second stored
    // a is gone because a is listed once.
    QCOMPARE(idsOf(back.get()), (QStringList { "b", "a", "n", "m" }));
    QCOMPARE(back->roster_entries(0).hiring_conditions().ops(0).functionname(),
             std::string("Keep"));
    QCOMPARE(back->roster_entries(1).hiring_conditions().ops(0).functionname(), std::string("New"));
    QCOMPARE(back->roster_entries(1).hiring_cost(), 77);
    QCOMPARE(back->roster_entries(2).content_pack_source(), std::string("hp"));
    QCOMPARE(back->roster_entries(2).hiring_cost(), -1);
    QCOMPARE(back->roster_entries(2).hiring_conditions().ops(0).functionname(), std::string("New"));
    QVERIFY(!back->roster_entries(3).has_content_pack_source());
    // The empty message must be present, not just read as empty: ops_size() gives 0 for an unset
    // message too.
    QVERIFY(back->roster_entries(3).has_hiring_conditions());
    QCOMPARE(back->roster_entries(3).hiring_conditions().ops_size(), 0);
    QVERIFY(back->roster_entries(3).IsInitialized());
    // The confirm prerequisites belong to the roster, not to an entry, so changing the list of ids
    // leaves them in place.
    QCOMPARE(back->confirm_prereqs_size(), 1);

    // No ids give a roster without entries, not null as ForcedHireSlots::toRoster() does.
    back.reset(overridesReadBack(stored, {}, prerequisites, {}, packOf));
    QVERIFY(back);
    QCOMPARE(back->roster_entries_size(), 0);
}

// The Q_OBJECT class is defined in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestHiringTables)
#include "tst_hiringtables.moc"
