/*
 * Draws a placed prop on the isometric map: it picks the view of the definition that fits the
 * orientation, loads its image and sets offset, depth and badge to match. refresh() does all of
 * this and ends in placeView(), which setPosition() calls directly when the picture drawn still
 * fits. The drawn* members and overdrawTintApplied record what is on show and decide between the
 * two paths. A caller that defers the refresh must bring one about later, or the image offset and
 * depth stay as they were.
 */
#include "tile.h"

#include "charactersheetlookup.h"
#include "contentpackregistry.h"
#include "imagecache.h"
#include "imagegeometry.h"
#include "maphighlight.h"
#include "mapitemindex.h"
#include "mapitemkeys.h"
#include "mapview.h"
#include "propinstance.h"
#include "ruravor.pb.h"
#include "textureimage.h"
#include "turnedimages.h"

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QVector3D>

namespace {

// In pixels, with the factors used below: one cell along x shifts the picture about 40 left and 20
// down, one along z 40 right and 20 down, and one unit of height 40 up.
const double kCellEdge = 44.721;

// The pack's own colour with the overdraw silhouette colour in place of its pixels.
QPixmap overdrawTint(const QPixmap &source)
{
    QImage tinted(source.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(QColor(255, 168, 0, 220));
    QPainter painter(&tinted);
    // Keeps the fill and multiplies it by the source's alpha: an opaque pixel ends at alpha 220, a
    // half transparent one near 110, an empty one at 0.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawPixmap(0, 0, source);
    painter.end();
    return QPixmap::fromImage(tinted);
}

} // namespace

Tile::Tile(PropInstance *owner, bool renderEnabled, MapView *view)
    : mapView(view)
    , renderEnabled(renderEnabled)
    , owner(owner)
{
    // A tile with an owner answers the owner and layer keys from its members (see
    // MapItemKeys): only one without keeps them as item data.
    if (!owner)
        MapItemKeys::setOwner(this, owner);
    badgeHasOwner = true;
    if (owner) {
        propDef = owner->propDef().get();
        mapLayer = owner->mapLayer();
        orientation = owner->orientation();
    }
    badgeHoverText = buildHoverText();
    MapItemKeys::setHoverText(this, badgeHoverText);
    badgeLayer = mapLayer;
    if (!owner)
        MapItemKeys::setLayer(this, mapLayer);
    refresh();
}

Tile::Tile(const QString &hoverText, QGraphicsItem *parent)
    : QGraphicsPixmapItem(parent)
{
    badgeLayer = 4;
    badgeHoverText = hoverText;
    MapItemKeys::setLayer(this, 4);
    MapItemKeys::setHoverText(this, hoverText);
}

QPainterPath Tile::shape() const
{
    // A pixmap item makes its shape from its picture's mask, again after each new picture: a
    // step that turns thousands of tiles would make thousands of masks at the next area
    // selection, where a few pictures are shared by all of them.
    if (shapeMode() != MaskShape || pixmap().isNull())
        return QGraphicsPixmapItem::shape();
    struct Key
    {
        qint64 picture;
        double x;
        double y;
        bool operator==(const Key &other) const
        {
            return picture == other.picture && x == other.x && y == other.y;
        }
    };
    struct KeyHash
    {
        std::size_t operator()(const Key &key) const
        {
            return std::hash<qint64>()(key.picture) ^ (std::hash<double>()(key.x) << 1)
                ^ (std::hash<double>()(key.y) << 2);
        }
    };
    // Picture keys are never reused; the cache is bounded by the pictures shown.
    static std::unordered_map<Key, QPainterPath, KeyHash> shapes;
    const Key key { pixmap().cacheKey(), offset().x(), offset().y() };
    const auto found = shapes.find(key);
    if (found != shapes.end())
        return found->second;
    // Emptied whole at 1024 entries: a shape dropped is made again from its mask when next asked
    // for.
    if (shapes.size() >= 1024)
        shapes.clear();
    const QPainterPath made = QGraphicsPixmapItem::shape();
    shapes.emplace(key, made);
    return made;
}

Tile::~Tile()
{
    MapItemIndex::itemGone(this);
    // A badge made but not joined has no parent to delete it; a joined one goes with the tile's
    // children in the base destructor.
    if (badge && badge->parentItem() != this)
        delete badge;
}

// Changes the keys, not the depth. The depth bias depends on the layer too, so the z value stays
// that of the old layer until the next placement.
void Tile::setMapLayer(int layer)
{
    mapLayer = layer;
    badgeLayer = layer;
    if (!owner)
        MapItemKeys::setLayer(this, layer);
    if (badge)
        MapItemKeys::setLayer(badge, layer);
}

QGraphicsPixmapItem *Tile::getBadge()
{
    joinBadge();
    return badge;
}

// Made hidden and without a parent, which joinBadge() gives it. Looks set earlier are replayed
// from the badge* members, so a new kind of look needs both a member and a line here.
void Tile::makeBadge()
{
    if (badge)
        return;
    badge = new QGraphicsPixmapItem(
        ResourcePixmap(QStringLiteral(":/images/resources/exclamation.png")));
    if (badgeHasOwner)
        MapItemKeys::setOwner(badge, owner);
    badge->hide();
    MapItemKeys::setHoverText(badge, badgeHoverText);
    MapItemKeys::setLayer(badge, badgeLayer);
    badge->setOffset(0, badgeOffsetY);
    if (badgeOnTop)
        badge->setZValue(999999);
    badge->setOpacity(badgeOpacity);
    if (badgeHighlight >= 0)
        ApplyHighlightEffect(badge, badgeHighlight);
}

void Tile::setBadgeDimState(int state)
{
    badgeOpacity = DimmedOpacity(state, badgeOpacity);
    if (badge)
        badge->setOpacity(badgeOpacity);
}

void Tile::setBadgeHighlightState(int state)
{
    badgeHighlight = state;
    ApplyHighlightEffect(badge, state);
}

void Tile::setBadgeHoverText(const QString &text)
{
    badgeHoverText = text;
    MapItemKeys::setHoverText(badge, text);
}

void Tile::joinBadge()
{
    makeBadge();
    if (badge->parentItem() == this)
        return;
    // Stacked under the tile's other children, as if it had been the first of them.
    const QList<QGraphicsItem *> children = childItems();
    // The parent comes first, as stackBefore() works between siblings only. The children were
    // listed before this, so the badge is not among them.
    badge->setParentItem(this);
    if (!children.isEmpty())
        badge->stackBefore(children.first());
    MapItemIndex::itemChanged(this);
}

QVariant Tile::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The scene has made it top-level (or not) by the time it says so.
    if (change == ItemSceneHasChanged || change == ItemParentHasChanged) {
        // One counter for all tiles: a tile taken out of its scene goes to 0 and, when put back,
        // gets a higher number than any given before.
        static quint64 joined = 0;
        topLevelJoined = scene() && !parentItem() ? ++joined : 0;
    }
    // Leaving a scene, then joining one: each map's item grid learns of it.
    if (change == ItemSceneChange || change == ItemSceneHasChanged)
        MapItemIndex::itemChanged(this);
    return QGraphicsPixmapItem::itemChange(change, value);
}

