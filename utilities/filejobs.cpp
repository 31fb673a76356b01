#include "filejobs.h"

#include "contentfile.h"
#include "contentpackdependencies.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/stubs/logging.h>
#include <mutex>
#include <string>
#include <system_error>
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

// What a job said, kept only for a job that said something: most say nothing.
struct JobSaid
{
    QList<HeldMessage> messages;
    QString errorLog;
    QStringList requiredPackIds;

    bool isEmpty() const
    {
        return messages.isEmpty() && errorLog.isEmpty() && requiredPackIds.isEmpty();
    }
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

// Threads kept from one phase of a build to the next: starting one costs its starter a good
// part of a millisecond, and each new thread's allocator arena first faults in fresh pages.
// They wait for tasks until the process ends.
class WorkerPool
{
public:
    static WorkerPool &instance()
    {
        static WorkerPool pool;
        return pool;
    }

    // At least count threads, started without waiting for them. Starting a thread costs its
    // starter a good part of a millisecond here: the first new thread starts the others, so
    // that the caller goes on at once.
    void reserve(int count)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const qsizetype missing = count - qsizetype(m_threads.size()) - m_starting;
        if (missing <= 0)
            return;
        m_starting += missing - 1;
        m_threads.emplace_back([this] {
            startOthers();
            loop();
        });
    }

    // Each task once, on a thread of the pool; threads are started for those that would
    // otherwise wait for another task to end.
    void post(std::vector<std::function<void()>> tasks)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            for (std::function<void()> &task : tasks)
                m_tasks.push_back(std::move(task));
            // Threads still being started will take tasks too.
            const qsizetype free = qsizetype(m_threads.size()) + m_starting - m_busy;
            for (qsizetype i = free; i < qsizetype(m_tasks.size()); ++i)
                m_threads.emplace_back([this] { loop(); });
        }
        m_wake.notify_all();
    }

private:
    WorkerPool() = default;
    ~WorkerPool()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_quitting = true;
        }
        m_wake.notify_all();
        // A starting thread adds the threads it starts before it ends.
        for (;;) {
            std::vector<std::thread> threads;
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                threads.swap(m_threads);
            }
            if (threads.empty())
                break;
            for (std::thread &thread : threads)
                thread.join();
        }
    }

    void startOthers()
    {
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                if (m_starting == 0 || m_quitting) {
                    m_starting = 0;
                    return;
                }
            }
            std::thread thread;
            try {
                thread = std::thread([this] { loop(); });
            } catch (const std::system_error &) {
                // No more threads to be had: the tasks go to those there are.
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_starting = 0;
                return;
            }
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_threads.push_back(std::move(thread));
            m_starting = qMax<qsizetype>(0, m_starting - 1);
        }
    }

    void loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_quitting || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            ++m_busy;
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
            --m_busy;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    qsizetype m_busy = 0; // threads running a task
    qsizetype m_starting = 0; // threads a starting thread is yet to start
    bool m_quitting = false;
};

// Counts tasks still running; waitAll() returns when none is.
class TaskCount
{
public:
    explicit TaskCount(int count)
        : m_count(count)
    {
    }
    void finishOne()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_count == 0)
            m_done.notify_all();
    }
    void waitAll()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_count == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_count;
};

} // namespace

struct FileJobs::Shared
{
    std::function<int(int)> work;
    int jobCount = 0;
    std::vector<int> runOrder;
    std::vector<int> runPlace; // of each job in runOrder; empty with none
    std::atomic<int> next { 0 };
    std::atomic<bool> stopping { false };
    // A job's value and words are stored before its done flag is set, and read only once
    // the taker has seen the flag: no lock on the way.
    std::vector<int> values;
    std::vector<std::unique_ptr<JobSaid>> said;
    std::unique_ptr<std::atomic<char>[]> done;
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<int> waitingFor { -1 }; // the job the taker sleeps until; -1: none
    std::unique_ptr<TaskCount> workers; // none: every job is done by take()
    int taken = 0;

    // The job begun this many after job in the threads' order (the last one past the end).
    int jobAfter(int job, int later) const
    {
        if (runOrder.empty())
            return qMin(job + later, jobCount - 1);
        return runOrder[size_t(qMin(runPlace[size_t(job)] + later, jobCount - 1))];
    }

    bool isDone(int job) const { return done[size_t(job)].load(std::memory_order_acquire) != 0; }

