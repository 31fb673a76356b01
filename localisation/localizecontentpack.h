#pragma once

#include <QString>

// Extracts the translatable texts of the content pack whose root is packPath into
// "<packPath>/resources/locale/Strings.pot". Talks through the registered Reporter: progress
// without cancel, and an error box when files fail (no template is written then) or when the
// template cannot be written. True when no file failed.
bool localizeContentPack(const QString &packPath);
