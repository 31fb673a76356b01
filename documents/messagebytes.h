#pragma once

#include <QByteArray>

namespace google::protobuf {
class Message;
}

// A message's wire bytes, required fields missing or not: what steps and recovery copies
// keep of a message and compare.
QByteArray MessageBytes(const google::protobuf::Message &message);
