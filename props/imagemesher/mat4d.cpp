/*
 * Carries points between the view plane and the box frame by matrix. The camera matrix is made
 * from fixed rows, then scaled, and leads from view to box; going the other way takes its inverse,
 * which boxPointToView can then apply. Points multiply as row vectors, so row 3 holds the
 * translation.
 */
#include "mat4d.h"

namespace imagemesher {

namespace {

// The camera's rows (screen right, screen up, viewing direction in the box frame), kept to
// the digits the game uses: they are orthonormal only to within 3e-7.
const double CameraRows[16] = {
    -0.7071065, 0,    0.7071071,  0, -0.3535536, 0.8660254, -0.3535533, 0,
    -0.6123726, -0.5, -0.6123721, 0, 0,          0,         0,          1,
};
// Box units per pixel.
const double CameraScale = 0.0175178602204214;

double minor3(const double (&a)[4][4], int r0, int r1, int r2, int c0, int c1, int c2)
{
    return a[r0][c0] * (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1])
        - a[r0][c1] * (a[r1][c0] * a[r2][c2] - a[r1][c2] * a[r2][c0])
        + a[r0][c2] * (a[r1][c0] * a[r2][c1] - a[r1][c1] * a[r2][c0]);
}

} // namespace

Mat4d Mat4d::fromRows(const double (&values)[16])
{
    Mat4d matrix;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            matrix.m[row][column] = values[row * 4 + column];
    return matrix;
}

// Column 3 is left alone, so w keeps its value, while the translation in row 3 scales along with
// the axes.
void Mat4d::scale(double factor)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            m[row][column] *= factor;
}

bool Mat4d::inverted(Mat4d *inverse) const
{
    // Adjugate over determinant, by cofactors.
    static const int others[4][3] = { { 1, 2, 3 }, { 0, 2, 3 }, { 0, 1, 3 }, { 0, 1, 2 } };
    double cofactor[4][4];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int *r = others[row];
            const int *c = others[column];
            const double minor = minor3(m, r[0], r[1], r[2], c[0], c[1], c[2]);
            cofactor[row][column] = ((row + column) % 2 == 0) ? minor : -minor;
        }
    }
    double determinant = 0.0;
    for (int column = 0; column < 4; ++column)
        determinant += m[0][column] * cofactor[0][column];
    // Only an exact zero counts as singular; a nearly singular matrix passes and can give very
    // large entries.
    if (determinant == 0.0)
        return false;
    // The swapped indices transpose the cofactors into the adjugate. All of them are computed by
    // now, so inverse may even point to this matrix.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            inverse->m[row][column] = cofactor[column][row] / determinant;
    return true;
}

Mat4d cameraViewToBox()
{
    Mat4d matrix = Mat4d::fromRows(CameraRows);
    matrix.scale(CameraScale);
    return matrix;
}

p2t::Point *boxPointToView(PointArena &arena, double x, double y, double z, const Mat4d &matrix)
{
    const double v[3] = { double(float(x)), double(float(y)), double(float(z)) };
    double out[4];
    for (int column = 0; column < 4; ++column)
        out[column] = v[0] * matrix.m[0][column] + v[1] * matrix.m[1][column]
            + v[2] * matrix.m[2][column] + matrix.m[3][column];
    // A matrix whose last column is 0, 0, 0, 1 gives exactly 1 here and skips the division.
    if (out[3] != 1.0) {
        out[0] /= out[3];
        out[1] /= out[3];
    }
    return arena.make(double(float(out[0])), double(float(out[1])));
}

} // namespace imagemesher
