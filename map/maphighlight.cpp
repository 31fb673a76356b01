#include "maphighlight.h"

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

void SetGraphicsItemOpacity(QGraphicsItem *item, int state)
{
    if (!item)
        return;
    if (state == 0)
        item->setOpacity(1.0);
    else if (state == 1)
        item->setOpacity(0.15);
}

void HighlightMapItem(QGraphicsItem *item, int state)
{
    Q_UNUSED(item);
    Q_UNUSED(state);
}
