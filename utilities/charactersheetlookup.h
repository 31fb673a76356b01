#pragma once

#include <QString>

namespace ruravor {
class Character;
}

// Loads the character sheet "<name>.ch_sht" from whichever loaded content pack the project
// file index finds it in (the letter case of the name does not matter), with that pack's load
// options. A new message owned by the caller, or null when there is no such file or it does
// not load.
ruravor::Character *loadCharacterSheetByName(const QString &name);
