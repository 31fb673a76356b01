/*
 * Lays out the grid and fills the cell lists that scan() walks. The constructor fixes origin, cell
 * size and margin, insert() links a segment into each cell its padded box meets, and candidates()
 * collects ids from those lists. The vector it returns is overwritten by the next call.
 */
#include "edgegrid.h"

#include <algorithm>
#include <cmath>

namespace imagemesher {

EdgeGrid::EdgeGrid(const PointList &extent, std::size_t expectedSegments)
{
    double maxX = 0, maxY = 0, largest = 0;
    bool first = true;
    for (const p2t::Point *point : extent) {
        if (first) {
            m_minX = maxX = point->x;
            m_minY = maxY = point->y;
            first = false;
        }
        m_minX = std::min(m_minX, point->x);
        m_minY = std::min(m_minY, point->y);
        maxX = std::max(maxX, point->x);
        maxY = std::max(maxY, point->y);
        largest = std::max({ largest, std::fabs(point->x), std::fabs(point->y) });
    }
    // Far above the rounding of the intersection test, far below a pixel.
    m_margin = 1e-9 * (1.0 + largest);
    // Padding reaches one margin below the smallest point, so two keep those positions above zero.
    m_minX -= 2 * m_margin;
    m_minY -= 2 * m_margin;
    const double spanX = maxX - m_minX + 4 * m_margin;
    const double spanY = maxY - m_minY + 4 * m_margin;
    const double side =
        std::max(1.0, std::sqrt(double(std::max<std::size_t>(expectedSegments, 1))));
    // The longer span is divided into side cells: 100 segments over 200 by 50 give side 10, cells
    // of 20, 11 columns and 3 rows.
    m_cellSize = std::max({ spanX, spanY, 1e-6 }) / side;
    m_columns = std::max(1, std::min(int(spanX / m_cellSize) + 1, int(side) + 1));
    m_rows = std::max(1, std::min(int(spanY / m_cellSize) + 1, int(side) + 1));
    // Cells are found by multiplying: any monotone mapping keeps overlapping boxes in a
    // shared cell, as insert and the queries use the same one.
    m_inverseCellSize = 1.0 / m_cellSize;
    m_heads.assign(std::size_t(m_columns) * m_rows, -1);
    m_entries.reserve(std::max<std::size_t>(expectedSegments, 1) * 2);
    m_seen.reserve(expectedSegments + 1);
}

void EdgeGrid::insert(int id, const p2t::Point &a, const p2t::Point &b)
{
    // One id below its predecessor is enough to make scan() drop its early end for good.
    if (id < m_lastId)
        m_ascending = false;
    m_lastId = id;
    const Box box = boxOf(a, b);
    const CellRange range = cellsOf(box);
    for (int y = range.y0; y <= range.y1; ++y)
        for (int x = range.x0; x <= range.x1; ++x) {
            int &head = m_heads[std::size_t(y) * m_columns + x];
            m_entries.push_back({ id, head, box });
            head = int(m_entries.size()) - 1;
        }
    // New slots hold 0, which nextStamp() never returns, so they count as unseen.
    if (id >= int(m_seen.size()))
        m_seen.resize(std::max(std::size_t(id) + 1, m_seen.size() * 2), 0);
}

unsigned EdgeGrid::nextStamp()
{
    // After a wrap, old marks could equal new stamps, hence the reset.
    if (++m_stamp == 0) {
        std::fill(m_seen.begin(), m_seen.end(), 0);
        m_stamp = 1;
    }
    return m_stamp;
}

const std::vector<int> &EdgeGrid::candidates(const p2t::Point &a, const p2t::Point &b)
{
    m_result.clear();
    scan<true>(a, b, 0, [this](int id) {
        m_result.push_back(id);
        return false;
    });
    return m_result;
}

} // namespace imagemesher
