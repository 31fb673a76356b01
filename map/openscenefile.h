#pragma once

#include <QString>

class SceneDocument;

// The file of that scene as a save writes it (text or binary as the pack it is edited in
// keeps its files); empty without a scene or a scene name.
QString OpenSceneFile(const SceneDocument *scene);
