#include "propinstance.h"

PropInstance::PropInstance(PropDefPtr def, const QString &packId,
                           const ruravor::PropInstance *stored, bool keepIdRef, bool actor,
                           const ruravor::CharacterInstance *characterInstance)
    : isActor(actor)
    , propDef(std::move(def))
    , contentPackId(packId)
{
    construct(stored, keepIdRef, characterInstance);
}

PropInstance::PropInstance(const ruravor::PropDef *def, const QString &packId,
                           const ruravor::PropInstance *stored, bool keepIdRef, bool actor,
                           const ruravor::CharacterInstance *characterInstance)
    : PropInstance(sharedPropDef(def), packId, stored, keepIdRef, actor, characterInstance)
{
}

PropInstance::~PropInstance()
{
    delete instanceData;
}

bool PropInstance::isPlaceable(const ruravor::PropDef *def)
{
    return def && def->views_size() > 0;
}

PropInstance::PropDefPtr PropInstance::sharedPropDef(const ruravor::PropDef *def)
{
    return def ? std::make_shared<const ruravor::PropDef>(*def) : nullptr;
}

void PropInstance::construct(const ruravor::PropInstance *, bool,
                             const ruravor::CharacterInstance *)
{
}

void PropInstance::applyActorNaming(const QString &) { }

void PropInstance::writeOrientation(int) { }

PropInstance *PropInstance::clone(bool, bool) const
{
    return nullptr;
}

void PropInstance::setMapView(MapView *view)
{
    mapView = view;
}

void PropInstance::setUniqueId(int id)
{
    uniqueId = id;
}

void PropInstance::setPosition(QVector3 p, bool)
{
    position = p;
}

void PropInstance::setGridPoint(const QVector3 &p)
{
    position = p;
}

void PropInstance::setOrientation(int o)
{
    orientation = o;
}

bool PropInstance::setPropDef(PropDefPtr)
{
    return false;
}

void PropInstance::setLOD(int level, bool)
{
    lod = level;
}

void PropInstance::setDimState(int) { }

void PropInstance::setHighlightState(int) { }

void PropInstance::updateCoverIndicators(bool) { }

ruravor::PropView PropInstance::getPropViewForOrientation(int)
{
    return ruravor::PropView();
}

QStringList PropInstance::getTags() const
{
    return {};
}

bool PropInstance::getFxScript() const
{
    return false;
}

QPair<int, int> PropInstance::getFootprintSize() const
{
    return { 0, 0 };
}