    // Sleeps until the job is done.
    void waitFor(int job)
    {
        if (isDone(job))
            return;
        // Either the worker sees the taker waiting for its job or the taker sees it done.
        waitingFor.store(job, std::memory_order_seq_cst);
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return done[size_t(job)].load(std::memory_order_seq_cst) != 0; });
        waitingFor.store(-1, std::memory_order_relaxed);
    }

    void runWorker()
    {
        QList<HeldMessage> messages;
        t_heldMessages = &messages;
        // The pack ids a job names are merged in job order, each at its first: a thread that
        // begins its jobs in that order passes on only the ids it has not passed on before.
        QStringList passedIds;
        const bool inJobOrder = runOrder.empty();
        for (;;) {
            const int step = next.fetch_add(1, std::memory_order_relaxed);
            if (step >= jobCount || stopping.load(std::memory_order_relaxed))
                break;
            const int job = runOrder.empty() ? step : runOrder[size_t(step)];
            SetErrorLog(QString());
            ClearRequiredContentPackIds();
            int value = 0;
            try {
                value = work(job);
            } catch (...) {
                // Nothing of a failed job may take the process down with it.
                value = -1;
            }
            JobSaid heard;
            heard.messages.swap(messages);
            heard.errorLog = GetErrorLog();
            for (const QString &id : std::as_const(*RequiredContentPackIds())) {
                if (!inJobOrder || !passedIds.contains(id)) {
                    heard.requiredPackIds << id;
                    if (inJobOrder)
                        passedIds << id;
                }
            }
            if (!heard.isEmpty())
                said[size_t(job)] = std::make_unique<JobSaid>(std::move(heard));
            values[size_t(job)] = value;
            done[size_t(job)].store(1, std::memory_order_seq_cst);
            // Only the taker waits, and only for one job now and then: a wake for every job
            // costs a system call and a switch of threads each.
            if (waitingFor.load(std::memory_order_seq_cst) == job) {
                // Taking the lock once is enough for the taker not to miss the wake; waking it
                // with the lock held would have it wait for the lock at once.
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                }
                finished.notify_all();
            }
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
    const size_t count = size_t(m_shared->jobCount);
    if (!m_shared->runOrder.empty()) {
        m_shared->runPlace.resize(count);
        for (size_t place = 0; place < count; ++place)
            m_shared->runPlace[size_t(m_shared->runOrder[place])] = int(place);
    }
    m_shared->values.assign(count, 0);
    m_shared->said.resize(count);
    m_shared->done.reset(new std::atomic<char>[count]);
    for (size_t i = 0; i < count; ++i)
        m_shared->done[i].store(0, std::memory_order_relaxed);
    installHandlers();
    m_shared->workers = std::make_unique<TaskCount>(threads);
    std::vector<std::function<void()>> tasks;
    for (int i = 0; i < threads; ++i) {
        tasks.emplace_back([shared = m_shared] {
            shared->runWorker();
            shared->workers->finishOne();
        });
    }
    WorkerPool::instance().post(std::move(tasks));
}

FileJobs::~FileJobs()
{
    if (!m_shared->workers)
        return;
    m_shared->stopping = true;
    m_shared->workers->waitAll();
    restoreHandlers();
}

int FileJobs::take(int job)
{
    constexpr int takeBatch = 64;
    Shared &shared = *m_shared;
    Q_ASSERT(job >= shared.taken && job < shared.jobCount);
    shared.taken = job + 1;
    if (!shared.workers)
        return shared.work(job);

    if (!shared.isDone(job)) {
        // The jobs finish in about the order they began: rather than wake for each, the taker
        // sleeps until a batch of them is done, then takes them one after another. Each sleep
        // costs the taker and a worker a few system calls and switches, so a batch is several
        // jobs for each thread.
        shared.waitFor(shared.jobAfter(job, takeBatch));
        shared.waitFor(job);
    }
    const int value = shared.values[size_t(job)];
    const std::unique_ptr<JobSaid> said = std::move(shared.said[size_t(job)]);
    if (said) {
        for (const HeldMessage &held : std::as_const(said->messages))
            passOn(held);
        if (!said->errorLog.isEmpty())
            AppendErrorLog(said->errorLog);
        for (const QString &id : std::as_const(said->requiredPackIds))
            AddRequiredContentPackId(id);
    }
    return value;
}

namespace {

// task(0) on the caller's thread and task(1) to task(count - 1) on the pool; returns when all
// are done.
void runShared(int count, const std::function<void(int)> &task)
{
    TaskCount helpers(count - 1);
    std::vector<std::function<void()>> tasks;
    for (int i = 1; i < count; ++i) {
        tasks.emplace_back([&task, &helpers, i] {
            task(i);
            helpers.finishOne();
        });
    }
    WorkerPool::instance().post(std::move(tasks));
    task(0);
    helpers.waitAll();
}

} // namespace

void FileJobs::forEachRun(int count, int threads, const std::function<void(int, int)> &work)
{
    // Below this a run costs less than waking a thread for it.
    constexpr int shortestRun = 256;
    const int runs = qBound(1, qMin(threadCount(threads), count / shortestRun), qMax(1, count));
    if (runs <= 1) {
        if (count > 0)
            work(0, count);
        return;
    }
    auto runBounds = [&](int run) { return int(qint64(count) * run / runs); };
    runShared(runs, [&](int run) { work(runBounds(run), runBounds(run + 1)); });
}

void FileJobs::forEachItem(int count, int threads, const std::function<void(int)> &work)
{
    std::atomic<int> next { 0 };
    runShared(qMax(1, qMin(threadCount(threads), count)), [&](int) {
        for (int item = next++; item < count; item = next++)
            work(item);
    });
}

struct FileJobs::Background::State
{
    TaskCount done { 1 };
};

FileJobs::Background::~Background()
{
    wait();
}

void FileJobs::Background::wait()
{
    m_state->done.waitAll();
}

std::unique_ptr<FileJobs::Background> FileJobs::startInBackground(std::function<void()> work)
{
    std::unique_ptr<Background> background(new Background);
    background->m_state = std::make_shared<Background::State>();
    std::vector<std::function<void()>> tasks;
    tasks.emplace_back([state = background->m_state, work = std::move(work)] {
        work();
        state->done.finishOne();
    });
    WorkerPool::instance().post(std::move(tasks));
    return background;
}

void FileJobs::startThreads(int requested)
{
    const int threads = threadCount(requested);
    if (threads > 1)
        WorkerPool::instance().reserve(threads);
}

int FileJobs::threadCount(int requested)
{
    if (requested > 0)
        return requested;
    return qMax(1, int(std::thread::hardware_concurrency()));
}
