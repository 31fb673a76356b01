#include "charactersheetlookup.h"

#include "contentfile.h"
#include "contentpackregistry.h"
#include "projectfile.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"

#include <memory>

#include <QHash>

namespace {

// The index record of "<name><suffix>" and its pack's load options; false when there is none.
bool findSheet(const QString &name, const char *suffix, ProjectFile *record,
               ContentPackLocation *location)
{
    if (!ProjectFileIndex::instance()->find(name + QLatin1String(suffix), record))
        return false;
    if (record->path.isEmpty())
        return false;
    // An unregistered pack gives the default location: the path is read as a text file.
    *location = ContentPackRegistry()->value(record->packId);
    return true;
}

// Sheets read while a CharacterSheetCacheScope lives, by the path they were read from (null
// for a file that did not load).
struct CachedSheet
{
    std::shared_ptr<const ruravor::Character> sheet;
    QString packId;
};
int cacheScopes = 0;
QHash<QString, CachedSheet> &sheetCache()
{
    static QHash<QString, CachedSheet> cache;
    return cache;
}

} // namespace

CharacterSheetCacheScope::CharacterSheetCacheScope()
{
    ++cacheScopes;
}

CharacterSheetCacheScope::~CharacterSheetCacheScope()
{
    if (--cacheScopes == 0)
        sheetCache().clear();
}

namespace {

// The cache's entry for the sheet at record's path, read now if it is not cached yet.
const CachedSheet &cachedSheet(const ProjectFile &record, const ContentPackLocation &location)
{
    auto cached = sheetCache().constFind(record.path);
    if (cached == sheetCache().constEnd()) {
        std::shared_ptr<const ruravor::Character> sheet(LoadCharacter(record.path, location));
        cached = sheetCache().insert(record.path, { std::move(sheet), record.packId });
    }
    return *cached;
}

} // namespace

ruravor::Character *loadCharacterSheetByName(const QString &name, QString *packId)
{
    ProjectFile record;
    ContentPackLocation location;
    if (!findSheet(name, ".ch_sht", &record, &location))
        return nullptr;
    if (cacheScopes > 0) {
        const CachedSheet &cached = cachedSheet(record, location);
        if (!cached.sheet)
            return nullptr;
        if (packId)
            *packId = cached.packId;
        return new ruravor::Character(*cached.sheet);
    }
    ruravor::Character *sheet = LoadCharacter(record.path, location);
    if (sheet && packId)
        *packId = record.packId;
    return sheet;
}

std::shared_ptr<const ruravor::Character> sharedCharacterSheetByName(const QString &name)
{
    ProjectFile record;
    ContentPackLocation location;
    if (!findSheet(name, ".ch_sht", &record, &location))
        return nullptr;
    if (cacheScopes > 0)
        return cachedSheet(record, location).sheet;
    return std::shared_ptr<const ruravor::Character>(LoadCharacter(record.path, location));
}

ruravor::EquipmentSheet *loadEquipmentSheetByName(const QString &name, QString *packId)
{
    ProjectFile record;
    ContentPackLocation location;
    if (!findSheet(name, ".eq_sht", &record, &location))
        return nullptr;
    ruravor::EquipmentSheet *sheet = LoadEquipmentSheet(record.path, location);
    if (sheet && packId)
        *packId = record.packId;
    return sheet;
}
