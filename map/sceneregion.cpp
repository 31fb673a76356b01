/*
 * Holds a region's data together with the graphics items that draw it. Setters store the value,
 * redraw what it affects and then call tellChanged(). updateAppearance() chooses pixmaps, colors
 * and visible items by kind, while rebuildGeometry() shapes and stacks them. The items enter the
 * scene in updateGraphics(), so a region is not seen until that has run with a map view present.
 * Geometry is worked out only while the scene has a map view; without one the items keep the shape
 * they had.
 */
#include "sceneregion.h"

#include "commandcontext.h"
#include "imagecache.h"
#include "mapitemindex.h"
#include "mapview.h"
#include "objectnamesrevision.h"
#include "ruravor.pb.h"

#include <QBrush>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QPen>

namespace {

const QColor TeleporterColor(255, 149, 0);
const QColor PlainBrushColor(180, 0, 180);

// The top vertex of cell (a, b).
QPointF corner(int a, int b)
{
    // The cell's scene point moved up by 20: (0, 50) gives (0, 30).
    return QPointF(CommandContext::gridToScene(a, b)) - QPointF(0, 20);
}

QPixmap resourcePixmap(const QString &name)
{
    return ResourcePixmap(QStringLiteral(":images/resources/") + name);
}

QPen outlinePen(const QColor &color)
{
    return QPen(QBrush(color), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

SceneRegion::SceneRegion(SceneDocument *owner, const ruravor::RegionDef *stored, bool keepIdRefs)
    : RegionData(stored, keepIdRefs)
    , scene(owner)
{
    // The pointer is stored as void, so whoever reads it must cast it back to SceneRegion, not to
    // a base class.
    const QVariant self = QVariant::fromValue(static_cast<void *>(this));
    anchorItem = new QGraphicsPixmapItem(resourcePixmap(QStringLiteral("playerIcon.png")));
    anchorItem->setOffset(-15, -73);
    iconItem = new QGraphicsPixmapItem(resourcePixmap(QStringLiteral("ed_region_interactive.png")));
    iconItem->setOffset(-16, -36);
    outlineItem = new QGraphicsPolygonItem;
    outlineItem->setPen(outlinePen(Qt::magenta));
    outlineItem->setBrush(QBrush(PlainBrushColor, Qt::BDiagPattern));
    // By reference, or the array would keep its null pointers.
    for (QGraphicsLineItem *&line : frameLines) {
        line = new QGraphicsLineItem;
        line->setPen(QPen(QBrush(Qt::cyan), 2, Qt::DashDotLine, Qt::SquareCap, Qt::BevelJoin));
    }
    for (QGraphicsItem *item : items()) {
        // Key 35 takes the layer and key 34 this region; the name and the number follow below
        // under 38 and 36. Code that looks items up by these keys depends on the numbers.
        item->setData(35, int(ruravor::MAPLAYER_REGIONS));
        item->setData(34, self);
    }

    // A new region has no stored corners to draw yet; its shape comes with the first setter that
    // rebuilds it.
    if (stored)
        rebuildGeometry();
    updateAppearance();
    for (QGraphicsItem *item : items()) {
        item->setData(38, name);
        item->setData(36, uniqueId);
    }
}

SceneRegion::~SceneRegion()
{
    // The view forgets the region, and the index its items, before anything is deleted. Deleting
    // an item also removes it from its scene.
    MapView::mapObjectGone(this);
    for (QGraphicsItem *item : items())
        MapItemIndex::itemGone(item);
    qDeleteAll(items());
}

QList<QGraphicsItem *> SceneRegion::items() const
{
    return { anchorItem,    iconItem,      outlineItem,  frameLines[0],
             frameLines[1], frameLines[2], frameLines[3] };
}

void SceneRegion::setName(const QString &value)
{
    // Only a real change of name counts as one here, but the items are labeled and the change is
    // told even for the same name.
    if (value != name)
        ObjectNamesChanged();
    name = value;
    for (QGraphicsItem *item : items())
        item->setData(38, name);
    tellChanged();
}

// This setter and the teleport ones below touch no item, as nothing drawn depends on their values.
// They tell of a change even when the value is the same.
void SceneRegion::setEnabledAtStart(bool value)
{
    enabledAtStart = value;
    tellChanged();
}

void SceneRegion::setTeleportPcOnly(bool value)
{
    teleportPcOnly = value;
    tellChanged();
}

void SceneRegion::setTeleportFacing(int value)
{
    teleportFacing = value;
    tellChanged();
}

void SceneRegion::setTeleportSoundVolume(float value)
{
    teleportSoundVolume = value;
    tellChanged();
}

void SceneRegion::setTeleportSoundEffect(const QString &value)
{
    teleportSoundEffect = value;
    tellChanged();
}

void SceneRegion::setTeleportSourceFx(const QString &value)
{
    teleportSourceFx = value;
    tellChanged();
}

void SceneRegion::setTeleportDestinationFx(const QString &value)
{
    teleportDestinationFx = value;
    tellChanged();
}

void SceneRegion::setDestinationRegion(const QString &value)
{
    destinationRegion = value;
    tellChanged();
}

void SceneRegion::setCamera(bool value)
{
    // Set before the two updates, which both read it. The first switches the visible items; the
    // second must follow because only the shape of the current kind is kept up to date, so the
    // newly shown one may be out of date.
    isCamera = value;
    updateAppearance();
    updateGraphics();
    tellChanged();
}

void SceneRegion::setTeleporter(bool value)
{
    // On a region that is also a camera this changes the data but not the look, as the camera is
    // tested first.
    isTeleporter = value;
    updateAppearance();
    updateGraphics();
    tellChanged();
}

void SceneRegion::setSize(const QVector3 &value)
{
    // The anchor stays; updateGraphics() moves the far corner to fit the new size.
    size = value;
    updateGraphics();
    tellChanged();
}

void SceneRegion::setAnchorPosition(const QVector3 &value)
{
    anchorPosition = value;
    // Must come before position is read below, since moving the anchor carries the far corner
    // along.
    placeFarCorner();
    if (CommandContext::sceneMapView(scene)) {
        anchorItem->setPos(CommandContext::cellToScene(anchorPosition));
        iconItem->setPos(CommandContext::cellToScene(position));
    }
    rebuildGeometry();
    tellChanged();
}

void SceneRegion::setPosition(const QVector3 &value)
{
    position = value;
    if (CommandContext::sceneMapView(scene)) {
        iconItem->setPos(CommandContext::cellToScene(position));
        // The size follows from the corners: an anchor x of 2 and a far x of 5 give 3, and a far x
        // of 1 gives -1, so a size can be negative. The height is left alone.
        size.x = value.x - anchorPosition.x;
        size.z = value.z - anchorPosition.z;
    }
    rebuildGeometry();
    tellChanged();
}

void SceneRegion::updateGraphics()
{
    placeFarCorner();
    MapView *view = CommandContext::sceneMapView(scene);
    if (view) {
        QGraphicsScene *graphics = CommandContext::graphicsScene(view);
        // Done once per scene: the items are added together, so the anchor marker answers for all
        // seven.
        if (graphics && anchorItem->scene() != graphics) {
            for (QGraphicsItem *item : items())
                graphics->addItem(item);
        }
        anchorItem->setPos(CommandContext::cellToScene(anchorPosition));
        iconItem->setPos(CommandContext::cellToScene(position));
    }
    rebuildGeometry();
}

void SceneRegion::rebuildGeometry()
{
    // Callers need not check for a view themselves; data changes made without one simply end here.
    if (!CommandContext::sceneMapView(scene))
        return;
    const int a0 = CommandContext::toCell(anchorPosition.x);
    const int b0 = CommandContext::toCell(anchorPosition.z);
    const int a1 = CommandContext::toCell(position.x);
    const int b1 = CommandContext::toCell(position.z);
    const QVector3 unit(1, 1, 1);
    setItemDepth(anchorItem, anchorPosition, unit);
    setItemDepth(iconItem, position, unit);
    // Only the current kind's shape is laid out. The frame runs from the anchor along x, then
    // along z to the far corner, and back the same way; each line takes the depth of the corner it
    // touches.
    if (isCamera) {
        frameLines[0]->setLine(QLineF(corner(a0, b0), corner(a1, b0)));
        frameLines[1]->setLine(QLineF(corner(a1, b0), corner(a1, b1)));
        frameLines[2]->setLine(QLineF(corner(a1, b1), corner(a0, b1)));
        frameLines[3]->setLine(QLineF(corner(a0, b1), corner(a0, b0)));
        setItemDepth(frameLines[0], anchorPosition, unit);
        setItemDepth(frameLines[1], position, unit);
        setItemDepth(frameLines[2], position, unit);
        setItemDepth(frameLines[3], anchorPosition, unit);
    } else {
        outlineItem->setPolygon(
            QPolygonF({ corner(a0, b0), corner(a1, b0), corner(a1, b1), corner(a0, b1) }));
        setItemDepth(outlineItem, anchorPosition, QVector3(size.x, 0.2, size.z));
    }
    // Every caller moved or reshaped the items first.
    for (QGraphicsItem *item : items())
        MapItemIndex::itemChanged(item);
}

// Must run after each change of kind. It gives the outline its plain colors again, so a highlight
// on it is lost until setHighlightState() is called once more.
void SceneRegion::updateAppearance()
{
    QString anchor;
    QString icon;
    if (isCamera) {
        outlineItem->hide();
        for (QGraphicsLineItem *line : frameLines)
            line->show();
        anchor = QStringLiteral("cameraRangeAnchor.png");
        icon = QStringLiteral("ed_region_camera.png");
    } else {
        outlineItem->show();
        for (QGraphicsLineItem *line : frameLines)
            line->hide();
        const QColor color = isTeleporter ? TeleporterColor : QColor(Qt::magenta);
        outlineItem->setPen(outlinePen(color));
        outlineItem->setBrush(
            QBrush(isTeleporter ? TeleporterColor : PlainBrushColor, Qt::BDiagPattern));
        anchor = isTeleporter ? QStringLiteral("teleporterRegionAnchor.png")
                              : QStringLiteral("playerIcon.png");
        icon = isTeleporter ? QStringLiteral("ed_region_teleporter.png")
                            : QStringLiteral("ed_region_interactive.png");
    }
    anchorItem->setPixmap(resourcePixmap(anchor));
    iconItem->setPixmap(resourcePixmap(icon));
    // Showing, hiding and new pixmaps change what the items cover, so the index is told even when
    // no geometry was rebuilt.
    for (QGraphicsItem *item : items())
        MapItemIndex::itemChanged(item);
}

// The Z value grows with x, y and z, so items nearer the front cover those behind. With a unit
// box, (1, 0, 1) gives about 63.9 and (2, 0, 1) about 91.3.
void SceneRegion::setItemDepth(QGraphicsItem *item, const QVector3 &p, const QVector3 &q)
{
    const float k = 44.721f;
    const float x = k * float(p.x) + k * (float(q.x) - 1.0f) / 2.0f;
    const float y = 0.81649658f * (k * float(p.y) + k * float(q.z) / 2.0f);
    const float z = k * float(p.z) + k * (float(q.y) - 1.0f) / 2.0f;
    float d = -0.61237258f * x - 0.5f * y - 0.61237210f * z;
    // Lowers the final Z by 20000, which keeps the filled area from covering the markers.
    if (item == outlineItem)
        d += 20000.0f;
    item->setZValue(-d);
}

void SceneRegion::setUniqueId(int id)
{
    RegionData::setUniqueId(id);
    // The items carry their own copy of the number, which would otherwise go on naming the old
    // one.
    for (QGraphicsItem *item : items())
        item->setData(36, id);
}

void SceneRegion::setHighlightState(int state)
{
    CommandContext::applyHighlightEffect(anchorItem, state);
    CommandContext::applyHighlightEffect(iconItem, state);
    if (isCamera) {
        for (QGraphicsLineItem *line : frameLines) {
            QPen pen = line->pen();
            pen.setColor(CommandContext::highlightColor(Qt::cyan, state));
            line->setPen(pen);
        }
    } else {
        // Starts from the kind's base color each time, so states replace each other instead of
        // adding up.
        const QColor color = CommandContext::highlightColor(
            isTeleporter ? TeleporterColor : QColor(Qt::magenta), state);
        QPen pen = outlineItem->pen();
        pen.setColor(color);
        outlineItem->setPen(pen);
        QBrush brush = outlineItem->brush();
        brush.setColor(color);
        outlineItem->setBrush(brush);
    }
}

void SceneRegion::setDimState(int state)
{
    // Covers the hidden items as well, so a change of kind keeps the dimming.
    for (QGraphicsItem *item : items())
        CommandContext::setItemOpacity(item, state);
}
