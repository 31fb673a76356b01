#include "filejobs.h"

#include "contentfile.h"
#include "contentpackdependencies.h"

#include <atomic>
#include <condition_variable>
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/stubs/logging.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QList>
#include <QMessageLogContext>
#include <QString>
#include <QStringList>

namespace {

// One message a job said, kept until the job is taken: a Qt message, or a line of protobuf's
// log (with the file the job was on, which its handler names).
struct HeldMessage
{
    bool protobuf = false;
    QtMsgType type = QtDebugMsg;
    int line = 0;
    const char *file = nullptr;
    const char *function = nullptr;
    const char *category = nullptr;
    QString text;
    google::protobuf::LogLevel level = google::protobuf::LOGLEVEL_INFO;
    std::string protobufText;
    QString currentFile;
};

struct JobResult
{
    int value = 0;
    QList<HeldMessage> messages;
    QString errorLog;
    QStringList requiredPackIds;
};

// Set on a worker thread while it runs a job: where its messages go.
thread_local QList<HeldMessage> *t_heldMessages = nullptr;

// The handlers in force before the first pool started, restored when the last one ends.
std::mutex g_handlerMutex;
int g_handlerUsers = 0;
QtMessageHandler g_previousMessageHandler = nullptr;
google::protobuf::LogHandler *g_previousLogHandler = nullptr;

void holdingMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!t_heldMessages || type == QtFatalMsg) {
        g_previousMessageHandler(type, context, text);
        return;
    }
    HeldMessage held;
    held.type = type;
    held.line = context.line;
    held.file = context.file;
    held.function = context.function;
    held.category = context.category;
    held.text = text;
    t_heldMessages->append(held);
}

void holdingLogHandler(google::protobuf::LogLevel level, const char *filename, int line,
                       const std::string &message)
{
    // A fatal one too: the library throws after it, which the job catches, and the window's
    // handler must not open its box on a worker thread.
    if (!t_heldMessages) {
        if (g_previousLogHandler)
            g_previousLogHandler(level, filename, line, message);
        return;
    }
    HeldMessage held;
    held.protobuf = true;
    held.level = level;
    held.file = filename;
    held.line = line;
    held.protobufText = message;
    held.currentFile = GetCurrentFile();
    t_heldMessages->append(held);
}

void passOn(const HeldMessage &held)
{
    if (held.protobuf) {
        if (!g_previousLogHandler)
            return;
        // The handler names the current file: the one the job was on when it spoke.
        const QString current = GetCurrentFile();
        SetCurrentFile(held.currentFile);
        g_previousLogHandler(held.level, held.file, held.line, held.protobufText);
        SetCurrentFile(current);
        return;
    }
    const QMessageLogContext context(held.file, held.line, held.function, held.category);
    g_previousMessageHandler(held.type, context, held.text);
}

void installHandlers()
{
    const std::lock_guard<std::mutex> lock(g_handlerMutex);
    if (g_handlerUsers++ > 0)
        return;
    g_previousMessageHandler = qInstallMessageHandler(holdingMessageHandler);
    g_previousLogHandler = google::protobuf::SetLogHandler(holdingLogHandler);
}

void restoreHandlers()
{
    const std::lock_guard<std::mutex> lock(g_handlerMutex);
    if (--g_handlerUsers > 0)
        return;
    qInstallMessageHandler(g_previousMessageHandler);
    google::protobuf::SetLogHandler(g_previousLogHandler);
}

} // namespace

struct FileJobs::Shared
{
    std::function<int(int)> work;
    int jobCount = 0;
    std::vector<int> runOrder;
    std::atomic<int> next { 0 };
    std::atomic<bool> stopping { false };
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<JobResult> results;
    std::vector<char> done; // guarded by mutex
    std::vector<std::thread> threads;
    int taken = 0;
    int waitingFor = -1; // guarded by mutex

    void runWorker()
    {
        QList<HeldMessage> messages;
        t_heldMessages = &messages;
        for (;;) {
            const int step = next.fetch_add(1);
            if (step >= jobCount || stopping.load())
                break;
            const int job = runOrder.empty() ? step : runOrder[size_t(step)];
            SetErrorLog(QString());
            ClearRequiredContentPackIds();
            JobResult result;
            try {
                result.value = work(job);
            } catch (...) {
                // Nothing of a failed job may take the process down with it.
                result.value = -1;
            }
            result.messages.swap(messages);
            result.errorLog = GetErrorLog();
            result.requiredPackIds = *RequiredContentPackIds();
            bool awaited = false;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                results[size_t(job)] = std::move(result);
                done[size_t(job)] = 1;
                awaited = waitingFor == job;
            }
            // Only the taker waits, and only for one job: a wake for every job costs a system
            // call each.
            if (awaited)
                finished.notify_all();
        }
        t_heldMessages = nullptr;
        SetErrorLog(QString());
        ClearRequiredContentPackIds();
    }
};

FileJobs::FileJobs(int jobCount, int threads, std::function<int(int)> work,
                   std::vector<int> runOrder)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->work = std::move(work);
    m_shared->jobCount = qMax(0, jobCount);
    if (runOrder.size() == size_t(m_shared->jobCount))
        m_shared->runOrder = std::move(runOrder);
    threads = qMin(threadCount(threads), m_shared->jobCount);
    if (threads <= 1)
        return;
    m_shared->results.resize(size_t(m_shared->jobCount));
    m_shared->done.assign(size_t(m_shared->jobCount), 0);
    installHandlers();
    for (int i = 0; i < threads; ++i)
        m_shared->threads.emplace_back([shared = m_shared.get()] { shared->runWorker(); });
}

FileJobs::~FileJobs()
{
    if (m_shared->threads.empty())
        return;
    m_shared->stopping = true;
    for (std::thread &thread : m_shared->threads)
        thread.join();
    restoreHandlers();
}

int FileJobs::take(int job)
{
    Shared &shared = *m_shared;
    Q_ASSERT(job >= shared.taken && job < shared.jobCount);
    shared.taken = job + 1;
    if (shared.threads.empty())
        return shared.work(job);

    JobResult result;
    {
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.waitingFor = job;
        shared.finished.wait(lock, [&] { return shared.done[size_t(job)] != 0; });
        shared.waitingFor = -1;
        result = std::move(shared.results[size_t(job)]);
    }
    for (const HeldMessage &held : std::as_const(result.messages))
        passOn(held);
    if (!result.errorLog.isEmpty())
        AppendErrorLog(result.errorLog);
    for (const QString &id : std::as_const(result.requiredPackIds))
        AddRequiredContentPackId(id);
    return result.value;
}

void FileJobs::forEachRun(int count, int threads, const std::function<void(int, int)> &work)
{
    // Below this a thread's start costs more than the run it would take.
    constexpr int shortestRun = 256;
    const int runs = qBound(1, qMin(threadCount(threads), count / shortestRun), qMax(1, count));
    if (runs <= 1) {
        if (count > 0)
            work(0, count);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(runs - 1));
    auto runBounds = [&](int run) { return int(qint64(count) * run / runs); };
    for (int run = 1; run < runs; ++run)
        helpers.emplace_back([&work, begin = runBounds(run), end = runBounds(run + 1)] {
            work(begin, end);
        });
    work(0, runBounds(1));
    for (std::thread &helper : helpers)
        helper.join();
}

int FileJobs::threadCount(int requested)
{
    if (requested > 0)
        return requested;
    return qMax(1, int(std::thread::hardware_concurrency()));
}
