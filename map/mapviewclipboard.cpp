// The map view's Cut, Copy and Paste, and the area selection they act on.
#include "commandcontext.h"
#include "commandpropinstancedeleteactive.h"
#include "commandpropinstancepaste.h"
#include "heldmapobjects.h"
#include "mapselection.h"
#include "mapview.h"
#include "propinstance.h"
#include "referencechecks.h"
#include "ruravor.pb.h"
#include "scenedocument.h"
#include "scenemap.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QApplication>
#include <QGraphicsPolygonItem>

void MapView::finishAreaSelection()
{
    if (m_areaEnd.z < m_areaStart.z) {
        const double oldStart = m_areaStart.z;
        m_areaStart.z = m_areaEnd.z;
        m_areaEnd.z = int(oldStart);
    }
    if (m_areaEnd.x < m_areaStart.x) {
        const double oldStart = m_areaStart.x;
        m_areaStart.x = m_areaEnd.x;
        m_areaEnd.x = int(oldStart);
    }
    selectAtCursorOrArea(QApplication::keyboardModifiers() & Qt::ShiftModifier);
    if (m_areaPolygon)
        m_areaPolygon->hide();
}

void MapView::copyTiles()
{
    CommandContext::copyToClipboard(selectedObjects());
}

void MapView::cutTiles()
{
    // A cut of nothing keeps the clipboard as it was.
    const QList<MapObjectRef> objects = selectedObjects();
    SceneDocument *document = sceneDocument();
    if (objects.isEmpty() || !document)
        return;
    CommandContext::copyToClipboard(objects);
    document->beginMacro(tr("Cut Props"));
    document->pushStep(new CommandPropInstanceDeleteActive(document, objects));
    document->endMacro();
}

namespace {

QVector3 heldPosition(const HeldMapObjects::Entry &entry)
{
    return entry.prop ? entry.prop->position() : entry.position;
}

// The cells a held object needs standing at `at` (SceneMap::cellsNeeded).
QRect heldCells(const HeldMapObjects::Entry &entry, const QVector3 &at)
{
    if (entry.prop)
        return SceneMap::cellsNeeded(*entry.prop, at);
    if (entry.region)
        return SceneMap::regionCellsNeeded(*entry.region, at);
    return SceneMap::nodeCellsNeeded(at);
}

QList<SceneMap::Standing> movedStandings(const HeldMapObjects &objects, const QVector3 &offset)
{
    QList<SceneMap::Standing> standings;
    for (const HeldMapObjects::Entry &entry : objects.entries()) {
        const QVector3 at = heldPosition(entry);
        const QVector3 moved(at.x + offset.x, at.y + offset.y, at.z + offset.z);
        standings.append({ moved, heldCells(entry, moved) });
    }
    return standings;
}

// The cells the originals cover: a paste beside them asks of far more cells than they cover.
// A bitmap over their bounds, which any selection on a map allows; a sorted list for objects
// spread further apart.
class CoveredCells
{
public:
    CoveredCells(const QList<QRect> &footprints, const QRect &bounds)
        : m_bounds(bounds)
    {
        const qint64 width = qint64(bounds.right()) - bounds.left() + 1;
        const qint64 depth = qint64(bounds.bottom()) - bounds.top() + 1;
        const bool small =
            width > 0 && depth > 0 && width * depth <= qint64(MaxMapSide) * MaxMapSide;
        if (small) {
            m_width = width;
            m_bits.assign(size_t(width * depth), false);
        }
        for (const QRect &footprint : footprints) {
            for (int cx = footprint.left(); cx <= footprint.right(); ++cx) {
                for (int cz = footprint.top(); cz <= footprint.bottom(); ++cz) {
                    if (small)
                        m_bits[index(cx, cz)] = true;
                    else
                        m_sorted.push_back(key(cx, cz));
                }
            }
        }
        std::sort(m_sorted.begin(), m_sorted.end());
    }

    bool contains(int x, int z) const
    {
        if (x < m_bounds.left() || x > m_bounds.right() || z < m_bounds.top()
            || z > m_bounds.bottom())
            return false;
        if (m_width)
            return m_bits[index(x, z)];
        return std::binary_search(m_sorted.cbegin(), m_sorted.cend(), key(x, z));
    }

private:
    static quint64 key(int x, int z) { return (quint64(quint32(x)) << 32) | quint32(z); }
    size_t index(int x, int z) const
    {
        return size_t((qint64(z) - m_bounds.top()) * m_width + (qint64(x) - m_bounds.left()));
    }

    QRect m_bounds;
    qint64 m_width = 0;
    std::vector<bool> m_bits;
    std::vector<quint64> m_sorted;
};

} // namespace

