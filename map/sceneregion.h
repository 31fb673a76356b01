/*
 * Couples a region's data with its drawing, so that one call to a setter changes the field, the
 * items that show it and whatever listens for changes. The setters named like base class ones hide
 * them, so call them through SceneRegion to have the items follow.
 */
#pragma once

#include "regiondata.h"

class QGraphicsItem;
class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QGraphicsPolygonItem;
class SceneDocument;

// A region on the map: its data, and the seven items that draw it, which it owns.
class SceneRegion : public RegionData
{
public:
    SceneRegion(SceneDocument *scene, const ruravor::RegionDef *stored, bool keepIdRefs);
    ~SceneRegion();
    // A copy would delete the same items a second time.
    SceneRegion(const SceneRegion &) = delete;
    SceneRegion &operator=(const SceneRegion &) = delete;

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

    // The full redraw: it also puts the items into the view's scene, which rebuildGeometry() alone
    // does not.
    void updateGraphics();
    void rebuildGeometry();
    void updateAppearance();
    void setItemDepth(QGraphicsItem *item, const QVector3 &gridPosition, const QVector3 &box);
    void setUniqueId(int id);
    void setHighlightState(int state);
    void setDimState(int state);

    // The region's items, anchor marker first.
    QList<QGraphicsItem *> items() const;

    QGraphicsPixmapItem *anchorItem = nullptr;
    QGraphicsPixmapItem *iconItem = nullptr;
    QGraphicsPolygonItem *outlineItem = nullptr;
    QGraphicsLineItem *frameLines[4] = {};
    // Asked for its map view whenever geometry is updated; not owned here.
    SceneDocument *scene = nullptr;
};
