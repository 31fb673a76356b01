/*
 * Checks that work spread over threads by FileJobs looks to the caller as if it had run in a plain
 * loop. Results are taken one job at a time, and each job's messages, error-log text and required
 * pack ids must appear at the point where it is taken, whatever order the threads finish in. The
 * other tests cover the helpers that share out a range or single items, and work left running in
 * the background. A message handler that init installs and cleanup removes records the output to
 * compare.
 */
#include "contentfile.h"
#include "contentpackdependencies.h"
#include "filejobs.h"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QtTest>

namespace {

// Global because a Qt message handler is a plain function and can carry no state. The list has no
// lock, so messages must reach collect from one thread at a time.
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

// Warnings are marked W and all other kinds D, which is enough to check that a job's messages keep
// their type as well as their order.
void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    g_messages << QStringLiteral("%1 %2").arg(type == QtWarningMsg ? "W" : "D", text);
}

} // namespace

class TestFileJobs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void inFileOrder_data();
    void inFileOrder();
    void failedJobAndEarlyEnd();
    void runsCoverEachItemOnce_data();
    void runsCoverEachItemOnce();
    void itemsTakenOnceEach_data();
    void itemsTakenOnceEach();
    void backgroundWorkWhileCallerGoesOn();
};

void TestFileJobs::init()
{
    g_messages.clear();
    SetErrorLog(QString());
    ClearRequiredContentPackIds();
    // Installed before a test creates its FileJobs, so collect is the handler that the jobs'
    // messages end up in and that has to be back in place afterwards.
    g_previous = qInstallMessageHandler(collect);
}

void TestFileJobs::cleanup()
{
    qInstallMessageHandler(g_previous);
}

void TestFileJobs::inFileOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("jobCount");
    QTest::addColumn<bool>("lastFirst"); // the threads begin the jobs in reverse
    QTest::newRow("one thread: the loop itself") << 1 << 40 << false;
    QTest::newRow("four threads") << 4 << 40 << false;
    // The taker sleeps until a batch of jobs is done: more jobs than one batch.
    QTest::newRow("four threads, many jobs") << 4 << 300 << false;
    QTest::newRow("four threads, many jobs begun last first") << 4 << 300 << true;
}

void TestFileJobs::inFileOrder()
{
    QFETCH(int, threads);
    QFETCH(int, jobCount);
    QFETCH(bool, lastFirst);
    // Stays empty unless lastFirst is set, because the loop condition tests that too. With 300
    // jobs it then runs from 299 down to 0.
    std::vector<int> runOrder;
    for (int job = jobCount - 1; lastFirst && job >= 0; --job)
        runOrder.push_back(job);
    const std::thread::id caller = std::this_thread::get_id();
    QAtomicInt elsewhere;
    {
        // The inner block ends the pool before the checks, so they also cover what its destruction
        // leaves behind, such as the message handler.
        FileJobs jobs(
            jobCount, threads,
            [&](int job) {
                if (std::this_thread::get_id() != caller)
                    elsewhere.ref();
                qDebug().noquote() << "start" << job;
                // Early jobs take longest, so that later ones finish first.
                if (threads > 1 && job < 4)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20 * (4 - job)));
                // The current file must be separate for each job. The "end" line prints it after
                // other jobs may have set theirs, so job 5 has to give "end 5 5".
                SetCurrentFile(QString::number(job));
                AppendErrorLog(QStringLiteral("log %1;").arg(job));
                // Names repeat every three jobs and do not start in sorted order. With 40 jobs,
                // job 0 adds pack1, job 1 pack0 and job 2 pack2, then job 3 repeats pack1. The
                // expected list is therefore in job order with repeats dropped, neither sorted nor
                // in order of finishing.
                AddRequiredContentPackId(QStringLiteral("pack%1").arg((jobCount - job) % 3));
                qWarning().noquote() << "end" << job << GetCurrentFile();
                return job * 2;
            },
            runOrder);
        // The caller's own lines come between the jobs' as it takes them.
        for (int job = 0; job < jobCount; ++job) {
            qDebug().noquote() << "take" << job;
            QCOMPARE(jobs.take(job), job * 2);
        }
    }

    QStringList expected;
    QString log;
    for (int job = 0; job < jobCount; ++job) {
        // Each job's lines must directly follow the caller's "take" line for it, though with
        // several threads the job may have run long before.
        expected << QStringLiteral("D take %1").arg(job) << QStringLiteral("D start %1").arg(job)
                 << QStringLiteral("W end %1 %1").arg(job);
        log += QStringLiteral("log %1;").arg(job);
    }
    QCOMPARE(g_messages, expected);
    QCOMPARE(GetErrorLog(), log);
    QStringList ids;
    for (int job = 0; job < 3; ++job)
        ids << QStringLiteral("pack%1").arg((jobCount - job) % 3);
    QCOMPARE(*RequiredContentPackIds(), ids);
    // With one thread the jobs run on the caller's own thread; with more, at least one has to run
    // on another.
    QCOMPARE(elsewhere.loadRelaxed() > 0, threads > 1);
    // The caller's handler is back.
    qDebug("after");
    QCOMPARE(g_messages.last(), QStringLiteral("D after"));
}

