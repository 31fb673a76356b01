#pragma once

#include <QString>

struct ProjectFile;

// The file's folder below its pack's root, without the slashes around it: for a file of an
// archive, the folder the pack lies in inside the archive is cut off ("art/props" for
// "Published/art/props").
QString FolderInPack(const ProjectFile &file);
// The name content gives an image by: its path below the pack's "art" folder, without ".png"
// ("props/door" for "art/props/door.png").
QString ImageReference(const ProjectFile &image);
