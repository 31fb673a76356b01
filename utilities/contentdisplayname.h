#pragma once

#include <QString>

namespace google::protobuf {
class Message;
}

// The name a content file shows its user, as it states it: a prop's or conversation's UI name,
// a topic's title, a character's name, an item's UI name. Empty when it states none, for the
// caller to fall back on the file's identifier.
QString ContentDisplayName(const google::protobuf::Message &message);
