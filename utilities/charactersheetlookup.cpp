#include "charactersheetlookup.h"

#include "contentfile.h"
#include "contentpackregistry.h"
#include "projectfile.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"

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

} // namespace

ruravor::Character *loadCharacterSheetByName(const QString &name, QString *packId)
{
    ProjectFile record;
    ContentPackLocation location;
    if (!findSheet(name, ".ch_sht", &record, &location))
        return nullptr;
    ruravor::Character *sheet = LoadCharacter(record.path, location);
    if (sheet && packId)
        *packId = record.packId;
    return sheet;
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
