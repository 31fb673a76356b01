#pragma once

#include "propertybrowser/qvector3.h"

#include <memory>

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPointF>
#include <QString>
#include <QStringList>

class HeldMapObjects;
class MapView;
class RouteData;
class PropInstance;
class QGraphicsItem;
class QSpinBox;
class QStatusBar;
class QUndoCommand;
class QWidget;
class SceneAnalysisView;
class SceneDocument;
class RegionData;
class UnZip;
class ContentPack;

namespace ruravor {
class CharacterVariant;
class MapDef;
class ItemDef;
class ProjectDef;
class StoryDef;
class TsTriggerDef;
} // namespace ruravor

// What the map, triggers, docks and editors may ask of the main window, without linking it (the
// scene document asks its SceneHost instead). The window registers itself; without one (command
// line, tests) instance() is null and callers skip the window's part.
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

    // The active pack, its story and the open scene and map.
    virtual QString getActiveProjectPath() const = 0;
    virtual QString getActiveProjectName() const = 0;
    virtual QString getActiveProjectId() const = 0;
    virtual QString getActiveSceneName() const = 0;
    virtual QString getActiveMapName() const = 0;
    virtual ruravor::ProjectDef *getActiveProjectDef() const = 0;
    virtual UnZip *getActiveProjectArchive() const = 0;
    virtual ruravor::StoryDef *getActiveStory() const = 0;
    virtual QString getHirezArtDir() const = 0;
    virtual QString getResizeCommand() const = 0;
    virtual ContentPack *getContentPack() const = 0;
    virtual SceneDocument *getActiveScene() const = 0;
    virtual bool maybeSaveScene() = 0;
    virtual void setActiveScene(QString name, QString packId) = 0;
    virtual void setActiveMap(QString name, QString packId) = 0;
    virtual bool isActiveSceneLocked() const = 0;
    virtual bool isActiveMapLocked() const = 0;
    virtual void refreshStoryDataView() = 0;
    virtual void rebuildStoryRoster() = 0;

    // The map window and its undo steps.
    virtual MapView *getMapView() const = 0;
    virtual SceneAnalysisView *getSceneAnalysisView() const = 0;
    // Opens the map for the open scene through its document (SceneDocument::openMap).
    virtual bool openMapWindow(QString mapPath, QString packId, bool askToSave = true) = 0;
    // The map goes: the view over it, then the scene's map data.
    virtual void closeMapWindow() = 0;
    // The view alone goes; the scene's map stays with its document.
    virtual void closeMapView() = 0;
    // A new view over the scene's map, not shown yet: the map then places its props, which
    // the view shows as it hears of them; showMapView fits and shows it.
    virtual void beginMapView() = 0;
    virtual void showMapView(const QString &packId) = 0;
    virtual void setSceneMapView(MapView *view) = 0;
    // Steps of the scene's history (its document's): a command that changes only what the
    // map view shows (the selection, the clipboard) runs at once and leaves no step.
    virtual void beginUndoMacro(QString text) = 0;
    virtual void pushUndoCommand(QUndoCommand *command) = 0;
    virtual void endUndoMacro() = 0;
    virtual void updateLayerIcons(int layer, QString suffix) = 0;
    virtual void centerMapViewOn(QPointF gridPosition) = 0;
    virtual QSpinBox *getZoomSpinBox() const = 0;
    virtual QMap<int, int> getLayerVisibility() const = 0;
    virtual bool isShowMapBoundingBox() const = 0;
    virtual bool isShowMapCompass() const = 0;
    virtual bool isShowProjectInfo() const = 0;
    virtual bool isShowCountsOnHover() const = 0;
    virtual HeldMapObjects *getPropClipboard() = 0;
    virtual QVector3 getClipboardOrigin() const = 0;
    virtual void setClipboardOrigin(const QVector3 &origin) = 0;
    virtual void refreshClipboardPropDefs() = 0;
    // The triggers copied, as stored.
    virtual QList<std::shared_ptr<const ruravor::TsTriggerDef>> *getTriggerClipboard() = 0;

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

    // The editor data lists of the packs in use.
    virtual void loadItemDefs() = 0;
    virtual QMultiMap<QString, ruravor::ItemDef *> getItemsByCategory() const = 0;
    virtual QList<ruravor::ItemDef *> getDisguiseItems() const = 0;
    virtual ruravor::ItemDef *findDisguiseItem(const QString &id) const = 0;
    virtual QStringList getCredentialValues() const = 0;
    virtual QStringList getAiArchetypeNames() const = 0;
    virtual QStringList getAttitudeNames() const = 0;
    virtual QStringList getAttackStyleNames() const = 0;
    virtual QMap<QString, uint> getAiPerceptionValues() const = 0;
    virtual QMultiMap<QString, ruravor::CharacterVariant *> getCharacterVariantsByCrew() const = 0;
    virtual std::shared_ptr<const void> keepDataLists() const = 0;
    virtual QMap<int, int> getHiringCosts() const = 0;
    virtual QStringList getHiringSetIds() = 0;
};
