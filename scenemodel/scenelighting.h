#pragma once

#include <QColor>

// The scene's directional and ambient light.
class SceneLighting
{
public:
    float directionX = -0.5f;
    float directionY = -1.0f;
    float directionZ = -0.75f;
    QColor lightColor = QColor(128, 128, 128, 255);
    QColor ambientColor = QColor(128, 128, 128, 255);

    // A direction read as NaN equals itself, so that putting it back is no change.
    bool operator==(const SceneLighting &other) const;
    bool operator!=(const SceneLighting &other) const { return !(*this == other); }
};
