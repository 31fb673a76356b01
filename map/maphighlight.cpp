#include "maphighlight.h"

#include "mapitemkeys.h"
#include "patrolroutenode.h"
#include "propinstance.h"
#include "sceneregion.h"

#include <QGraphicsColorizeEffect>
#include <QGraphicsItem>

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

void ApplyHighlightEffect(QGraphicsItem *item, int state)
{
    if (!item)
        return;
    const QColor colour = GetHighlightColor(QColor(0, 0, 0, 0), state);
    if (colour.alpha() == 0) {
        item->setGraphicsEffect(nullptr);
        return;
    }
    // Hovering recolours items constantly: reuse the item's effect rather than rebuild it.
    if (auto *effect = qobject_cast<QGraphicsColorizeEffect *>(item->graphicsEffect())) {
        effect->setColor(colour);
        return;
    }
    auto *effect = new QGraphicsColorizeEffect;
    effect->setColor(colour);
    item->setGraphicsEffect(effect);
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
    void *owner = MapItemKeys::owner(item);
    if (!owner)
        return;
    if (layer == 6)
        static_cast<SceneRegion *>(owner)->setHighlightState(state);
    else if (layer == 7)
        static_cast<PatrolRouteNode *>(owner)->setHighlightState(state);
    else
        static_cast<PropInstance *>(owner)->setHighlightState(state);
}