// An exception in a job must not reach the caller: take gives -1 for that job, while job 0 still
// gives its result. The pool is then destroyed with 998 results not taken.
void TestFileJobs::failedJobAndEarlyEnd()
{
    QAtomicInt started;
    {
        FileJobs jobs(1000, 4, [&](int job) {
            started.ref();
            if (job == 1)
                throw std::runtime_error("job failed");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
        });
        QCOMPARE(jobs.take(0), 1);
        QCOMPARE(jobs.take(1), -1);
        // The rest is never taken: the pool ends, dropping what it has not begun.
    }
    // Only the two taken jobs are certain to have begun. How many others did depends on timing, so
    // there is no upper limit to check.
    QVERIFY(started.loadRelaxed() >= 2);
}

void TestFileJobs::runsCoverEachItemOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("elsewhere"); // some run on another thread than the caller's

    QTest::newRow("nothing") << 0 << 4 << false;
    QTest::newRow("one item") << 1 << 4 << false;
    QTest::newRow("too few to share") << 300 << 4 << false;
    QTest::newRow("one thread asked for") << 5000 << 1 << false;
    // 5003 items over 3 threads leave a remainder of 2, so the runs cannot all be equally long and
    // the last items are easily missed.
    QTest::newRow("shared, count not a multiple") << 5003 << 3 << true;
    QTest::newRow("every core") << 5000 << 0 << (std::thread::hardware_concurrency() > 1);
}

void TestFileJobs::runsCoverEachItemOnce()
{
    QFETCH(int, count);
    QFETCH(int, threads);
    QFETCH(bool, elsewhere);

    // The counters start at zero and are atomic, so an item handed to two threads by mistake is
    // counted twice and not lost in a race.
    std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> runsElsewhere { 0 };
    std::atomic<int> emptyRuns { 0 };
    // A run covers begin up to but not including end. No empty run may be handed out, so for a
    // count of 0 the function must not be called at all. The checks follow at once, so the call
    // may only return when all runs are done.
    FileJobs::forEachRun(count, threads, [&](int begin, int end) {
        if (begin >= end)
            ++emptyRuns;
        if (std::this_thread::get_id() != caller)
            ++runsElsewhere;
        for (int i = begin; i < end; ++i)
            ++visits[size_t(i)];
    });
    for (int i = 0; i < count; ++i)
        QCOMPARE(visits[size_t(i)].load(), 1);
    QCOMPARE(emptyRuns.load(), 0);
    QCOMPARE(runsElsewhere.load() > 0, elsewhere);
}

void TestFileJobs::itemsTakenOnceEach_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("threads");
    // Some taken on another thread than the caller's: 1 yes, 0 no, -1 as the threads come up.
    QTest::addColumn<int>("elsewhere");

    QTest::newRow("nothing") << 0 << 4 << 0;
    QTest::newRow("fewer items than threads") << 3 << 8 << -1;
    QTest::newRow("one thread asked for") << 1000 << 1 << 0;
    QTest::newRow("shared") << 1000 << 4 << 1;
}

void TestFileJobs::itemsTakenOnceEach()
{
    QFETCH(int, count);
    QFETCH(int, threads);
    QFETCH(int, elsewhere);

    std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> takenElsewhere { 0 };
    FileJobs::forEachItem(count, threads, [&](int item) {
        if (std::this_thread::get_id() != caller)
            ++takenElsewhere;
        // Long enough that the other threads come up before the caller has taken them all.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++visits[size_t(item)];
    });
    for (int i = 0; i < count; ++i)
        QCOMPARE(visits[size_t(i)].load(), 1);
    // With -1 the number taken elsewhere is left unchecked: three short items may be gone before
    // another thread has started.
    if (elsewhere >= 0)
        QCOMPARE(takenElsewhere.load() > 0, elsewhere == 1);
}

// The caller goes on while the work runs elsewhere, items of its own spread over the pool;
// waiting, and letting the handle go, both return only once the work is done.
void TestFileJobs::backgroundWorkWhileCallerGoesOn()
{
    const std::thread::id caller = std::this_thread::get_id();
    // The first pass waits and then drops the handle; the second only drops it, so the destructor
    // alone has to do the waiting.
    for (const bool waitFirst : { true, false }) {
        std::atomic<bool> release { false };
        std::atomic<bool> done { false };
        std::atomic<int> items { 0 };
        // Not atomic, so it is read only after the handle is gone and the work has ended. The work
        // refers to these locals by reference, which is another reason why it must not outlive the
        // pass.
        std::thread::id ranOn;
        auto background = FileJobs::startInBackground([&] {
            ranOn = std::this_thread::get_id();
            // Keeps the work from ending until the caller lets it go. If startInBackground ran it
            // on the caller's thread, this loop would never end.
            while (!release)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            FileJobs::forEachItem(64, 4, [&](int) { ++items; });
            // Delays the end of the work, so that a wait or a reset that returned too early would
            // find done still false.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done = true;
        });
        // Held until released: the caller was not kept waiting.
        QVERIFY(!done);
        release = true;
        if (waitFirst)
            background->wait();
        background.reset();
        QVERIFY(done);
        QCOMPARE(items.load(), 64);
        QVERIFY(ranOn != caller);
    }
}

QTEST_GUILESS_MAIN(TestFileJobs)
#include "tst_filejobs.moc"
