/*
 * Encodes a protobuf message without the check for missing required fields.
 */
#include "messagebytes.h"

#include <google/protobuf/message.h>

QByteArray MessageBytes(const google::protobuf::Message &message)
{
    return QByteArray::fromStdString(message.SerializePartialAsString());
}
