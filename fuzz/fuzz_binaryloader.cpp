// Arbitrary bytes as a binary content file of one of the content types (chosen by the first
// byte), parsed from memory as archive entries are, or read through the binary file road
// (second byte odd). Nothing may crash; whatever loads must save and load back unchanged.
#include "contentfile.h"
#include "loaderfuzzworkspace.h"
#include "ruravor.pb.h"

#include <cstdint>
#include <cstdlib>
#include <google/protobuf/message.h>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

struct Workspace : LoaderFuzzWorkspace
{
    Workspace()
        : LoaderFuzzWorkspace(QStringLiteral("fuzz_binaryloader"))
        , input(dir.filePath(QStringLiteral("input.bytes")))
    {
        location.binary = true;
    }
    QString input;
    ContentPackLocation location;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Workspace *workspace = new Workspace;
    if (!workspace->dir.isValid())
        std::abort();
    if (size < 2)
        return 0;

    const google::protobuf::Descriptor *type = workspace->typeFor(data[0]);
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
