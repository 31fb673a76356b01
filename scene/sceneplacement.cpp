#include "sceneplacement.h"

#include "scenedocument.h"
#include "sceneeditorlibraries.h"

PlacedObject::Placement PlacementIn(const SceneDocument &scene, bool joinsTeam)
{
    PlacedObject::Placement placement;
    placement.playerSpawner = scene.editorLibraries()->playerSpawner();
    // Only a new actor without a character joins a team: the others skip the team list.
    const QStringList teams = joinsTeam ? scene.names().getTeamNames() : QStringList();
    if (!teams.isEmpty())
        placement.firstTeam = teams.first();
    return placement;
}
