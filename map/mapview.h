#pragma once

#include "mapobjectedits.h"
#include "qvector3.h"
#include "scenemap.h"
#include "sceneviewlink.h"

#include <array>
#include <memory>
#include <vector>

#include <QGraphicsView>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>

class ActiveFileInfoWidget;
class HeldMapObjects;
class MapItemIndex;
class MapSelection;
class PropInstance;
class SceneDocument;
class RegionItems;
class RouteData;
class RouteNodeItems;
class SceneModel;
enum class SceneObjectKind;
class Tile;
class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QGraphicsPolygonItem;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QLabel;

// The isometric map of the open scene: tiles of placed props and actors, the scene document's
// regions and route nodes, and the view's own outlines. Shows the props its map holds.
class MapView : public QGraphicsView, public SceneViewLink
{
    Q_OBJECT

public:
    // document: the scene whose map the view shows, which it follows and pushes its steps on;
    // null for a view of a map of its own, with no scene.
    explicit MapView(QWidget *parent = nullptr, SceneDocument *document = nullptr);
    ~MapView() override;

    // Graphics item type of a tile.
    static constexpr int TileType = 65537;
    // Map layers (the schema's MapLayer values) the view treats apart.
    static constexpr int LayerCount = 13;

    // --- Grid, zoom, bounds ---
    static QPoint gridToScene(int x, int z);
    static QVector3 sceneToGridCell(const QPoint &scenePoint);
    // The outline of the cells of an extent (x from left to right, z from top to bottom), in
    // scene coordinates, as the view draws it behind the map.
    static QPolygonF extentOutline(const QRect &extent);
    // The parts of that outline's edges inside a rectangle of the scene.
    static QVector<QLineF> extentOutlineIn(const QRect &extent, const QRectF &rect);
    QVector3 getViewCenterGridPosition() const;
    void centerMap();
    void recalculateMapBounds();
    void initializeMap();

    // --- The map's data ---
    SceneMap *sceneMap() const { return m_map; }
    // The scene the view shows; null for a view of a map of its own.
    SceneDocument *sceneDocument() const;
    // The pack the scene is edited in (SceneDocument::activePackId); empty for a view of a map
    // of its own.
    QString activePackId() const;
    // The cells the map covers (SceneMap::extent).
    QRect mapExtent() const;
    // How far above or below the ground a placement may put a prop, in cells.
    static constexpr int MaxHeight = 256;
    bool onMap(const QVector3 &position) const;
    // Whether every cell the selected objects need, moved by offset, stays on the map
    // (SceneMap::cellsNeeded); those already off it may move anywhere.
    bool selectionStaysOnMap(const QVector3 &offset) const;
    // The objects selected here, each once, in order. A region whose kind icon is selected
    // alone moves by its far corner: regionCorner says so.
    QList<MapObjectRef> selectedObjects(bool *regionCorner = nullptr) const;
    // Whether what is named may stand there: yes when every cell it needs is on the map; off
    // it, the user is asked to make the map larger. Never beyond MaxMapSide cells on a side
    // (referencechecks.h), nor beyond MaxHeight. extent hears the extent the map needs for
    // them (the one it has when they are on it): the step that places them sets it.
    bool acceptPlacement(const QList<SceneMap::Standing> &standings, const QString &what,
                         QRect *extent = nullptr);
    void positionCompass();
    void positionFileInfoWidget();
    void scaleView(double factor);
    bool isOverdrawMode() const { return m_overdrawMode; }

