#pragma once

#include "pointarena.h"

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

private:
    struct CellRange
    {
        int x0, y0, x1, y1;
    };
    CellRange cellsOf(const p2t::Point &a, const p2t::Point &b) const;

    double m_minX = 0, m_minY = 0, m_cellSize = 1, m_margin = 0;
    int m_columns = 1, m_rows = 1;
    std::vector<std::vector<int>> m_cells;
    std::vector<unsigned> m_seen;
    unsigned m_stamp = 0;
    std::vector<int> m_result;
};

} // namespace imagemesher
