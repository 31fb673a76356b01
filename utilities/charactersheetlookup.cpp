#include "charactersheetlookup.h"

#include "contentfile.h"
#include "contentpackregistry.h"
#include "projectfile.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"

ruravor::Character *loadCharacterSheetByName(const QString &name)
{
    ProjectFile record;
    if (!ProjectFileIndex::instance()->find(name + QLatin1String(".ch_sht"), &record))
        return nullptr;
    if (record.path.isEmpty())
        return nullptr;

    // An unregistered pack gives the default location: the path is read as a text file.
    const ContentPackLocation location = ContentPackRegistry()->value(record.packId);
    return LoadCharacter(record.path, location);
}
