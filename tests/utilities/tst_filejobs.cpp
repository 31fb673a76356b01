#include "contentfile.h"
#include "contentpackdependencies.h"
#include "filejobs.h"

#include <stdexcept>
#include <thread>

#include <QtTest>

namespace {

QStringList g_messages;
QtMessageHandler g_previous = nullptr;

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
};

void TestFileJobs::init()
{
    g_messages.clear();
    SetErrorLog(QString());
    ClearRequiredContentPackIds();
    g_previous = qInstallMessageHandler(collect);
}

void TestFileJobs::cleanup()
{
    qInstallMessageHandler(g_previous);
}

void TestFileJobs::inFileOrder_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread: the loop itself") << 1;
    QTest::newRow("four threads") << 4;
}

void TestFileJobs::inFileOrder()
{
    QFETCH(int, threads);
    const int jobCount = 40;
    const std::thread::id caller = std::this_thread::get_id();
    QAtomicInt elsewhere;
    {
        FileJobs jobs(jobCount, threads, [&](int job) {
            if (std::this_thread::get_id() != caller)
                elsewhere.ref();
            qDebug().noquote() << "start" << job;
            // Early jobs take longest, so that later ones finish first.
            if (threads > 1 && job < 4)
                std::this_thread::sleep_for(std::chrono::milliseconds(20 * (4 - job)));
            SetCurrentFile(QString::number(job));
            AppendErrorLog(QStringLiteral("log %1;").arg(job));
            AddRequiredContentPackId(QStringLiteral("pack%1").arg((jobCount - job) % 3));
            qWarning().noquote() << "end" << job << GetCurrentFile();
            return job * 2;
        });
        // The caller's own lines come between the jobs' as it takes them.
        for (int job = 0; job < jobCount; ++job) {
            qDebug().noquote() << "take" << job;
            QCOMPARE(jobs.take(job), job * 2);
        }
    }

    QStringList expected;
    QString log;
    for (int job = 0; job < jobCount; ++job) {
        expected << QStringLiteral("D take %1").arg(job) << QStringLiteral("D start %1").arg(job)
                 << QStringLiteral("W end %1 %1").arg(job);
        log += QStringLiteral("log %1;").arg(job);
    }
    QCOMPARE(g_messages, expected);
    QCOMPARE(GetErrorLog(), log);
    QCOMPARE(*RequiredContentPackIds(), (QStringList { "pack1", "pack0", "pack2" }));
    QCOMPARE(elsewhere.loadRelaxed() > 0, threads > 1);
    // The caller's handler is back.
    qDebug("after");
    QCOMPARE(g_messages.last(), QStringLiteral("D after"));
}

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
    QVERIFY(started.loadRelaxed() >= 2);
}

QTEST_GUILESS_MAIN(TestFileJobs)
#include "tst_filejobs.moc"
