#pragma once

#include <QColor>

class QGraphicsItem;
class QGraphicsScene;

// Highlight states: 0 normal, 1 hovered, 2 selected, 3 hovered and selected, 4 red.
QColor GetHighlightColor(const QColor &normal, int state);
// Gives the item a colourize effect of the state's colour, or removes its effect.
void ApplyHighlightEffect(QGraphicsItem *item, int state);
// The state ApplyHighlightEffect gave the item; 0 for none.
int HighlightStateOf(const QGraphicsItem *item);
// Takes the scene's highlighted items out of its index under their present bounds, to be
// indexed again under the new ones: before the view's zoom changes them.
void ReleaseHighlightsFromIndex(const QGraphicsScene *scene);
// Dim state 0: opaque, 1: dimmed to 0.15; other states leave the opacity alone.
double DimmedOpacity(int state, double opacity);
void SetGraphicsItemOpacity(QGraphicsItem *item, int state);
// Hands the state to the object behind a map item (prop or actor, region, path node).
void HighlightMapItem(QGraphicsItem *item, int state);
