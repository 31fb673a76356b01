#pragma once

#include "mapobjectedits.h"

#include <QList>
#include <QObject>

// The map objects the user has selected, by kind and number, in the order they were selected:
// what Cut, Copy, Delete, moves, turns and levels of detail act on, and what the Properties
// dock shows. It is view state, never an undo step: selecting leaves the scene unmodified.
class MapSelection : public QObject
{
    Q_OBJECT

public:
    explicit MapSelection(QObject *parent = nullptr);

    const QList<MapObjectRef> &objects() const { return m_objects; }
    bool isEmpty() const { return m_objects.isEmpty(); }
    bool contains(const MapObjectRef &object) const;
    // A region selected alone by its kind icon: moving it moves its far corner (a resize).
    bool regionCorner() const { return m_regionCorner; }

    // Exactly these objects, each once, in order; regionCorner counts only for one region.
    // Tells selectionChanged when that differs from what was selected.
    void set(const QList<MapObjectRef> &objects, bool regionCorner = false);
    void clear() { set({}); }
    // These objects, going from the scene, leave the selection; the rest keep their order.
    void remove(const QList<MapObjectRef> &objects);
    // While selectionChanged tells of objects that go: whoever shows them hears it from the
    // scene's model.
    bool isDroppingGone() const { return m_droppingGone; }

signals:
    void selectionChanged();

private:
    QList<MapObjectRef> m_objects;
    bool m_regionCorner = false;
    bool m_droppingGone = false;
};

inline bool operator==(const MapObjectRef &a, const MapObjectRef &b)
{
    return a.kind == b.kind && a.id == b.id;
}

inline bool operator!=(const MapObjectRef &a, const MapObjectRef &b)
{
    return !(a == b);
}