QString Tile::buildHoverText() const
{
    if (!owner)
        return QString();
    QString suffix;
    if (owner->contentPackId() != (mapView ? mapView->activePackId() : QString())) {
        const ContentPackLocation location =
            ContentPackRegistry()->value(owner->contentPackId(), ContentPackLocation());
        suffix = QStringLiteral(" [%1]").arg(location.name);
    }
    const ruravor::PropInstance *data = owner->instanceData();
    if (data && data->has_character_instance()) {
        const ruravor::CharacterInstance &character = data->character_instance();
        QString name = QString::fromStdString(character.char_name());
        if (name.isEmpty() && character.has_character_sheet_id()) {
            const std::shared_ptr<const ruravor::Character> sheet =
                sharedCharacterSheetByName(QString::fromStdString(character.character_sheet_id()));
            if (sheet && sheet->has_char_name() && !sheet->char_name().empty())
                name = QString::fromStdString(sheet->char_name());
        }
        // An unnamed actor keeps its empty stored name and is shown under the default one.
        if (name.isEmpty())
            name = QStringLiteral("New Actor");
        // All four texts go in through one arg() call, so a name that itself holds "%2" is not
        // filled in again.
        return QStringLiteral("%1%2\n%3\n%4")
            .arg(owner->displayName(), suffix, name, QString::fromStdString(character.team_id()));
    }
    return owner->displayName() + suffix;
}