    // --- The items of placed props and actors (mapviewtiles.cpp) ---
    // The view makes the items that draw a prop or an actor when it shows it, keeps them by the
    // object's unique number and frees them when the object leaves it.
    Tile *tileFor(int id) const { return m_tiles.value(id); }
    // The prop or actor a tile of any view draws; null for any other item.
    static PropInstance *propInstanceOf(const QGraphicsItem *item);
    // The instance's tile on this view; null when this view does not show it.
    Tile *tileOf(const PropInstance *instance) const;
    // Shows the instance on this view (its tile made once, in the scene; a parked tile shown
    // again), drawn as its data and the view's states are now; null for an instance without
    // data, which cannot be drawn. Another view showing it lets it go. An instance no model
    // registers stays on show until dropTile: nothing tells the view that it goes.
    Tile *showTile(PropInstance *instance);
    // The instance leaves this view: its tile and cover markers are freed.
    void dropTile(PropInstance *instance);
    // The instance leaves this view for an undo step that may put it back: its tile stays in
    // the scene, hidden and out of the view's tiles, until showTile shows it again or the
    // instance is freed. Taking thousands of tiles out of the scene costs more than the rest
    // of such a step.
    void parkTile(PropInstance *instance);
    // As parkTile, the instance's tile given.
    void parkTile(PropInstance *instance, Tile *tile);
    // What the view shows of a placed object, by its number; nothing for one it does not show.
    // Dim state 0 opaque, 1 dimmed; highlight states as HighlightMapItem takes them.
    void setDimState(int id, int state);
    void setHighlightState(int id, int state);
    // The opacity and highlight the view gives the object's tile; -1 when it shows none.
    double shownOpacity(int id) const;
    int shownHighlight(int id) const;
    // The object's tile and badge take its hover text anew (its name, team or pack changed).
    void renewHoverText(int id);
    // Cover markers on every prop of the view that gives cover, and on those shown later.
    void setCoverShown(bool show);
    bool coverShown() const { return m_coverShown; }
    // The cover markers the view shows for the object.
    int coverMarkerCount(int id) const { return int(m_coverMarkers.value(id).size()); }
    // The scene point of the cell that holds a grid position.
    static QPoint cellOrigin(const QVector3 &position);

    // --- The items of the scene's regions and route nodes (mapviewregions.cpp) ---
    // The view of the scene's map draws each region and route node the watched model
    // registers, keeps the items by the object's number and frees them when the object leaves
    // the model. Null when this view does not draw that object.
    const RegionItems *regionItems(int id) const { return m_regionItems.value(id); }
    const RouteNodeItems *routeNodeItems(int id) const { return m_nodeItems.value(id); }
    // Draws the registered regions and route nodes this view does not draw yet, when it is
    // the scene's map view: for a view that became it after it started watching the model.
    void showSceneObjects();
    // SceneViewLink: watches the model and shows what it holds; a tile, region anchor or route
    // node icon by number.
    void showScene(SceneModel *model) override;
    QGraphicsItem *itemForId(int uniqueId) const override;
    // Gives the state to the items of the object the item draws (a prop's tile and badge, a
    // region's or route node's items), on the view whose scene holds it.
    static void highlightSceneObject(QGraphicsItem *item, int state);

    // --- Contents and selection display ---
    // Shows a prop the map holds at position (orientation -1: its own), dimmed as its layer
    // and level of detail are; the scene document registers it (SceneDocument::placeMapProp).
    void showPropInstance(PropInstance *instance, const QVector3 &position, int orientation);
    // Shows every prop the map holds that this view does not show yet, then fits the view
    // to the map: for a view made over a map placed before it.
    void showMap();
    // The item the mouse picks at the point (the hover item): the topmost item that stands
    // for a map object on a shown layer and whose shape holds the point.
    QGraphicsItem *itemAtScenePoint(const QPointF &point);

    // --- The selection (mapviewselection.cpp): view state, never an undo step ---
    // The objects selected here by kind and number; the view marks their items as it changes,
    // whoever changes it.
    MapSelection *selection() const { return m_selection; }
    // The items the view marks as selected, one per object, in the selection's order.
    const QList<QGraphicsItem *> &selectedItems() const { return m_selectedItems; }
    // Exactly the objects of these items are selected (a region by its kind icon alone is
    // selected by its far corner).
    void selectItems(const QList<QGraphicsItem *> &items);
    void clearSelection() { selectItems({}); }
    // The item's object joins the selection unless it is in it.
    void addToSelection(QGraphicsItem *item);
    // The objects under the cursor (a click) or inside the area outline join the selection;
    // with toggle, those already selected leave it instead.
    void selectAtCursorOrArea(bool toggle);
    // Exactly these objects are selected, by the items this view draws for them; an object it
    // does not draw is left out.
    void selectObjects(const QList<MapObjectRef> &objects, bool regionCorner = false);
    // The same pick made through the scene's own item lookup, without the view's grid.
    QGraphicsItem *sceneItemAt(const QPointF &point);
    void restoreItemHighlight(QGraphicsItem *item);
    QList<QGraphicsItem *> itemsInSelectionArea() const;
    PropInstance *propInstanceOfItem(QGraphicsItem *item) const;
    void showSelectionArea();
    void updateSelectionBoxes(bool show);
    // The route new path nodes go to: view state, never an undo step. Null for a new route at
    // the next node; the view lets go of it when the model says the route goes.
    RouteData *activePatrolRoute() const;
    void setActivePatrolRoute(RouteData *route);

