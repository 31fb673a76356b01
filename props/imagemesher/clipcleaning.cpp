#include "clipcleaning.h"

#include <algorithm>
#include <cstdlib>

namespace imagemesher {

namespace {

// Beyond this the proof's products leave exact integer range; the library decides.
const ClipperLib::cInt ProofRange = ClipperLib::cInt(1) << 40;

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
    for (const ClipperLib::IntPoint &point : path)
        if (std::llabs(point.X) > ProofRange || std::llabs(point.Y) > ProofRange)
            return false;
    const double safe = 4.0 * distance * distance;
    for (std::size_t i = 0; i < n; ++i) {
        const ClipperLib::IntPoint &a = path[i == 0 ? n - 1 : i - 1];
        const ClipperLib::IntPoint &b = path[i];
        const ClipperLib::IntPoint &c = path[i + 1 == n ? 0 : i + 1];
        const double ab = squaredLength(a, b);
        const double ac = squaredLength(a, c);
        if (!(ab > safe) || !(ac > safe))
            return false;
        // Exact: the differences take 41 bits, their products 82.
        const __int128 cross =
            __int128(b.X - a.X) * (c.Y - b.Y) - __int128(b.Y - a.Y) * (c.X - b.X);
        const double area = double(cross);
        const double longest = std::max({ ab, ac, squaredLength(b, c) });
        if (!(area * area > safe * longest))
            return false;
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
