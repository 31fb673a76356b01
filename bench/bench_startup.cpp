// Start-up of the command line: the time from starting the executable to the first line of its
// "--help", with a program that does nothing ("true") for comparison.
//
//   bench_startup [executable, ../app/duskwirel-editor beside this program by default] [runs, 20]
//
// Prints the medians. Goal: the editor's first line within 60 ms.

#include <algorithm>
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Milliseconds to the first output of the program, or -1 when it gives none.
double firstLineMs(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    double ms = -1;
    if (arguments.isEmpty()) {
        process.waitForFinished(10000);
        ms = timer.nsecsElapsed() / 1e6;
    } else if (process.waitForReadyRead(10000)) {
        ms = timer.nsecsElapsed() / 1e6;
    }
    process.waitForFinished(10000);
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

    QList<double> editorTimes, nothingTimes;
    // Taking turns, so that both meet the same load of a shared machine.
    for (int run = 0; run < runs; ++run) {
        const double ms = firstLineMs(editor, { QStringLiteral("--help") });
        if (ms < 0) {
            std::fprintf(stderr, "the editor printed nothing\n");
            return 1;
        }
        editorTimes << ms;
        if (!nothing.isEmpty())
            nothingTimes << firstLineMs(nothing, {});
    }
    const double editorMs = median(editorTimes);
    std::printf("medians of %d runs:\n", runs);
    if (!nothingTimes.isEmpty())
        std::printf("  start and end of \"true\"          %7.1f ms\n", median(nothingTimes));
    std::printf("  first line of --help              %7.1f ms (goal <= 60)\n", editorMs);
    return 0;
}
