#pragma once

#include "qvector3.h"

#include <memory>

#include <QGraphicsPixmapItem>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

class MapView;
class PropInstance;

namespace ruravor {
class PropDef;
class PropView;
class TextureRef;
} // namespace ruravor

// The graphics item that draws one placed prop or actor: the view of its definition that
// matches its orientation, placed on the isometric grid, with its depth and a warning badge
// (hidden at first).
class Tile : public QGraphicsPixmapItem
{
public:
    // view: the view it is drawn on, which places it and hears of its missing images.
    Tile(PropInstance *owner, bool renderEnabled, MapView *view = nullptr);
    Tile(const QString &hoverText, QGraphicsItem *parent = nullptr);
    ~Tile() override;

    enum { Type = UserType + 1 };
    int type() const override { return Type; }

    void refresh();
    // Before a parked tile is shown again: takes what its owner may have changed meanwhile
    // (its definition, its layer, the names in its hover text). The caller places it.
    void renew();
    void setPosition(double x, double y, double z, bool deferRefresh);
    void setOrientation(int orientation, bool deferRefresh);
    void setOverdrawMode(bool on);
    bool isOverdrawMode() const { return overdrawMode; }
    void setWarningBadgeVisible(bool visible);
    // The highlight the tile draws itself in (see GetHighlightColor); 0 for none.
    void setHighlightState(int state);
    int highlightState() const { return highlight; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // The shape the pixmap item gives, shared by the tiles of one picture at one offset.
    QPainterPath shape() const override;
    QSize getOpaqueImageSize() const;
    QSize getImageSize() const { return image.size(); }
    bool isOpaqueAt(int x, int y) const;
    Tile *clone() const;
    void updateDepth(const ruravor::PropView &view);
    // The hover text of its owner: name, pack suffix, and an actor's character and team.
    QString buildHoverText() const;
    // The tile and its badge take the hover text its owner's data gives now.
    void renewHoverText();
    // The badge, made and joined to the tile first if it is not yet.
    QGraphicsPixmapItem *getBadge();
    // The badge if it was ever made, else null: most are never shown, so a badge is made only
    // when first shown or asked for, and takes the looks set on it until then.
    QGraphicsPixmapItem *badgeItem() const { return badge; }
    // The badge's looks, kept for a badge not yet made.
    void setBadgeDimState(int state);
    void setBadgeHighlightState(int state);
    void setBadgeHoverText(const QString &text);
    QString getImageFileName() const { return imageFileName; }
    // The image file with its flips: one key per distinct image drawn.
    QString getPixmapKey() const { return pixmapKey; }
    QPoint getCellOrigin() const { return cellOrigin; }
    QPointF getImageOffset() const { return imageOffset; }
    QVector3 getSubCellPosition() const { return subCellPosition; }
    QVector3 getPosition() const { return position; }

    // The layer and the layer key of the tile and its badge.
    void setMapLayer(int layer);

    // Rises each time the tile becomes a top-level item of a scene; 0 while it is none. The
    // scene stacks top-level items of the same depth in the order they became top-level, so
    // this orders tiles of the same depth as the scene does.
    quint64 topLevelSequence() const { return topLevelJoined; }

    MapView *mapView = nullptr;
    bool renderEnabled = true;
    int mapLayer = -1;
    int orientation = 2;
    PropInstance *owner = nullptr;
    const ruravor::PropDef *propDef = nullptr;
    // The number key (see MapItemKeys); -1 for none.
    int keyedId = -1;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void placeImage(const ruravor::PropView &view);
    // The image placed where the tile stands, its badge and depth with it.
    void placeView(const ruravor::PropView &view);
    void joinBadge();
    void makeBadge();

    QVector3 position;
    QPoint cellOrigin;
    QVector3 subCellPosition;
    QImage image;
    QString imageFileName;
    QString pixmapKey;
    QPointF imageOffset;
    QGraphicsPixmapItem *badge = nullptr;
    quint64 topLevelJoined = 0;
    int highlight = 0;
    // What the badge takes when it is made.
    QString badgeHoverText;
    double badgeOpacity = 1.0;
    double badgeOffsetY = 0;
    int badgeHighlight = -1;
    int badgeLayer = 0;
    bool badgeHasOwner = false;
    bool badgeOnTop = false;
    bool overdrawMode = false;
    bool overdrawTintApplied = false;
    // What the last refresh drew: the definition (null when it drew nothing), its view and the
    // orientation it was drawn for.
    std::shared_ptr<const ruravor::PropDef> drawnDef;
    int drawnView = 0;
    int drawnOrientation = -1;
};
