#pragma once

#include <QString>

// The file of the scene open in the window, as a save writes it (text or binary as its pack
// is); empty without a window, an open scene or a scene name.
QString OpenSceneFile();
