// The content-pack build against a bare parse-serialize-write loop over the same text files,
// and a rebuild with nothing changed against the full build.
//
//   bench_build [content files, 5000 by default] [runs, 5 by default]
//
// Prints the median times and the two ratios. Targets: build / floor <= 1.3, rebuild / build
// <= 0.08. Runs in a temporary folder (TMPDIR: give it a folder on disk, not tmpfs, or the
// disk drops out of the figures) with a temporary home; nothing else is touched.

#include "benchsupport.h"
#include "contentpackbuild.h"
#include "fileoperations.h"
#include "packgenerator.h"

#include <algorithm>
#include <cstdio>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <memory>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// What a build cannot do without: read each text file, parse it, serialize it and write the
// binary twin under the name and in the folder the build gives it (a temporary file and a
// rename, no flush of each), then flush the output's file system once, so that it is as
// durable as a finished build.
bool floorLoop(const GeneratedPack &pack, const QString &output)
{
    QSet<QString> folders;
    for (const GeneratedFile &file : pack.contentFiles) {
        QFile in(file.path);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = in.readAll();
        std::unique_ptr<google::protobuf::Message> message(
            google::protobuf::MessageFactory::generated_factory()->GetPrototype(file.type)->New());
        if (!google::protobuf::TextFormat::ParseFromString(text.toStdString(), message.get()))
            return false;
        std::string bytes;
        if (!message->SerializeToString(&bytes))
            return false;
        const QString target = output + BuildOutputName(file.path.mid(pack.root.size()), true);
        const QString folder = QFileInfo(target).path();
        if (!folders.contains(folder)) {
            QDir().mkpath(folder);
            folders.insert(folder);
        }
        const QString temporary = target + ".part";
        QFile out(temporary);
        if (!out.open(QIODevice::WriteOnly)
            || out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            return false;
        out.close();
        if (::rename(QFile::encodeName(temporary).constData(),
                     QFile::encodeName(target).constData())
            != 0)
            return false;
    }
    return SyncFileSystem(output);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int contentFiles = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;
    const int runs = qMax(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5);

    QTemporaryDir work;
    if (!work.isValid() || contentFiles <= 0)
        return 2;
    useBenchHome(work.path() + "/home");
    QDir::setCurrent(work.path());

    PackGeneratorOptions generatorOptions;
    generatorOptions.contentFiles = contentFiles;
    GeneratedPack pack;
    const QString source = work.path() + "/packs/BenchPack";
    if (!GenerateContentPack(source, generatorOptions, &pack)) {
        std::fprintf(stderr, "cannot generate the pack\n");
        return 1;
    }
    std::printf("pack: %lld content files (%.1f MB of text), %lld images\n",
                qint64(pack.contentFiles.size()), double(pack.textBytes) / 1e6,
                qint64(pack.images.size()));

    qInstallMessageHandler(quietMessages);

    // As the command line's cp-build runs it; "validated" adds cp-validate.
    ContentPackBuildOptions options;
    options.validate = false;
    options.fast = true;
    options.deleteStale = true;
    options.verbosity = 0;
    ContentPackBuildOptions validated = options;
    validated.validate = true;

    QList<double> floorTimes, buildTimes, validatedTimes, rebuildTimes;
    // Each phase starts with nothing left to write back from the one before, and the floor
    // and the build take turns at going first.
    auto timed = [](auto phase, QList<double> *times) {
        ::sync();
        QElapsedTimer timer;
        timer.start();
        const bool ok = phase();
        *times << timer.nsecsElapsed() / 1e9;
        return ok;
    };
    for (int run = 0; run < runs; ++run) {
        const QString round = work.path() + QStringLiteral("/run%1").arg(run);
        auto floorPhase = [&] { return floorLoop(pack, round + "/floor"); };
        auto buildPhase = [&] { return BuildContentPack(source, round + "/build", options); };
        const bool ok = run % 2 == 0
            ? timed(floorPhase, &floorTimes) && timed(buildPhase, &buildTimes)
            : timed(buildPhase, &buildTimes) && timed(floorPhase, &floorTimes);
        if (!ok || !timed(buildPhase, &rebuildTimes)
            || !timed([&] { return BuildContentPack(source, round + "/validated", validated); },
                      &validatedTimes))
            return 1;
    }

    const double floor = median(floorTimes);
    const double build = median(buildTimes);
    const double rebuild = median(rebuildTimes);
    const double withValidation = median(validatedTimes);
    std::printf("medians of %d runs:\n", runs);
    std::printf("  floor (parse, serialize, write)   %8.3f s\n", floor);
    std::printf("  full build                        %8.3f s\n", build);
    std::printf("  no-change rebuild (fast)          %8.3f s\n", rebuild);
    std::printf("  full build with validation        %8.3f s\n", withValidation);
    std::printf("build / floor          %.2f  (target <= 1.3)\n", build / floor);
    std::printf("rebuild / build        %.3f (target <= 0.08)\n", rebuild / build);
    std::printf("validated build / floor %.2f (for information)\n", withValidation / floor);
    return 0;
}
