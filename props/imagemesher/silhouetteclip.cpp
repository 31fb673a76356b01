#include "silhouetteclip.h"

#include "clipcleaning.h"

#include <algorithm>
#include <clipper.hpp>
#include <cmath>

#include <QDebug>

namespace imagemesher {

namespace {

const double SilhouetteShrink = 0.989;
const double IntegerScale = 10000.0;
const double InverseScale = 0.0001;
const double CleaningDistance = 1.415;
// The largest coordinate the library accepts in its full range.
const double ClipperRange = 4611686018427387903.0;

void toIntegerPath(const PointList &points, ClipperLib::Path &path)
{
    path.clear();
    path.reserve(points.size());
    for (const p2t::Point *point : points)
        path.emplace_back(ClipperLib::cInt(point->x * IntegerScale),
                          ClipperLib::cInt(point->y * IntegerScale));
}

// Strictly inside, so that the truncated value is representable and accepted. Local, so
// that the per-point check inlines.
inline bool inClipRange(double coordinate)
{
    return std::isfinite(coordinate) && std::fabs(coordinate * IntegerScale) < ClipperRange;
}

// Within this the differences take 30 bits and the cross products stay exact in 64.
const ClipperLib::cInt ExactRange = ClipperLib::cInt(1) << 29;

bool inExactRange(const ClipperLib::IntPoint &point)
{
    return point.X <= ExactRange && point.X >= -ExactRange && point.Y <= ExactRange
        && point.Y >= -ExactRange;
}

// Twice the signed area of a, b, c; zero when they lie on one line.
ClipperLib::cInt turn(const ClipperLib::IntPoint &a, const ClipperLib::IntPoint &b,
                      const ClipperLib::IntPoint &c)
{
    return (b.X - a.X) * (c.Y - b.Y) - (b.Y - a.Y) * (c.X - b.X);
}

// Whether the silhouette is strictly convex and holds every point of the subject strictly
// inside: then the intersection is the subject itself, whatever its shape.
bool whollyInside(const ClipperLib::Path &subject, const ClipperLib::Path &clip)
{
    const std::size_t n = clip.size();
    if (n < 3 || n > 8 || subject.empty())
        return false;
    ClipperLib::IntPoint from[8], step[8];
    int sign = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const ClipperLib::IntPoint &a = clip[i];
        const ClipperLib::IntPoint &b = clip[i + 1 == n ? 0 : i + 1];
        const ClipperLib::IntPoint &c = clip[i + 2 >= n ? i + 2 - n : i + 2];
        if (!inExactRange(a))
            return false;
        const ClipperLib::cInt t = turn(a, b, c);
        const int s = t > 0 ? 1 : t < 0 ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign))
            return false;
        sign = s;
        from[i] = a;
        // Pointing so that the inside lies to the left of every edge.
        step[i] = sign > 0 ? ClipperLib::IntPoint(b.X - a.X, b.Y - a.Y)
                           : ClipperLib::IntPoint(a.X - b.X, a.Y - b.Y);
    }
    const auto inside = [&](ClipperLib::cInt x, ClipperLib::cInt y) {
        for (std::size_t i = 0; i < n; ++i)
            if (step[i].X * (y - from[i].Y) - step[i].Y * (x - from[i].X) <= 0)
                return false;
        return true;
    };
    ClipperLib::cInt left = subject.front().X, right = left;
    ClipperLib::cInt top = subject.front().Y, bottom = top;
    for (const ClipperLib::IntPoint &point : subject) {
        left = std::min(left, point.X);
        right = std::max(right, point.X);
        top = std::min(top, point.Y);
        bottom = std::max(bottom, point.Y);
    }
    if (!inExactRange({ left, top }) || !inExactRange({ right, bottom }))
        return false;
    // The silhouette is convex: the corners of the outline's bounding box inside it hold the
    // outline too.
    if (inside(left, top) && inside(right, top) && inside(right, bottom) && inside(left, bottom))
        return true;
    for (const ClipperLib::IntPoint &point : subject)
        if (!inside(point.X, point.Y))
            return false;
    return true;
}

// The library's result for a subject wholly inside a convex clip, without its sweep: the
// subject with repeated points and points on a line with their neighbours taken out, in the
// subject's order, from the second point after its top-left one, which is where the library
// starts a traced outline. False for a subject whose top is not a flat edge to the right of
// that point, where the library may start elsewhere.
bool libraryFormOfInside(const ClipperLib::Path &subject, ClipperLib::Path &result)
{
    ClipperLib::Path &ring = result;
    ring.clear();
    ring.reserve(subject.size());
    for (const ClipperLib::IntPoint &point : subject) {
        if (!ring.empty() && point == ring.back())
            continue;
        while (ring.size() >= 2 && turn(ring[ring.size() - 2], ring.back(), point) == 0)
            ring.pop_back();
        if (!ring.empty() && point == ring.back())
            continue;
        ring.push_back(point);
    }
    // Where the end meets the start.
    std::size_t first = 0;
    for (bool changed = true; changed && ring.size() - first >= 3;) {
        changed = false;
        if (ring.back() == ring[first]
            || turn(ring[ring.size() - 2], ring.back(), ring[first]) == 0) {
            ring.pop_back();
            changed = true;
        } else if (turn(ring.back(), ring[first], ring[first + 1]) == 0) {
            ++first;
            changed = true;
        }
    }
    const std::size_t n = ring.size() - first;
    if (n < 3)
        return false;
    std::size_t top = first;
    for (std::size_t i = first + 1; i < ring.size(); ++i)
        if (ring[i].Y < ring[top].Y || (ring[i].Y == ring[top].Y && ring[i].X < ring[top].X))
            top = i;
    const std::size_t next = top + 1 == ring.size() ? first : top + 1;
    if (ring[next].Y != ring[top].Y)
        return false;
    const std::size_t start = first + (top - first + 2) % n;
    std::rotate(ring.begin() + std::ptrdiff_t(first), ring.begin() + std::ptrdiff_t(start),
                ring.end());
    ring.erase(ring.begin(), ring.begin() + std::ptrdiff_t(first));
    return true;
}

} // namespace

