/*
 * Keeps map objects that are off the scene in a list of entries, each owning what it holds, so
 * entries are moved between holders and duplicated only through copy(). A prop or actor carries
 * its own position and number, while a region or node relies on the entry's fields; copying and
 * offsetting therefore treat the two cases apart.
 */
#include "heldmapobjects.h"

#include "propinstance.h"
#include "ruravor.pb.h"

#include <algorithm>

// Defaulted here rather than in the header, which only forward-declares the types the entry's
// unique pointers own: deleting them needs the full definitions included above.
HeldMapObjects::Entry::Entry() = default;
HeldMapObjects::Entry::~Entry() = default;
HeldMapObjects::Entry::Entry(Entry &&) noexcept = default;
HeldMapObjects::Entry &HeldMapObjects::Entry::operator=(Entry &&) noexcept = default;

HeldMapObjects::HeldMapObjects() = default;
HeldMapObjects::~HeldMapObjects() = default;
HeldMapObjects::HeldMapObjects(HeldMapObjects &&) noexcept = default;
HeldMapObjects &HeldMapObjects::operator=(HeldMapObjects &&) noexcept = default;

QList<MapObjectRef> HeldMapObjects::objects() const
{
    QList<MapObjectRef> objects;
    objects.reserve(size());
    for (const Entry &entry : m_entries)
        objects.append(entry.object);
    return objects;
}

QList<PropInstance *> HeldMapObjects::props() const
{
    QList<PropInstance *> props;
    for (const Entry &entry : m_entries) {
        if (entry.prop)
            props.append(entry.prop.get());
    }
    return props;
}

HeldMapObjects HeldMapObjects::copy(bool sameNumbers) const
{
    HeldMapObjects copies;
    copies.m_entries.reserve(m_entries.size());
    for (const Entry &entry : m_entries) {
        Entry copy;
        copy.object = entry.object;
        copy.position = entry.position;
        copy.routeIdRef = entry.routeIdRef;
        // New objects have no earlier place to return to, so theirs is -1.
        copy.place = sameNumbers ? entry.place : -1;
        if (entry.prop) {
            copy.prop.reset(entry.prop->clone(sameNumbers, entry.prop->isActor()));
            // A prop that could not be cloned is left out, so the result can hold fewer entries
            // than this one.
            if (!copy.prop)
                continue;
            copy.prop->setGridPoint(entry.prop->position());
            if (sameNumbers)
                copy.prop->setUniqueId(entry.prop->uniqueId());
            // The reference follows the number the clone really has: the source's with
            // sameNumbers, its own otherwise.
            copy.object.id = copy.prop->uniqueId();
        } else {
            if (!sameNumbers)
                copy.object.id = 0;
            if (entry.region)
                copy.region = std::make_unique<ruravor::RegionDef>(*entry.region);
            if (entry.node)
                copy.node = std::make_unique<ruravor::PathNode>(*entry.node);
        }
        copies.m_entries.push_back(std::move(copy));
    }
    return copies;
}

void HeldMapObjects::append(HeldMapObjects &&other)
{
    for (Entry &entry : other.m_entries)
        m_entries.push_back(std::move(entry));
    // The loop leaves emptied entries behind; clearing them keeps other's size true.
    other.m_entries.clear();
}

void HeldMapObjects::clear()
{
    // Taken out first, so that nothing reads an entry while it goes.
    std::vector<Entry> entries;
    entries.swap(m_entries);
}

void HeldMapObjects::offset(const QVector3 &by)
{
    const auto moved = [&by](const QVector3 &p) {
        return QVector3(p.x + by.x, p.y + by.y, p.z + by.z);
    };
    // A prop is moved through its own position and its entry's field stays as it was. By (1, 0,
    // -1), something at (2, 0, 3) goes to (3, 0, 2).
    for (Entry &entry : m_entries) {
        if (entry.prop)
            entry.prop->setGridPoint(moved(entry.prop->position()));
        else
            entry.position = moved(entry.position);
    }
}

QStringList HeldMapObjects::dropUnplaceable()
{
    QStringList families;
    // The predicate runs once for each entry, so a family is listed as often as props of it are
    // dropped. Regions and nodes hold no prop and stay. The name is taken here because the prop is
    // gone once the entries are erased.
    const auto kept =
        std::remove_if(m_entries.begin(), m_entries.end(), [&families](const Entry &entry) {
            if (!entry.prop || PropInstance::isPlaceable(entry.prop->propDef().get()))
                return false;
            families.append(entry.prop->familyName());
            return true;
        });
    m_entries.erase(kept, m_entries.end());
    return families;
}
