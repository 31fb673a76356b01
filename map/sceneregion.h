#pragma once

#include "propertybrowser/qvector3.h"

#include <QColor>
#include <QString>

class QGraphicsItem;
class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QGraphicsPolygonItem;
class QStandardItem;
class SceneDocument;

namespace ruravor {
class RegionDef;
}

// A named rectangle of cells that belongs to the scene: a plain area, a camera region or a
// teleporter. It owns the seven items that draw it on the map.
class SceneRegion
{
public:
    SceneRegion(SceneDocument *scene, const ruravor::RegionDef *stored, bool keepIdRefs);
    ~SceneRegion();
    SceneRegion(const SceneRegion &) = delete;
    SceneRegion &operator=(const SceneRegion &) = delete;

    ruravor::RegionDef *toRegionDef() const;

    void setName(const QString &name);
    void setEnabledAtStart(bool enabled);
    void setTeleportPcOnly(bool pcOnly);
    void setTeleportFacing(int facing);
    void setTeleportSoundVolume(float volume);
    void setTeleportSoundEffect(const QString &effect);
    void setTeleportSourceFx(const QString &effect);
    void setTeleportDestinationFx(const QString &effect);
    void setDestinationRegion(const QString &idRef);
    void setCamera(bool camera);
    void setTeleporter(bool teleporter);
    void setSize(const QVector3 &size);
    void setAnchorPosition(const QVector3 &position);
    void setPosition(const QVector3 &position);

    void updateGraphics();
    void rebuildGeometry();
    void updateAppearance(bool keepRowIcon);
    void setItemDepth(QGraphicsItem *item, const QVector3 &gridPosition, const QVector3 &box);
    void setUniqueId(int id);
    void setHighlightState(int state);
    void setDimState(int state);

    // The region's items, anchor marker first.
    QList<QGraphicsItem *> items() const;

    QVector3 anchorPosition;
    QVector3 position;
    QVector3 size;
    QGraphicsPixmapItem *anchorItem = nullptr;
    QGraphicsPixmapItem *iconItem = nullptr;
    QGraphicsPolygonItem *outlineItem = nullptr;
    QGraphicsLineItem *frameLines[4] = {};
    float lightDirection[3] = { -0.5f, -1.0f, -0.75f };
    QColor directionalLightColor = QColor(128, 128, 128, 255);
    QColor ambientLightColor = QColor(128, 128, 128, 255);
    QString ambienceTemplate;
    QString defaultMusic;
    QString combatMusic;
    bool loopDefaultMusic = false;
    bool loopCombatMusic = true;
    bool noFowInRegion = false;
    SceneDocument *scene = nullptr;
    int uniqueId = 0;
    QStandardItem *row = nullptr;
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
