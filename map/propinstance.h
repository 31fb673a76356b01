#pragma once

#include "placedobject.h"

#include <QList>

class MapView;
class QStandardItem;
class Tile;

// One prop or actor placed in a scene: its data, its rows, and the view it is shown on. The
// view makes and keeps the items that draw it; a copy no view shows (an undo step's, one being
// loaded) has none. The definition is shared, so a content refresh that rebuilds the model
// never leaves an instance with a dead one.
class PropInstance : public PlacedObject
{
public:
    // definitionId names the definition a new instance refers to; a stored instance keeps the
    // name it has. A new actor without one refers to the actor definition it is drawn with.
    PropInstance(PropDefPtr propDef, const QString &contentPackId,
                 const ruravor::PropInstance *stored, bool keepIdRef, bool isActor,
                 const ruravor::CharacterInstance *characterInstance,
                 const QString &definitionId = QString());
    // Takes a copy of the definition.
    PropInstance(const ruravor::PropDef *propDef, const QString &contentPackId,
                 const ruravor::PropInstance *stored, bool keepIdRef, bool isActor,
                 const ruravor::CharacterInstance *characterInstance,
                 const QString &definitionId = QString());
    // As the first, but the instance takes stored's content instead of a copy of it: stored is
    // left empty (unless the definition cannot be placed).
    struct TakeStored
    {
    };
    PropInstance(PropDefPtr propDef, const QString &contentPackId, ruravor::PropInstance *stored,
                 TakeStored, bool keepIdRef, bool isActor);
    ~PropInstance() override;

    // A copy of what is stored: an unnamed actor stays unnamed.
    PropInstance *clone(bool keepIdRef, bool isActor) const;
    void setMapView(MapView *view);
    void setUniqueId(int id);
    void setPosition(QVector3 position, bool skipTileRefresh);
    // A turn: an orientation the definition has no view for falls back to one it has.
    void setOrientation(int orientation);
    // Gives back an orientation the instance had, kept even without a view of its own.
    void restoreOrientation(int orientation);
    // A null or viewless definition is refused and the old one kept; false then. The instance
    // keeps the identifier it refers to: only setPropDefId changes that.
    bool setPropDef(PropDefPtr propDef);
    void setLOD(int level, bool skipDisplayUpdate);
    void setDimState(int state);
    void setHighlightState(int state);
    void updateCoverIndicators(bool show);
    // The tile draws the data as it is now: its position and the view of its orientation.
    void showPlacement();
    // The item that draws it on its view; null while no view shows it.
    Tile *shownTile() const;

    MapView *mapView = nullptr;
    // Its tags are counted as a map prop's (SceneDocument::noteMapProp) until the map lets
    // it go.
    bool tagsNoted = false;

private:
    // The tile draws the view chosen in propView.
    void showView();
};
