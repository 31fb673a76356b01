#include "mapviewlinks.h"

#include "gridcell.h"
#include "propinstance.h"

#include <climits>

namespace MapViewLinks {

void widenToHold(const PropInstance *instance, int &lowX, int &highX, int &lowZ, int &highZ)
{
    // The cells the footprint covers, from the prop's own: its far edge is the start of the
    // next cell, which it does not cover.
    const QPair<int, int> footprint = instance->getFootprintSize();
    const int x = gridCellOf(instance->position.x);
    const int z = gridCellOf(instance->position.z);
    const auto lastCell = [](int first, int size) {
        return int(qMin(qint64(first) + qMax(size, 1) - 1, qint64(INT_MAX)));
    };
    lowX = qMin(lowX, x);
    highX = qMax(highX, lastCell(x, footprint.first));
    lowZ = qMin(lowZ, z);
    highZ = qMax(highZ, lastCell(z, footprint.second));
}

} // namespace MapViewLinks
