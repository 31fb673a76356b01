// Arbitrary bytes as a binary content file of one of the content types (chosen by the first
// byte), parsed from memory as archive entries are, or read through the binary file road
// (second byte odd). Nothing may crash; whatever loads must save and load back unchanged.
#include "contentfile.h"
#include "projectfileindex.h"
#include "ruravor.pb.h"

#include <cstdint>
#include <cstdlib>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }
void quietProtobuf(google::protobuf::LogLevel, const char *, int, const std::string &) { }

struct Workspace
{
    Workspace()
        : dir(QFileInfo(QStringLiteral("/dev/shm")).isDir()
                  ? QStringLiteral("/dev/shm/fuzz_binaryloader-XXXXXX")
                  : QDir::tempPath() + QStringLiteral("/fuzz_binaryloader-XXXXXX"))
    {
        input = dir.filePath(QStringLiteral("input.bytes"));
        for (const ProjectFileIndex::FileType &row : ProjectFileIndex::instance()->fileTypeTable())
            types.append(row.type);
        types.append(ruravor::StringList::descriptor());
        types.append(ruravor::TsCall::descriptor()); // the deepest nesting of the schema
        location.binary = true;
    }
    QTemporaryDir dir;
    QString input;
    QList<const google::protobuf::Descriptor *> types;
    ContentPackLocation location;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Workspace *workspace = [] {
        qInstallMessageHandler(quiet);
        google::protobuf::SetLogHandler(quietProtobuf);
        return new Workspace;
    }();
    if (!workspace->dir.isValid())
        std::abort();
    if (size < 2)
        return 0;

    const google::protobuf::Descriptor *type =
        workspace->types.at(data[0] % workspace->types.size());
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    std::unique_ptr<google::protobuf::Message> message;
    if (data[1] & 1) {
        QFile file(workspace->input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(bytes);
        file.close();
        message.reset(LoadProtobufFile(workspace->input, type, workspace->location, false));
    } else {
        message.reset(ParseProtobufBytes(bytes, QStringLiteral("entry"), type, false));
    }
    if (!message)
        return 0;
    if (message->GetDescriptor() != type || !message->IsInitialized())
        std::abort();

    // What loads serialises again and parses back to the same encoding.
    std::string encoded;
    if (!message->SerializeToString(&encoded))
        std::abort();
    if (encoded.empty())
        return 0; // an empty array is never parsed, though an empty file is
    const std::unique_ptr<google::protobuf::Message> again(
        ParseProtobufBytes(QByteArray::fromStdString(encoded), QStringLiteral("again"), type));
    if (!again || again->SerializeAsString() != encoded)
        std::abort();
    return 0;
}
