#pragma once

#include <memory>

#include <QString>

namespace ruravor {
class Character;
class EquipmentSheet;
} // namespace ruravor

// Loads the character sheet "<name>.ch_sht" from whichever loaded content pack the project
// file index finds it in (the letter case of the name does not matter), with that pack's load
// options. A new message owned by the caller, or null when there is no such file or it does
// not load. packId, when given, receives the holding pack's id after a successful load.
ruravor::Character *loadCharacterSheetByName(const QString &name, QString *packId = nullptr);

// While one lives (they nest), loadCharacterSheetByName reads each sheet file once and hands
// out copies: opening a scene names the same few sheets for thousands of actors. Nothing
// is kept once the outermost scope ends, so edits to sheets between opens are always seen;
// a sheet the index finds at another path meanwhile (a content refresh) is read again.
class CharacterSheetCacheScope
{
public:
    CharacterSheetCacheScope();
    ~CharacterSheetCacheScope();
    CharacterSheetCacheScope(const CharacterSheetCacheScope &) = delete;
    CharacterSheetCacheScope &operator=(const CharacterSheetCacheScope &) = delete;
};

// As loadCharacterSheetByName, read only: within a CharacterSheetCacheScope the cached sheet
// itself, not a copy of it.
std::shared_ptr<const ruravor::Character> sharedCharacterSheetByName(const QString &name);

// The same for the equipment sheet "<name>.eq_sht".
ruravor::EquipmentSheet *loadEquipmentSheetByName(const QString &name, QString *packId = nullptr);
