#pragma once

#include "projectfile.h"

#include <functional>

#include <QString>

class ContentPackItem;
class QWidget;

namespace ruravor {
class Conversation;
class ItemDef;
class ProjectDef;
class PropDef;
class PropView;
class SceneDef;
class Topic;
} // namespace ruravor

// The editors, the scene document and the map window that the browsing docks hand work to.
// Their owners fill these in when they are created; tests put stand-ins in. An empty hook means
// the service is not available: the dock leaves that step out.
struct BrowserHooks
{
    // Asset editors. The dialog results: 1 when accepted.
    std::function<int(ContentPackItem *item)> editPropDef;
    // Runs the prop-definition editor on a new definition; the caller keeps the definition.
    std::function<int(ruravor::PropDef *definition, const QString &packId, QWidget *parent)>
        newPropDef;
    // The prop definition's own delete, with its question; true when the file went.
    std::function<bool(ContentPackItem *item)> deletePropDef;
    // Its rename, which the open map's props follow as an edit; true when it was renamed.
    std::function<bool(ContentPackItem *item, const QString &identifier)> renamePropDef;
    std::function<int(ContentPackItem *item, const QString &packId)> editCharacterInstance;
    // Builds a view's mesh from its image; leaves it alone when the image gives none.
    std::function<void(ruravor::PropView *view, int alphaThreshold)> generateImageMesh;

    // Story editors, shown without blocking. The new-item hooks take over the message.
    std::function<void(ContentPackItem *item)> openConversation;
    std::function<void(ruravor::Conversation *conversation, const QString &packId, QWidget *parent)>
        newConversation;
    std::function<void(ruravor::Topic *topic, const QString &packId, QWidget *parent)> newTopic;
    // Runs the topic editor on a copy of the item's topic; a save writes it back.
    std::function<void(ContentPackItem *item)> openTopic;
    std::function<void(ContentPackItem *item)> editQuestItem;
    std::function<void(ruravor::ItemDef *item, const QString &packId, QWidget *parent)>
        newQuestItem;

    // The open scene and its map window.
    std::function<ProjectFile()> selectMapFile;
    std::function<bool()> maybeSaveScene;
    std::function<bool(const ruravor::SceneDef *scene, const QString &path)> loadScene;
    std::function<void()> resetScene;
    std::function<void(const QString &path, bool openWindow, const QString &packId)> linkMap;
    std::function<void()> createMapWindow;
    std::function<bool(const QString &path, const QString &packId)> openMapWindow;
    std::function<void(const QString &mapName, const QString &packId)> setActiveMap;
    std::function<QString()> activeMapName;
    // The folder an open map view saves into; nothing without a map view.
    std::function<void(const QString &folder)> setMapsFolder;
    // The open scene is one the user just made: unsaved until its first save.
    std::function<void()> sceneCreated;
    std::function<void()> editProjectProperties;

    // The active pack's project and the asset library's icon size (0 small, 1 medium,
    // 2 large), which the window keeps.
    std::function<ruravor::ProjectDef *()> activeProjectDef;
    std::function<int()> assetLibraryIconSize;
    std::function<void(int size)> setAssetLibraryIconSize;

    // The process-wide hooks. The map picker starts filled in.
    static BrowserHooks &instance();
    // Back to the start state.
    static void reset();
};