    // --- Layers, level of detail, overdraw ---
    void toggleLayerVisibility(int layer);
    void setLayerState(int layer, int state);
    void applyLodVisibility();
    void cycleLodMode();
    void setOverdrawMode(bool on);

    // --- Loading ---
    // For a view of a map of its own (no scene): the map read and placed into it, then shown;
    // a box tells why when it cannot be opened. A scene's map is opened, and saved, by its
    // document.
    bool loadMap(const QString &path, const QString &contentPackId);

    // --- Editing input ---
    bool updateHover(int x, int y);
    void beginLeftPress();
    void dragStep();
    void endLeftPress();
    // A step moving the selection by offset, unless that takes a prop off the map.
    void moveSelection(const QVector3 &offset);
    void rotateSelection(int orientation);
    // The prop leaves the map: the model tells the views and docks of one it registers; one it
    // does not register leaves this view at once. An actor stays the scene's: it only leaves
    // the selection and the hover.
    bool removePropInstance(PropInstance *instance);
    // The scene's model whose objects this view shows: what it has registered comes on at once,
    // later objects as it tells of them; when it says some go, their items leave the selection
    // and the hover.
    void watchSceneModel(SceneModel *model);
    void duplicateSelection();
    // Pushes a paste of copies of the objects moved by offset, and selects what it put down;
    // the map takes the extent given as part of the step.
    void pushPaste(const HeldMapObjects &objects, const QVector3 &offset, const QRect &extent);

    // --- Tablet and level-of-detail flags ---
    void setSelectionLod(int lod);
    void toggleTabletOptional();

    // The map's bounds as the view last took them (recalculateMapBounds): the first cell and
    // the number of cells along x and z, and the last.
    int numX() const { return m_numX; }
    int numZ() const { return m_numZ; }
    int minX() const { return m_minX; }
    int minZ() const { return m_minZ; }
    int maxX() const { return m_maxX; }
    int maxZ() const { return m_maxZ; }
    // The cell under the mouse, as the last move over the view found it.
    QVector3 cursorCell() const { return m_cursorCell; }
    double zoomPercent() const { return m_zoomPercent; }
    // The corners of the area selection a Shift drag draws.
    QVector3 areaStart() const { return m_areaStart; }
    QVector3 areaEnd() const { return m_areaEnd; }
    void setSelectionArea(const QVector3 &start, const QVector3 &end);
    QGraphicsScene *mapScene() const { return m_mapScene; }
    // The strip of the scene's, map's and pack's names over the view's corner.
    ActiveFileInfoWidget *fileInfoWidget() const { return m_fileInfoWidget; }
    bool mapReady() const { return m_mapReady; }
    // A left drag is under way: keys that would change the selection wait.
    bool leftButtonDown() const { return m_leftButtonDown; }
    bool panning() const { return m_panning; }
    bool outsideDragActive() const { return m_outsideDragActive; }
    // The turn the R key gives the selection next.
    int rotateKeyOrientation() const { return m_rotateKeyOrientation; }
    QGraphicsPolygonItem *areaPolygon() const { return m_areaPolygon; }
    const QList<QGraphicsLineItem *> &selectionOutlines() const { return m_selectionOutlines; }
    // The hover's text, and the item the mouse is over (updateHover).
    QGraphicsSimpleTextItem *hoverText() const { return m_hoverText; }
    QGraphicsItem *hoverItem() const { return m_hoverItem; }
    QLabel *compassLabel() const { return m_compassLabel; }
    // What the view draws besides the map: the selection's bounds, the compass, the names.
    bool showBoundingBox() const { return m_showBoundingBox; }
    bool showCompass() const { return m_showCompass; }
    bool showFileInfo() const { return m_showFileInfo; }
    void setShowBoundingBox(bool show) { m_showBoundingBox = show; }
    void setShowCompass(bool show) { m_showCompass = show; }
    void setShowFileInfo(bool show) { m_showFileInfo = show; }
    // Each layer's state, 0 shown and 1 dimmed; 0 for a layer out of range.
    int layerState(int layer) const { return m_layerStates.value(layer); }
    const QList<int> &layerStates() const { return m_layerStates; }
    // The level of detail shown, 0 to 3.
    int lodMode() const { return m_lodMode; }

