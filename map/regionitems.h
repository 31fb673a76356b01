#pragma once

#include "qvector3.h"

#include <QList>

class QGraphicsItem;
class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QGraphicsPolygonItem;
class QGraphicsScene;
class RegionData;

// The seven items that draw one region on a map view: its anchor marker, its kind icon (at
// the far corner), its outline, and the four frame lines a camera region shows instead. The
// view makes them for a registered region and frees them when the region leaves it.
class RegionItems
{
public:
    // The items carry region as their owner key; nothing is read from it here.
    explicit RegionItems(const RegionData *region);
    ~RegionItems();
    RegionItems(const RegionItems &) = delete;
    RegionItems &operator=(const RegionItems &) = delete;

    // Puts the items into scene (once) and draws the region as its data says.
    void show(const RegionData &region, QGraphicsScene *scene);
    void setUniqueId(int id);
    void setHighlightState(int state);
    void setDimState(int state);

    // Anchor marker first.
    QList<QGraphicsItem *> items() const;
    bool holds(const QGraphicsItem *item) const;

    QGraphicsPixmapItem *anchorItem = nullptr;
    QGraphicsPixmapItem *iconItem = nullptr;
    QGraphicsPolygonItem *outlineItem = nullptr;
    QGraphicsLineItem *frameLines[4] = {};

private:
    void showKind(bool camera, bool teleporter);
    void placeItems(const RegionData &region);
    void setItemDepth(QGraphicsItem *item, const QVector3 &gridPosition, const QVector3 &box);

    // The kind drawn: the pixmaps and pens change only when it does, so that a redraw keeps
    // the highlight the items carry.
    int m_kindShown = -1;
    bool m_camera = false;
    bool m_teleporter = false;
};
