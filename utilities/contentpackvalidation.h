#pragma once

#include <functional>

#include <QString>
#include <QStringList>

// Validates the data files of the content pack at packPath (their names, their parsing and
// their references into the packs it depends on) and returns true when no error was counted.
// The failure texts collect in the error log. Without showDialogs (command line) the packs
// are first discovered on disk; with it the registry and index are taken as the main window
// left them, and progress and the failure box go through the reporter. Two files that would build
// one output (names that differ only in letter case or in a data folder's sub-folders) are an
// error each. jobCount files are checked at once (0: one per core); what they say comes in the
// order of the files all the same. furtherChecks, when given, runs after the files were read
// (a check of layers above this one, such as the scenes' scripts): it writes its faults to the
// error log and returns their number, which counts with the files' errors.
bool ValidateContentPack(const QString &packPath, bool showDialogs, int jobCount = 0,
                         const std::function<int()> &furtherChecks = {});

// The ids of the packs that the active pack's files really use. When the list is empty (or
// refresh clears it) it is filled by validating the active pack; a failed validation gives
// an empty list.
QStringList GetRequiredContentPackIds(bool refresh);
