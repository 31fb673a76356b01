#include "mapitemindex.h"

#include <algorithm>
#include <cmath>

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QList>
#include <QRectF>

namespace {

// A few map cells across: most tiles reach into the next grid cell at most, and a grid cell
// holds a few items even on a crowded map.
constexpr double CellSize = 128.0;
// An item wider or taller than this is tested at every lookup instead.
constexpr double MaxItemSize = 512.0;
// Beyond this a float no longer holds every whole coordinate: such items count as large.
constexpr double MaxCoordinate = 16777216.0 - 4 * MaxItemSize;

QList<MapItemIndex *> &allIndexes()
{
    static QList<MapItemIndex *> indexes;
    return indexes;
}

int cellOf(double coordinate)
{
    return int(std::floor(coordinate / CellSize));
}

quint64 cellKey(int x, int y)
{
    return (quint64(quint32(x)) << 32) | quint32(y);
}

// The item's rect as the scene's point test sees it: an empty side widened a little, in
// scene coordinates.
QRectF testedRect(const QGraphicsItem *item)
{
    QRectF rect = item->boundingRect();
    if (!rect.width())
        rect.adjust(-0.00001, 0, 0.00001, 0);
    if (!rect.height())
        rect.adjust(0, -0.00001, 0, 0.00001);
    return item->sceneTransform().mapRect(rect);
}

void unite(QRectF *area, const QRectF &rect)
{
    if (area->isNull()) {
        *area = rect;
        return;
    }
    area->setCoords(std::min(area->left(), rect.left()), std::min(area->top(), rect.top()),
                    std::max(area->right(), rect.right()), std::max(area->bottom(), rect.bottom()));
}

// The rects of the item's descendants, united.
void uniteChildren(const QGraphicsItem *item, QRectF *area)
{
    const QList<QGraphicsItem *> children = item->childItems();
    for (const QGraphicsItem *child : children) {
        unite(area, testedRect(child));
        uniteChildren(child, area);
    }
}

bool inRange(const QRectF &rect)
{
    return qAbs(rect.left()) <= MaxCoordinate && qAbs(rect.top()) <= MaxCoordinate
        && qAbs(rect.right()) <= MaxCoordinate && qAbs(rect.bottom()) <= MaxCoordinate;
}

// Rounded outwards, with a pixel more on each side: the point test looks at the 1 x 1 rect
// from the point, and the point is compared as a float.
void store(const QRectF &rect, float out[4])
{
    out[0] = float(std::floor(rect.left()) - 1);
    out[1] = float(std::floor(rect.top()) - 1);
    out[2] = float(std::ceil(rect.right()) + 1);
    out[3] = float(std::ceil(rect.bottom()) + 1);
}

bool covers(const float rect[4], float x, float y)
{
    return x >= rect[0] && x <= rect[2] && y >= rect[1] && y <= rect[3];
}

} // namespace

MapItemIndex::MapItemIndex(QGraphicsScene *scene)
    : scene(scene)
{
    allIndexes().append(this);
}

MapItemIndex::~MapItemIndex()
{
    allIndexes().removeOne(this);
}

void MapItemIndex::itemChanged(QGraphicsItem *item)
{
    if (!item)
        return;
    QGraphicsScene *itemScene = item->scene();
    if (!itemScene)
        return;
    for (MapItemIndex *index : std::as_const(allIndexes())) {
        if (index->scene == itemScene) {
            index->queue(item->topLevelItem());
            return;
        }
    }
}

void MapItemIndex::itemGone(QGraphicsItem *item)
{
    if (!item)
        return;
    for (MapItemIndex *index : std::as_const(allIndexes()))
        index->forget(item);
}

void MapItemIndex::queue(QGraphicsItem *item)
{
    Record &record = records[item];
    if (record.queued)
        return;
    record.queued = true;
    pending.push_back(item);
}

void MapItemIndex::forget(QGraphicsItem *item)
{
    const auto found = records.find(item);
    if (found == records.end())
        return;
    unplace(item, found.value());
    // A pending entry is skipped once its record is gone.
    records.erase(found);
}

