/*
 * Keeps entries by id, their sequence in m_order and an index of the named ones in m_byName. The
 * methods that add, remove or rename update these together. A name changed through mutableEntry
 * instead of rename would leave the index stale.
 */
#include "scenedatalist.h"

#include "ruravor.pb.h"

SceneDataList::Entry::Entry() = default;
SceneDataList::Entry::Entry(Entry &&) noexcept = default;
SceneDataList::Entry &SceneDataList::Entry::operator=(Entry &&) noexcept = default;
SceneDataList::Entry::~Entry() = default;

const SceneDataList::Entry *SceneDataList::entry(int id) const
{
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : &found->second;
}

SceneDataList::Entry *SceneDataList::mutableEntry(int id)
{
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : &found->second;
}

// Returns 0 for no match, so 0 cannot serve as an id. Among equal names the earliest in order
// wins: with order 7, 3, 9 and one name for 3 and 9, the result is 3 whichever the index yields
// first.
int SceneDataList::find(const QString &name) const
{
    int first = 0;
    qsizetype firstPlace = -1;
    for (auto it = m_byName.constFind(name); it != m_byName.cend() && it.key() == name; ++it) {
        // Two entries of one name are rare: only then is the order looked at.
        if (!first) {
            first = it.value();
            continue;
        }
        if (firstPlace < 0)
            firstPlace = m_order.indexOf(first);
        const qsizetype place = m_order.indexOf(it.value());
        if (place < firstPlace) {
            first = it.value();
            firstPlace = place;
        }
    }
    return first;
}

void SceneDataList::insert(int id, Entry entry, int position)
{
    // A duplicate id is ignored and the held entry stays.
    if (m_entries.count(id))
        return;
    // Indexed before the move below, which may empty entry.name.
    if (entry.named)
        m_byName.insert(entry.name, id);
    m_entries.emplace(id, std::move(entry));
    if (position < 0 || position >= m_order.size())
        m_order.append(id);
    else
        m_order.insert(position, id);
}

bool SceneDataList::remove(int id)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return false;
    // Has to precede the erase, which destroys the name used here.
    if (found->second.named)
        m_byName.remove(found->second.name, id);
    m_entries.erase(found);
    m_order.removeOne(id);
    return true;
}

void SceneDataList::clear()
{
    m_order.clear();
    m_entries.clear();
    m_byName.clear();
}

void SceneDataList::rename(int id, const QString &name, bool named)
{
    Entry *held = mutableEntry(id);
    if (!held || (held->name == name && held->named == named))
        return;
    if (held->named)
        m_byName.remove(held->name, id);
    held->name = name;
    held->named = named;
    if (named)
        m_byName.insert(name, id);
}
