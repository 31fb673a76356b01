#include "clipcleaning.h"

#include <algorithm>

namespace imagemesher {

namespace {

// Within this the differences take 30 bits and the cross products stay exact in 64; beyond
// it the library decides.
const ClipperLib::cInt ProofRange = ClipperLib::cInt(1) << 29;

bool inProofRange(const ClipperLib::IntPoint &point)
{
    return point.X <= ProofRange && point.X >= -ProofRange && point.Y <= ProofRange
        && point.Y >= -ProofRange;
}

double squaredLength(const ClipperLib::IntPoint &a, const ClipperLib::IntPoint &b)
{
    const double dx = double(b.X - a.X);
    const double dy = double(b.Y - a.Y);
    return dx * dx + dy * dy;
}

// Whether cleaning keeps every point: no point near its predecessor, no point's neighbours
// near each other, and every corner's triangle with its neighbours far from flat (each
// height, whichever corner cleaning measures, above the distance). Twice the distance is
// asked for, so that the rounding of the doubles cannot tip a case.
bool cleaningKeepsEveryPoint(const ClipperLib::Path &path, double distance)
{
    const std::size_t n = path.size();
    if (n < 3)
        return false;
    const double safe = 4.0 * distance * distance;
    // The edge into the current point, carried over from the step before.
    if (!inProofRange(path[0]) || !inProofRange(path[n - 1]))
        return false;
    double ab = squaredLength(path[n - 1], path[0]);
    for (std::size_t i = 0; i < n; ++i) {
        const ClipperLib::IntPoint &a = path[i == 0 ? n - 1 : i - 1];
        const ClipperLib::IntPoint &b = path[i];
        const ClipperLib::IntPoint &c = path[i + 1 == n ? 0 : i + 1];
        if (!inProofRange(c))
            return false;
        const double bc = squaredLength(b, c);
        const double ac = squaredLength(a, c);
        if (!(ab > safe) || !(ac > safe))
            return false;
        const ClipperLib::cInt cross = (b.X - a.X) * (c.Y - b.Y) - (b.Y - a.Y) * (c.X - b.X);
        const double area = double(cross);
        if (!(area * area > safe * std::max({ ab, ac, bc })))
            return false;
        ab = bc;
    }
    return true;
}

} // namespace

void cleanClippedPolygon(ClipperLib::Path &path, double distance)
{
    if (!cleaningKeepsEveryPoint(path, distance))
        ClipperLib::CleanPolygon(path, distance);
}

} // namespace imagemesher
