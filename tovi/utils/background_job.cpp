/*
 * An exception leaving a thread would end the program, so it is caught and kept for failure().
 */
#include "utils/background_job.h"

BackgroundJob::BackgroundJob(std::function<void(JobProgress&)> work)
    : thread([this, work = std::move(work)] {
          try {
              work(job_progress);
          } catch (...) {
              thrown = std::current_exception();
          }
          // Stored last: a reader that sees true also sees `thrown`.
          ended.store(true, std::memory_order_release);
      })
{
}

BackgroundJob::~BackgroundJob()
{
    job_progress.cancel();
    thread.join();
}
