#include "silhouetteclip.h"

#include "clipcleaning.h"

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

} // namespace

struct ClipBuffers::Paths
{
    ClipperLib::Path subject;
    ClipperLib::Path clip;
    ClipperLib::Paths solution;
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
    try {
        ClipperLib::Clipper clipper;
        toIntegerPath(outline, buffers.paths->subject);
        toIntegerPath(silhouette, buffers.paths->clip);
        clipper.AddPath(buffers.paths->subject, ClipperLib::ptSubject, true);
        clipper.AddPath(buffers.paths->clip, ClipperLib::ptClip, true);
        clipper.Execute(ClipperLib::ctIntersection, solution, ClipperLib::pftEvenOdd,
                        ClipperLib::pftEvenOdd);
    } catch (const ClipperLib::clipperException &) {
        qWarning("clipping polygon out of range, outline left unclipped");
        return ClipOutcome::OutOfRange;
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
