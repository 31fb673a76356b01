#pragma once

#include "pointarena.h"

#include <algorithm>
#include <vector>

namespace imagemesher {

// A uniform grid over segments, for finding the segments whose bounding boxes may touch a
// query segment's. Boxes are padded by a small margin, so a segment that the exact
// intersection test could report is always among the candidates; callers still decide with
// that test. Segments are numbered by the caller.
class EdgeGrid
{
public:
    // The grid covers every given point; about one cell per expected segment.
    EdgeGrid(const PointList &extent, std::size_t expectedSegments);

    void insert(int id, const p2t::Point &a, const p2t::Point &b);
    // Ids of the segments whose padded boxes meet the padded box of (a, b), each once, in
    // no particular order.
    const std::vector<int> &candidates(const p2t::Point &a, const p2t::Point &b);
    // Whether test(id) holds for one of those ids; stops at the first that it holds for.
    template<typename Test> bool anyCandidate(const p2t::Point &a, const p2t::Point &b, Test test)
    {
        return anyCandidateFrom(a, b, 0, test);
    }
    // The same for the ids from first on only. A cell lists its segments newest first, so
    // while ids have been inserted in ascending order, a cell's list ends where they drop
    // below first. A segment in several cells the query meets may be tested more than once,
    // which gives the same answer: remembering which were tested costs more than testing.
    template<typename Test>
    bool anyCandidateFrom(const p2t::Point &a, const p2t::Point &b, int first, Test test)
    {
        return scan<false>(a, b, first, test);
    }

private:
    // Once: each id is handed to test at most once.
    template<bool Once, typename Test>
    bool scan(const p2t::Point &a, const p2t::Point &b, int first, Test test)
    {
        if (!m_ascending)
            first = 0;
        const unsigned stamp = Once ? nextStamp() : 0;
        const Box box = boxOf(a, b);
        const CellRange range = cellsOf(box);
        for (int y = range.y0; y <= range.y1; ++y) {
            for (int x = range.x0; x <= range.x1; ++x) {
                for (int at = m_heads[std::size_t(y) * m_columns + x]; at >= 0;
                     at = m_entries[std::size_t(at)].next) {
                    const Entry &entry = m_entries[std::size_t(at)];
                    if (entry.id < first)
                        break;
                    // Sharing a cell is not enough: the padded boxes must meet.
                    if (entry.box.x0 > box.x1 || entry.box.x1 < box.x0 || entry.box.y0 > box.y1
                        || entry.box.y1 < box.y0)
                        continue;
                    if (Once) {
                        if (m_seen[std::size_t(entry.id)] == stamp)
                            continue;
                        m_seen[std::size_t(entry.id)] = stamp;
                    }
                    if (test(entry.id))
                        return true;
                }
            }
        }
        return false;
    }

    // A segment's box, padded by the margin on every side.
    struct Box
    {
        double x0, y0, x1, y1;
    };
    struct CellRange
    {
        int x0, y0, x1, y1;
    };
    Box boxOf(const p2t::Point &a, const p2t::Point &b) const
    {
        return { std::min(a.x, b.x) - m_margin, std::min(a.y, b.y) - m_margin,
                 std::max(a.x, b.x) + m_margin, std::max(a.y, b.y) + m_margin };
    }
    // Floor and clamp in one: truncation is the floor for positive values, and the rest are
    // clamped anyway. Monotone, as the grid needs.
    static int cell(double position, int count)
    {
        if (!(position > 0.0))
            return 0;
        if (!(position < double(count)))
            return count - 1;
        return int(position);
    }
    CellRange cellsOf(const Box &box) const
    {
        return { cell((box.x0 - m_minX) * m_inverseCellSize, m_columns),
                 cell((box.y0 - m_minY) * m_inverseCellSize, m_rows),
                 cell((box.x1 - m_minX) * m_inverseCellSize, m_columns),
                 cell((box.y1 - m_minY) * m_inverseCellSize, m_rows) };
    }
    unsigned nextStamp();

    double m_minX = 0, m_minY = 0, m_cellSize = 1, m_inverseCellSize = 1, m_margin = 0;
    int m_columns = 1, m_rows = 1;
    // Per cell, the newest entry of its list; entries chain to older ones. Flat, so that
    // filling a grid costs no allocation per cell.
    struct Entry
    {
        int id;
        int next;
        Box box; // the segment's, kept here so that a query need not look further
    };
    std::vector<int> m_heads;
    std::vector<Entry> m_entries;
    std::vector<unsigned> m_seen;
    unsigned m_stamp = 0;
    // Whether every insert so far had an id no smaller than the one before.
    bool m_ascending = true;
    int m_lastId = 0;
    std::vector<int> m_result;
};

} // namespace imagemesher
