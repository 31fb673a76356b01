/*
 * Makes the seven graphics items of one region and redraws them from the region's data on request.
 * The constructor creates and tags them; show() then puts them into the scene, writes their keys,
 * picks the look for the kind and places them, and reports them to MapItemIndex last. The region
 * is kept only as the items' owner key, so the kind last drawn is remembered for
 * setHighlightState(), which gets no region.
 */
#include "regionitems.h"

#include "commandcontext.h"
#include "imagecache.h"
#include "mapitemindex.h"
#include "mapitemkeys.h"
#include "regiondata.h"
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
    // Scene y grows downward, so the vertex lies 20 above the cell's point: (100, 60) gives (100,
    // 40).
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

RegionItems::RegionItems(const RegionData *region)
{
    anchorItem = new QGraphicsPixmapItem;
    // The offsets shift the pixmaps against their item's position, so placeItems() can set the
    // position to the cell's point as it is.
    anchorItem->setOffset(-15, -73);
    iconItem = new QGraphicsPixmapItem;
    iconItem->setOffset(-16, -36);
    outlineItem = new QGraphicsPolygonItem;
    outlineItem->setPen(outlinePen(Qt::magenta));
    outlineItem->setBrush(QBrush(PlainBrushColor, Qt::BDiagPattern));
    // A reference to the pointer, so that the new item lands in the array.
    for (QGraphicsLineItem *&line : frameLines) {
        line = new QGraphicsLineItem;
        line->setPen(QPen(QBrush(Qt::cyan), 2, Qt::DashDotLine, Qt::SquareCap, Qt::BevelJoin));
    }
    // items() copies the pointers, so this must wait until all seven exist.
    for (QGraphicsItem *item : items()) {
        MapItemKeys::setLayer(item, ruravor::MAPLAYER_REGIONS);
        MapItemKeys::setOwner(item, const_cast<RegionData *>(region));
    }
}

RegionItems::~RegionItems()
{
    // The index must forget the items while their pointers are still valid. Deleting an item then
    // also takes it out of its scene.
    for (QGraphicsItem *item : items())
        MapItemIndex::itemGone(item);
    qDeleteAll(items());
}

QList<QGraphicsItem *> RegionItems::items() const
{
    // All seven, including those hidden for the current kind.
    return { anchorItem,    iconItem,      outlineItem,  frameLines[0],
             frameLines[1], frameLines[2], frameLines[3] };
}

bool RegionItems::holds(const QGraphicsItem *item) const
{
    return item && items().contains(const_cast<QGraphicsItem *>(item));
}

void RegionItems::show(const RegionData &region, QGraphicsScene *scene)
{
    // The items enter a scene together, so the anchor marker answers for all. A null scene leaves
    // them where they are.
    if (scene && anchorItem->scene() != scene) {
        for (QGraphicsItem *item : items())
            scene->addItem(item);
    }
    for (QGraphicsItem *item : items()) {
        MapItemKeys::setHoverText(item, region.name);
        MapItemKeys::setUniqueId(item, region.uniqueId());
    }
    showKind(region.isCamera, region.isTeleporter);
    placeItems(region);
    // The items moved, reshaped or took other pixmaps.
    for (QGraphicsItem *item : items())
        MapItemIndex::itemChanged(item);
}

void RegionItems::showKind(bool camera, bool teleporter)
{
    // Camera wins: a region that is both camera and teleporter gives 1, a teleporter alone 2, a
    // plain region 0. The initial -1 matches none of these, so the first call sets everything up.
    const int kind = camera ? 1 : teleporter ? 2 : 0;
    if (kind == m_kindShown)
        return;
    m_kindShown = kind;
    m_camera = camera;
    m_teleporter = teleporter && !camera;
    QString anchor;
    QString icon;
    if (camera) {
        outlineItem->hide();
        for (QGraphicsLineItem *line : frameLines)
            line->show();
        anchor = QStringLiteral("cameraRangeAnchor.png");
        icon = QStringLiteral("ed_region_camera.png");
    } else {
        outlineItem->show();
        for (QGraphicsLineItem *line : frameLines)
            line->hide();
        // A plain region has a magenta outline over a darker fill; a teleporter uses one color for
        // both.
        const QColor color = teleporter ? TeleporterColor : QColor(Qt::magenta);
        outlineItem->setPen(outlinePen(color));
        outlineItem->setBrush(
            QBrush(teleporter ? TeleporterColor : PlainBrushColor, Qt::BDiagPattern));
        anchor = teleporter ? QStringLiteral("teleporterRegionAnchor.png")
                            : QStringLiteral("playerIcon.png");
        icon = teleporter ? QStringLiteral("ed_region_teleporter.png")
                          : QStringLiteral("ed_region_interactive.png");
    }
    anchorItem->setPixmap(resourcePixmap(anchor));
    iconItem->setPixmap(resourcePixmap(icon));
}

