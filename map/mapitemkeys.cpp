#include "mapitemkeys.h"

#include "tile.h"

#include <QGraphicsItem>
#include <QVariant>

namespace MapItemKeys {

namespace {

// A prop's tile and a held copy's item are the map's many items, and every edit reads their
// keys: they answer from their own members, which are set with the keys and change with them,
// rather than through QGraphicsItem::data's lookup in one store shared by every item. A tile
// keeps its number so with or without an owner.
const Tile *ownedTile(const QGraphicsItem *item)
{
    if (item->type() != Tile::Type)
        return nullptr;
    const auto *tile = static_cast<const Tile *>(item);
    return tile->owner ? tile : nullptr;
}

} // namespace

void setOwner(QGraphicsItem *item, void *owner)
{
    if (item)
        item->setData(Owner, QVariant::fromValue(owner));
}

void *owner(const QGraphicsItem *item)
{
    if (!item)
        return nullptr;
    if (const Tile *tile = ownedTile(item))
        return tile->owner;
    const QVariant value = item->data(Owner);
    if (value.metaType().id() == QMetaType::VoidStar)
        return value.value<void *>();
    if (value.canConvert<void *>())
        return value.value<void *>();
    return nullptr;
}

void setLayer(QGraphicsItem *item, int layer)
{
    if (item)
        item->setData(Layer, layer);
}

int layer(const QGraphicsItem *item)
{
    if (!item)
        return 0;
    if (const Tile *tile = ownedTile(item))
        return tile->mapLayer;
    return item->data(Layer).toInt();
}

void setUniqueId(QGraphicsItem *item, int id)
{
    if (!item)
        return;
    if (item->type() == Tile::Type)
        static_cast<Tile *>(item)->keyedId = id;
    else
        item->setData(UniqueId, id);
}

int uniqueId(const QGraphicsItem *item)
{
    if (!item)
        return -1;
    if (item->type() == Tile::Type)
        return static_cast<const Tile *>(item)->keyedId;
    bool ok = false;
    const int id = item->data(UniqueId).toInt(&ok);
    return ok ? id : -1;
}

void setHoverText(QGraphicsItem *item, const QString &text)
{
    if (item)
        item->setData(HoverText, text);
}

QString hoverText(const QGraphicsItem *item)
{
    return item ? item->data(HoverText).toString() : QString();
}

} // namespace MapItemKeys
