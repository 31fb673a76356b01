#pragma once

#include "qvector3.h"
#include "sceneobject.h"

#include <QColor>
#include <QString>

namespace ruravor {
class RegionDef;
}

// A named rectangle of cells that belongs to the scene: a plain area, a camera region or a
// teleporter, as stored. The map's item for it derives from it and draws it.
class RegionData : public SceneObject
{
public:
    // Without stored, a new region with a new identifier; keepIdRef keeps the stored one.
    RegionData(const ruravor::RegionDef *stored, bool keepIdRef);

    ruravor::RegionDef *toRegionDef() const;
    // The far corner follows the anchor and the size.
    void placeFarCorner();

    QVector3 anchorPosition;
    // The far corner, anchor plus size.
    QVector3 position;
    QVector3 size;
    float lightDirection[3] = { -0.5f, -1.0f, -0.75f };
    QColor directionalLightColor = QColor(128, 128, 128, 255);
    QColor ambientLightColor = QColor(128, 128, 128, 255);
    QString ambienceTemplate;
    QString defaultMusic;
    QString combatMusic;
    bool loopDefaultMusic = false;
    bool loopCombatMusic = true;
    bool noFowInRegion = false;
    QString name = QStringLiteral("New Region");
    QString idRef;
    bool enabledAtStart = true;
    bool visibleAtStart = false;
    bool isCloset = false;
    bool isCamera = false;
    QColor highlightColor;
    bool isTeleporter = false;
    QString destinationRegion;
    bool teleportPcOnly = true;
    int teleportFacing = -1;
    QString teleportSourceFx;
    QString teleportDestinationFx;
    QString teleportSoundEffect;
    float teleportSoundVolume = 0.0f;
};