struct ClipBuffers::Paths
{
    ClipperLib::Path subject;
    ClipperLib::Path clip;
    ClipperLib::Paths solution;
    ClipperLib::Path inside;
};

ClipBuffers::ClipBuffers()
    : paths(std::make_unique<Paths>())
{
}

ClipBuffers::~ClipBuffers() = default;

bool withinClipRange(double coordinate)
{
    return inClipRange(coordinate);
}

void buildSilhouette(PointArena &arena, double hx, double hy, double hz, const Mat4d &boxToView,
                     PointList &silhouette)
{
    silhouette.clear();
    // Written so that a NaN extent also counts as degenerate.
    if (!(hx > 0.0) || !(hy > 0.0) || !(hz > 0.0))
        return;
    const double x = hx * SilhouetteShrink;
    const double y = hy * SilhouetteShrink;
    const double z = hz * SilhouetteShrink;
    const double corners[6][3] = {
        { -x, y, z }, { -x, -y, z }, { x, -y, z }, { x, -y, -z }, { x, y, -z }, { -x, y, -z },
    };
    for (const auto &corner : corners)
        silhouette.push_back(boxPointToView(arena, corner[0], corner[1], corner[2], boxToView));
}

void moveToImagePlane(PointList &points, double anchorX, double anchorY)
{
    for (p2t::Point *point : points) {
        point->x = point->x + anchorX;
        point->y = anchorY - point->y;
    }
}

void moveToViewPlane(PointList &points, double anchorX, double anchorY)
{
    for (p2t::Point *point : points) {
        point->x = point->x - anchorX;
        point->y = anchorY - point->y;
    }
}

ClipOutcome clipOutline(PointArena &arena, PointList &outline, const PointList &silhouette)
{
    ClipBuffers buffers;
    return clipOutline(arena, outline, silhouette, buffers);
}

ClipOutcome clipOutline(PointArena &arena, PointList &outline, const PointList &silhouette,
                        ClipBuffers &buffers)
{
    return clipOutline(arena, outline, silhouette, buffers, ClipSweep::WhenNeeded);
}

ClipOutcome clipOutline(PointArena &arena, PointList &outline, const PointList &silhouette,
                        ClipBuffers &buffers, ClipSweep sweep)
{
    if (silhouette.size() < 3)
        return ClipOutcome::Unclipped;
    for (const PointList *points : { static_cast<const PointList *>(&outline), &silhouette }) {
        for (const p2t::Point *point : *points) {
            if (!inClipRange(point->x) || !inClipRange(point->y)) {
                qWarning("clipping polygon out of range, outline left unclipped");
                return ClipOutcome::OutOfRange;
            }
        }
    }

    ClipperLib::Paths &solution = buffers.paths->solution;
    // The library leaves the solution as it was when its sweep fails.
    solution.clear();
    toIntegerPath(outline, buffers.paths->subject);
    toIntegerPath(silhouette, buffers.paths->clip);
    // Most outlines of a sprite lie well inside its box: the sweep would only give them back.
    const bool inside = sweep == ClipSweep::WhenNeeded
        && whollyInside(buffers.paths->subject, buffers.paths->clip)
        && libraryFormOfInside(buffers.paths->subject, buffers.paths->inside);
    if (inside) {
        solution.resize(1);
        solution.front().swap(buffers.paths->inside);
    } else {
        try {
            ClipperLib::Clipper clipper;
            clipper.AddPath(buffers.paths->subject, ClipperLib::ptSubject, true);
            clipper.AddPath(buffers.paths->clip, ClipperLib::ptClip, true);
            clipper.Execute(ClipperLib::ctIntersection, solution, ClipperLib::pftEvenOdd,
                            ClipperLib::pftEvenOdd);
        } catch (const ClipperLib::clipperException &) {
            qWarning("clipping polygon out of range, outline left unclipped");
            return ClipOutcome::OutOfRange;
        }
    }

    if (solution.size() > 1) {
        qWarning("clipping polygon caused multiple solutions");
        return ClipOutcome::MultipleSolutions;
    }
    clearPoints(outline);
    if (solution.empty())
        return ClipOutcome::Emptied;
    ClipperLib::Path &result = solution.front();
    cleanClippedPolygon(result, CleaningDistance);
    for (const ClipperLib::IntPoint &point : result)
        outline.push_back(
            arena.make(double(point.X) * InverseScale, double(point.Y) * InverseScale));
    return outline.empty() ? ClipOutcome::Emptied : ClipOutcome::Clipped;
}

} // namespace imagemesher
