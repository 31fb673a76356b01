#pragma once

#include "namechanges.h"
#include "scenesettings.h"
#include "teamrelations.h"

#include <memory>
#include <vector>

#include <QMap>

// The scene's properties as one edit sets them (SceneDocument::setProperties): the settings,
// the teams with their relations and the dimensions, and how the names of teams and
// dimensions changed, so that what names them follows.
struct SceneProperties
{
    SceneSettings settings;
    TeamRelations teams;
    // Each team of the scene, by its old index, to its index now; -1 for a removed team.
    QMap<int, int> teamIndexes;
    NameChanges teamChanges;
    NameChanges dimensionChanges;
    std::vector<std::unique_ptr<ruravor::DimensionInformation>> dimensions;
};
