#include "mapviewlinks.h"

#include "gridcell.h"
#include "propinstance.h"

namespace MapViewLinks {

void widenToHold(const PropInstance *instance, int &lowX, int &highX, int &lowZ, int &highZ)
{
    const QPair<int, int> footprint = instance->getFootprintSize();
    const double x = instance->position.x;
    const double z = instance->position.z;
    lowX = qMin(lowX, gridCellOf(x));
    highX = qMax(highX, gridCellOf(x + footprint.first));
    lowZ = qMin(lowZ, gridCellOf(z));
    highZ = qMax(highZ, gridCellOf(z + footprint.second));
}

} // namespace MapViewLinks
