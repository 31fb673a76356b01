#include "sceneregion.h"

#include "ruravor.pb.h"

#include <QGraphicsItem>

SceneRegion::SceneRegion(SceneDocument *owner, const ruravor::RegionDef *, bool)
    : scene(owner)
{
}

SceneRegion::~SceneRegion() = default;

ruravor::RegionDef *SceneRegion::toRegionDef() const
{
    return new ruravor::RegionDef;
}

void SceneRegion::setName(const QString &value)
{
    name = value;
}
void SceneRegion::setEnabledAtStart(bool value)
{
    enabledAtStart = value;
}
void SceneRegion::setTeleportPcOnly(bool value)
{
    teleportPcOnly = value;
}
void SceneRegion::setTeleportFacing(int value)
{
    teleportFacing = value;
}
void SceneRegion::setTeleportSoundVolume(float value)
{
    teleportSoundVolume = value;
}
void SceneRegion::setTeleportSoundEffect(const QString &value)
{
    teleportSoundEffect = value;
}
void SceneRegion::setTeleportSourceFx(const QString &value)
{
    teleportSourceFx = value;
}
void SceneRegion::setTeleportDestinationFx(const QString &value)
{
    teleportDestinationFx = value;
}
void SceneRegion::setDestinationRegion(const QString &value)
{
    destinationRegion = value;
}
void SceneRegion::setCamera(bool value)
{
    isCamera = value;
}
void SceneRegion::setTeleporter(bool value)
{
    isTeleporter = value;
}
void SceneRegion::setSize(const QVector3 &value)
{
    size = value;
}
void SceneRegion::setAnchorPosition(const QVector3 &value)
{
    anchorPosition = value;
}
void SceneRegion::setPosition(const QVector3 &value)
{
    position = value;
}
void SceneRegion::updateGraphics() { }
void SceneRegion::rebuildGeometry() { }
void SceneRegion::updateAppearance(bool) { }
void SceneRegion::setItemDepth(QGraphicsItem *, const QVector3 &, const QVector3 &) { }
void SceneRegion::setUniqueId(int id)
{
    uniqueId = id;
}
void SceneRegion::setHighlightState(int) { }
void SceneRegion::setDimState(int) { }

QList<QGraphicsItem *> SceneRegion::items() const
{
    return {};
}
