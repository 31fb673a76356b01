#pragma once

// Whole processes timed in pairs: each command runs as a program of its own (start-up, loading
// and exit included), the two sides take turns, and a ratio is the median of the ratios of
// the pairs, so that a drift in the machine's speed hits both sides of each pair alike.

#include "benchsupport.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

struct ProcessTime
{
    double wall = 0; // seconds
    double cpu = 0; // user and system seconds
    double peakMb = 0; // the largest resident size it reached, in megabytes
    int exitCode = -1;
};

// Runs the program with its arguments, its output thrown away, and waits for it.
inline ProcessTime runProcess(const QStringList &command)
{
    std::vector<QByteArray> words;
    for (const QString &word : command)
        words.push_back(QFile::encodeName(word));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    ProcessTime time;
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
        return time;
    time.wall = timer.nsecsElapsed() / 1e9;
    time.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    time.peakMb = double(usage.ru_maxrss) / 1024.0;
    time.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return time;
}

inline double medianOf(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// One figure of a pair of commands: each side's values and A / B pair by pair.
struct PairedFigure
{
    QList<double> a, b, ratios;
    double ratio() const { return medianOf(ratios); }
    void add(double valueA, double valueB)
    {
        a << valueA;
        b << valueB;
        ratios << (valueB > 0 ? valueA / valueB : 0.0);
    }
};

// The result of pairing command A against command B.
struct PairedTimes
{
    PairedFigure wall; // seconds
    PairedFigure cpu; // user and system seconds
    PairedFigure memory; // peak resident megabytes
    bool ok = true; // every run ended with the expected exit code
    double ratio() const { return wall.ratio(); }
};

// Runs A and B in turn, runs times (B first on every other pair), after one warm-up of each.
// beforeA and beforeB, when given, run ahead of every run of their side (to put files back
// as they were); they are not timed.
inline PairedTimes pairProcesses(const std::function<QStringList()> &a,
                                 const std::function<QStringList()> &b, int runs,
                                 const std::function<void()> &beforeA = {},
                                 const std::function<void()> &beforeB = {}, int exitCodeA = 0,
                                 int exitCodeB = 0)
{
    PairedTimes times;
    auto once = [&](const std::function<QStringList()> &command,
                    const std::function<void()> &before, int expected) {
        if (before)
            before();
        const ProcessTime time = runProcess(command());
        times.ok = times.ok && time.exitCode == expected;
        return time;
    };
    once(a, beforeA, exitCodeA);
    once(b, beforeB, exitCodeB);
    for (int run = 0; run < runs; ++run) {
        ProcessTime ta, tb;
        if (run % 2 == 0) {
            ta = once(a, beforeA, exitCodeA);
            tb = once(b, beforeB, exitCodeB);
        } else {
            tb = once(b, beforeB, exitCodeB);
            ta = once(a, beforeA, exitCodeA);
        }
        times.wall.add(ta.wall, tb.wall);
        times.cpu.add(ta.cpu, tb.cpu);
        times.memory.add(ta.peakMb, tb.peakMb);
    }
    return times;
}

// The wall-clock ratio of the pair with its goal, and the medians of both sides.
inline void printPair(const char *what, const PairedTimes &times, double goal)
{
    std::printf("%-48s %.3f  (A %.3f s, B %.3f s; goal <= %.2f)%s\n", what,
                atMost(times.ratio(), goal), medianOf(times.wall.a), medianOf(times.wall.b), goal,
                times.ok ? "" : "  RUN FAILED");
}

// The processor time of the pair (user and system, every thread) with its goal.
inline void printProcessorTime(const char *what, const PairedTimes &times, double goal)
{
    std::printf("%-48s %.3f  (A %.3f s, B %.3f s; goal <= %.2f)\n", what,
                atMost(times.cpu.ratio(), goal), medianOf(times.cpu.a), medianOf(times.cpu.b),
                goal);
}

// The elapsed time a bare side on many threads takes against the same on one: the least share
// of one thread's time that any work of its kind reaches on this machine.
inline double threadReachOf(const PairedTimes &manyThreads, const PairedTimes &oneThread)
{
    const double one = medianOf(oneThread.wall.b);
    return one > 0 ? medianOf(manyThreads.wall.b) / one : 0.0;
}

// The elapsed ratio against one thread with the goal that stands on this machine: the goal
// given, or the bare side's own reach on many threads when the goal lies below it.
inline void printPairAgainstOneThread(const char *what, const PairedTimes &times, double goal,
                                      double reach)
{
    std::printf("%-48s %.3f  (A %.3f s, B %.3f s; goal <= %.2f: %.2f, or the bare side's own "
                "reach on every core, %.3f)%s\n",
                what, atMost(times.ratio(), std::max(goal, reach)), medianOf(times.wall.a),
                medianOf(times.wall.b), std::max(goal, reach), goal, reach,
                times.ok ? "" : "  RUN FAILED");
}

// The machine's own cost of running a bare side on many threads rather than one: the
// processor time of the first over that of the second. A goal of processor time against one
// thread stands only above it: what any side pays for threads on this machine.
inline double threadCostOf(const PairedTimes &manyThreads, const PairedTimes &oneThread)
{
    const double one = medianOf(oneThread.cpu.b);
    return one > 0 ? medianOf(manyThreads.cpu.b) / one : 1.0;
}

// The processor time against one thread with the goal that stands on this machine: the goal
// given, raised by the machine's cost of threads when that is above 1.
inline void printProcessorTimeAgainstOneThread(const char *what, const PairedTimes &times,
                                               double goal, double threadCost)
{
    const double cost = std::max(1.0, threadCost);
    std::printf("%-48s %.3f  (A %.3f s, B %.3f s; goal <= %.2f: %.2f times the bare side's own "
                "cost of threads, %.2f)\n",
                what, atMost(times.cpu.ratio(), goal * cost), medianOf(times.cpu.a),
                medianOf(times.cpu.b), goal * cost, goal, threadCost);
}

// The peak resident memory of the pair with its goal.
inline void printPeakMemory(const char *what, const PairedTimes &times, double goal)
{
    std::printf("%-48s %.3f  (A %.1f MB, B %.1f MB; goal <= %.2f)\n", what,
                atMost(times.memory.ratio(), goal), medianOf(times.memory.a),
                medianOf(times.memory.b), goal);
}

// The machine's load, to be quoted with every figure.
inline QString machineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}
