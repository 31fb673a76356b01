#pragma once

#include <QString>

class SceneEditorLibraries;

// Extracts the translatable texts of the content pack whose root is packPath into
// "<packPath>/resources/locale/Strings.pot". Talks through the registered Reporter: progress
// without cancel, and an error box when files fail (no template is written then); a template
// that cannot be written is told in the one failed-save box, with its file and the system's
// reason. True when no file failed and the template was written. libraries: the function library
// the scripts' calls are read with (the open scene's); null leaves their texts out.
bool localizeContentPack(const QString &packPath, const SceneEditorLibraries *libraries);