void Tile::renew()
{
    if (!owner)
        return;
    // Drawn again only from what changed: a position or a turn is the caller's to place.
    const bool redraw = !drawnDef || drawnDef != owner->propDef() || mapLayer != owner->mapLayer();
    // The comparison above had to come before the members are overwritten, and the layer is set
    // before refresh(), which reads it for the depth bias.
    propDef = owner->propDef().get();
    if (mapLayer != owner->mapLayer())
        setMapLayer(owner->mapLayer());
    renewHoverText();
    if (redraw)
        refresh();
}

void Tile::renewHoverText()
{
    const QString text = buildHoverText();
    if (text == badgeHoverText)
        return;
    MapItemKeys::setHoverText(this, text);
    setBadgeHoverText(text);
}

void Tile::refresh()
{
    // A definition without views has nothing to draw (and indexing its views would be
    // undefined behaviour in a release build).
    if (!propDef || !renderEnabled || propDef->views_size() == 0)
        return;

    // The definition as its owner shares it, which names the pictures kept of it.
    const std::shared_ptr<const ruravor::PropDef> *shared =
        owner && owner->propDef().get() == propDef ? &owner->propDef() : nullptr;
    const TurnedImage *turned = shared ? TurnedImages::find(*shared, orientation) : nullptr;
    int chosen = 0;
    bool matched = false;
    if (turned) {
        chosen = turned->view;
        matched = turned->matched;
    } else {
        // There is no break, so the last match wins: views turned 0, 2, 2 and orientation 2 give
        // index 2. With no match, chosen stays 0, the first view.
        for (int i = 0; i < propDef->views_size(); ++i) {
            if (propDef->views(i).orientation() == orientation) {
                chosen = i;
                matched = true;
            }
        }
    }
    if (!matched)
        qWarning("Unable to find correct orientation [%d] for prop: %s", orientation,
                 propDef->ui_name().c_str());
    const ruravor::PropView &view = propDef->views(chosen);
    const ruravor::TextureRef &texture = view.texture();

    imageFileName = turned ? turned->fileName : TextureImage::fileNameOf(texture);
    const QString key = turned ? turned->pixmapKey : TextureImage::pixmapKeyOf(texture);
    // A missing image is looked for again on the next refresh, so that it is reported once
    // the tile is on a view.
    const bool render = key != pixmapKey || overdrawMode != overdrawTintApplied || image.isNull();
    pixmapKey = key;
    if (render) {
        QPixmap pixmap;
        if (turned) {
            image = turned->image;
            pixmap = turned->pixmap;
        } else {
            if (!LoadImageFile(imageFileName, image, texture.flip_horizontal(),
                               texture.flip_vertical())) {
                if (mapView && mapView->claimMissingImageReport(imageFileName)) {
                    QMessageBox box(QMessageBox::Warning, QObject::tr("Duskwirel Editor Error"),
                                    QObject::tr("Warning: Cannot load image for prop:")
                                        + imageFileName);
                    box.exec();
                }
            } else if (shared && GetCachedPixmap(key, pixmap, image)) {
                // Kept before the overdraw tint is applied, so that the picture serves tiles in
                // both modes; the tint is put on afresh below.
                TurnedImages::keep(*shared, orientation,
                                   { chosen, matched, imageFileName, key, image, pixmap });
            }
            // Needed when there is no shared definition: the test above then stops before it asks
            // for the pixmap.
            if (pixmap.isNull() && !image.isNull())
                GetCachedPixmap(key, pixmap, image);
        }
        if (!pixmap.isNull() && overdrawMode)
            pixmap = overdrawTint(pixmap);
        setPixmap(pixmap);
        overdrawTintApplied = overdrawMode;
    }

    // Held, so that no other definition can take its address while the tile takes it as drawn.
    drawnDef = shared && !image.isNull() ? *shared : nullptr;
    // setPosition() checks these to tell whether the picture can stay. A null drawnDef, left by a
    // missing image, sends it back to refresh() to look again.
    drawnView = chosen;
    drawnOrientation = orientation;
    placeView(view);
}

