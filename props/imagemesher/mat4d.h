#pragma once

#include "pointarena.h"

namespace imagemesher {

// A 4 x 4 matrix in double precision, m[row][column], for points multiplied as row vectors
// on its left. The camera needs double precision throughout; Qt's own matrix is single.
struct Mat4d
{
    double m[4][4] = { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } };

    static Mat4d fromRows(const double (&values)[16]);
    // Scales the x, y and z columns, as a uniform scale applied after this matrix does.
    void scale(double factor);
    // The general inverse; false (and *inverse untouched) for a singular matrix.
    bool inverted(Mat4d *inverse) const;
};

// The game's isometric camera: a view-plane point (x, y) at depth d is
// viewToBox's rows weighted by (x, y, d), then scaled to box units.
Mat4d cameraViewToBox();

// The box-frame point (x, y, z), narrowed to single precision, through the matrix in double
// precision, divided by w unless it is exactly 1 and narrowed again: a new point of the arena.
p2t::Point *boxPointToView(PointArena &arena, double x, double y, double z, const Mat4d &matrix);

} // namespace imagemesher
