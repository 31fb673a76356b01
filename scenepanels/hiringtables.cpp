/*
 * Collects copies of character messages, sorts their ids into per-pack lists and answers the
 * hiring panels' questions about packs, names and costs. addCharacter fills the tables and marks
 * the reverse lookups stale; the pack queries rebuild them on first use, so adding many characters
 * in a row costs one rebuild. Cost averaging walks the per-pack lists, resolves each id to its
 * copy and filters it through the level range.
 */
#include "hiringtables.h"

#include "charactersheetlookup.h"
#include "hiringlog.h"
#include "ruravor.pb.h"
#include "stringconversion.h"

#include <memory>

HiringTables::~HiringTables()
{
    qDeleteAll(characterInstances);
}

void HiringTables::addCharacter(const QString &packId, const QString &itemId,
                                const ruravor::CharacterInstance &message)
{
    auto copy = std::make_unique<ruravor::CharacterInstance>(message);
    const bool hireable = copy->hiring_type() == ruravor::HiringType_Hireable
        || copy->hiring_type() == ruravor::HiringType_Forced;
    (hireable ? hireableCharacters : otherCharacters)[packId].append(itemId);
    // The table owns its copies, so the one replaced must be deleted here; insert would just
    // overwrite the pointer. The id stays in the list of each pack that added it.
    delete characterInstances.value(itemId, nullptr);
    characterInstances.insert(itemId, copy.release());
    m_lookupsBuilt = false;
}

void HiringTables::addHireablePack(const QString &packId)
{
    // Guarded because insert would replace an existing list with the empty one. The lookups stay
    // valid, as an empty list adds no id.
    if (!hireableCharacters.contains(packId))
        hireableCharacters.insert(packId, QStringList());
}

void HiringTables::buildLookups() const
{
    if (m_lookupsBuilt)
        return;
    m_hireablePackByFoldedId.clear();
    m_hireablePackById.clear();
    m_otherPackById.clear();
    // The first pack in table order wins, as a walk over the lists would find it.
    for (auto pack = hireableCharacters.cbegin(); pack != hireableCharacters.cend(); ++pack) {
        for (const QString &id : pack.value()) {
            // Two ids differing in case share one folded key, so the earlier pack answers for
            // both.
            const QString folded = id.toCaseFolded();
            if (!m_hireablePackByFoldedId.contains(folded))
                m_hireablePackByFoldedId.insert(folded, pack.key());
            if (!m_hireablePackById.contains(id))
                m_hireablePackById.insert(id, pack.key());
        }
    }
    for (auto pack = otherCharacters.cbegin(); pack != otherCharacters.cend(); ++pack) {
        for (const QString &id : pack.value()) {
            if (!m_otherPackById.contains(id))
                m_otherPackById.insert(id, pack.key());
        }
    }
    m_lookupsBuilt = true;
}

QString HiringTables::packOfHireable(const QString &itemId) const
{
    buildLookups();
    return m_hireablePackByFoldedId.value(itemId.toCaseFolded());
}

QString HiringTables::packOfCharacter(const QString &itemId) const
{
    buildLookups();
    const auto hireable = m_hireablePackById.constFind(itemId);
    if (hireable != m_hireablePackById.cend())
        return hireable.value();
    return m_otherPackById.value(itemId);
}

QString HiringTables::displayName(const QString &itemId)
{
    const ruravor::CharacterInstance *character = characterInstances.value(itemId, nullptr);
    if (!character)
        return QString();
    // Without a sheet id the name is returned even when empty.
    if (!character->char_name().empty() || !character->has_character_sheet_id())
        return FromStdString(character->char_name());
    const QString sheetId = FromStdString(character->character_sheet_id());
    auto known = m_sheetNames.constFind(sheetId);
    if (known == m_sheetNames.cend()) {
        const std::unique_ptr<ruravor::Character> sheet(loadCharacterSheetByName(sheetId));
        // A sheet that fails to load is remembered with an empty name, so it is not read again.
        known = m_sheetNames.insert(sheetId, sheet ? FromStdString(sheet->char_name()) : QString());
    }
    return known.value();
}

// Costs are expected to rise with the level. With costs 100, 200 and 300 for levels 1 to 3, 200
// and 250 both give 2, while 50 and 350 give -1.
int HiringTables::levelForCost(const QMap<int, int> &costs, int cost)
{
    qCDebug(lcHiring).noquote() << "Trying to find value in map " + QString::number(cost);
    for (auto level = costs.cbegin(); level != costs.cend(); ++level) {
        if (level.value() == cost)
            return level.key();
        const auto next = std::next(level);
        if (next != costs.cend() && level.value() < cost && next.value() > cost)
            return level.key();
    }
    return -1;
}

bool HiringTables::inLevelRange(const QMap<int, int> &costs, int cost, int minimumLevel,
                                int maximumLevel)
{
    const int level = levelForCost(costs, cost);
    return level == -1 || (level >= minimumLevel && level <= maximumLevel);
}

int HiringTables::averageRosterCost(const AverageInput &input) const
{
    float sum = 0;
    int count = 0;
    // A runner without a cost override is left out of both sum and count, so it does not pull the
    // average down.
    auto take = [&](const ruravor::CharacterInstance *runner) {
        if (!runner || !runner->has_hiring_cost_override())
            return;
        const int cost = runner->hiring_cost_override();
        if (inLevelRange(input.costs, cost, input.minimumLevel, input.maximumLevel)) {
            sum += float(cost);
            ++count;
        } else {
            qCDebug(lcHiring) << "Continuing";
        }
    };
    for (auto pack = hireableCharacters.cbegin(); pack != hireableCharacters.cend(); ++pack) {
        if (!input.hiringPacks.contains(pack.key()))
            continue;
        for (const QString &id : pack.value()) {
            const ruravor::CharacterInstance *runner = character(id);
            // Forced runners are hired whatever they cost.
            if (runner && runner->hiring_type() != ruravor::HiringType_Forced)
                take(runner);
        }
    }
    // An override counts whatever its hiring type, also when the pack offers it already.
    for (const QString &id : input.overrideIds)
        take(character(id));

    if (input.openSlots < 1)
        return 0;
    const float average = count > 0 ? sum / float(count) : 0.0f;
    // Rounded to a whole cost before multiplying: costs 100 and 201 average 150.5, which becomes
    // 151, and three open slots give 453.
    return int(average + 0.5f) * input.openSlots;
}
