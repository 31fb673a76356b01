// The command line's content-pack build as whole processes, timed in pairs against a bare
// program that does the least a build must (bench/bare/filesbare.cpp: read, parse, serialise
// and write each file on one thread, then one flush).
//
//   bench_build [content files, 5000 by default] [runs, 5 by default]
//
// Prints each ratio with its goal:
//   build on every core / bare loop          <= 0.3 (on 8 cores)
//   build with --jobs 1 / bare loop          <= 1.15
//   no-change --fast rebuild / full build    <= 0.05 (the full build on one core, as the
//                                               rebuild's own work is mostly one thread's)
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
    auto build = [&](const QString &out, const QStringList &extra) {
        return QStringList { editor, "--cp-build", "--fast", "--srcdir=" + source,
                             "--outdir=" + out }
        + extra;
    };
    // Every run starts from empty output folders with nothing left to write back.
    auto fresh = [&] {
        QDir(floorOut).removeRecursively();
        QDir(fullOut).removeRecursively();
        ::sync();
    };

    const PairedTimes parallel = pairProcesses([&] { return build(fullOut, {}); },
                                               [&] {
                                                   return QStringList { bare, list, floorOut };
                                               },
                                               runs, fresh);
    const PairedTimes oneJob = pairProcesses([&] { return build(fullOut, { "--jobs=1" }); },
                                             [&] {
                                                 return QStringList { bare, list, floorOut };
                                             },
                                             runs, fresh);
    if (runProcess(build(readyOut, {})).exitCode != 0)
        return 1;
    const PairedTimes rebuild =
        pairProcesses([&] { return build(readyOut, {}); },
                      [&] { return build(fullOut, { "--jobs=1" }); }, runs, fresh);
    const PairedTimes rebuildParallel = pairProcesses(
        [&] { return build(readyOut, {}); }, [&] { return build(fullOut, {}); }, runs, fresh);

    std::printf("whole processes, medians of %d pairs (A / B):\n", runs);
    printPair("build, every core / bare loop", parallel, 0.3);
    printPair("build, --jobs 1 / bare loop", oneJob, 1.15);
    printPair("no-change --fast rebuild / build --jobs 1", rebuild, 0.05);
    std::printf("%-44s %.3f  (A %.3f s, B %.3f s; for information)\n",
                "no-change --fast rebuild / build, every core", rebuildParallel.ratio(),
                medianOf(rebuildParallel.a), medianOf(rebuildParallel.b));
    std::printf("load after: %s\n", qPrintable(machineLoad()));
    return parallel.ok && oneJob.ok && rebuild.ok && rebuildParallel.ok ? 0 : 1;
}