// placeImage() and the badge offset read the image and subCellPosition, so both must be current.
// The index is told last, once offset and depth are final.
void Tile::placeView(const ruravor::PropView &view)
{
    placeImage(view);
    const double height = view.render().bounds().height();
    // A height of 2 at level 0 gives about 2 * -40 - 16 = -96.
    badgeOffsetY = (height + subCellPosition.y) * (-kCellEdge) * 0.894427191 - 16;
    if (badge)
        badge->setOffset(0, badgeOffsetY);
    updateDepth(view);
    MapItemIndex::itemChanged(this);
}

void Tile::placeImage(const ruravor::PropView &view)
{
    const double S = 0.4472908525;
    const double C = 0.8943885605;
    const double K = kCellEdge;
    const ruravor::Render &render = view.render();
    const double w = view.grid_data().width();
    const double d = view.grid_data().depth();
    // 0.5 * (w - 1) moves from the first cell to the middle of the footprint. A prop 2 wide and 1
    // deep, with no other offsets, has A = 0.5 and B = 0, so its picture shifts about 20 left and
    // 10 down before its height and the image's own offset count.
    const double A = subCellPosition.x + render.offset().x() + 0.5 * (w - 1);
    const double B = subCellPosition.z + render.offset().z() + 0.5 * (d - 1);
    const double H = subCellPosition.y + render.offset().y() + 0.5 * render.bounds().height();
    QPointF offset((B - A) * C * K, A * S * K + B * S * K - H * K * 0.894427191);
    offset += GetPropImageOffset(view, image);
    imageOffset = offset;
    setOffset(offset);
}

void Tile::updateDepth(const ruravor::PropView &view)
{
    if (propDef && propDef->ui_group() == "Lights") {
        setZValue(999999);
        return;
    }
    const float K = float(kCellEdge);
    const ruravor::Render &render = view.render();
    const double w = view.grid_data().width();
    const double d = view.grid_data().depth();
    // The terms are rounded to float one by one before they are added, so regrouping them can
    // change the last digits and with them the truncated z.
    const float px =
        float(position.x * K) + float(0.5 * (w - 1) * K) + float(render.offset().x() * K);
    const float py = (float(position.y * K) + float(render.offset().y() * K)
                      + float(0.5 * render.bounds().height() * K))
        * 0.81649658f;
    const float pz =
        float(position.z * K) + float(0.5 * (d - 1) * K) + float(render.offset().z() * K);
    // The normal points to negative x, y and z, so the distance falls as a prop moves up any axis,
    // and its negation below rises. At x = 1, with a footprint of 1 by 1 and all else 0, px is
    // 44.721, the distance about -27.39 and z 27.
    const float distance =
        QVector3D(px, py, pz)
            .distanceToPlane(QVector3D(0, 0, 0), QVector3D(-0.6123726f, -0.5f, -0.6123721f));
    // Puts the floor layers beneath the others: the same prop on the ground layer gets -(-27.39 +
    // 30000), truncated to -29972. Layers not named here have no bias.
    double bias = 0;
    if (mapLayer == ruravor::MAPLAYER_UNDERFLOOR)
        bias = 40000;
    else if (mapLayer == ruravor::MAPLAYER_GROUND)
        bias = 30000;
    else if (mapLayer == ruravor::MAPLAYER_GROUNDDECO)
        bias = 20000;
    const double depth = -(double(distance) + bias);
    // Content files may hold any float: saturate rather than overflow.
    int z = 0;
    // An infinite depth or one that is not a number leaves z at 0, as casting such a value to int
    // is undefined.
    if (std::isfinite(depth))
        z = int(qBound(-2147483647.0, std::trunc(depth), 2147483647.0));
    setZValue(z);
    badgeOnTop = true;
    if (badge)
        badge->setZValue(999999);
}

