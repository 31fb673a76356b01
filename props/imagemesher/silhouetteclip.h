#pragma once

#include "mat4d.h"
#include "pointarena.h"

#include <memory>

namespace imagemesher {

// Whether an image-plane coordinate can go to the clip library: finite, and within its range
// once scaled to integer units.
bool withinClipRange(double coordinate);

// The six corners of the box (half extents hx, hy, hz, shrunk by 0.989) as the camera sees
// them, in the view plane, clockwise as the image is seen; nothing when an extent is not
// greater than zero.
void buildSilhouette(PointArena &arena, double hx, double hy, double hz, const Mat4d &boxToView,
                     PointList &silhouette);

// View plane (origin at the anchor, y up) to image plane (y down) and back, in place.
void moveToImagePlane(PointList &points, double anchorX, double anchorY);
void moveToViewPlane(PointList &points, double anchorX, double anchorY);

enum class ClipOutcome {
    Unclipped, // the silhouette has fewer than three points
    Clipped, // the outline is the one polygon of the intersection
    Emptied, // nothing of the outline lies inside
    MultipleSolutions, // several pieces: the outline stays as traced, with a warning
    OutOfRange, // coordinates the library cannot take: the outline stays, with a warning
};

// The integer paths that clipOutline fills, kept from one outline to the next so that a run
// of many small outlines does not allocate them each time.
class ClipBuffers
{
public:
    ClipBuffers();
    ~ClipBuffers();
    ClipBuffers(const ClipBuffers &) = delete;
    ClipBuffers &operator=(const ClipBuffers &) = delete;

    struct Paths;
    std::unique_ptr<Paths> paths;
};

// Whether the library's sweep runs for every outline, or only for those that do not lie
// wholly inside a convex silhouette, whose result is then worked out directly as the sweep
// would give it.
enum class ClipSweep { WhenNeeded, Always };

// Intersects the outline (image plane) with the silhouette (image plane) on integer
// coordinates (pixels times 10000, truncated toward zero), even-odd fill for both.
ClipOutcome clipOutline(PointArena &arena, PointList &outline, const PointList &silhouette);
ClipOutcome clipOutline(PointArena &arena, PointList &outline, const PointList &silhouette,
                        ClipBuffers &buffers);
ClipOutcome clipOutline(PointArena &arena, PointList &outline, const PointList &silhouette,
                        ClipBuffers &buffers, ClipSweep sweep);

} // namespace imagemesher
