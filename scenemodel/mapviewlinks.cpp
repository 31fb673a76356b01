/*
 * Grows a running cell extent until it also holds the cells of one instance, which must not be
 * null.
 */
#include "mapviewlinks.h"

#include "propinstance.h"
#include "scenemap.h"

namespace MapViewLinks {

void widenToHold(const PropInstance *instance, int &lowX, int &highX, int &lowZ, int &highZ)
{
    const QRect cells = SceneMap::cellsNeeded(*instance);
    lowX = qMin(lowX, cells.left());
    // QRect::right() is the last cell inside: 4 for a rectangle that starts at 3 and is 2 wide.
    highX = qMax(highX, cells.right());
    lowZ = qMin(lowZ, cells.top());
    highZ = qMax(highZ, cells.bottom());
}

} // namespace MapViewLinks
