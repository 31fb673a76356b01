#pragma once

#include <memory>

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>

class ContentPack;
class UnZip;

namespace ruravor {
class CharacterVariant;
class ItemDef;
class ProjectDef;
class StoryDef;
} // namespace ruravor

// The active content pack as the window holds it, and the editor data lists of the packs in
// use: what editors read of the pack they edit in. The window is it (EditorWindow derives it);
// without a window, instance() is null.
class PackContext
{
public:
    virtual ~PackContext();

    static PackContext *instance();
    // Registers the context; null unregisters it. Not owned.
    static void setInstance(PackContext *context);

    // The active pack and its story.
    virtual QString getActiveProjectPath() const = 0;
    virtual QString getActiveProjectName() const = 0;
    virtual QString getActiveProjectId() const = 0;
    virtual ruravor::ProjectDef *getActiveProjectDef() const = 0;
    virtual UnZip *getActiveProjectArchive() const = 0;
    virtual const ruravor::StoryDef *getActiveStory() const = 0;
    virtual QString getHirezArtDir() const = 0;
    virtual QString getResizeCommand() const = 0;
    virtual ContentPack *getContentPack() const = 0;
    // The Story Data dock and the story's hiring roster follow the pack's files.
    virtual void refreshStoryDataView() = 0;
    virtual void rebuildStoryRoster() = 0;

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
    // Keeps the lists' items alive while the holder lives, whatever reloads them meanwhile.
    virtual std::shared_ptr<const void> keepDataLists() const = 0;
    virtual QMap<int, int> getHiringCosts() const = 0;
    virtual QStringList getHiringSetIds() = 0;
};
