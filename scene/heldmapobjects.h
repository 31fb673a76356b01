#pragma once

#include "mapobjectedits.h"
#include "qvector3.h"

#include <memory>
#include <vector>

#include <QList>
#include <QString>

class PropInstance;

namespace ruravor {
class PathNode;
class RegionDef;
} // namespace ruravor

// Map objects off the scene, owned: what a delete took, what an undone paste will put back,
// what the clipboard holds. Props and actors are held as objects (a deleted one itself, not a
// copy), regions and route nodes as their stored messages, each with its unique number, its
// object id reference and its place, so that putting it back gives the scene what it had.
// Nothing held is on any view.
class HeldMapObjects
{
public:
    struct Entry
    {
        Entry();
        ~Entry();
        Entry(Entry &&) noexcept;
        Entry &operator=(Entry &&) noexcept;

        // Id 0 for a region or node not on the scene yet: it gets new numbers when put there.
        MapObjectRef object;
        std::unique_ptr<PropInstance> prop;
        std::unique_ptr<ruravor::RegionDef> region;
        std::unique_ptr<ruravor::PathNode> node;
        // A region's anchor, a node's cell; a prop or actor keeps its own.
        QVector3 position;
        // The route a node belongs to, by its object id.
        QString routeIdRef;
        // An actor's place in the order the scene saves them, a region's, a node's index in its
        // route; -1 appends.
        int place = -1;
    };

    HeldMapObjects();
    ~HeldMapObjects();
    HeldMapObjects(HeldMapObjects &&) noexcept;
    HeldMapObjects &operator=(HeldMapObjects &&) noexcept;

    bool isEmpty() const { return m_entries.empty(); }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    std::vector<Entry> &entries() { return m_entries; }
    const std::vector<Entry> &entries() const { return m_entries; }
    // The held objects, in order.
    QList<MapObjectRef> objects() const;
    // The props and actors held.
    QList<PropInstance *> props() const;

    // A copy of every entry. sameNumbers: with the same unique numbers and object ids (what the
    // clipboard keeps); otherwise the copies are new objects (a paste), and a node goes at the
    // end of its route.
    HeldMapObjects copy(bool sameNumbers) const;
    void append(HeldMapObjects &&other);
    void clear();
    // Moves every entry by that much.
    void offset(const QVector3 &by);
    // Drops the props and actors whose definition has no view to draw; answers their families.
    QStringList dropUnplaceable();

private:
    std::vector<Entry> m_entries;
};
