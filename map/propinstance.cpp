/*
 * Keeps a placed object's data and the tile that draws it on a map view in step. The setters
 * change the inherited data first and then pass the result to the tile or to the view. An instance
 * without a view has no shown tile, so its data changes alone. Turns go through propView: the base
 * class picks the view for an orientation, and the tile then draws that view's orientation.
 */
#include "propinstance.h"

#include "commandcontext.h"
#include "maphighlight.h"
#include "mapview.h"
#include "scenedocument.h"
#include "tile.h"

namespace {

// Only a new actor without a character joins a team: the others skip the scene's team list.
PlacedObject::Placement placementInScene(bool joinsTeam)
{
    // Without a current scene the placement is returned as it was constructed.
    PlacedObject::Placement placement;
    if (SceneDocument *scene = CommandContext::scene()) {
        placement.playerSpawner = scene->playerSpawnerPropDef;
        const QStringList teams = joinsTeam ? scene->getTeamNames() : QStringList();
        if (!teams.isEmpty())
            placement.firstTeam = teams.first();
    }
    return placement;
}

} // namespace

PropInstance::PropInstance(PropDefPtr def, const QString &packId,
                           const ruravor::PropInstance *stored, bool keepIdRef, bool actor,
                           const ruravor::CharacterInstance *characterInstance,
                           const QString &definitionId)
    : PlacedObject(std::move(def), packId, stored, nullptr, keepIdRef, actor, characterInstance,
                   definitionId, placementInScene(!stored && actor && !characterInstance))
{
}

// stored goes to the base twice, once to be read and once to be emptied. No character can be given
// here, so the team test needs only the other two conditions.
PropInstance::PropInstance(PropDefPtr def, const QString &packId, ruravor::PropInstance *stored,
                           TakeStored, bool keepIdRef, bool actor)
    : PlacedObject(std::move(def), packId, stored, stored, keepIdRef, actor, nullptr, QString(),
                   placementInScene(!stored && actor))
{
}

PropInstance::PropInstance(const ruravor::PropDef *def, const QString &packId,
                           const ruravor::PropInstance *stored, bool keepIdRef, bool actor,
                           const ruravor::CharacterInstance *characterInstance,
                           const QString &definitionId)
    : PropInstance(sharedPropDef(def), packId, stored, keepIdRef, actor, characterInstance,
                   definitionId)
{
}

PropInstance::~PropInstance()
{
    // Only an instance placed on a view can be in its selection or hover; a copy an undo step
    // holds never was, and thousands of those go at once.
    MapView::mapObjectGone(this, mapView != nullptr);
    // The inherited data still exists while this body runs; the base destructor comes after it. An
    // instance without a view gives back a parked tile instead.
    if (mapView)
        mapView->dropTile(this);
    else
        MapView::releaseParkedTile(this);
}

Tile *PropInstance::shownTile() const
{
    return mapView ? mapView->tileOf(this) : nullptr;
}

PropInstance *PropInstance::clone(bool keepIdRef, bool actor) const
{
    if (!instanceData)
        return nullptr;
    // The constructor reads from this local copy, which is gone on return, so the new instance
    // must hold data of its own. The caller gets a bare pointer to an instance that is on no view.
    const ruravor::PropInstance copy(*instanceData);
    auto *instance = new PropInstance(propDef, contentPackId, &copy, keepIdRef, actor, nullptr);
    if (instance->instanceData)
        instance->keepStoredName(copy);
    return instance;
}

void PropInstance::setMapView(MapView *view)
{
    // Going on with the same view would drop a tile that is still wanted.
    if (view == mapView)
        return;
    // The old view's items of it go with it.
    if (mapView)
        mapView->dropTile(this);
    mapView = view;
}

void PropInstance::setUniqueId(int id)
{
    // Read before the base overwrites it: the view needs the old number as well as the new one.
    const int oldId = uniqueId;
    PlacedObject::setUniqueId(id);
    if (mapView)
        mapView->renumberTile(this, oldId);
}

void PropInstance::setPosition(QVector3 value, bool skipTileRefresh)
{
    if (!instanceData)
        return;
    setGridPoint(value);
    // The view depends on the orientation and the definition only, which keep it current.
    if (Tile *tile = shownTile())
        tile->setPosition(value.x, value.y, value.z, skipTileRefresh);
}

void PropInstance::setOrientation(int value)
{
    // Applying the orientation the instance already has only draws it again.
    if (turnTo(value))
        showView();
}

void PropInstance::restoreOrientation(int value)
{
    if (turnBackTo(value))
        showView();
}

bool PropInstance::setPropDef(PropDefPtr def)
{
    // A refused definition leaves the tile as it was.
    if (!replacePropDef(std::move(def)))
        return false;
    if (Tile *tile = shownTile()) {
        // The tile refers to the definition without sharing it, so it must be pointed at the new
        // one.
        tile->propDef = propDef.get();
        tile->setMapLayer(mapLayer);
    }
    // Same number, new definition: this picks the view again among those the new definition has,
    // and redraws the tile.
    setOrientation(orientation);
    return true;
}

void PropInstance::setLOD(int level, bool skipDisplayUpdate)
{
    // Written first, so that the view finds the new level. skipDisplayUpdate holds back the second
    // call only; the view hears of the change either way.
    writeLod(level);
    if (mapView)
        mapView->propLodChanged(this);
    if (!skipDisplayUpdate && mapView)
        mapView->showLevelOfDetail(this);
}

void PropInstance::setDimState(int state)
{
    // The state is not stored here: with no tile it is dropped.
    Tile *tile = shownTile();
    if (!tile)
        return;
    SetGraphicsItemOpacity(tile, state);
    tile->setBadgeDimState(state);
}

void PropInstance::setHighlightState(int state)
{
    Tile *tile = shownTile();
    if (!tile)
        return;
    ApplyHighlightEffect(tile, state);
    tile->setBadgeHighlightState(state);
}

void PropInstance::updateCoverIndicators(bool show)
{
    if (mapView)
        mapView->updateCoverMarkers(this, show);
}

void PropInstance::showPlacement()
{
    Tile *tile = shownTile();
    if (!tile)
        return;
    // The orientation of the chosen view, which can differ from the stored one after a fallback.
    const int shown = propView.orientation();
    const bool turned = tile->orientation != shown;
    // When the tile must turn as well, the move skips its refresh, as setOrientation() follows at
    // once.
    if (tile->getPosition() != position)
        tile->setPosition(position.x, position.y, position.z, turned);
    if (turned)
        tile->setOrientation(shown, false);
}

void PropInstance::showView()
{
    if (Tile *tile = shownTile())
        tile->setOrientation(propView.orientation(), false);
}
