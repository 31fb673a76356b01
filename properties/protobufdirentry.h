#pragma once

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
};