void RegionItems::placeItems(const RegionData &region)
{
    // The two corners need no order: the outline is drawn from one to the other whichever is
    // larger.
    const QVector3 &anchor = region.anchorPosition;
    const QVector3 &far = region.position;
    anchorItem->setPos(CommandContext::cellToScene(anchor));
    iconItem->setPos(CommandContext::cellToScene(far));
    const int a0 = CommandContext::toCell(anchor.x);
    const int b0 = CommandContext::toCell(anchor.z);
    const int a1 = CommandContext::toCell(far.x);
    const int b1 = CommandContext::toCell(far.z);
    const QVector3 unit(1, 1, 1);
    setItemDepth(anchorItem, anchor, unit);
    setItemDepth(iconItem, far, unit);
    if (region.isCamera) {
        frameLines[0]->setLine(QLineF(corner(a0, b0), corner(a1, b0)));
        frameLines[1]->setLine(QLineF(corner(a1, b0), corner(a1, b1)));
        frameLines[2]->setLine(QLineF(corner(a1, b1), corner(a0, b1)));
        frameLines[3]->setLine(QLineF(corner(a0, b1), corner(a0, b0)));
        setItemDepth(frameLines[0], anchor, unit);
        setItemDepth(frameLines[1], far, unit);
        setItemDepth(frameLines[2], far, unit);
        setItemDepth(frameLines[3], anchor, unit);
    } else {
        outlineItem->setPolygon(
            QPolygonF({ corner(a0, b0), corner(a1, b0), corner(a1, b1), corner(a0, b1) }));
        setItemDepth(outlineItem, anchor, QVector3(region.size.x, 0.2, region.size.z));
    }
}

// Turns a grid position and a box into a stacking order: larger x, y or z draws further in front.
// For a unit box, (0, 0, 0) gives a Z of about 9.1 and (1, 0, 0) about 36.5, so a step of one in
// x, or in z, adds about 27.4.
void RegionItems::setItemDepth(QGraphicsItem *item, const QVector3 &p, const QVector3 &q)
{
    const float k = 44.721f;
    const float x = k * float(p.x) + k * (float(q.x) - 1.0f) / 2.0f;
    const float y = 0.81649658f * (k * float(p.y) + k * float(q.z) / 2.0f);
    const float z = k * float(p.z) + k * (float(q.y) - 1.0f) / 2.0f;
    float d = -0.61237258f * x - 0.5f * y - 0.61237210f * z;
    // The sign is turned below, so this puts the outline 20000 lower, beneath the markers.
    if (item == outlineItem)
        d += 20000.0f;
    item->setZValue(-d);
}

void RegionItems::setUniqueId(int id)
{
    for (QGraphicsItem *item : items())
        MapItemKeys::setUniqueId(item, id);
}

void RegionItems::setHighlightState(int state)
{
    // The pixmaps take an effect, while the drawn shapes are recolored. The color is worked out
    // from the kind's base color, not from the present pen, so repeated calls do not build on each
    // other.
    CommandContext::applyHighlightEffect(anchorItem, state);
    CommandContext::applyHighlightEffect(iconItem, state);
    if (m_camera) {
        for (QGraphicsLineItem *line : frameLines) {
            QPen pen = line->pen();
            pen.setColor(CommandContext::highlightColor(Qt::cyan, state));
            line->setPen(pen);
        }
    } else {
        const QColor color = CommandContext::highlightColor(
            m_teleporter ? TeleporterColor : QColor(Qt::magenta), state);
        QPen pen = outlineItem->pen();
        pen.setColor(color);
        outlineItem->setPen(pen);
        // Only the color of the copied brush changes, which keeps the diagonal pattern.
        QBrush brush = outlineItem->brush();
        brush.setColor(color);
        outlineItem->setBrush(brush);
    }
}

void RegionItems::setDimState(int state)
{
    // Hidden items get the state too, so a later change of kind does not bring up items that
    // missed it.
    for (QGraphicsItem *item : items())
        CommandContext::setItemOpacity(item, state);
}
