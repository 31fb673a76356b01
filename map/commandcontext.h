#pragma once

#include "qvector3.h"
#include "scenemap.h"

#include <memory>
#include <optional>

#include <QColor>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

class EditorWindow;
class HeldMapObjects;
struct MapObjectRef;
class MapView;
class PropInstance;
class QGraphicsItem;
class QGraphicsScene;
class QUndoCommand;
class SceneDocument;
enum class SceneObjectKind;

namespace ruravor {
class PropDef;
}

// The one way map commands reach the window, the open map and the scene. Every call is safe
// without a window or a map: it then does nothing or answers null.
class CommandContext
{
public:
    // The main window while one is registered; never creates one.
    static EditorWindow *window();
    static MapView *mapView();

    static void showItemProperties(QGraphicsItem *item);
    static void showPropInstanceProperties(PropInstance *instance);

    static HeldMapObjects *clipboard();
    static QVector3 clipboardOrigin();
    static void setClipboardOrigin(const QVector3 &origin);
    // The clipboard holds copies of these objects of the map view's scene, with the view's
    // centre as its origin; an empty selection leaves it empty. Neither is an undo step.
    static void copyToClipboard(const QList<MapObjectRef> &objects);
    static void clearClipboard();
    // The grid position at the centre of the map view; none without one.
    static QVector3 viewCentre();
    // What a paste moves the clipboard's objects by: from its origin to the view's centre.
    static QVector3 clipboardOffset();

    // Map item keys: the object behind an item, its map layer and its unique number.
    static void *owner(const QGraphicsItem *item);
    static int layer(const QGraphicsItem *item);
    static int uniqueId(const QGraphicsItem *item);
    static void highlight(QGraphicsItem *item, int state);
    // The map view selects exactly these objects (none: an empty selection); a region alone
    // with regionCorner by its kind icon, which resizes it.
    static void selectObjects(const QList<MapObjectRef> &objects, bool regionCorner = false);
    static bool isLayerDimmed(const QGraphicsItem *item);

    // The open map's item for a unique number; null without a map or when no object has it.
    // With regionCorner, a region's kind icon rather than its anchor.
    static QGraphicsItem *findItem(int uniqueId, bool regionCorner = false);
    // The tile of the placed prop or actor on the scene's map view; null when it shows none.
    static QGraphicsItem *placedObjectItem(int uniqueId);
    // The item is a region's kind icon: moving it resizes the region.
    static bool isRegionCorner(const QGraphicsItem *item);
    // Tells the scene's views that the placed objects among these numbers changed (their
    // position, orientation, level of detail or stored data); other numbers are skipped.
    static void placedObjectsChanged(SceneDocument *scene, const QList<int> &uniqueIds);
    // The scene's placed prop or actor of that number; null without a scene or when none has it.
    static PropInstance *placedProp(SceneDocument *scene, int uniqueId);

    // A definition of the scene's pack model by identifier, as a copy the caller shares;
    // null without a scene or when the model has none (or it has no views, so it cannot be
    // placed).
    static std::shared_ptr<const ruravor::PropDef> findPropDef(const SceneDocument *scene,
                                                               const QString &identifier);

    // The map view of a scene document (null without one), its graphics scene, and the
    // scene point of a grid cell's centre.
    static MapView *sceneMapView(SceneDocument *scene);
    static QGraphicsScene *graphicsScene(MapView *view);
    static QPoint gridToScene(int a, int b);
    // A grid coordinate as a cell: content files may hold any float, so it truncates toward
    // zero, saturates, and NaN gives 0.
    static int toCell(double value);
    // A colour channel stored as 0 to 1 in content files, as 0 to 255, saturating; NaN gives 0.
    static int toColorChannel(double unitValue);
    // The scene point of the cell that holds a grid position (x and z).
    static QPoint cellToScene(const QVector3 &position);
    // Highlight and dim helpers of the map view.
    static QColor highlightColor(const QColor &normal, int state);
    static void applyHighlightEffect(QGraphicsItem *item, int state);
    static void setItemOpacity(QGraphicsItem *item, int state);

    // The unique number of the object behind an item (a tile's badge carries none itself).
    static int objectId(const QGraphicsItem *item);
    // One item per object, in order: an item whose owner came earlier is left out.
    static QList<QGraphicsItem *> oneItemPerObject(const QList<QGraphicsItem *> &items);
    // The objects behind the items, each once, in order: props, actors, regions, route nodes.
    static QList<MapObjectRef> mapObjectsOf(const QList<QGraphicsItem *> &items);
    // The objects selected on the open map, each once, in order; none without a map. A region
    // whose kind icon is selected alone moves by its far corner: regionCorner says so.
    static QList<MapObjectRef> selectedMapObjects(bool *regionCorner = nullptr);
    // The prop or actor behind an item, or null (regions, path nodes, empty instances).
    static PropInstance *propOf(const QGraphicsItem *item);

    // Gives held props and actors their definitions again by identifier, as the scene finds
    // them; one that no longer resolves keeps its definition, and all such names go in one
    // warning.
    static void refreshPropDefs(const SceneDocument *scene, const HeldMapObjects &held);
    // A refresh of every holder of definitions (view, clipboard, commands) between these two
    // calls reports its lost families in one warning at the end.
    static void beginPropDefRefresh();
    static void notePropDefMissing(const QString &identifier);
    static void endPropDefRefresh();

    // What the scene's views need of the map view, by number.
    // The grid position at the centre of the scene's map view; none without one.
    static std::optional<QVector3> sceneViewCentre(SceneDocument *scene);
    // Whether what is named may stand there on the scene's map (MapView::acceptPlacement),
    // and the extent its map then needs; without a map view nothing limits it.
    static bool acceptPlacement(SceneDocument *scene, const QList<SceneMap::Standing> &standings,
                                const QString &what, QRect *extent);
    // The map view selects the object alone (no undo step): a placed object
    // by its tile, a region by its anchor, a route by its nodes. A kind the map does not draw,
    // or an object it does not show, leaves the selection empty.
    static void selectSceneObject(SceneObjectKind kind, int id);
};
