// Validation of a generated content pack against the floor of its work: a bare loop that reads
// and parses the same text files. Usage: bench_validate [content files, default 5000] [runs] [mixed]
//
// The pack is props only, each naming an image of its own that the pack holds, so that every
// prop's references are looked up; "mixed" validates the generator's pack of all types instead.
//
// The ratio (validation time / parse time, best run of each) is what this reports; absolute
// times on shared machines are noisy.

#include "benchsupport.h"
#include "contentfile.h"
#include "contentpackvalidation.h"
#include "packgenerator.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <limits>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) { }

// The floor: read every content file and parse it as its message type, nothing more.
bool parseAll(const QList<GeneratedFile> &files)
{
    google::protobuf::MessageFactory *factory =
        google::protobuf::MessageFactory::generated_factory();
    for (const GeneratedFile &file : files) {
        QFile in(file.path);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = in.readAll();
        std::unique_ptr<google::protobuf::Message> message(factory->GetPrototype(file.type)->New());
        google::protobuf::io::ArrayInputStream input(text.constData(), int(text.size()));
        if (!google::protobuf::TextFormat::Parser().Parse(&input, message.get()))
            return false;
    }
    return true;
}

double elapsedMs(const std::function<bool()> &run, bool *ok)
{
    QElapsedTimer timer;
    timer.start();
    *ok = run() && *ok;
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    // Discovery makes the user's content-pack folder: keep it out of the real home.
    QTemporaryDir home;
    useBenchHome(home.path());
    QCoreApplication app(argc, argv);

    const QStringList args = app.arguments();
    PackGeneratorOptions options;
    if (args.size() > 1)
        options.contentFiles = args.at(1).toInt();
    const int runs = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 9;
    options.propsWithOwnArt = !(args.size() > 3 && args.at(3) == QLatin1String("mixed"));

    QTemporaryDir work;
    QDir::setCurrent(work.path()); // no game folder below the working folder
    const QString root = work.path() + "/packs/BenchPack";
    GeneratedPack pack;
    if (!GenerateContentPack(root, options, &pack)) {
        std::fprintf(stderr, "could not generate the pack\n");
        return 1;
    }

    qInstallMessageHandler(dropMessages);
    bool parsed = true;
    bool validated = true;
    parseAll(pack.contentFiles); // warm the file cache for both
    // Interleaved, best of each: a burst of load from elsewhere on the machine then spoils
    // one run of each side rather than every run of one side.
    double parseMs = std::numeric_limits<double>::max();
    double validateMs = std::numeric_limits<double>::max();
    const std::function<bool()> parse = [&] { return parseAll(pack.contentFiles); };
    const std::function<bool()> validate = [&] { return ValidateContentPack(root, false); };
    for (int i = 0; i < runs; ++i) {
        parseMs = std::min(parseMs, elapsedMs(parse, &parsed));
        validateMs = std::min(validateMs, elapsedMs(validate, &validated));
    }
    const QString log = GetErrorLog();
    qInstallMessageHandler(nullptr);

    QTextStream out(stdout);
    out << (options.propsWithOwnArt ? "props, each with its own image" : "mixed content")
        << "; content files: " << pack.contentFiles.size() << " (" << pack.textBytes
        << " bytes of text), best of " << runs << " runs\n";
    out << "bare parse loop: " << QString::number(parseMs, 'f', 1) << " ms\n";
    out << "validation:      " << QString::number(validateMs, 'f', 1) << " ms"
        << (validated ? "" : " (FAILED)") << "\n";
    out << "ratio validation / parse: " << QString::number(validateMs / parseMs, 'f', 2)
        << " (goal <= 1.5)\n";
    if (!validated)
        out << log.left(2000) << "\n";
    return parsed && validated ? 0 : 1;
}
