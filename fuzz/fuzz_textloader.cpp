// A text content file: a line with its file name (which picks the message type), then its
// bytes, read through the text road of the loader. Nothing may crash; whatever loads must
// survive a save and load again to the same message.
#include "contentfile.h"
#include "loaderfuzzworkspace.h"

#include <google/protobuf/message.h>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const LoaderFuzzWorkspace workspace(QStringLiteral("fuzz_textloader"));
    static const QString input = workspace.dir.filePath(QStringLiteral("input.txt"));
    static const QString output = workspace.dir.filePath(QStringLiteral("output.txt"));

    QString fileName;
    QByteArray contents;
    const google::protobuf::Descriptor *type = workspace.read(data, size, &fileName, &contents);
    fuzzWrite(input, contents);

    const std::unique_ptr<google::protobuf::Message> message(
        LoadProtobufFile(input, type, ContentPackLocation(), false));
    FUZZ_CHECK(GetCurrentFile() == input);
    if (!message)
        return 0;
    FUZZ_CHECK(message->GetDescriptor() == type && message->IsInitialized());

    // A loaded message saves as text and loads back unchanged.
    FUZZ_CHECK(SaveProtobufFile(*message, output, true, false));
    const std::unique_ptr<google::protobuf::Message> again(
        LoadProtobufFile(output, type, ContentPackLocation(), false));
    FUZZ_CHECK(again && again->SerializeAsString() == message->SerializeAsString());
    return 0;
}
