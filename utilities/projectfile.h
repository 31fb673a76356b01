#pragma once

#include <QString>

namespace google::protobuf {
class Descriptor;
}

// One file of the loaded content packs. In the list of packs in use the record is reused:
// packId holds a pack's id and folder its root path.
struct ProjectFile
{
    QString packId; // id of the pack that holds the file
    QString folder; // folder relative to the pack's root, leading "/", no trailing "/"
    QString path; // full path (inside an archive: archive path, folder, file name)
    bool binary = false;
    bool image = false; // the path ends with ".png" (case-sensitive)
    bool zipped = false;
    const google::protobuf::Descriptor *type = nullptr; // null for images and unknown suffixes
};
