// The command line's validation as whole processes, timed in pairs against a bare program
// that reads and parses the same text files on one thread (bench/bare/filesbare.cpp).
// Usage: bench_validate [content files, default 5000] [runs, default 5] [props]
//
// The pack is the generator's pack of all types, the one bench_build builds; "props" validates
// a pack of props only instead, each naming an image of its own that the pack holds, so that
// every prop's references are looked up. Prints each ratio with its goal and the machine's load:
//   validation on every core / bare parse              <= 0.3 (on 8 cores)
//     or the bare side's own reach on every core (its time on as many threads as cores over
//     one thread's) when the goal lies below it
//   its processor time (every thread) / the bare parse's <= 1.25
//     times the bare side's own cost of threads on this machine (its processor time on as
//     many threads as cores over one thread's), when that is above 1
//   validation with --jobs 1 / bare parse              <= 1.15
// and, against the bare parse on as many threads as cores (the floor of that work on every core,
// whose processor time a shared machine raises above one thread's):
//   validation on every core / that parse             <= 1.15
//   its processor time / that parse's                  <= 1.25

#include "benchsupport.h"
#include "packgenerator.h"
#include "processpairs.h"

#include <cstdio>
#include <google/protobuf/descriptor.h>
#include <thread>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
    const int runs = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 5;
    options.propsWithOwnArt = args.size() > 3 && args.at(3) == QLatin1String("props");

    QTemporaryDir work;
    QDir::setCurrent(work.path()); // no game folder below the working folder
    const QString root = work.path() + "/packs/BenchPack";
    GeneratedPack pack;
    if (!GenerateContentPack(root, options, &pack)) {
        std::fprintf(stderr, "could not generate the pack\n");
        return 1;
    }
    const QString list = work.path() + "/files.list";
    {
        QFile file(list);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (const GeneratedFile &generated : pack.contentFiles)
            file.write(QByteArray::fromStdString(generated.type->full_name()) + '\t'
                       + generated.path.toUtf8() + '\n');
    }
    std::printf("%s; content files: %lld (%lld bytes of text); %u cores; load %s\n",
                options.propsWithOwnArt ? "props, each with its own image" : "mixed content",
                qint64(pack.contentFiles.size()), pack.textBytes,
                std::thread::hardware_concurrency(), qPrintable(machineLoad()));

    const QString editor = QStringLiteral(DUSKWIREL_EDITOR_BINARY);
    const QString bare = QStringLiteral(DUSKWIREL_FILES_BARE);
    auto validate = [&](const QStringList &extra) {
        return QStringList { editor, "--cp-validate", "--srcdir=" + root } + extra;
    };
    const PairedTimes parallel = pairProcesses([&] { return validate({}); },
                                               [&] {
                                                   return QStringList { bare, list };
                                               },
                                               runs);
    const PairedTimes oneJob = pairProcesses([&] { return validate({ "--jobs=1" }); },
                                             [&] {
                                                 return QStringList { bare, list };
                                             },
                                             runs);

    const QString threads = QStringLiteral("--threads=%1").arg(std::thread::hardware_concurrency());
    const PairedTimes onEveryCore = pairProcesses([&] { return validate({}); },
                                                  [&] {
                                                      return QStringList { bare, threads, list };
                                                  },
                                                  runs);

    std::printf("whole processes, medians of %d pairs (A / B):\n", runs);
    printPairAgainstOneThread("validation, every core / bare parse", parallel, 0.3,
                              threadReachOf(onEveryCore, parallel));
    printProcessorTimeAgainstOneThread("  its processor time / the bare parse's", parallel, 1.25,
                                       threadCostOf(onEveryCore, parallel));
    printPair("validation, --jobs 1 / bare parse", oneJob, 1.15);
    printPair("validation, every core / bare parse, every core", onEveryCore, 1.15);
    printProcessorTime("  its processor time / that parse's", onEveryCore, 1.25);
    std::printf("load after: %s\n", qPrintable(machineLoad()));
    return goalsExitCode(parallel.ok && oneJob.ok && onEveryCore.ok);
}
