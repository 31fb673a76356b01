// Arbitrary bytes as a text content file of one of the content types (chosen by the first
// byte), read through the text road of the loader. Nothing may crash; whatever loads must
// survive a save and load again to the same message.
#include "contentfile.h"
#include "loaderfuzzworkspace.h"
#include "ruravor.pb.h"

#include <cstdint>
#include <cstdlib>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

struct Workspace : LoaderFuzzWorkspace
{
    Workspace()
        : LoaderFuzzWorkspace(QStringLiteral("fuzz_textloader"))
        , input(dir.filePath(QStringLiteral("input.txt")))
        , output(dir.filePath(QStringLiteral("output.txt")))
    {
    }
    QString input;
    QString output;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Workspace *workspace = new Workspace;
    if (!workspace->dir.isValid())
        std::abort();
    if (size < 1)
        return 0;

    const google::protobuf::Descriptor *type = workspace->typeFor(data[0]);
    {
        QFile file(workspace->input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }

    const std::unique_ptr<google::protobuf::Message> message(
        LoadProtobufFile(workspace->input, type, ContentPackLocation(), false));
    if (GetCurrentFile() != workspace->input)
        std::abort();
    if (!message)
        return 0;
    if (message->GetDescriptor() != type || !message->IsInitialized())
        std::abort();

    // A loaded message saves as text and loads back unchanged.
    if (!SaveProtobufFile(*message, workspace->output, true, false))
        std::abort();
    const std::unique_ptr<google::protobuf::Message> again(
        LoadProtobufFile(workspace->output, type, ContentPackLocation(), false));
    if (!again || again->SerializeAsString() != message->SerializeAsString())
        std::abort();
    return 0;
}
