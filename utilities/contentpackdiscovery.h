#pragma once

#include <QString>
#include <QStringList>

// Prepares a run without a window (command-line build or validation): scans the game's and
// the user's content-pack folders and the folder above packPath, registers every pack found,
// makes the pack whose folder is packPath the active one, and indexes the files of the
// active pack and of every pack it depends on. A pack found after the active one with the
// active pack's id (a build of it, say) is not registered: the active pack keeps its id.
// Returns false, with nothing indexed, when no pack lives at packPath. The packs' folders are
// read on up to threads threads (0: one per core).
bool DiscoverContentPacks(const QString &packPath, int threads = 1);

// What the last DiscoverContentPacks read: the folders it looked for packs in, and the roots
// (folders or archives) of the packs it indexed, the active one last.
struct DiscoveredPlaces
{
    QStringList scannedFolders;
    QStringList indexedRoots;
};
DiscoveredPlaces LastDiscoveredPlaces();
