/*
 * Looks the message type up in the content type table and hands the call to that row's converter,
 * returning its result unchanged; only a type without a row reaches the fallback, which accepts
 * scratch files and reports the rest as unrecognized.
 */
#include "conversiondispatch.h"

#include "contentfile.h"
#include "protobufconverters.h"
#include "reporter.h"

#include <QObject>

bool SaveProtobufAsBinary(const QString &srcPath, const QString &dstPath, bool validate,
                          const google::protobuf::Descriptor *type, ContentPackLocation location,
                          qint64 *writtenSize)
{
    if (const ContentType *entry = FindContentType(type))
        return entry->textToBin(srcPath, dstPath, validate, type, location, writtenSize);

    // Tested after the lookup, so a scratch file whose type has a row still goes to its converter.
    // The suffix match is case-sensitive.
    if (srcPath.endsWith(QLatin1String(".scratch.txt")))
        return true;
    if (validate) {
        Reporter::instance()->warningBox(QObject::tr("Binary File Write"),
                                         QObject::tr("Unrecognized file format: ") + srcPath);
    }
    qWarning("SaveProtobufAsBinary ERROR: unrecognized format: %s",
             srcPath.toLocal8Bit().constData());
    AppendErrorLog(QObject::tr("SaveProtobufAsBinary error: unrecognized format: ") + srcPath
                   + "\n");
    return false;
}

bool SaveProtobufAsText(const QString &srcPath, const QString &dstPath,
                        const google::protobuf::Descriptor *type, ContentPackLocation location)
{
    if (const ContentType *entry = FindContentType(type))
        return entry->binToText(srcPath, dstPath, type, location);

    if (srcPath.endsWith(QLatin1String(".scratch.txt")))
        return true;
    // No flag holds this back, unlike in SaveProtobufAsBinary: the reporter is called whenever
    // neither a row nor the suffix matched.
    Reporter::instance()->warningBox(QObject::tr("TEMP_SAVEFILEASTEXT"),
                                     QObject::tr("Unrecognized file format: ") + srcPath);
    qWarning("TEMP_SAVEFILEASTEXT ERROR: unrecognized format: %s",
             srcPath.toLocal8Bit().constData());
    AppendErrorLog(QStringLiteral("TEMP_SAVEFILEASTEXT ERROR: unrecognized format: ") + srcPath
                   + "\n");
    return false;
}
