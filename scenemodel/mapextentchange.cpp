/*
 * Sets a map's extent to either side of a recorded change, and leaves the map alone when both
 * sides are equal.
 */
#include "mapextentchange.h"

#include "scenemap.h"

void MapExtentChange::apply(SceneMap *map, bool done) const
{
    if (map && changes())
        map->setExtent(done ? after : before);
}
