#pragma once

#include "point.h"

namespace p2t {

// Three of the caller's points in a fixed order.
class Triangle
{
public:
    Triangle(Point &a, Point &b, Point &c)
        : m_points { &a, &b, &c }
    {
    }

    Point *GetPoint(int index) const { return m_points[index]; }

private:
    Point *m_points[3];
};

} // namespace p2t
