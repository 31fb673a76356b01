/*
 * Gives SceneHost its virtual destructor, defined out of line.
 */
#include "scenehost.h"

SceneHost::~SceneHost() = default;
