#pragma once

#include <vector>

#include <QHash>
#include <QPointF>

class QGraphicsItem;
class QGraphicsScene;

// A grid of square cells over a map scene, holding the scene's pickable top-level items (the
// tiles of props and actors, the items of regions and route nodes), each in the cell of its
// top left corner. A point is tested against the items of its own cell and of the cells
// above and to the left whose items reach that far, however crowded the map: the scene's
// own lookup slows down as the map fills.
//
// The items tell the grid what changes (itemChanged, itemGone); it catches up at the next
// lookup. An item that never reports is never found, so every kind of pickable item reports
// when it joins a scene, moves or changes its picture, and before it is deleted.
class MapItemIndex
{
public:
    explicit MapItemIndex(QGraphicsScene *scene);
    ~MapItemIndex();
    MapItemIndex(const MapItemIndex &) = delete;
    MapItemIndex &operator=(const MapItemIndex &) = delete;

    // The item (or the top-level item it belongs to) joined a scene, moved, or changed its
    // size or picture. Does nothing for a scene without a grid.
    static void itemChanged(QGraphicsItem *item);
    // The item is about to be deleted: every grid forgets it.
    static void itemGone(QGraphicsItem *item);

    // Applies what the items reported. Each lookup does; a long load does it every few items,
    // while they are still fresh in memory.
    void catchUp();

    struct Candidate
    {
        QGraphicsItem *item;
        // Whether a child of the item may meet the point too.
        bool children;
    };
    // The top-level items of the scene whose bounding rect, or a child's, may meet the 1 x 1
    // rect at the point (the scene's own point test), as they were when they last reported;
    // each once, in no particular order. The caller makes the exact test.
    const std::vector<Candidate> &candidates(const QPointF &point);

private:
    // One item: its own rect and its children's (empty without children), rounded outwards
    // with a pixel to spare.
    struct Entry
    {
        QGraphicsItem *item;
        float own[4];
        float children[4];
    };
    struct Record
    {
        int x = 0;
        int y = 0;
        bool placed = false;
        bool large = false;
        bool queued = false;
    };

    void queue(QGraphicsItem *item);
    void forget(QGraphicsItem *item);
    void place(QGraphicsItem *item, Record &record);
    void unplace(QGraphicsItem *item, Record &record);
    void test(const Entry &entry, const QPointF &point);

    QGraphicsScene *scene = nullptr;
    QHash<quint64, std::vector<Entry>> cells;
    // The widest and the tallest item yet (their areas, as stored).
    double reachX = 0;
    double reachY = 0;
    // Items too large for the grid (a wide region outline, a long route line, an item far
    // out), tested at every lookup.
    std::vector<Entry> largeItems;
    QHash<QGraphicsItem *, Record> records;
    std::vector<QGraphicsItem *> pending;
    std::vector<Candidate> found;
};
