#pragma once

#include "alphareader.h"
#include "pointarena.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include <QPoint>
#include <QRect>

namespace imagemesher {

// The cells of the run's alpha mask, one byte per pixel at y * width + x.
enum MaskValue : std::uint8_t {
    MaskFree = 0, // not part of a finished island nor enclosed by one
    MaskEnclosed = 1, // inside a finished island's boundary: interior, holes, what is in them
    MaskBoundary = 2, // visited by a finished island's trace
    MaskVisited = 4, // visited by the trace in progress
    MaskFilling = 8, // reached by the fill in progress; never left set
};

// Hands out zeroed memory from calloc and leaves value-initialised bytes as they come: a large
// image's mask is then never written where no island lies, and the system hands its pages out
// zeroed as they are first touched instead of the whole mask being filled first. Only fresh
// allocations are zero, so a mask is sized once, when it is made.
template<typename T> struct ZeroedAllocator
{
    using value_type = T;
    ZeroedAllocator() = default;
    template<typename U> ZeroedAllocator(const ZeroedAllocator<U> &) { }
    T *allocate(std::size_t count)
    {
        if (void *memory = std::calloc(count, sizeof(T)))
            return static_cast<T *>(memory);
        throw std::bad_alloc();
    }
    void deallocate(T *memory, std::size_t) { std::free(memory); }
    template<typename U> void construct(U *) { }
    template<typename U, typename... Args> void construct(U *place, Args &&...args)
    {
        ::new (static_cast<void *>(place)) U(std::forward<Args>(args)...);
    }
    template<typename U> bool operator==(const ZeroedAllocator<U> &) const { return true; }
    template<typename U> bool operator!=(const ZeroedAllocator<U> &) const { return false; }
};

// The mask, one byte per pixel, every cell MaskFree when made with a size.
using Mask = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;

// The corner of a pixel that the tracer emits for a direction (0 up, then clockwise in steps of
// 45 degrees); the nudged form, for even directions, moves it 0.001 off a diagonal contact.
p2t::Point *cornerPoint(PointArena &arena, const QPoint &pixel, int direction, bool nudged);

// Appends the outer boundary of the start pixel's island to outline (empty on entry), as
// pixel corners in the image plane, clockwise as the image is seen, and marks the pixels it
// visits MaskVisited. visitedBounds receives their bounding box. False when the trace makes
// more than 64 neighbour tests per visited pixel, which a closed boundary never needs.
bool traceOutline(const AlphaReader &alpha, Mask &mask, const QPoint &start, PointArena &arena,
                  PointList &outline, QRect *visitedBounds);

// After a trace: cells that cannot be reached from the area's border through four-neighbour
// steps over cells that are not MaskVisited become MaskEnclosed, the visited ones
// MaskBoundary; reached cells keep their value. With an area that holds the visited pixels
// and one more pixel on every side (clipped to the image) the mask ends as with the whole
// image. Explicit stack, no recursion.
void fillFromBorder(Mask &mask, int width, int height, const QRect &area);
void fillFromBorder(Mask &mask, int width, int height);

} // namespace imagemesher
