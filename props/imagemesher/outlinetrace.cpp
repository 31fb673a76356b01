/*
 * Walks the edge of one island of opaque pixels, emitting pixel corners as a closed outline, then
 * settles the mask around it. At each pixel the trace turns clockwise through the neighbours until
 * one is opaque, steps there and marks free pixels MaskVisited. The fill then treats those marks
 * as walls, floods inward from the border of an area and turns walls and unreached cells into
 * their final values. The mask is the only state the two share, so the fill has to follow the
 * trace and cover its visited bounds.
 */
#include "outlinetrace.h"

#include <array>

namespace imagemesher {

namespace {

// Neighbour directions, clockwise as the image is seen (y down), from "up".
const int StepX[8] = { 0, 1, 1, 1, 0, -1, -1, -1 };
const int StepY[8] = { -1, -1, 0, 1, 1, 1, 0, -1 };
// Where the search starts again after a move in each direction.
const int RestartDirection[8] = { 6, 6, 0, 0, 2, 2, 4, 4 };
// Corner offsets: top-left for 0 and 1, top-right for 2 and 3, bottom-right for 4 and 5,
// bottom-left for 6 and 7; the nudged ones move the corner 0.001 off a diagonal contact.
const double PlainCornerX[8] = { 0, 0, 1, 1, 1, 1, 0, 0 };
const double PlainCornerY[8] = { 0, 0, 0, 0, 1, 1, 1, 1 };
// Two pixels that touch only at a corner can be crossed there in both directions. From (3,5)
// up-right to (4,4) gives (3.999, 4.999) and the way back gives (4.001, 5.001), so the outline
// does not meet itself in one point. Odd entries equal the plain ones.
const double NudgedCornerX[8] = { -0.001, 0, 0.999, 1, 1.001, 1, 0.001, 0 };
const double NudgedCornerY[8] = { 0.001, 0, -0.001, 0, 0.999, 1, 1.001, 1 };

const long long GuardTestsPerPixel = 64;

} // namespace

p2t::Point *cornerPoint(PointArena &arena, const QPoint &pixel, int direction, bool nudged)
{
    const double *cx = nudged ? NudgedCornerX : PlainCornerX;
    const double *cy = nudged ? NudgedCornerY : PlainCornerY;
    return arena.make(pixel.x() + cx[direction], pixel.y() + cy[direction]);
}

bool traceOutline(const AlphaReader &alpha, Mask &mask, const QPoint &start, PointArena &arena,
                  PointList &outline, QRect *visitedBounds)
{
    const int width = alpha.width();
    const int height = alpha.height();
    int minX = start.x(), maxX = start.x(), minY = start.y(), maxY = start.y();

    mask[std::size_t(start.y()) * width + start.x()] = MaskVisited;
    long long visited = 1;
    long long tests = 0;

    QPoint current = start;
    // Starts as if the bottom-left corner (7) had just been emitted: the first sweep past it adds
    // nothing, and it can still come last when the trace closes.
    QPoint emittedPixel = start;
    int emittedDirection = 7;
    int base = 6;
    int direction = 6;
    int skips = 0;
    bool emitted = false;
    bool startPassed = false;
    int startEntryDirection = 2;
    int startEntries = 0;

    const auto emitCorner = [&](int corner, bool nudged) {
        if (current == emittedPixel && corner == emittedDirection)
            return false;
        outline.push_back(cornerPoint(arena, current, corner, nudged));
        emittedPixel = current;
        emittedDirection = corner;
        return true;
    };

    bool closed = false;
    while (!closed) {
        // Only newly marked pixels raise the limit, so walking round the same pixels for ever ends
        // here. The result is then false, with the partial outline and the MaskVisited marks left
        // in place.
        if (++tests > GuardTestsPerPixel * visited)
            break;
        const int nx = current.x() + StepX[direction];
        const int ny = current.y() + StepY[direction];
        // Outside the image counts as transparent, so an island cut by the image's edge gets its
        // outline along that edge. The range tests must come before the alpha read.
        const bool opaque = nx >= 0 && ny >= 0 && nx < width && ny < height && alpha.opaque(nx, ny);
        if (!opaque) {
            ++skips;
            direction = (base + skips) % 8;
            if (direction % 2 == 1) {
                // The corner emitted by the last move is also the first one passed here: a step up
                // from (3,5) emits (3,5), which is the bottom-left corner of (3,4). The flag drops
                // that one repeat.
                if (emitted)
                    emitted = false;
                else
                    emitCorner(direction, false);
            }
            // The second pass of this direction at the start pixel completes the round. A lone
            // pixel at (3,5) ends here with (3,5), (4,5), (4,6), (3,6).
            if (direction == 7 && current == start) {
                if (startPassed)
                    closed = true;
                startPassed = true;
            }
            continue;
        }

        const bool appended = direction % 2 == 0 ? emitCorner(direction, false)
                                                 : emitCorner((direction + 1) % 8, true);
        if (appended)
            emitted = true;
        std::uint8_t &cell = mask[std::size_t(ny) * width + nx];
        if (cell == MaskFree) {
            cell = MaskVisited;
            ++visited;
            minX = qMin(minX, nx);
            maxX = qMax(maxX, nx);
            minY = qMin(minY, ny);
            maxY = qMax(maxY, ny);
        } else if (nx == start.x() && ny == start.y()) {
            // A return to the start need not be the end, as several branches may meet there.
            // Entering in the remembered direction, at first rightwards, closes the outline;
            // another direction is remembered instead, and the third such mismatch closes it
            // anyway.
            if (direction == startEntryDirection) {
                closed = true;
            } else if (++startEntries > 2) {
                closed = true;
            } else {
                startEntryDirection = direction;
            }
        }
        // The search resumes on the outer side of the move, which keeps the outside on the left.
        // After up-right (1) it begins at left (6), the pixel above the old one, just found not
        // opaque.
        base = RestartDirection[direction];
        current = QPoint(nx, ny);
        // The trace goes on to rows the scan has not reached: each is a cache miss in a large
        // image, so ask for the ones two rows on early.
        for (const int row : { ny - 2, ny + 2 }) {
            if (row >= 0 && row < height) {
                if (const QRgb *line = alpha.line(row))
                    __builtin_prefetch(line + nx);
                __builtin_prefetch(mask.data() + std::size_t(row) * width + nx);
            }
        }
        direction = base;
        skips = 0;
    }

    if (visitedBounds)
        *visitedBounds = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
    return closed;
}

void fillFromBorder(Mask &mask, int width, int height, const QRect &area)
{
    const QRect box = area & QRect(0, 0, width, height);
    if (box.isEmpty())
        return;
    const int left = box.left(), right = box.right(), top = box.top(), bottom = box.bottom();
    const auto at = [&](int x, int y) -> std::uint8_t & {
        return mask[std::size_t(y) * width + x];
    };
    // Cells of earlier islands count as open, so the fill runs through them and their values
    // survive beneath the MaskFilling bit.
    const auto open = [&](int x, int y) {
        const std::uint8_t cell = at(x, y);
        return !(cell & MaskFilling) && cell != MaskVisited;
    };

    // Pending span seeds; each one marks its whole run, then seeds the open runs beside it
    // in the rows above and below.
    std::vector<QPoint> stack;
    const auto fillSpan = [&](int x, int y) {
        if (!open(x, y))
            return;
        stack.push_back(QPoint(x, y));
        while (!stack.empty()) {
            const QPoint seed = stack.back();
            stack.pop_back();
            const int y0 = seed.y();
            // An earlier span may have covered this seed while it waited on the stack.
            if (!open(seed.x(), y0))
                continue;
            int runLeft = seed.x();
            while (runLeft > left && open(runLeft - 1, y0))
                --runLeft;
            int runRight = seed.x();
            while (runRight < right && open(runRight + 1, y0))
                ++runRight;
            for (int x0 = runLeft; x0 <= runRight; ++x0)
                at(x0, y0) |= MaskFilling;
            for (const int y1 : { y0 - 1, y0 + 1 }) {
                if (y1 < top || y1 > bottom)
                    continue;
                // The range is not widened by a pixel at either end: the trace also steps
                // diagonally, and a diagonal fill step would leak between two visited pixels that
                // touch at a corner. One seed per open run is enough, since the run is extended in
                // full when popped.
                for (int x1 = runLeft; x1 <= runRight; ++x1) {
                    if (!open(x1, y1))
                        continue;
                    stack.push_back(QPoint(x1, y1));
                    while (x1 < runRight && open(x1 + 1, y1))
                        ++x1;
                }
            }
        }
    };

    for (int x = left; x <= right; ++x) {
        fillSpan(x, top);
        fillSpan(x, bottom);
    }
    for (int y = top + 1; y < bottom; ++y) {
        fillSpan(left, y);
        fillSpan(right, y);
    }

    // The last pass as a table: reached cells lose the fill mark, visited ones become
    // boundary, the rest enclosed.
    static const auto settled = [] {
        // For example, a reached boundary cell 2 | 8 = 10 goes back to 2, a visited 4 becomes 2,
        // and an unreached 0 or an older boundary 2 becomes 1.
        std::array<std::uint8_t, 256> table {};
        for (int cell = 0; cell < 256; ++cell) {
            if (cell & MaskFilling)
                table[std::size_t(cell)] = std::uint8_t(cell & ~MaskFilling);
            else if (cell == MaskVisited)
                table[std::size_t(cell)] = MaskBoundary;
            else
                table[std::size_t(cell)] = MaskEnclosed;
        }
        return table;
    }();
    // Cells outside the box are neither read nor written, so visited marks beyond it would stay.
    for (int y = top; y <= bottom; ++y) {
        std::uint8_t *row = mask.data() + std::size_t(y) * width;
        for (int x = left; x <= right; ++x)
            row[x] = settled[row[x]];
    }
}

void fillFromBorder(Mask &mask, int width, int height)
{
    fillFromBorder(mask, width, height, QRect(0, 0, width, height));
}

} // namespace imagemesher