QVector3 MapView::pasteOffset(const HeldMapObjects &objects) const
{
    const QVector3 first = heldPosition(objects.entries().front());
    // Whole cells, so that each copy keeps its place within its cell. A cell off the map is
    // asked about as a drop there is.
    if (m_mouseOverView)
        return QVector3(CommandContext::toCell(m_cursorCell.x) - CommandContext::toCell(first.x), 0,
                        CommandContext::toCell(m_cursorCell.z) - CommandContext::toCell(first.z));
    // Beside the originals: the nearest shift along x or z that keeps every copy on the map and
    // off the cells the originals cover, else the nearest that keeps them on the map.
    QList<QRect> footprints;
    footprints.reserve(objects.size());
    // Every cell the copies need must lie on the map, as for a drop, and clear of the
    // originals.
    QRect bounds;
    for (const HeldMapObjects::Entry &entry : objects.entries()) {
        const QRect cells = heldCells(entry, heldPosition(entry));
        // Far-off cells stay far off; the placement check refuses them.
        const int x = qBound(-1000000000, cells.left(), 1000000000);
        const int z = qBound(-1000000000, cells.top(), 1000000000);
        // A view no prop has (a damaged file) must not make thousands of cells.
        const auto side = [](int low, int high) {
            return int(qMin(qint64(high) - low + 1, qint64(64)));
        };
        const QRect footprint(x, z, side(cells.left(), cells.right()),
                              side(cells.top(), cells.bottom()));
        footprints.append(footprint);
        bounds |= footprint;
    }
    const CoveredCells covered(footprints, bounds);
    const QRect extent = m_map->extent();
    // The extent is a rectangle: it holds every footprint when it holds their bounds.
    const auto fits = [&extent, &bounds](int dx, int dz) {
        return extent.isNull() || extent.contains(bounds.translated(dx, dz));
    };
    const auto clear = [&footprints, &covered, &bounds](int dx, int dz) {
        // Moved clear of the originals' bounds, no copy can meet one.
        if (!bounds.intersects(bounds.translated(dx, dz)))
            return true;
        for (const QRect &footprint : footprints) {
            for (int cx = footprint.left(); cx <= footprint.right(); ++cx) {
                for (int cz = footprint.top(); cz <= footprint.bottom(); ++cz) {
                    if (covered.contains(cx + dx, cz + dz))
                        return false;
                }
            }
        }
        return true;
    };
    // No shift beyond the map's side keeps the copies on it.
    const int reach = qMin(qMax(bounds.width(), bounds.height()), MaxMapSide);
    std::optional<QPoint> nearestOnMap;
    for (int step = 1; step <= reach; ++step) {
        const QPoint tries[] = { { step, 0 }, { -step, 0 }, { 0, step }, { 0, -step } };
        for (const QPoint &shift : tries) {
            if (!fits(shift.x(), shift.y()))
                continue;
            if (clear(shift.x(), shift.y()))
                return QVector3(shift.x(), 0, shift.y());
            if (!nearestOnMap)
                nearestOnMap = shift;
        }
    }
    if (nearestOnMap)
        return QVector3(nearestOnMap->x(), 0, nearestOnMap->y());
    // The originals fill the map: clear of them along x, once the map is larger.
    return QVector3(bounds.width(), 0, 0);
}

void MapView::pasteTiles()
{
    // A paste that adds nothing is no edit: no step, no modified mark.
    const HeldMapObjects *clipboard = CommandContext::clipboard();
    if (!clipboard || clipboard->isEmpty())
        return;
    const QVector3 offset = pasteOffset(*clipboard);
    // The copies may stand where a drop may put them: off the map only once it is larger.
    QRect extent;
    if (!acceptPlacement(movedStandings(*clipboard, offset), tr("The pasted objects"), &extent))
        return;
    SceneDocument *document = sceneDocument();
    if (!document)
        return;
    clearSelection();
    document->beginMacro(tr("Paste Props"));
    pushPaste(*clipboard, offset, extent);
    document->endMacro();
}

QList<MapObjectRef> MapView::selectedObjects(bool *regionCorner) const
{
    if (regionCorner)
        *regionCorner = m_selection->regionCorner();
    return m_selection->objects();
}

void MapView::pushPaste(const HeldMapObjects &objects, const QVector3 &offset, const QRect &extent)
{
    SceneDocument *document = sceneDocument();
    if (!document)
        return;
    auto *paste = new CommandPropInstancePaste(document, objects, offset);
    paste->setMapExtent({ m_map->extent(), extent });
    document->pushStep(paste);
    // The copies come selected, as the user goes on to move them.
    selectObjects(paste->pasted());
}

void MapView::setSelectionArea(const QVector3 &start, const QVector3 &end)
{
    m_areaStart = start;
    m_areaEnd = end;
}
