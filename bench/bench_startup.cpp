// Start-up of the command line: the time from starting the executable to the end of its
// "--help", with a program that does nothing ("true") timed alike, from its start to its end,
// for comparison.
//
//   bench_startup [executable, ../app/duskwirel-editor beside this program by default] [runs, 20]
//
// Prints the medians. Goal: the editor's help printed and the process ended within 60 ms.
//
// A bare program that links what --help loads (Qt Core and protobuf) and prints one line
// (bench_startup_bare, beside this program) is timed in the same turns; the editor's --help
// should take at most 1.15 times as long.

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Milliseconds from the start of the program to its end, its output read as it comes; -1 when
// it does not start or end.
double runMs(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000) || !process.waitForFinished(10000))
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    *output = process.readAll();
    return ms;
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
    const QString editor = argc > 1
        ? QString::fromLocal8Bit(argv[1])
        : QCoreApplication::applicationDirPath() + QStringLiteral("/../app/duskwirel-editor");
    const int runs = qMax(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 20);
    if (!QFileInfo(editor).isExecutable()) {
        std::fprintf(stderr, "no executable at %s\n", qPrintable(editor));
        return 2;
    }
    const QString nothing = QStandardPaths::findExecutable(QStringLiteral("true"));
    const QString bare =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startup_bare");
    const bool hasBare = QFileInfo(bare).isExecutable();

    QList<double> editorTimes, nothingTimes, bareTimes;
    // Taking turns, so that both meet the same load of a shared machine.
    for (int run = 0; run < runs; ++run) {
        QByteArray output;
        const double ms = runMs(editor, { QStringLiteral("--help") }, &output);
        if (ms < 0 || output.isEmpty()) {
            std::fprintf(stderr, "the editor printed no help\n");
            return 1;
        }
        editorTimes << ms;
        if (!nothing.isEmpty())
            nothingTimes << runMs(nothing, {}, &output);
        if (hasBare)
            bareTimes << runMs(bare, {}, &output);
    }
    const double editorMs = median(editorTimes);
    std::printf("medians of %d runs, from the start to the end of the process:\n", runs);
    if (!nothingTimes.isEmpty())
        std::printf("  \"true\"                            %7.1f ms\n", median(nothingTimes));
    bool met = editorMs <= 60;
    std::printf("  --help                            %7.1f ms (goal <= 60)\n", editorMs);
    if (!bareTimes.isEmpty()) {
        const double bareMs = median(bareTimes);
        std::printf("  bare Qt Core+protobuf             %7.1f ms\n", bareMs);
        std::printf("  --help / bare                     %7.2f    (goal <= 1.15)\n",
                    editorMs / bareMs);
        met = met && editorMs / bareMs <= 1.15;
    }
    std::printf(met ? "goals met\n" : "GOALS MISSED\n");
    return met ? 0 : 1;
}
