#pragma once

#include <QColor>

class QGraphicsItem;

// Highlight states: 0 normal, 1 hovered, 2 selected, 3 hovered and selected, 4 red.
QColor GetHighlightColor(const QColor &normal, int state);
// Gives the item a colourize effect of the state's colour, or removes its effect.
void ApplyHighlightEffect(QGraphicsItem *item, int state);
// Dim state 0: opaque, 1: dimmed to 0.15; other states leave the opacity alone.
double DimmedOpacity(int state, double opacity);
void SetGraphicsItemOpacity(QGraphicsItem *item, int state);
// Hands the state to the object behind a map item (prop or actor, region, path node).
void HighlightMapItem(QGraphicsItem *item, int state);
