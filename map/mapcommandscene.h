#pragma once

#include <QList>

class PropInstance;
class SceneDocument;

// The scene a map command was made for, and the map it held then. A command acts on that map
// alone: once the scene reads another map (a load, a new scene) the step does nothing.
class MapCommandScene
{
public:
    explicit MapCommandScene(SceneDocument *scene);

    // The scene while it still holds the map; null otherwise.
    SceneDocument *get() const;
    PropInstance *prop(int uniqueId) const;
    // The views learn of the placed objects among these numbers that changed.
    void placedChanged(const QList<int> &ids) const;

private:
    SceneDocument *m_scene = nullptr;
    int m_mapSerial = 0;
};
