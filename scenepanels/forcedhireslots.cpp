/*
 * Maps the first entries of a stored roster to a fixed number of slots and turns the edited slots
 * back into a roster. load keeps the whole stored roster plus a snapshot of each slot; the setters
 * change the live slots alone. toRoster compares live slots with the snapshot to tell which
 * entries to copy, replace, drop or append, so load must come first for stored entries to survive.
 */
#include "forcedhireslots.h"

#include "stringconversion.h"

QStringList ForcedHireSlots::load(const ruravor::CharacterRoster &stored,
                                  const std::function<QString(const QString &)> &packOfHireable)
{
    m_stored = stored;
    QStringList packs;
    for (int slot = 0; slot < Count; ++slot) {
        m_ids[slot].clear();
        m_used[slot] = false;
    }
    // A skipped entry leaves its slot free and the later ones do not move up: if entry 0 has no
    // id, entry 1 still goes into slot 1.
    for (int i = 0; i < stored.roster_entries_size() && i < Count; ++i) {
        const ruravor::CharacterRosterEntry &entry = stored.roster_entries(i);
        if (!entry.has_reference_id())
            continue;
        const QString id = FromStdString(entry.reference_id());
        const QString pack = entry.has_content_pack_source()
            ? FromStdString(entry.content_pack_source())
            : packOfHireable(id);
        if (pack.isEmpty())
            continue;
        if (entry.has_content_pack_source())
            packs.append(pack);
        m_ids[i] = id;
        m_used[i] = true;
    }
    for (int slot = 0; slot < Count; ++slot) {
        m_loadedIds[slot] = m_ids[slot];
        m_loadedUsed[slot] = m_used[slot];
    }
    return packs;
}

void ForcedHireSlots::setUsed(int slot, bool used)
{
    if (valid(slot))
        m_used[slot] = used;
}

void ForcedHireSlots::setId(int slot, const QString &id)
{
    if (valid(slot))
        m_ids[slot] = id;
}

int ForcedHireSlots::usedCount() const
{
    int count = 0;
    for (bool used : m_used)
        count += used ? 1 : 0;
    return count;
}

int ForcedHireSlots::firstFree() const
{
    for (int slot = 0; slot < Count; ++slot) {
        if (!m_used[slot])
            return slot;
    }
    return -1;
}

int ForcedHireSlots::lastUsed() const
{
    for (int slot = Count - 1; slot >= 0; --slot) {
        if (m_used[slot])
            return slot;
    }
    return -1;
}

void ForcedHireSlots::fillNewEntry(ruravor::CharacterRosterEntry *entry, const QString &id)
{
    entry->Clear();
    entry->set_reference_id(ToStdString(id));
    // Calling the mutable accessor marks the field as present, with an empty message.
    entry->mutable_hiring_conditions();
    entry->set_hiring_cost(-1);
}

ruravor::CharacterRoster *ForcedHireSlots::toRoster() const
{
    auto *roster = new ruravor::CharacterRoster;
    *roster->mutable_confirm_prereqs() = m_stored.confirm_prereqs();
    for (int i = 0; i < m_stored.roster_entries_size(); ++i) {
        const ruravor::CharacterRosterEntry &stored = m_stored.roster_entries(i);
        // Entries no slot was loaded from are copied even if the slot of that index is in use now.
        if (i >= Count || !m_loadedUsed[i]) {
            *roster->add_roster_entries() = stored;
            continue;
        }
        if (!m_used[i])
            continue;
        ruravor::CharacterRosterEntry *entry = roster->add_roster_entries();
        if (m_ids[i] == m_loadedIds[i])
            *entry = stored;
        else
            fillNewEntry(entry, m_ids[i]);
    }
    // With one stored entry in slot 0 and slot 2 newly used, the result is entry 0 followed by the
    // new one; slot 1 leaves no gap.
    for (int slot = 0; slot < Count; ++slot) {
        // A slot with nothing on offer holds no runner to hand back.
        if (m_used[slot] && !m_loadedUsed[slot] && !m_ids[slot].isEmpty())
            fillNewEntry(roster->add_roster_entries(), m_ids[slot]);
    }
    if (roster->roster_entries_size() == 0 && roster->confirm_prereqs_size() == 0) {
        delete roster;
        return nullptr;
    }
    return roster;
}
