#pragma once

#include "utils/job_progress.h"

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

// Runs one piece of work on a thread of its own. The window starts it, reads its progress,
// may cancel it, and asks whether it has ended; the work touches no widget. What the work
// produces it leaves where its callable points; it may be read once finished() is true.
class BackgroundJob {
public:
    explicit BackgroundJob(std::function<void(JobProgress&)> work);
    // Cancels the work and waits for its thread: the work checks often, so this is short.
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    const JobProgress& progress() const { return job_progress; }
    // False once the work has kept its result and will end as done.
    bool cancel() { return job_progress.cancel(); }
    bool finished() const { return ended.load(std::memory_order_acquire); }
    // Once finished(): what the work threw (JobCancelled after a cancel), or null.
    std::exception_ptr failure() const { return thrown; }

private:
    JobProgress job_progress;
    std::atomic<bool> ended{false};
    std::exception_ptr thrown;
    std::thread thread; // last: it starts once everything it uses is there
};
