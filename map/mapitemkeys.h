#pragma once

#include <QString>

class QGraphicsItem;

// Data keys that lead from a map item back to the object it stands for. Every reader goes
// through these helpers, so the owner pointer is written and read one way only.
namespace MapItemKeys {
constexpr int Owner = 34;
constexpr int Layer = 35;
constexpr int UniqueId = 36;
constexpr int HoverText = 38;

void setOwner(QGraphicsItem *item, void *owner);
// Null for an item without an owner (no key, a variant that is no pointer, a null pointer).
void *owner(const QGraphicsItem *item);
void setLayer(QGraphicsItem *item, int layer);
// 0 for an item without the key.
int layer(const QGraphicsItem *item);
void setUniqueId(QGraphicsItem *item, int id);
// -1 for an item without the key.
int uniqueId(const QGraphicsItem *item);
void setHoverText(QGraphicsItem *item, const QString &text);
QString hoverText(const QGraphicsItem *item);
} // namespace MapItemKeys
