#pragma once

#include "propertybrowser/qvector3.h"
#include "ruravor.pb.h"

#include <memory>

#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QStringList>

class MapView;
class QGraphicsPixmapItem;
class QStandardItem;
class Tile;

// One prop or actor placed in a scene: it owns its message, the view of its definition for
// its orientation and the tile that draws it. The definition is shared, so a content refresh
// that rebuilds the model never leaves an instance with a dead one.
class PropInstance
{
public:
    using PropDefPtr = std::shared_ptr<const ruravor::PropDef>;

    // The identifiers of the two definitions the scene draws its actors with.
    static constexpr const char *PlayerIconPropDefId = "chars_icon_playerIcon";
    static constexpr const char *PlayerSpawnerPropDefId = "system_spawner_playerSpawner";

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
    ~PropInstance();
    PropInstance(const PropInstance &) = delete;
    PropInstance &operator=(const PropInstance &) = delete;

    // A definition can be placed only when it has at least one view.
    static bool isPlaceable(const ruravor::PropDef *propDef);
    // The layer the editor shows a prop on. The map tells actors, regions and route nodes
    // from props by their items' layers: an actor is on the character layer, and a prop
    // whose definition names the character, region or route layer is shown with the props.
    // The definition keeps its layer.
    static int editorLayer(const ruravor::PropDef &propDef, bool actor);
    static PropDefPtr sharedPropDef(const ruravor::PropDef *propDef);

    // A copy of what is stored: an unnamed actor stays unnamed.
    PropInstance *clone(bool keepIdRef, bool isActor) const;
    // Placing an unnamed actor names it for display; the stored actor keeps its empty name, so
    // an unchanged scene saves as it was read.
    void keepStoredName(const ruravor::PropInstance &stored);
    void setMapView(MapView *view);
    void setUniqueId(int id);
    void setPosition(QVector3 position, bool skipTileRefresh);
    void setGridPoint(const QVector3 &position);
    // A turn: an orientation the definition has no view for falls back to one it has.
    void setOrientation(int orientation);
    // Gives back an orientation the instance had, kept even without a view of its own.
    void restoreOrientation(int orientation);
    // A null or viewless definition is refused and the old one kept; false then. The instance
    // keeps the identifier it refers to: only setPropDefId changes that.
    bool setPropDef(PropDefPtr propDef);
    // Points the instance at another definition identifier (a renamed definition).
    void setPropDefId(const QString &identifier);
    void setLOD(int level, bool skipDisplayUpdate);
    void setDimState(int state);
    void setHighlightState(int state);
    void updateCoverIndicators(bool show);
    ruravor::PropView getPropViewForOrientation(int orientation);
    QStringList getTags() const;
    bool getFxScript() const;
    QPair<int, int> getFootprintSize() const;

    bool isActor = false;
    bool isPlayerSpawner = false;
    PropDefPtr propDef;
    ruravor::PropView propView;
    ruravor::PropInstance *instanceData = nullptr;
    QString contentPackId;
    int mapLayer = 0;
    int uniqueId = 0;
    // The identifier of the definition, as the stored name holds it: what every lookup of the
    // definition uses.
    QString propDefId;
    // The family of the definition's image: for display and grouping only.
    QString familyName;
    QString displayName;
    int orientation = ruravor::ORIENTATION_S;
    int lod = 0;
    QVector3 position;
    QPoint sceneAnchor;
    MapView *mapView = nullptr;
    Tile *tile = nullptr;
    QStandardItem *contentsRow = nullptr;
    QStandardItem *interactableRow = nullptr;
    QList<QGraphicsPixmapItem *> coverIndicators;

private:
    void init(PropDefPtr def, const QString &packId, const ruravor::PropInstance *stored,
              ruravor::PropInstance *taken, bool keepIdRef, bool actor,
              const ruravor::CharacterInstance *characterInstance, const QString &definitionId);
    void construct(const ruravor::PropInstance *stored, ruravor::PropInstance *taken,
                   bool keepIdRef, const ruravor::CharacterInstance *characterInstance,
                   const QString &definitionId);
    void applyActorNaming(const QString &nameToCheck);
    void writeOrientation(int value);
    // The view drawn for an orientation: its own, the opposite one, or the first.
    const ruravor::PropView *viewShownFor(int orientation) const;
    ruravor::PropView keptOrientationView() const;
    // The tile draws the view chosen in propView.
    void showView();
};
