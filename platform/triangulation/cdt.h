#pragma once

#include "point.h"
#include "triangle.h"

#include <memory>
#include <string>
#include <vector>

namespace p2t {

// Constrained Delaunay triangulation of one simple polygon, given as a closed polyline of
// the caller's points, with optional interior points. The triangles are those inside the
// polyline, counter-clockwise with y pointing up, in an order fixed by the input: each starts
// at its corner that came first (polyline in order, then the added points) and the list is
// sorted by those positions. They hold the caller's own point objects and live as long as the
// triangulation.
//
// Input the polygon cannot be built from (fewer than three points, two points at one
// position, a polyline edge through another point, crossing edges, a coordinate that is not
// finite) makes Triangulate() answer false with no triangles; nothing is thrown.
class CDT
{
public:
    explicit CDT(const std::vector<Point *> &polyline);
    ~CDT();
    CDT(const CDT &) = delete;
    CDT &operator=(const CDT &) = delete;

    void AddPoint(Point *point);
    bool Triangulate();
    std::vector<Triangle *> GetTriangles() const;

    // Why the last Triangulate() failed; empty after a success.
    const std::string &error() const { return m_error; }

private:
    std::vector<Point *> m_polyline;
    std::vector<Point *> m_points;
    std::vector<std::unique_ptr<Triangle>> m_triangles;
    std::string m_error;
};

} // namespace p2t
