/*
 * Answers the trigger widgets' questions about the window, the active project and the loaded
 * packs, from one process-wide set of tables. The table lookups start with checkPacks(), which
 * compares the current pack and registry with those last seen and only marks tables stale. The
 * walk over the packs waits until refreshTables() or otherStories() next finds its flag down.
 * refreshTables() fills static members of TriggerFunctionWidget as well as the private tables, so
 * those members are current only after it has run.
 */
#include "triggersources.h"

#include "charactersheetlookup.h"
#include "contentfile.h"
#include "contentpack.h"
#include "contentpackfiles.h"
#include "contentpackitem.h"
#include "contentpackregistry.h"
#include "editorwindow.h"
#include "packcontext.h"
#include "ruravor.pb.h"
#include "scenewindow.h"
#include "stringconversion.h"
#include "triggerfunctionwidget.h"

#include <QApplication>
#include <QPointer>

namespace {

// The two flags are separate because conversations and stories are rebuilt by different callers.
// The sheet names need no flag: they fill one by one on demand and are emptied when stale.
struct Tables
{
    bool packTablesValid = false;
    bool storiesValid = false;
    // Turns null when the pack is destroyed, so a new pack at the same address still counts as a
    // change.
    QPointer<ContentPack> watched;
    QList<QMetaObject::Connection> connections;
    QStringList registrySnapshot;
    QMultiMap<QString, ruravor::ItemDef *> itemsSource;
    QHash<QString, QString> conversationNames; // file identifier (lower case) to ui name
    QHash<QString, QString> conversationNamesById; // object id to ui name, an older form
    // The message pointers serve as keys here and are not dereferenced.
    QHash<const ruravor::Conversation *, QString> conversationFiles; // to file identifier
    QList<TriggerSources::PackStory> stories;
    QHash<QString, QString> sheetNames;
};

Tables &tables()
{
    static Tables t;
    return t;
}

// Leaves the conversation and story tables filled; their next rebuild empties them. The item
// categories are not touched, since refreshTables() checks those by itself.
void dropPackTables()
{
    Tables &t = tables();
    t.packTablesValid = false;
    t.storiesValid = false;
    t.sheetNames.clear();
}

// Flattens the registry to five strings a pack, so two packs give a list of ten, and any changed
// field makes the lists differ.
QStringList registrySnapshot()
{
    QStringList snapshot;
    const ContentPackRegistryTable &registry = *ContentPackRegistry();
    for (auto it = registry.cbegin(); it != registry.cend(); ++it) {
        snapshot << it.key() << it->name << it->rootPath << it->archivePrefix
                 << QString::number(int(it->binary));
    }
    return snapshot;
}

// Drops the tables when the packs changed since they were built.
void checkPacks()
{
    Tables &t = tables();
    PackContext *w = PackContext::instance();
    ContentPack *pack = w ? w->getContentPack() : nullptr;
    if (pack != t.watched.data()) {
        // Without this, an earlier pack that still lives would go on dropping tables built from
        // its successor.
        for (const QMetaObject::Connection &c : std::as_const(t.connections))
            QObject::disconnect(c);
        t.connections.clear();
        t.watched = pack;
        if (pack) {
            // The slot is a free function with no receiver object, so the handles are kept to be
            // able to disconnect it.
            t.connections
                << QObject::connect(pack, &QAbstractItemModel::modelReset, dropPackTables)
                << QObject::connect(pack, &QAbstractItemModel::rowsInserted, dropPackTables)
                << QObject::connect(pack, &QAbstractItemModel::rowsRemoved, dropPackTables)
                << QObject::connect(pack, &QAbstractItemModel::layoutChanged, dropPackTables)
                << QObject::connect(pack, &QObject::destroyed, dropPackTables);
        }
        dropPackTables();
    }
    // The registry is compared by content on each call, which catches edits to an entry as well as
    // added and removed packs.
    QStringList snapshot = registrySnapshot();
    if (snapshot != t.registrySnapshot) {
        t.registrySnapshot = std::move(snapshot);
        dropPackTables();
    }
}

} // namespace

EditorWindow *TriggerSources::window()
{
    return SceneWindow::window();
}

QString TriggerSources::styleSheet()
{
    const QFont font = window() ? window()->asWidget()->font() : QApplication::font();
    return QStringLiteral("#IdiotCSS{color:red;} * {background:rgb(255, 255, 255); "
                          "alternate-background-color: rgb(255,255,255); font: %1pt \"%2\"; }")
        .arg(font.pointSize())
        .arg(font.family());
}

QString TriggerSources::activeProjectName()
{
    return PackContext::instance() ? PackContext::instance()->getActiveProjectName() : QString();
}

QString TriggerSources::activeProjectId()
{
    return PackContext::instance() ? PackContext::instance()->getActiveProjectId() : QString();
}

const ruravor::StoryDef *TriggerSources::activeStory()
{
    return PackContext::instance() ? PackContext::instance()->getActiveStory() : nullptr;
}

