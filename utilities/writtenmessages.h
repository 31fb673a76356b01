#pragma once

#include "filestamp.h"

#include <memory>
#include <vector>

#include <QString>

namespace google::protobuf {
class Descriptor;
class Message;
} // namespace google::protobuf

// The messages a step just wrote to their files, kept for the next reader of the same file:
// what a rename rewrote is then not parsed again by the refresh that follows it. Only the last
// step's are kept; a file changed since it was written is read from disk as ever.
namespace WrittenMessages {

// Replaces what was kept with these files' messages, each with the file's stamp as written.
struct Kept
{
    QString path;
    FileStamp stamp;
    std::unique_ptr<google::protobuf::Message> message;
};
void keep(std::vector<Kept> files);
// The message written to path, when it is of that type and the file is still as written;
// taken once.
std::unique_ptr<google::protobuf::Message> take(const QString &path,
                                                const google::protobuf::Descriptor *type);
void clear();

} // namespace WrittenMessages
