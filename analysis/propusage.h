#pragma once

#include <utility>
#include <vector>

#include <QSize>
#include <QtGlobal>

// How often one prop texture (by file name) is placed on the open map. The fields of a single
// instance (size, level of detail, effects flag, unique number) are those of the most recently
// added instance that is still counted, so a removal never leaves them pointing at a prop that
// is gone.
struct PropUsage
{
    QSize imageSize;
    int count = 0;
    int lod = 0;
    bool hasFxScript = false;
    int uniqueId = 0;
    // Counted instances whose definition carries an effects script.
    int fxCount = 0;
    // The instances by the order in which they were counted: sequence and unique number. An
    // entry stays after its instance is uncounted (or counted again, under a new sequence)
    // until it is the last or the stale entries outnumber the counted ones: a turn of
    // thousands of props counts each again.
    std::vector<std::pair<qint64, int>> instances;
};
