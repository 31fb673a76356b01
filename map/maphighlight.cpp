#include "maphighlight.h"

#include "mapitemkeys.h"
#include "mapview.h"
#include "propinstance.h"
#include "tile.h"

#include <QGraphicsColorizeEffect>
#include <QGraphicsItem>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSet>

QColor GetHighlightColor(const QColor &normal, int state)
{
    switch (state) {
    case 1:
        return QColor(0, 0, 210, 255);
    case 2:
        return QColor(0, 140, 0, 255);
    case 3:
        return QColor(0, 220, 0, 255);
    case 4:
        return QColor(192, 0, 0, 255);
    default:
        return normal;
    }
}

namespace {

// What drawSource paints into the device area (device pixels), in the colour: each pixel's
// grey screened with the colour, under the pixel's own alpha, as the colourize effect shows
// it.
void drawColourized(QPainter *painter, const QColor &colour, const QRect &area,
                    const std::function<void(QPainter *)> &drawSource)
{
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter source(&image);
        source.setRenderHints(painter->renderHints());
        // The effect renders its source with the item's opacity and draws the result with it
        // again: a dimmed highlight shows as it always has.
        source.setOpacity(painter->opacity());
        source.setWorldTransform(painter->worldTransform()
                                 * QTransform::fromTranslate(-area.left(), -area.top()));
        drawSource(&source);
    }
    const QImage alpha = image;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    {
        QPainter tint(&image);
        tint.setCompositionMode(QPainter::CompositionMode_Screen);
        tint.fillRect(image.rect(), colour);
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tint.drawImage(0, 0, alpha);
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawImage(area.topLeft(), image);
    painter->restore();
}

// The part of the device pixels of bounds that the painter can show: its device and clip.
// Null without a device.
QRect shownPart(const QPainter *painter, const QRect &bounds)
{
    const QPaintDevice *device = painter->device();
    if (!device)
        return QRect();
    QRect shown(0, 0, device->width(), device->height());
    if (painter->hasClipping())
        shown &= painter->worldTransform()
                     .mapRect(painter->clipBoundingRect())
                     .toAlignedRect()
                     .adjusted(-1, -1, 1, 1);
    return shown;
}

// The colourize effect, drawn over what the view shows of the item only: an item whose extent
// reaches far beyond the view (a prop typed far away from its badge, say) would otherwise need
// a source image of its whole extent.
//
// An item with an effect is indexed by the scene under its bounds rounded out to the view's
// pixels, but Qt takes it out of the index under its bounds without the effect when the effect
// goes, and under the new rounding when the zoom has changed: the cells of the difference keep
// the item, and once it is deleted the next paint reads freed memory. So the effect hands its
// item back to the index under its own bounds before it goes and before each zoom change.
class MapHighlightEffect : public QGraphicsColorizeEffect
{
public:
    explicit MapHighlightEffect(QGraphicsItem *item)
        : m_item(item)
    {
        live().insert(this);
    }
    ~MapHighlightEffect() override { live().remove(this); }

    // Takes the item out of the scene's index under the bounds it was indexed with.
    void releaseFromIndex() { updateBoundingRect(); }
    QGraphicsItem *item() const { return m_item; }

    static QSet<MapHighlightEffect *> &live()
    {
        static QSet<MapHighlightEffect *> effects;
        return effects;
    }

protected:
    void draw(QPainter *painter) override
    {
        const QRect bounds = sourceBoundingRect(Qt::DeviceCoordinates).toAlignedRect();
        const QRect shown = shownPart(painter, bounds);
        if (shown.isNull() || shown.contains(bounds)) {
            QGraphicsColorizeEffect::draw(painter);
            return;
        }
        const QRect area = bounds & shown;
        if (!area.isEmpty())
            drawColourized(painter, color(), area, [this](QPainter *into) { drawSource(into); });
    }

private:
    QGraphicsItem *m_item;
};

} // namespace

void DrawHighlighted(QPainter *painter, int state, const QRectF &bounds,
                     const std::function<void(QPainter *)> &drawSource)
{
    const QColor colour = GetHighlightColor(QColor(0, 0, 0, 0), state);
    if (colour.alpha() == 0) {
        drawSource(painter);
        return;
    }
    const QRect device = painter->worldTransform().mapRect(bounds).toAlignedRect();
    const QRect area = device & shownPart(painter, device);
    if (!area.isEmpty())
        drawColourized(painter, colour, area, drawSource);
}

void ApplyHighlightEffect(QGraphicsItem *item, int state)
{
    if (!item)
        return;
    // A tile draws its highlight itself: thousands of tiles change state in one step.
    if (auto *tile = qgraphicsitem_cast<Tile *>(item)) {
        tile->setHighlightState(state);
        return;
    }
    const QColor colour = GetHighlightColor(QColor(0, 0, 0, 0), state);
    if (colour.alpha() == 0) {
        if (auto *effect = dynamic_cast<MapHighlightEffect *>(item->graphicsEffect()))
            effect->releaseFromIndex();
        item->setGraphicsEffect(nullptr);
        return;
    }
    // Hovering recolours items constantly: reuse the item's effect rather than rebuild it.
    if (auto *effect = qobject_cast<QGraphicsColorizeEffect *>(item->graphicsEffect())) {
        effect->setColor(colour);
        return;
    }
    auto *effect = new MapHighlightEffect(item);
    effect->setColor(colour);
    item->setGraphicsEffect(effect);
}

int HighlightStateOf(const QGraphicsItem *item)
{
    if (const auto *tile = qgraphicsitem_cast<const Tile *>(item))
        return tile->highlightState();
    const auto *effect =
        item ? qobject_cast<const QGraphicsColorizeEffect *>(item->graphicsEffect()) : nullptr;
    if (!effect)
        return 0;
    for (int state = 1; state <= 4; ++state) {
        if (GetHighlightColor(QColor(), state) == effect->color())
            return state;
    }
    return 0;
}

void ReleaseHighlightsFromIndex(const QGraphicsScene *scene)
{
    for (MapHighlightEffect *effect : std::as_const(MapHighlightEffect::live()))
        if (effect->item()->scene() == scene)
            effect->releaseFromIndex();
}

double DimmedOpacity(int state, double opacity)
{
    if (state == 0)
        return 1.0;
    if (state == 1)
        return 0.15;
    return opacity;
}

void SetGraphicsItemOpacity(QGraphicsItem *item, int state)
{
    if (item)
        item->setOpacity(DimmedOpacity(state, item->opacity()));
}

void HighlightMapItem(QGraphicsItem *item, int state)
{
    if (!item)
        return;
    const int layer = MapItemKeys::layer(item);
    if (layer < 0 || layer > 10)
        return;
    // A tile its view shows takes the state at once: a step highlights thousands.
    if (auto *tile = qgraphicsitem_cast<Tile *>(item)) {
        MapView *view = tile->mapView;
        if (tile->owner && view && tile->scene() && tile->scene() == view->mapScene()
            && view->tileOf(tile->owner) == tile) {
            view->setHighlightState(tile->owner->uniqueId(), state);
            return;
        }
    }
    void *owner = MapItemKeys::owner(item);
    if (!owner)
        return;
    MapView::highlightSceneObject(item, state);
}