void MapItemIndex::catchUp()
{
    if (pending.empty())
        return;
    std::vector<QGraphicsItem *> changed;
    changed.swap(pending);
    for (QGraphicsItem *item : changed) {
        const auto found = records.find(item);
        if (found == records.end() || !found->queued)
            continue;
        found->queued = false;
        unplace(item, found.value());
        // An item that left the scene, or now hangs under another item, is found through its
        // top-level item.
        if (item->scene() != scene || item->parentItem())
            records.erase(found);
        else
            place(item, found.value());
    }
}

void MapItemIndex::place(QGraphicsItem *item, Record &record)
{
    const QRectF own = testedRect(item);
    QRectF children;
    uniteChildren(item, &children);
    QRectF area = own;
    if (!children.isNull())
        unite(&area, children);

    Entry entry { item, {}, { 1, 1, -1, -1 } };
    record.placed = true;
    if (!inRange(area)) {
        // Out of a float's range the rects are not rounded: such an item is a candidate
        // everywhere.
        const float everywhere[4] = { -HUGE_VALF, -HUGE_VALF, HUGE_VALF, HUGE_VALF };
        std::copy(everywhere, everywhere + 4, entry.own);
        if (!children.isNull())
            std::copy(everywhere, everywhere + 4, entry.children);
        record.large = true;
        largeItems.push_back(entry);
        return;
    }
    store(own, entry.own);
    if (!children.isNull())
        store(children, entry.children);
    // A very large item would make every lookup read many cells.
    record.large = area.width() > MaxItemSize || area.height() > MaxItemSize;
    if (record.large) {
        largeItems.push_back(entry);
        return;
    }
    const float left = std::min(entry.own[0], children.isNull() ? entry.own[0] : entry.children[0]);
    const float top = std::min(entry.own[1], children.isNull() ? entry.own[1] : entry.children[1]);
    const float right =
        std::max(entry.own[2], children.isNull() ? entry.own[2] : entry.children[2]);
    const float bottom =
        std::max(entry.own[3], children.isNull() ? entry.own[3] : entry.children[3]);
    record.x = cellOf(left);
    record.y = cellOf(top);
    reachX = std::max(reachX, double(right) - double(left));
    reachY = std::max(reachY, double(bottom) - double(top));
    std::vector<Entry> &cell = cells[cellKey(record.x, record.y)];
    // Room for a few at once: a crowded cell grows without copying every step.
    if (cell.empty())
        cell.reserve(4);
    cell.push_back(entry);
}

void MapItemIndex::unplace(QGraphicsItem *item, Record &record)
{
    if (!record.placed)
        return;
    record.placed = false;
    auto drop = [item](std::vector<Entry> &entries) {
        const auto at = std::find_if(entries.begin(), entries.end(),
                                     [item](const Entry &entry) { return entry.item == item; });
        if (at != entries.end()) {
            *at = entries.back();
            entries.pop_back();
        }
    };
    if (record.large) {
        drop(largeItems);
        return;
    }
    const auto cell = cells.find(cellKey(record.x, record.y));
    if (cell == cells.end())
        return;
    drop(cell.value());
    if (cell->empty())
        cells.erase(cell);
}

void MapItemIndex::test(const Entry &entry, const QPointF &point)
{
    const auto x = float(point.x()), y = float(point.y());
    const bool children = covers(entry.children, x, y);
    if (children || covers(entry.own, x, y))
        found.push_back({ entry.item, children });
}

const std::vector<MapItemIndex::Candidate> &MapItemIndex::candidates(const QPointF &point)
{
    catchUp();
    found.clear();
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return found;
    if (qAbs(point.x()) <= MaxCoordinate && qAbs(point.y()) <= MaxCoordinate) {
        // The cells whose items, starting there, can reach the point: an item's left edge lies
        // at most its width to the left of the point.
        const int right = cellOf(point.x()), bottom = cellOf(point.y());
        const int left = cellOf(point.x() - reachX), top = cellOf(point.y() - reachY);
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                const auto cell = cells.constFind(cellKey(x, y));
                if (cell == cells.cend())
                    continue;
                for (const Entry &entry : cell.value())
                    test(entry, point);
            }
        }
    }
    for (const Entry &entry : largeItems)
        test(entry, point);
    return found;
}
