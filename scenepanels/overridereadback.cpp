/*
 * Builds a new roster from a list of ids, reusing stored entries where it can. It first indexes
 * the stored entries by id, then walks the ids and takes the next unused entry of each, or makes a
 * fresh one. Stored entries whose id is not listed, or that have none, are left out.
 */
#include "overridereadback.h"

#include "ruravor.pb.h"
#include "stringconversion.h"

#include <QHash>
#include <QList>

ruravor::CharacterRoster *
overridesReadBack(const ruravor::CharacterRoster &stored, const QStringList &ids,
                  const QMap<QString, ruravor::TsBlock *> &prerequisites,
                  const QSet<QString> &editedIds,
                  const std::function<QString(const QString &)> &packOfHireable)
{
    auto *roster = new ruravor::CharacterRoster;
    *roster->mutable_confirm_prereqs() = stored.confirm_prereqs();

    // The stored entries of each id, in order; an id listed twice takes them one by one.
    QHash<QString, QList<int>> storedEntries;
    for (int i = 0; i < stored.roster_entries_size(); ++i) {
        const ruravor::CharacterRosterEntry &entry = stored.roster_entries(i);
        if (entry.has_reference_id())
            storedEntries[FromStdString(entry.reference_id())].append(i);
    }

    for (const QString &id : ids) {
        ruravor::CharacterRosterEntry *entry = roster->add_roster_entries();
        const ruravor::TsBlock *conditions = prerequisites.value(id, nullptr);
        // operator[] adds an empty list for an unknown id, which leads to a new entry. With an id
        // stored at 0 and 2 and listed three times, the third gets a new one.
        QList<int> &unused = storedEntries[id];
        if (!unused.isEmpty()) {
            *entry = stored.roster_entries(unused.takeFirst());
            if (editedIds.contains(id)) {
                // Cleared even without a block, so that an edited id does not keep its old
                // conditions.
                entry->mutable_hiring_conditions()->Clear();
                if (conditions)
                    *entry->mutable_hiring_conditions() = *conditions;
            }
            continue;
        }
        entry->set_reference_id(ToStdString(id));
        const QString pack = packOfHireable(id);
        if (!pack.isEmpty())
            entry->set_content_pack_source(ToStdString(pack));
        entry->set_hiring_cost(-1);
        if (conditions)
            *entry->mutable_hiring_conditions() = *conditions;
        else
            entry->mutable_hiring_conditions();
    }
    return roster;
}
