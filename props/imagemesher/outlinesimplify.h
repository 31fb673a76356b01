#pragma once

#include "pointarena.h"

namespace imagemesher {

// How the edge tests find their candidates: through an EdgeGrid (the mesher's way), or by
// testing every edge (the plain form, which gives the same answers on outlines of any size
// but costs the square of the outline's length).
enum class EdgeSearch { Indexed, Plain };

// Both coordinates equal under qFuzzyCompare after adding 1.
bool pointsFuzzyEqual(const p2t::Point &p, const p2t::Point &q);

// Whether segment a (a1 to a2) meets segment b (b1 to b2). Touching counts except a
// head-to-tail contact (a starts where b ends, or a ends where b starts) and, for collinear
// segments, a contact or overlap that begins at exactly one shared end point.
bool segmentsIntersect(const p2t::Point &a1, const p2t::Point &a2, const p2t::Point &b1,
                       const p2t::Point &b2);

// Whether two distinct edges of the closed outline meet.
bool outlineSelfIntersects(const PointList &points, EdgeSearch search = EdgeSearch::Indexed);

// Replaces runs of points by shortcuts of at most window units that turn least and cross
// nothing, then removes points that lie almost on the line between their neighbours. True
// with the simplified outline (a subsequence from the first point on); false with exactly
// the points it was given, in their order.
bool simplifyOutline(PointList &points, unsigned window, EdgeSearch search = EdgeSearch::Indexed);

// The mesher's verdict on a clipped outline in the image plane: five or more points are
// simplified, three or four kept unless they start collinear or cross, fewer dropped. False
// when the outline is to be dropped (the list is then as it came).
bool acceptOutline(PointList &points, EdgeSearch search = EdgeSearch::Indexed);

} // namespace imagemesher