void Tile::setPosition(double x, double y, double z, bool deferRefresh)
{
    position = QVector3(x, y, z);
    const double ix = std::trunc(x);
    const double iz = std::trunc(z);
    // The part within a cell goes into the image offset: x = 3.25 leaves 0.25, and x = -1.25
    // leaves -0.25, as trunc() rounds toward zero. The height is kept whole.
    subCellPosition = QVector3(x - ix, y, z - iz);
    if (mapView) {
        cellOrigin = MapView::cellOrigin(position);
        setPos(cellOrigin);
        MapItemIndex::itemChanged(this);
        // A null rectangle stands for the whole scene, so a moved light has more than the tile's
        // own bounds drawn again.
        if (owner && owner->instanceData() && owner->instanceData()->has_light() && scene())
            scene()->invalidate(QRectF(), QGraphicsScene::AllLayers);
    }
    if (deferRefresh)
        return;
    // A move keeps the picture drawn: only its place and depth follow.
    if (drawnDef && drawnDef.get() == propDef && drawnOrientation == orientation && renderEnabled
        && overdrawTintApplied == overdrawMode && drawnView < propDef->views_size())
        placeView(propDef->views(drawnView));
    else
        refresh();
}

// With the refresh deferred, drawnOrientation still names the old turn, so the next setPosition()
// that does not defer redraws the tile instead of just placing it.
void Tile::setOrientation(int o, bool deferRefresh)
{
    orientation = o;
    if (!deferRefresh)
        refresh();
}

void Tile::setOverdrawMode(bool on)
{
    if (on == overdrawMode)
        return;
    overdrawMode = on;
    // The mode now differs from overdrawTintApplied, which makes refresh() build the pixmap again
    // although its key is the same.
    refresh();
}

void Tile::setWarningBadgeVisible(bool visible)
{
    if (visible)
        joinBadge();
    if (badge)
        badge->setVisible(visible);
}

void Tile::setHighlightState(int state)
{
    // Only the states with a colour draw differently.
    if (GetHighlightColor(QColor(0, 0, 0, 0), state).alpha() == 0)
        state = 0;
    if (state == highlight)
        return;
    highlight = state;
    update();
}

void Tile::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (highlight == 0) {
        QGraphicsPixmapItem::paint(painter, option, widget);
        return;
    }
    // The qualified call draws the plain picture; an unqualified paint() would come back here
    // without end.
    DrawHighlighted(painter, highlight, boundingRect(),
                    [&](QPainter *into) { QGraphicsPixmapItem::paint(into, option, widget); });
}

QSize Tile::getOpaqueImageSize() const
{
    return TextureImage::opaqueSize(image);
}

// Goes by the loaded image, not the tinted pixmap. With the cell origin at x = 400 and an image
// offset of -20.5, x = 385 gives 5.5 and so column 5. Pixels of alpha 14 or less count as
// transparent.
bool Tile::isOpaqueAt(int x, int y) const
{
    const double column = std::trunc(double(x - cellOrigin.x()) - imageOffset.x());
    const double row = std::trunc(double(y - cellOrigin.y()) - imageOffset.y());
    if (column < 0 || row < 0 || column >= image.width() || row >= image.height())
        return false;
    return qAlpha(image.pixel(int(column), int(row))) > 14;
}

Tile *Tile::clone() const
{
    // Made with rendering off, so that the constructor draws nothing and the setPosition() below
    // draws once, with view and mode set. Orientation and layer come from the owner, not from this
    // tile. The copy is in no scene and belongs to the caller.
    auto *copy = new Tile(owner, false, nullptr);
    copy->mapView = mapView;
    copy->renderEnabled = renderEnabled;
    copy->overdrawMode = overdrawMode;
    copy->setPosition(position.x, position.y, position.z, false);
    return copy;
}

void Tile::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // An ignored press goes on to what lies beneath, and the tile does not become the mouse
    // grabber.
    event->ignore();
}

void Tile::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    event->ignore();
}

void Tile::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->ignore();
}
