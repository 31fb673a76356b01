#pragma once

#include "pointarena.h"
#include "triangulation/triangle.h"

#include <deque>
#include <vector>

namespace imagemesher {

// One outline's triangles in walking order: the triangulation's, then the pieces of cuts,
// which the piece store owns.
using TriangleList = std::vector<const p2t::Triangle *>;
using PieceStore = std::deque<p2t::Triangle>;

// The even-odd test of point c against the closed outline, strict as written: a point on a
// horizontal edge at c's height never flips it.
bool insideOutline(const PointList &outline, const p2t::Point &c);

// Cuts the triangle along the ray from origin in direction (dx, dy) and appends the pieces
// (keeping the triangle's winding) to the list, their new points to outlinePoints. In
// disjoint mode the pieces on the two sides of the cut share no point object. Returns the
// number of pieces: 0 when the ray does not cut the triangle, else 2 or 3.
unsigned splitTriangleAlongRay(const p2t::Triangle &triangle, const p2t::Point &origin,
                               bool disjoint, double dx, double dy, TriangleList &triangles,
                               PieceStore &pieces, PointList &outlinePoints, PointArena &arena);

} // namespace imagemesher
