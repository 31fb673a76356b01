// The command line's content-pack build as whole processes, timed in pairs against a bare
// program that does the least a build must (bench/bare/filesbare.cpp: read, parse, serialise
// and write each file on one thread, then one flush).
//
//   bench_build [content files, 5000 by default] [runs, 5 by default]
//
// Prints each ratio with its goal:
//   build on every core / bare loop                      <= 0.3 (on 8 cores)
//     or the bare side's own reach on every core (its time on as many threads as cores over
//     one thread's) when the goal lies below it
//   its processor time (every thread) / the bare loop's  <= 1.25
//     times the bare side's own cost of threads on this machine (its processor time on as
//     many threads as cores over one thread's), when that is above 1
//   its peak memory / the bare loop's                    <= 1.5
//   build with --jobs 1 / bare loop                      <= 1.15
//   build on every core / the bare loop on as many threads as cores <= 1.15, and its
//     processor time / that loop's <= 1.25 (the floor of that work on every core, whose
//     processor time a shared machine raises above one thread's)
//   no-change --fast rebuild / the default build         <= 0.15, both the first rebuild
//     after a build that wrote every file and the rebuild after that (which finds the
//     record the first one left): the program's start alone is about a tenth of that build
//   plain build (no --fast) into a folder holding the same outputs / the same build into an
//     empty folder                                       <= 1.2 (it writes none of them again)
// and the machine's load. Runs in a temporary folder (TMPDIR: give it a folder on disk, not
// tmpfs, or the disk drops out of the figures) with a temporary home; nothing else is touched.

#include "benchsupport.h"
#include "contentpackbuild.h"
#include "packgenerator.h"
#include "processpairs.h"

#include <cstdio>
#include <google/protobuf/descriptor.h>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
    std::printf("pack: %lld content files (%.1f MB of text), %lld images; %u cores; load %s\n",
                qint64(pack.contentFiles.size()), double(pack.textBytes) / 1e6,
                qint64(pack.images.size()), std::thread::hardware_concurrency(),
                qPrintable(machineLoad()));

    // The bare program's list: type, source, output below the output folder.
    const QString list = work.path() + "/files.list";
    {
        QFile file(list);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (const GeneratedFile &generated : pack.contentFiles) {
            file.write(QByteArray::fromStdString(generated.type->full_name()) + '\t'
                       + generated.path.toUtf8() + '\t'
                       + BuildOutputName(generated.path.mid(pack.root.size()), true).toUtf8()
                       + '\n');
        }
    }

    const QString editor = QStringLiteral(DUSKWIREL_EDITOR_BINARY);
    const QString bare = QStringLiteral(DUSKWIREL_FILES_BARE);
    const QString floorOut = work.path() + "/floor";
    const QString fullOut = work.path() + "/full";
    const QString readyOut = work.path() + "/ready";
    const QString sameOut = work.path() + "/same";
    auto plainBuild = [&](const QString &out) {
        return QStringList { editor, "--cp-build", "--srcdir=" + source, "--outdir=" + out };
    };
    auto build = [&](const QString &out, const QStringList &extra) {
        return plainBuild(out) + QStringList { "--fast" } + extra;
    };
    // Every run starts from empty output folders with nothing left to write back.
    auto fresh = [&] {
        QDir(floorOut).removeRecursively();
        QDir(fullOut).removeRecursively();
        ::sync();
    };

    const auto bareLoop = [&] { return QStringList { bare, list, floorOut }; };
    const PairedTimes parallel =
        pairProcesses([&] { return build(fullOut, {}); }, bareLoop, runs, fresh, fresh);
    const QString threads = QStringLiteral("--threads=%1").arg(std::thread::hardware_concurrency());
    const PairedTimes onEveryCore =
        pairProcesses([&] { return build(fullOut, {}); },
                      [&] {
                          return QStringList { bare, threads, list, floorOut };
                      },
                      runs, fresh, fresh);
    const PairedTimes oneJob =
        pairProcesses([&] { return build(fullOut, { "--jobs=1" }); }, bareLoop, runs, fresh, fresh);
    // The first rebuild after a build that wrote every file: before each, the ready folder is
    // built anew.
    bool readyBuilt = true;
    const auto writeReady = [&] {
        fresh();
        QDir(readyOut).removeRecursively();
        readyBuilt = runProcess(build(readyOut, {})).exitCode == 0 && readyBuilt;
        ::sync();
    };
    const PairedTimes firstRebuild =
        pairProcesses([&] { return build(readyOut, {}); }, [&] { return build(fullOut, {}); }, runs,
                      writeReady, fresh);
    // Again and again on the same folder: the rebuild that follows a rebuild.
    const PairedTimes rebuild =
        pairProcesses([&] { return build(readyOut, {}); }, [&] { return build(fullOut, {}); }, runs,
                      fresh, fresh);
    // A plain build into the folder its last run left against the same into an empty folder.
    const PairedTimes sameOutputs =
        pairProcesses([&] { return plainBuild(sameOut); }, [&] { return plainBuild(fullOut); },
                      runs, fresh, fresh);

    std::printf("whole processes, medians of %d pairs (A / B):\n", runs);
    printPairAgainstOneThread("build, every core / bare loop", parallel, 0.3,
                              threadReachOf(onEveryCore, parallel));
    printProcessorTimeAgainstOneThread("  its processor time / the bare loop's", parallel, 1.25,
                                       threadCostOf(onEveryCore, parallel));
    printPeakMemory("  its peak memory / the bare loop's", parallel, 1.5);
    printPair("build, --jobs 1 / bare loop", oneJob, 1.15);
    printPair("build, every core / bare loop, every core", onEveryCore, 1.15);
    printProcessorTime("  its processor time / that loop's", onEveryCore, 1.25);
    printPair("first no-change rebuild after a build / build", firstRebuild, 0.15);
    printPair("no-change rebuild after a rebuild / build", rebuild, 0.15);
    printPair("plain build, same outputs / empty folder", sameOutputs, 1.2);
    std::printf("load after: %s\n", qPrintable(machineLoad()));
    return goalsExitCode(parallel.ok && oneJob.ok && onEveryCore.ok && firstRebuild.ok && rebuild.ok
                         && sameOutputs.ok && readyBuilt);
}
