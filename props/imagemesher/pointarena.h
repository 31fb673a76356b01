#pragma once

#include "triangulation/point.h"

#include <cstddef>
#include <deque>
#include <vector>

namespace imagemesher {

// An ordered list of the run's points. Lists refer to points; the run's arena owns them.
using PointList = std::vector<p2t::Point *>;

// Every point a mesher run makes lives here until the run ends or is rewound past it, so
// outlines, triangulations and the vertex map can share point objects and each point is freed
// exactly once. Addresses stay valid while points are added.
class PointArena
{
public:
    p2t::Point *make(double x, double y)
    {
        m_points.emplace_back(x, y);
        return &m_points.back();
    }
    std::size_t size() const { return m_points.size(); }
    // Where the arena stands, and back to there: the points made since go, and their room is
    // taken by the next ones. Only for points nothing refers to any longer.
    std::size_t mark() const { return m_points.size(); }
    void rewind(std::size_t mark)
    {
        if (mark < m_points.size())
            m_points.erase(m_points.begin() + std::ptrdiff_t(mark), m_points.end());
    }

private:
    std::deque<p2t::Point> m_points;
};

// Forgets the list's points; their storage goes with the arena at the end of the run.
inline void clearPoints(PointList &points)
{
    points.clear();
}

} // namespace imagemesher
