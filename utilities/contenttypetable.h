#pragma once

#include "contentpacklocation.h"

#include <QString>
#include <QVector>

namespace google::protobuf {
class Descriptor;
} // namespace google::protobuf

// One content message type and everything done with files of that type. Every dispatcher
// (text to binary, binary to text, validation) takes its rows from the one table below, so a
// type added there is converted, unpacked and validated alike.
struct ContentType
{
    using TextToBin = bool (*)(const QString &srcPath, const QString &dstPath, bool validate,
                               const google::protobuf::Descriptor *type,
                               ContentPackLocation location, qint64 *writtenSize);
    using BinToText = bool (*)(const QString &srcPath, const QString &dstPath,
                               const google::protobuf::Descriptor *type,
                               ContentPackLocation location);
    using Validate = bool (*)(const QString &path, const QString &fileName, QString dataFolder,
                              ContentPackLocation location);

    const google::protobuf::Descriptor *type = nullptr;
    TextToBin textToBin = nullptr;
    BinToText binToText = nullptr;
    Validate validate = nullptr; // null: files of this type are not validated
};

// The content message types, in the order in which the dispatchers compare them.
const QVector<ContentType> &ContentTypeTable();

// The row of a message type, or null when the table does not hold it (also for null).
const ContentType *FindContentType(const google::protobuf::Descriptor *type);

// The content message types, in the order in which the dispatchers compare them.
const QVector<ContentType> &ContentTypeTable();

// The row of a message type, or null when the table does not hold it (also for null).
const ContentType *FindContentType(const google::protobuf::Descriptor *type);
