#pragma once

#include "contentfile.h"
#include "contentpacklocation.h"
#include "contenttypetable.h"
#include "fileoperations.h"
#include "filevalidation.h"

#include <memory>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace google::protobuf {
class Descriptor;
class Message;
} // namespace google::protobuf

// The fields of the message and of every message inside it that the schema does not know
// (fields of a newer schema, enum numbers without a value), each as the full name of the
// message type that holds it, a blank and the field number. Empty when there are none.
QStringList UnknownFieldNumbers(const google::protobuf::Message &message);

// Converts a content file of type T into its binary twin at dstPath (used unchanged), after
// validating it when asked. Failures are appended to the log text; the size written goes to
// writtenSize when it is given.
template<class T>
bool ProtobufTextToBin(const QString &srcPath, const QString &dstPath, bool validate,
                       const google::protobuf::Descriptor *type, ContentPackLocation location,
                       qint64 *writtenSize)
{
    SetCurrentFile(srcPath);
    // Read, written and let go: it lives on the thread's scratch arena.
    const ScratchArena scratch;
    const T *message = static_cast<const T *>(
        LoadProtobufFile(srcPath, T::descriptor(), location, false, scratch));
    if (!message) {
        ReportUnloadedContentFile(srcPath, QObject::tr("Text-to-Binary Could not load file: "),
                                  QObject::tr("Text-to-Binary Could not parse file: "));
        return false;
    }
    if (validate && !ValidateProtobufFile(srcPath, type, location)) {
        qWarning() << "text to binary dependency validation failed:" << srcPath;
        AppendErrorLog(QObject::tr("Text-to-Binary Validation failed for: ") + srcPath + "\n\n");
        return false;
    }

    // The output's folder is made by the write when it is missing.
    if (!SaveProtobufOutput(*message, dstPath, false, writtenSize)) {
        // Name the file, so that the failure box of the build says which one it was.
        qWarning() << "text to binary write failed:" << dstPath;
        AppendErrorLog(QObject::tr("Text-to-Binary Could not write file: ") + dstPath + "\n\n");
        return false;
    }
    return true;
}

// Converts a content file of type T into its text twin at dstPath (used unchanged). A message
// with fields the schema does not know is refused: its text could never be read back.
template<class T, auto Loader>
bool ProtobufBinToText(const QString &srcPath, const QString &dstPath,
                       const google::protobuf::Descriptor *, ContentPackLocation location)
{
    SetCurrentFile(srcPath);
    std::unique_ptr<T> message(Loader(srcPath, location));
    if (!message) {
        ReportUnloadedContentFile(srcPath, QObject::tr("TEMP_BINTOTEXT- Could not load file: "),
                                  QObject::tr("Binary-to-Text Could not parse file: "));
        return false;
    }

    const QStringList unknown = UnknownFieldNumbers(*message);
    if (!unknown.isEmpty()) {
        qWarning() << "binary to text: unknown fields" << unknown.join(", ") << "in" << srcPath;
        AppendErrorLog(
            QObject::tr("Binary-to-Text Unknown fields (%1) in file: ").arg(unknown.join(", "))
            + srcPath + "\n\n");
        return false;
    }

    MakeFileFolder(dstPath);
    if (!SaveProtobufOutput(*message, dstPath, true)) {
        qWarning() << "binary to text write failed:" << dstPath;
        AppendErrorLog(QObject::tr("Binary-to-Text Could not write file: ") + dstPath + "\n\n");
        return false;
    }
    return true;
}
