#include "mapitemkeys.h"

#include <QGraphicsItem>
#include <QVariant>

namespace MapItemKeys {

void setOwner(QGraphicsItem *item, void *owner)
{
    if (item)
        item->setData(Owner, QVariant::fromValue(owner));
}

void *owner(const QGraphicsItem *item)
{
    if (!item)
        return nullptr;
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
    return item ? item->data(Layer).toInt() : 0;
}

void setUniqueId(QGraphicsItem *item, int id)
{
    if (item)
        item->setData(UniqueId, id);
}

int uniqueId(const QGraphicsItem *item)
{
    if (!item)
        return -1;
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
