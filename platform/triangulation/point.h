#pragma once

namespace p2t {

// A triangulation point. Callers make and own their points; the triangulation and its
// triangles refer to them by address, so two objects at one position stay two points.
struct Point
{
    Point() = default;
    Point(double px, double py)
        : x(px)
        , y(py)
    {
    }

    double x = 0.0;
    double y = 0.0;
};

} // namespace p2t
