#pragma once

#include <QString>

// The editor's, the game's and the user's folders. Each getter works its path out on its
// first call (making the folder where that is its rule), keeps it for the rest of the process
// and writes a debug line with its label and the path on every call. An empty path stands for
// a folder that does not exist.

// The per-user data folder, named "Duskwirel Cindermoor" in place of the application name.
QString UserDataPath();
// "Editor Temp" in the user data folder: builds for test runs and publishing.
QString EditorDataTestPath();
// "Duskwirel_Data/StreamingAssets" below the working folder at the first call; empty while it
// does not exist (tested on every call). Never made.
QString StreamingAssetsPath();
// "Duskwirel Cindermoor" in the user's documents folder.
QString DuskwirelDocumentsPath();
QString UserDataContentPackPath();
// Empty for the whole process when the game's asset folder was missing at the first call.
QString StreamingAssetsContentPackPath();
QString DuskwirelDocumentsContentPackPath();
// The active content pack's root (its folder or archive file), from the editor context.
QString ActiveContentPackPath();