    // --- Area selection and the prop clipboard (mapviewclipboard.cpp) ---
    void finishAreaSelection();
    void copyTiles();
    void cutTiles();
    // Copies of the clipboard's objects: the first at the cell under the mouse when it is over
    // the view, otherwise beside the originals; off the map only when the user makes the map
    // larger, as part of the step.
    void pasteTiles();
    // --- end of block ---

public slots:
    void increaseZoom();
    void decreaseZoom();
    void setZoom(int percentZoom);
    void selectSimilar();
    void toggleOverdrawMode();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    // What the view's input and drawing keep between events.
    int m_numX = 0;
    int m_numZ = 0;
    int m_minX = 0;
    int m_minZ = 0;
    int m_maxX = 0;
    int m_maxZ = 0;
    QVector3 m_cursorCell;
    QVector3 m_previousCell;
    QPointF m_cursorScenePos;
    QPointF m_previousScenePos;
    double m_zoomPercent = 100.0;
    QVector3 m_areaStart;
    QVector3 m_areaEnd;
    QGraphicsScene *m_mapScene = nullptr;
    ActiveFileInfoWidget *m_fileInfoWidget = nullptr;
    bool m_mapReady = false;
    bool m_leftButtonDown = false;
    bool m_panning = false;
    bool m_pressedOnItem = false;
    bool m_dragMovesSelection = false;
    bool m_outsideDragActive = false;
    bool m_duplicateOnDrag = false;
    int m_rotateKeyOrientation = 2;
    bool m_overdrawMode = false;
    QPoint m_panOrigin;
    QGraphicsPolygonItem *m_areaPolygon = nullptr;
    QList<QGraphicsLineItem *> m_selectionOutlines;
    QGraphicsSimpleTextItem *m_hoverText = nullptr;
    QGraphicsItem *m_hoverItem = nullptr;
    QLabel *m_compassLabel = nullptr;
    bool m_showBoundingBox = false;
    bool m_showCompass = true;
    bool m_showFileInfo = true;
    QList<int> m_layerStates;
    int m_lodMode = 3;
    // Items of these objects leave the selection and the hover.
    void dropFromSelection(const void *object);
    // The same for many at once, the outlines drawn again once.
    void dropFromSelection(const QSet<const void *> &objects);
    // The items follow the selection changed from outside the view.
    void followSelection();
    // The selection takes the objects of the items the view now marks.
    void selectionFollowsItems();
    // The item this view draws for an object; null when it draws none.
    QGraphicsItem *itemOfObject(const MapObjectRef &object, bool regionCorner) const;
    bool isRegionIcon(const QGraphicsItem *item) const;
    MapSelection *m_selection = nullptr;
    QList<QGraphicsItem *> m_selectedItems;
    QPointer<SceneModel> m_sceneModel;
    // The active route's number; 0 for none.
    int m_activeRouteId = 0;
    // Dims or restores one layer's items, leaving the level of detail to the caller.
    void dimLayer(int layer, int state);
    std::unique_ptr<SceneMap> m_ownMap;
    SceneMap *m_map = nullptr;
    // The scene shown; the window closes the view before its scene goes.
    QPointer<SceneDocument> m_document;
    // The scene's actors, which stand on its map, and its lit props.
    QList<PropInstance *> standingActors() const;
    QList<PropInstance *> lightProps() const;
    // What a paste moves the clipboard's objects by (pasteTiles).
    QVector3 pasteOffset(const HeldMapObjects &objects) const;
    // The mouse is over the view and cursorCell is the cell under it.
    bool m_mouseOverView = false;
    // A "Move Props" macro opened by the left press, closed by its release.
    bool macroOpen = false;
    // Image files already reported missing by this view's tiles.
    QSet<QString> reportedMissingImages;
    // Uses of each family per level of detail 0 to 3, kept by adding, removing and level
    // changes, so that the hover counts cost nothing per prop on the map.
    struct FamilyMembership
    {
        QString family;
        int lod = 0;
    };
    QHash<QString, std::array<int, 4>> familyLodCounts;
    QHash<PropInstance *, FamilyMembership> memberFamily;
    void countFamilyMember(const FamilyMembership &membership, int change);
    void forgetFamilyMember(PropInstance *instance);
    // As forgetFamilyMember for each, a family's counts found once for a run of its members.
    void forgetFamilyMembers(const QList<PropInstance *> &instances);
    // Uses of a family per level of detail 0 to 3.
    void familyUseCounts(const QString &familyName, int counts[4]) const;
    // Whether the point lies in the item's shape. A pixmap item's mask shape is tested on
    // the mask of its pixmap, made once per pixmap: building the shape of every tile the
    // mouse crosses costs more than the whole pick.
    bool shapeContains(QGraphicsItem *item, const QPointF &scenePoint);
    QHash<qint64, QImage> pickMasks;
    // Whether the item stands for a map object on a shown layer.
    bool isPickable(const QGraphicsItem *item) const;
    // The pick through the grid of the map's items. False where the grid cannot tell it: two
    // of the items at the point stack at the same depth (only the scene knows their order), or
    // an item is drawn in a way the grid's walk does not follow.
    bool gridItemAt(const QPointF &point, QGraphicsItem **picked);
    std::unique_ptr<MapItemIndex> itemIndex;
    // Registered objects that no view shows yet come on this one: the map's props and the
    // scene's actors.
    void showAddedObjects(const QList<int> &ids);
    // The registered objects this view does not show yet: actors, the map's props, and (as the
    // scene's map view) regions and routes.
    void showRegisteredObjects();
    // An actor's tile follows its data: the warning badge of an interactive actor, and the
    // hover text that names its team.
    void showActorMarks(PropInstance *instance);
    // What the view shows of changed objects follows their data: tiles, region and route
    // items; selected ones keep their selection look.
    void showChangedObjects(SceneObjectKind kind, const QList<int> &ids);
    void pushMove(const QVector3 &offset, bool showProperties, const QRect &extent = QRect());
    // The map's props come on this view, a bar telling how far when they take long.
    void showMapProps(const QList<PropInstance *> &props);
    QHash<int, Tile *> m_tiles;
    QHash<int, RegionItems *> m_regionItems;
    QHash<int, RouteNodeItems *> m_nodeItems;
    // Whether this view draws the scene's regions and routes: it is the scene's map view.
    bool drawsSceneObjects() const;
    void showRegions(const QList<int> &ids);
    void dropRegions(const QList<int> &ids);
    // Lays out the registered nodes of the routes again (each line comes from the node
    // before it), those leaving left out; a node not drawn yet gets its items.
    void layRoutes(const QSet<int> &routeIds, const QSet<int> &leavingNodes = {});
    // The routes of the registered nodes.
    QSet<int> routesOf(const QList<int> &nodeIds) const;
    void dropRouteNodes(const QList<int> &ids);
    // The items leave the selection and the hover before they are freed.
    void forgetItems(const MapObjectRef &object, const QList<QGraphicsItem *> &items);
    // Frees every region and route node item, for a view leaving its model.
    void dropSceneObjects();
    void renumberSceneObject(SceneObjectKind kind, int oldId, int newId);
    // Tiles parked for props an undo may put back, by prop; lifetime expires with the prop.
    struct ParkedTile
    {
        Tile *tile = nullptr;
        std::weak_ptr<const void> lifetime;
    };
    QHash<const PropInstance *, ParkedTile> m_parkedTiles;
    bool isParked(const Tile *tile) const;
    // The parked tile of a prop that still exists, taken out of the parked ones; a tile parked
    // for a freed prop at the same address is freed instead.
    Tile *takeParkedTile(const PropInstance *instance);
    // Frees the parked tiles whose props are gone: the history that held them let them go.
    // Run as the model tells of a change and as the scene's history moves or drops steps.
    void freeOrphanedTiles();
    // Frees many tiles at once at far less than one at a time.
    void freeTiles(std::vector<Tile *> tiles);
    QHash<int, QList<QGraphicsPixmapItem *>> m_coverMarkers;
    bool m_coverShown = false;
    // The tile draws the instance's data: its definition, layer, position and orientation.
    static void placeTile(Tile *tile, const PropInstance *instance);
    static void dimTile(Tile *tile, int state);
    static void highlightTile(Tile *tile, int state);
    // The view's states on a tile shown (again): dimming, highlight, cover markers.
    void applyViewStates(Tile *tile, PropInstance *instance);
    void updateCoverMarkers(PropInstance *instance);
    void renumberTile(int oldId, int newId);
    // The open view that shows the instance, if any.
    static MapView *viewShowing(const PropInstance *instance);

public:
    // A prop of this view changed its level of detail.
    void propLodChanged(PropInstance *instance);
    // Dims the instance when its level of detail is above the view's, or shows it again when
    // its layer is shown.
    void showLevelOfDetail(PropInstance *instance);
    void showLevelOfDetail(PropInstance *instance, Tile *tile);
    // The dim state the view's layers and level of detail give the instance.
    int dimStateOf(const PropInstance *instance) const;
    // True the first time a tile of this view reports the image file as missing.
    bool claimMissingImageReport(const QString &fileName)
    {
        if (reportedMissingImages.contains(fileName))
            return false;
        reportedMissingImages.insert(fileName);
        return true;
    }
};