void TriggerSources::refreshTables()
{
    checkPacks();
    Tables &t = tables();
    PackContext *w = PackContext::instance();

    const QMultiMap<QString, ruravor::ItemDef *> items =
        w ? w->getItemsByCategory() : QMultiMap<QString, ruravor::ItemDef *>();
    // A write to a shared map detaches it, so a map still sharing its data with the kept copy is
    // unchanged. This spares a comparison of the entries.
    if (!items.isSharedWith(t.itemsSource) || items.size() != t.itemsSource.size()) {
        t.itemsSource = items;
        TriggerFunctionWidget::itemsByCategory = items;
        TriggerFunctionWidget::itemCategories = items.uniqueKeys();
        std::sort(TriggerFunctionWidget::itemCategories.begin(),
                  TriggerFunctionWidget::itemCategories.end());
    }

    if (t.packTablesValid)
        return;
    // Raised before the walk: a drop signalled while items load lowers it again, and the next call
    // rebuilds. Having no pack also counts as valid, with empty tables.
    t.packTablesValid = true;
    TriggerFunctionWidget::conversationsByName.clear();
    TriggerFunctionWidget::sceneNames.clear();
    t.conversationNames.clear();
    t.conversationNamesById.clear();
    t.conversationFiles.clear();
    ContentPack *pack = w ? w->getContentPack() : nullptr;
    if (!pack)
        return;
    for (ContentPackItem *item : pack->getItems(ruravor::Conversation::descriptor())) {
        // The type and message are tested after loading, and the cast below relies on both tests.
        item->ensureLoaded();
        if (item->type != ruravor::Conversation::descriptor() || !item->message)
            continue;
        const auto *conversation = static_cast<const ruravor::Conversation *>(item->message);
        if (conversation->has_ui_name()) {
            TriggerFunctionWidget::conversationsByName.insert(
                FromStdString(conversation->ui_name()), conversation);
        }
        // A conversation without a ui_name is entered too, so conversationName() can return true
        // with an empty name.
        t.conversationNames.insert(item->id.toLower(), FromStdString(conversation->ui_name()));
        t.conversationNamesById.insert(FromStdString(conversation->idref().id()),
                                       FromStdString(conversation->ui_name()));
        t.conversationFiles.insert(conversation, item->id);
    }
    // Scenes need just their item names, so they are not loaded here.
    for (ContentPackItem *item : pack->getItems(ruravor::SceneDef::descriptor()))
        TriggerFunctionWidget::sceneNames.insert(item->name);
}

// Writes to name only when it returns true.
bool TriggerSources::conversationName(const QString &id, QString *name)
{
    refreshTables();
    // By file name, the one form; else by the object id an older form held.
    auto found = tables().conversationNames.constFind(id.toLower());
    if (found == tables().conversationNames.constEnd()) {
        // Unlike the file identifier, the object id must match in letter case.
        found = tables().conversationNamesById.constFind(id);
        if (found == tables().conversationNamesById.constEnd())
            return false;
    }
    *name = *found;
    return true;
}

QString TriggerSources::conversationFile(const ruravor::Conversation *conversation)
{
    refreshTables();
    return tables().conversationFiles.value(conversation);
}

// The reference is to the kept list, which a later call may empty and refill; copy what must last
// longer.
const QList<TriggerSources::PackStory> &TriggerSources::otherStories()
{
    checkPacks();
    Tables &t = tables();
    if (t.storiesValid)
        return t.stories;
    t.storiesValid = true;
    t.stories.clear();
    const ContentPackRegistryTable registry = *ContentPackRegistry();
    const QMap<QString, ProjectFile> files =
        GetContentPackFiles(QStringLiteral("/data/stories"), QStringLiteral("*.story.*"), true);
    for (const ProjectFile &file : files) {
        const ContentPackLocation location = registry.value(file.packId);
        std::unique_ptr<ruravor::StoryDef> story(LoadStoryDef(file.path, location));
        if (!story)
            continue;
        PackStory entry { file.packId, location.name, {} };
        entry.variables.reserve(story->variables_size());
        // The variables are copied because the story is freed at the end of this pass.
        for (const ruravor::TsParam &variable : story->variables())
            entry.variables.append(variable);
        t.stories.append(std::move(entry));
    }
    return t.stories;
}

QString TriggerSources::sheetCharacterName(const QString &sheetId)
{
    checkPacks();
    Tables &t = tables();
    auto found = t.sheetNames.constFind(sheetId);
    if (found == t.sheetNames.constEnd()) {
        std::unique_ptr<ruravor::Character> sheet(loadCharacterSheetByName(sheetId));
        // A sheet that fails to load is stored as an empty name, so it is not tried again for
        // every painted row.
        found = t.sheetNames.insert(
            sheetId,
            sheet && sheet->has_char_name() ? FromStdString(sheet->char_name()) : QString());
    }
    return *found;
}
