#pragma once

#include "heldmapobjects.h"
#include "qvector3.h"

#include <memory>

#include <QList>

namespace ruravor {
class TsTriggerDef;
}

// What Copy and Cut hold for a paste into any scene: copies of map objects (on no scene), the
// map cell the view was centred on when they were copied, and copied triggers as stored. The
// window owns one and registers it; without one (command line, tests) nothing is held.
class MapClipboard
{
public:
    MapClipboard() = default;
    ~MapClipboard();
    MapClipboard(const MapClipboard &) = delete;
    MapClipboard &operator=(const MapClipboard &) = delete;

    static MapClipboard *instance();
    // Registers the clipboard; null unregisters it. Not owned.
    static void setInstance(MapClipboard *clipboard);

    HeldMapObjects &props() { return m_props; }
    const HeldMapObjects &props() const { return m_props; }
    QVector3 origin() const { return m_origin; }
    void setOrigin(const QVector3 &origin) { m_origin = origin; }
    // The map objects and their origin go; the triggers stay.
    void clearProps();
    QList<std::shared_ptr<const ruravor::TsTriggerDef>> &triggers() { return m_triggers; }

private:
    HeldMapObjects m_props;
    QVector3 m_origin;
    QList<std::shared_ptr<const ruravor::TsTriggerDef>> m_triggers;
};
