#pragma once

#include "ruravor.pb.h"

#include <functional>

#include <QString>
#include <QStringList>

// The scene's three forced-hire slots: which are in use and the runner each holds. They are
// read from the scene's character roster, entry i into slot i, and handed back into a copy of
// that roster in which only the entries of changed slots differ.
class ForcedHireSlots
{
public:
    static constexpr int Count = 3;

    // Takes the stored roster. An entry goes into its slot when it names a character and has a
    // content pack, recorded or found by packOfHireable; the recorded packs are returned so
    // that the caller can offer them. Missing packs are not written into the roster.
    QStringList load(const ruravor::CharacterRoster &stored,
                     const std::function<QString(const QString &)> &packOfHireable);

    bool isUsed(int slot) const { return valid(slot) && m_used[slot]; }
    void setUsed(int slot, bool used);
    QString id(int slot) const { return valid(slot) ? m_ids[slot] : QString(); }
    void setId(int slot, const QString &id);
    int usedCount() const;
    int firstFree() const; // -1 when every slot is in use
    int lastUsed() const; // -1 when none is

    // The roster to hand back, new and owned by the caller; null when it would hold nothing.
    // Entries the slots could not show (no id, no pack, beyond the third) stay as stored; a
    // slot that keeps its runner keeps its entry; a changed slot gets a new entry (cost -1, no
    // conditions) in place of the old one; a slot taken into use appends one; a slot taken out
    // of use drops its entry.
    ruravor::CharacterRoster *toRoster() const;

private:
    static bool valid(int slot) { return slot >= 0 && slot < Count; }
    static void fillNewEntry(ruravor::CharacterRosterEntry *entry, const QString &id);

    ruravor::CharacterRoster m_stored;
    QString m_ids[Count];
    bool m_used[Count] = { false, false, false };
    // What each slot held when loaded; a slot loaded in use came from the entry of its index.
    QString m_loadedIds[Count];
    bool m_loadedUsed[Count] = { false, false, false };
};
