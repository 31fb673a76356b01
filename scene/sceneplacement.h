#pragma once

#include "placedobject.h"

class SceneDocument;

// What a new prop or actor learns of the scene it is placed in: the player spawner's
// definition, and for a new actor that joins a team the scene's first team.
PlacedObject::Placement PlacementIn(const SceneDocument &scene, bool joinsTeam);
