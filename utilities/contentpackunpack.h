#pragma once

#include <QString>

struct ContentPackBuildOptions;

// Turns the content pack at source (a folder or a ".zip"/".cpz" archive, normally a built
// one) back into editable sources below destination: every indexed file of the pack at its
// relative path, lower-cased, content files in text form (".bytes" becomes ".txt"), other
// files copied. Reads only validate (start line), showDialogs and verbosity of the options.
// Returns true when every file was written.
bool UnpackContentPack(const QString &source, const QString &destination,
                       const ContentPackBuildOptions &options);
