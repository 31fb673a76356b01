/*
 * Tests a point against an outline and cuts one triangle where a ray passes through it. The cut
 * first intersects the ray with the three edges, then picks a case from the edges hit, and only
 * then makes points and pieces. Points come from the arena and are also listed in outlinePoints.
 * Pieces live in the piece store, while the triangle list holds pointers to them.
 */
#include "trianglesplit.h"

#include <cmath>

namespace imagemesher {

namespace {

// Bounds a cross product, not an angle, so it scales with the edge's length and the direction's.
const double ParallelTolerance = 1e-6;
const double EdgeStart = 1e-6;
const double EdgeEnd = 0.999999;
const double RayStart = 1e-6;

// Where the ray crosses the edge from a to b, or false.
bool crossing(const p2t::Point &a, const p2t::Point &b, const p2t::Point &origin, double dx,
              double dy, double *x, double *y)
{
    // Solves origin + t * d = a + s * e by cross products: s is the share of the edge, t the
    // distance along the ray in lengths of (dx, dy).
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double qx = origin.x - a.x, qy = origin.y - a.y;
    const double den = dx * ey - dy * ex;
    if (std::fabs(den) <= ParallelTolerance)
        return false;
    const double s = (dx * qy - dy * qx) / den;
    // Both ends are left out, so a ray through a corner crosses neither edge meeting there. The
    // negated form also rejects NaN.
    if (!(s > EdgeStart && s < EdgeEnd))
        return false;
    const double t = (qy * ex - qx * ey) / den;
    if (!(t > RayStart))
        return false;
    *x = a.x + s * ex;
    *y = a.y + s * ey;
    return true;
}

} // namespace

bool insideOutline(const PointList &outline, const p2t::Point &c)
{
    if (outline.empty())
        return false;
    bool inside = false;
    // Starting from the last point closes the outline.
    const p2t::Point *prev = outline.back();
    for (const p2t::Point *cur : outline) {
        // The two heights differ once this first test passes, so the division below never has a
        // zero divisor.
        if ((prev->y > c.y) != (cur->y > c.y)
            && c.x < cur->x + (prev->x - cur->x) * (c.y - cur->y) / (prev->y - cur->y))
            inside = !inside;
        prev = cur;
    }
    return inside;
}

unsigned splitTriangleAlongRay(const p2t::Triangle &triangle, const p2t::Point &origin,
                               bool disjoint, double dx, double dy, TriangleList &triangles,
                               PieceStore &pieces, PointList &outlinePoints, PointArena &arena)
{
    p2t::Point *p0 = triangle.GetPoint(0);
    p2t::Point *p1 = triangle.GetPoint(1);
    p2t::Point *p2 = triangle.GetPoint(2);

    // Edges a (p2 to p1), b (p1 to p0), c (p0 to p2).
    double ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
    const bool crossA = crossing(*p2, *p1, origin, dx, dy, &ax, &ay);
    const bool crossB = crossing(*p1, *p0, origin, dx, dy, &bx, &by);
    const bool crossC = crossing(*p0, *p2, origin, dx, dy, &cx, &cy);

    enum class Case { AB, AC, A, BC, B, C };
    Case which;
    // Pairs go before single edges, since crossA alone is true for AB and AC as well. Returning 0
    // here leaves the lists untouched.
    if (crossA && crossB)
        which = Case::AB;
    else if (crossA && crossC)
        which = Case::AC;
    else if (crossA)
        which = Case::A;
    else if (crossB && crossC)
        which = Case::BC;
    else if (crossB)
        which = Case::B;
    else if (crossC)
        which = Case::C;
    else
        return 0;

    const auto point = [&](double x, double y) {
        p2t::Point *made = arena.make(x, y);
        outlinePoints.push_back(made);
        return made;
    };
    const bool useA = which == Case::AB || which == Case::AC || which == Case::A;
    const bool useB = which == Case::AB || which == Case::BC || which == Case::B;
    const bool useC = which == Case::AC || which == Case::BC || which == Case::C;
    p2t::Point *xa = useA ? point(ax, ay) : nullptr;
    p2t::Point *xb = useB ? point(bx, by) : nullptr;
    p2t::Point *xc = useC ? point(cx, cy) : nullptr;
    const auto copy = [&](const p2t::Point *original) { return point(original->x, original->y); };

    unsigned count = 0;
    const auto piece = [&](p2t::Point *u, p2t::Point *v, p2t::Point *w) {
        // A deque keeps its elements in place as it grows at the end, so the pointers taken here
        // stay valid.
        pieces.emplace_back(*u, *v, *w);
        triangles.push_back(&pieces.back());
        ++count;
    };

    if (!disjoint) {
        switch (which) {
        case Case::AB:
            // With p0 (0,0), p1 (4,0), p2 (0,4) and a ray from (2,-1) along (0,1), xa is (2,2) and
            // xb (2,0): areas 4, 2 and 2 make up the whole 8.
            piece(p0, xa, p2), piece(p0, xb, xa), piece(xb, p1, xa);
            break;
        case Case::AC:
            piece(xc, xa, p2), piece(xc, p0, xa), piece(p0, p1, xa);
            break;
        case Case::A:
            // With one crossing the cut runs from it to the opposite corner, here p0.
            piece(p0, xa, p2), piece(p0, p1, xa);
            break;
        case Case::BC:
            piece(xc, xb, p2), piece(xb, p1, p2), piece(p0, xb, xc);
            break;
        case Case::B:
            piece(xb, p1, p2), piece(p0, xb, p2);
            break;
        case Case::C:
            piece(xc, p0, p1), piece(xc, p1, p2);
            break;
        }
        return count;
    }

    // Disjoint: the copies are made in the order they appear in the rows.
    switch (which) {
    case Case::AB: {
        p2t::Point *xbCopy = copy(xb);
        p2t::Point *xaCopy = copy(xa);
        // The first two pieces lie on the same side of the cut and share xa; the third, across it,
        // takes the copies.
        piece(p0, xa, p2), piece(p0, xb, xa), piece(xbCopy, p1, xaCopy);
        break;
    }
    case Case::AC: {
        p2t::Point *xcCopy = copy(xc);
        p2t::Point *xaCopy = copy(xa);
        piece(xc, p0, xa), piece(p0, p1, xa), piece(xcCopy, xaCopy, p2);
        break;
    }
    case Case::A: {
        p2t::Point *p2Copy = copy(p2);
        p2t::Point *p0Copy = copy(p0);
        p2t::Point *xaCopy = copy(xa);
        piece(p0, xa, p2Copy), piece(p0Copy, p1, xaCopy);
        break;
    }
    case Case::BC: {
        p2t::Point *xbCopy = copy(xb);
        p2t::Point *xcCopy = copy(xc);
        piece(xc, xb, p2), piece(xb, p1, p2), piece(p0, xbCopy, xcCopy);
        break;
    }
    case Case::B: {
        p2t::Point *xbCopy = copy(xb);
        p2t::Point *p2Copy = copy(p2);
        p2t::Point *p0Copy = copy(p0);
        piece(xbCopy, p1, p2Copy), piece(p0Copy, xb, p2);
        break;
    }
    case Case::C: {
        p2t::Point *p0Copy = copy(p0);
        p2t::Point *xcCopy = copy(xc);
        p2t::Point *p1Copy = copy(p1);
        p2t::Point *p2Copy = copy(p2);
        piece(xc, p0Copy, p1), piece(xcCopy, p1Copy, p2Copy);
        break;
    }
    }
    return count;
}

} // namespace imagemesher
