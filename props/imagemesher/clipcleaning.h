#pragma once

#include <clipper.hpp>

namespace imagemesher {

// The clip library's polygon cleaning at the given distance, with the same result. A
// clipped outline seldom has a point that cleaning would remove, and proving that for every
// point is cheaper than the library's pass, so the library runs only when the proof fails.
void cleanClippedPolygon(ClipperLib::Path &path, double distance);

} // namespace imagemesher
