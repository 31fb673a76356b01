#pragma once

#include "filestamp.h"

#include <QString>

namespace google::protobuf {
class Message;
}

// One row of the raw data table: a content file and its message, owned by the table model.
struct ProtobufDirEntry
{
    QString path;
    google::protobuf::Message *message = nullptr;
    // The message differs from the file, or the file does not exist yet.
    bool modified = false;
    // The file as it was read or last saved (none for a new row): a save over a file another
    // program changed since asks first.
    FileStamp stamp;
};
