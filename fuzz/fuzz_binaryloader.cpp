// A binary content file: a line with its file name (which picks the message type), then its
// bytes. A name ending in ".bytes" is read through the binary file road, any other is parsed
// from memory as archive entries are. Nothing may crash; whatever loads must save and load
// back unchanged.
#include "contentfile.h"
#include "loaderfuzzworkspace.h"

#include <google/protobuf/message.h>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const LoaderFuzzWorkspace workspace(QStringLiteral("fuzz_binaryloader"));
    static const QString input = workspace.dir.filePath(QStringLiteral("input.bytes"));

    QString fileName;
    QByteArray bytes;
    const google::protobuf::Descriptor *type = workspace.read(data, size, &fileName, &bytes);
    std::unique_ptr<google::protobuf::Message> message;
    if (fileName.endsWith(QLatin1String(".bytes"))) {
        fuzzWrite(input, bytes);
        ContentPackLocation location;
        location.binary = true;
        message.reset(LoadProtobufFile(input, type, location, false));
    } else {
        message.reset(ParseProtobufBytes(bytes, QStringLiteral("entry"), type, false));
    }
    if (!message)
        return 0;
    FUZZ_CHECK(message->GetDescriptor() == type && message->IsInitialized());

    // What loads serialises again and parses back to the same encoding.
    std::string encoded;
    FUZZ_CHECK(message->SerializeToString(&encoded));
    if (encoded.empty())
        return 0; // an empty array is never parsed, though an empty file is
    const std::unique_ptr<google::protobuf::Message> again(
        ParseProtobufBytes(QByteArray::fromStdString(encoded), QStringLiteral("again"), type));
    FUZZ_CHECK(again && again->SerializeAsString() == encoded);
    return 0;
}
