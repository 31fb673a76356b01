#pragma once

#include <QRect>

class SceneMap;

// The map's extent before and after a step that needed a larger map (Make Map Larger): the
// step sets the new one as it is done and gives back the old one as it is undone, so that the
// map is as large as what stands on it needs at every row of the history.
struct MapExtentChange
{
    QRect before;
    QRect after;

    bool changes() const { return before != after; }
    // The extent of done (redone) or not done (undone); a step that needs none leaves it.
    void apply(SceneMap *map, bool done) const;
};
