#pragma once

// Whole processes timed in pairs: each command runs as a program of its own (start-up, loading
// and exit included), the two sides take turns, and a ratio is the median of the ratios of
// the pairs, so that a drift in the machine's speed hits both sides of each pair alike.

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

// The result of pairing command A against command B.
struct PairedTimes
{
    QList<double> a, b, ratios; // wall seconds, and A / B pair by pair
    bool ok = true; // every run ended with the expected exit code
    double ratio() const { return medianOf(ratios); }
};

// Runs A and B in turn, runs times (B first on every other pair), after one warm-up of each.
// before, when given, runs ahead of every run of either side (to put files back as they were).
inline PairedTimes pairProcesses(const std::function<QStringList()> &a,
                                 const std::function<QStringList()> &b, int runs,
                                 const std::function<void()> &before = {}, int exitCodeA = 0,
                                 int exitCodeB = 0)
{
    PairedTimes times;
    auto once = [&](const std::function<QStringList()> &command, int expected) {
        if (before)
            before();
        const ProcessTime time = runProcess(command());
        times.ok = times.ok && time.exitCode == expected;
        return time.wall;
    };
    once(a, exitCodeA);
    once(b, exitCodeB);
    for (int run = 0; run < runs; ++run) {
        double ta = 0;
        double tb = 0;
        if (run % 2 == 0) {
            ta = once(a, exitCodeA);
            tb = once(b, exitCodeB);
        } else {
            tb = once(b, exitCodeB);
            ta = once(a, exitCodeA);
        }
        times.a << ta;
        times.b << tb;
        times.ratios << ta / tb;
    }
    return times;
}

inline void printPair(const char *what, const PairedTimes &times, double goal)
{
    std::printf("%-44s %.3f  (A %.3f s, B %.3f s; goal <= %.2f)%s\n", what, times.ratio(),
                medianOf(times.a), medianOf(times.b), goal, times.ok ? "" : "  RUN FAILED");
}

// The machine's load, to be quoted with every figure.
inline QString machineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}
