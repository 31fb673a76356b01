#pragma once

#include "contentpacklocation.h"

#include <QString>

namespace google::protobuf {
class Descriptor;
}

// Converts one content file of the given message type into its binary twin at dstPath,
// validating it first when asked. True also for a scratch file of no known type, which is
// skipped. Failures are appended to the log text. The size written goes to writtenSize when it
// is given (untouched when nothing was written).
bool SaveProtobufAsBinary(const QString &srcPath, const QString &dstPath, bool validate,
                          const google::protobuf::Descriptor *type, ContentPackLocation location,
                          qint64 *writtenSize = nullptr);

// Converts one content file of the given message type into its text twin at dstPath. True also
// for a scratch file of no known type, which is skipped.
bool SaveProtobufAsText(const QString &srcPath, const QString &dstPath,
                        const google::protobuf::Descriptor *type, ContentPackLocation location);
