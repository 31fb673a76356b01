#pragma once

class PropInstance;

// Map geometry the scene's data and its views share.
namespace MapViewLinks {

// Widens a cell extent to hold the cells the instance needs (SceneMap::cellsNeeded).
void widenToHold(const PropInstance *instance, int &lowX, int &highX, int &lowZ, int &highZ);

} // namespace MapViewLinks
