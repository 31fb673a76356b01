#pragma once

#include <functional>
#include <memory>
#include <vector>

// Runs a pipeline's per-file work on several threads while the caller takes the results in
// file order. What a job says (debug and warning messages, error-log text, required content
// pack ids) is held back and handed over when the job is taken, so that the output reads
// as if one file had been done after another. With one thread nothing runs in the
// background: take() does the job there and then, as a plain loop would.
//
// The work must not touch process-wide state other than what is held back: no reporter, no
// widgets, no archive handles (a zipped pack's files are done on the caller's thread).
class FileJobs
{
public:
    // work(job) for job 0 to jobCount - 1; its result is what take() returns. runOrder, when
    // given, is the order the threads begin the jobs in (each job once); taking stays in job
    // order.
    FileJobs(int jobCount, int threads, std::function<int(int)> work,
             std::vector<int> runOrder = {});
    // Jobs not yet begun are dropped; running ones are waited for.
    ~FileJobs();
    FileJobs(const FileJobs &) = delete;
    FileJobs &operator=(const FileJobs &) = delete;

    // Waits for the job, passes on what it said and returns its result. Jobs are taken in
    // increasing order, each once.
    int take(int job);

    // The number of threads to use for a requested count: 0 or less means one per core.
    static int threadCount(int requested);

    // work(begin, end) over runs of neighbouring items that together cover 0 to count - 1,
    // each run on a thread of its own (the caller's among them); returns when all are done.
    // Runs are kept long enough to be worth a thread. Nothing said on the threads is held
    // back: the work must say nothing.
    static void forEachRun(int count, int threads, const std::function<void(int, int)> &work);

    // work(item) for each item 0 to count - 1, each thread (the caller's among them) taking the
    // next item left: for items of very different sizes. Returns when all are done; as with
    // forEachRun, the work must say nothing.
    static void forEachItem(int count, int threads, const std::function<void(int)> &work);

    // Starts the threads a pipeline will want for a requested count, so that they are there
    // by the time its files are known; they stay for the jobs that follow.
    static void startThreads(int requested);

    // Work begun by startInBackground: wait() returns once it is done, as does the destructor.
    class Background
    {
    public:
        ~Background();
        void wait();

    private:
        friend class FileJobs;
        struct State;
        std::shared_ptr<State> m_state;
    };
    // work() on a thread of the pool while the caller goes on; it may use forEachRun and
    // forEachItem itself. As with those, the work must say nothing.
    static std::unique_ptr<Background> startInBackground(std::function<void()> work);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
