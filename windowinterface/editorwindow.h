#pragma once

#include "qvector3.h"

#include <QMap>
#include <QPointF>
#include <QString>

class MapView;
class RouteData;
class PropInstance;
class QGraphicsItem;
class QSpinBox;
class QStatusBar;
class QWidget;
class SceneAnalysisView;
class SceneDocument;
class RegionData;

// What the map, triggers, docks and editors may ask of the main window, without linking it (the
// scene document asks its SceneHost instead): the open scene, the map window and the Properties
// dock. The pack an editor works in is a PackContext it is given, and the map clipboard is a
// MapClipboard of its own. The window registers itself; without one (command line, tests)
// instance() is null and callers skip the window's part.
class EditorWindow
{
public:
    virtual ~EditorWindow();

    static EditorWindow *instance();
    // Registers the window; null unregisters it. Not owned.
    static void setInstance(EditorWindow *window);
    // The window as the parent of dialogs and boxes; null without one.
    static QWidget *dialogParent();

    virtual QWidget *asWidget() = 0;
    virtual QStatusBar *getStatusBar() const = 0;

    // The open scene and map.
    virtual QString getActiveSceneName() const = 0;
    virtual QString getActiveMapName() const = 0;
    virtual SceneDocument *getActiveScene() const = 0;
    virtual bool maybeSaveScene() = 0;
    virtual bool isActiveSceneLocked() const = 0;
    virtual bool isActiveMapLocked() const = 0;

    // The map window and its undo steps.
    virtual MapView *getMapView() const = 0;
    virtual SceneAnalysisView *getSceneAnalysisView() const = 0;
    // Opens the map for the open scene through its document (SceneDocument::openMap).
    virtual bool openMapWindow(QString mapPath, QString packId, bool askToSave = true) = 0;
    // The map goes: the view over it, then the scene's map data.
    virtual void closeMapWindow() = 0;
    virtual void setSceneMapView(MapView *view) = 0;
    virtual void updateLayerIcons(int layer, QString suffix) = 0;
    virtual void centerMapViewOn(QPointF gridPosition) = 0;
    virtual QSpinBox *getZoomSpinBox() const = 0;
    virtual QMap<int, int> getLayerVisibility() const = 0;
    virtual bool isShowMapBoundingBox() const = 0;
    virtual bool isShowMapCompass() const = 0;
    virtual bool isShowProjectInfo() const = 0;
    virtual bool isShowCountsOnHover() const = 0;

    // The property and scene-data docks.
    virtual void clearPropertyBrowser() = 0;
    // Shows the trigger of that identifier in the trigger editor.
    virtual void showSceneDataTrigger(const QString &id) = 0;
    virtual void showPropInstanceProperties(PropInstance *prop) = 0;
    virtual void showRegionProperties(RegionData *region) = 0;
    virtual void showPatrolRouteProperties(RouteData *route) = 0;
    virtual void showItemProperties(QGraphicsItem *item) = 0;
    // Whether the Properties dock shows that object.
    virtual bool isShowingObject(const void *object) const = 0;
};
