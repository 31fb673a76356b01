/*
 * Holds an ordered list of distinct map objects; remove() filters a copy and passes it to set(),
 * which alone stores the list and signals.
 */
#include "mapselection.h"

#include <QSet>

MapSelection::MapSelection(QObject *parent)
    : QObject(parent)
{
}

bool MapSelection::contains(const MapObjectRef &object) const
{
    return m_objects.contains(object);
}

void MapSelection::set(const QList<MapObjectRef> &objects, bool regionCorner)
{
    QList<MapObjectRef> kept;
    QSet<QPair<int, int>> seen;
    kept.reserve(objects.size());
    for (const MapObjectRef &object : objects) {
        const QPair<int, int> key(int(object.kind), object.id);
        if (!seen.contains(key)) {
            seen.insert(key);
            kept.append(object);
        }
    }
    // Counted after duplicates are dropped, so one region given twice still qualifies.
    const bool corner =
        regionCorner && kept.size() == 1 && kept.first().kind == SceneObjectKind::Region;
    // Order matters here: A, B replaced by B, A is stored and signalled.
    if (kept == m_objects && corner == m_regionCorner)
        return;
    m_objects = std::move(kept);
    m_regionCorner = corner;
    emit selectionChanged();
}

void MapSelection::remove(const QList<MapObjectRef> &objects)
{
    if (objects.isEmpty() || m_objects.isEmpty())
        return;
    // A set: thousands of props can leave a selection of thousands at once.
    QSet<QPair<int, int>> leaving;
    leaving.reserve(objects.size());
    for (const MapObjectRef &object : objects)
        leaving.insert(QPair<int, int>(int(object.kind), object.id));
    // Filtered as a copy: set() compares against m_objects, and would see no change if that were
    // edited in place.
    QList<MapObjectRef> kept = m_objects;
    kept.removeIf([&leaving](const MapObjectRef &object) {
        return leaving.contains(QPair<int, int>(int(object.kind), object.id));
    });
    if (kept.size() == m_objects.size())
        return;
    // Raised only around set(), so directly connected slots see it; a queued slot runs after it
    // drops.
    m_droppingGone = true;
    set(kept, m_regionCorner);
    m_droppingGone = false;
}
