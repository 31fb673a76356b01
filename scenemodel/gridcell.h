#pragma once

#include <climits>
#include <cmath>

#include <QtGlobal>

// A grid coordinate as a cell: content files may hold any float, so it truncates toward zero,
// saturates, and NaN gives 0.
inline int gridCellOf(double value)
{
    if (std::isnan(value))
        return 0;
    return int(qBound(double(INT_MIN), std::trunc(value), double(INT_MAX)));
}

// A colour channel stored as 0 to 1 in content files, as 0 to 255, saturating; NaN gives 0.
inline int colorChannelOf(double unitValue)
{
    return qBound(0, gridCellOf(unitValue * 255), 255);
}
