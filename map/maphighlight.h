#pragma once

#include <functional>

#include <QColor>

class QGraphicsItem;
class QGraphicsScene;
class QPainter;
class QRectF;

// Highlight states: 0 normal, 1 hovered, 2 selected, 3 hovered and selected, 4 red.
QColor GetHighlightColor(const QColor &normal, int state);
// Gives the item a colourize effect of the state's colour, or removes its effect; a tile takes
// the state and draws it itself, as the effect would show it (the tile alone, not its children).
void ApplyHighlightEffect(QGraphicsItem *item, int state);
// The state ApplyHighlightEffect gave the item; 0 for none.
int HighlightStateOf(const QGraphicsItem *item);
// Draws what drawSource paints within bounds (in the painter's coordinates) as the colourize
// effect of the state shows it, over the part of it in view; state 0 draws it as it is.
void DrawHighlighted(QPainter *painter, int state, const QRectF &bounds,
                     const std::function<void(QPainter *)> &drawSource);
// Takes the scene's highlighted items out of its index under their present bounds, to be
// indexed again under the new ones: before the view's zoom changes them.
void ReleaseHighlightsFromIndex(const QGraphicsScene *scene);
// Dim state 0: opaque, 1: dimmed to 0.15; other states leave the opacity alone.
double DimmedOpacity(int state, double opacity);
void SetGraphicsItemOpacity(QGraphicsItem *item, int state);
// Hands the state to the object behind a map item (prop or actor, region, path node).
void HighlightMapItem(QGraphicsItem *item, int state);
