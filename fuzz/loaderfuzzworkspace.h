#pragma once

// What the content-file loader targets share: silenced logs, a scratch folder (in memory when
// /dev/shm exists) and the message types an input can pick from by its first byte.
#include "projectfileindex.h"
#include "ruravor.pb.h"

#include <google/protobuf/stubs/logging.h>

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

struct LoaderFuzzWorkspace
{
    explicit LoaderFuzzWorkspace(const QString &name)
        : dir((QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm")
                                                             : QDir::tempPath())
              + QLatin1Char('/') + name + QStringLiteral("-XXXXXX"))
    {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        google::protobuf::SetLogHandler(
            [](google::protobuf::LogLevel, const char *, int, const std::string &) {});
        for (const ProjectFileIndex::FileType &row : ProjectFileIndex::instance()->fileTypeTable())
            types.append(row.type);
        types.append(ruravor::StringList::descriptor());
        types.append(ruravor::TsCall::descriptor()); // the deepest nesting of the schema
    }

    const google::protobuf::Descriptor *typeFor(uint8_t byte) const
    {
        return types.at(byte % types.size());
    }

    QTemporaryDir dir;
    QList<const google::protobuf::Descriptor *> types;
};
