#include "text/background_jobs.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/background_thread.h"

namespace kiln::text {

namespace {

struct JobQueue {
  std::mutex mutex;
  std::condition_variable idle;
  std::deque<std::function<void()>> jobs;
  bool threadRunning = false;
  bool jobRunning = false;
};

// Never destroyed: a detached thread may still be leaving it at exit.
JobQueue& queue() {
  static JobQueue* const q = new JobQueue;
  return *q;
}

void drain() {
  JobQueue& q = queue();
  std::unique_lock<std::mutex> lock(q.mutex);
  while (!q.jobs.empty()) {
    std::function<void()> job = std::move(q.jobs.front());
    q.jobs.pop_front();
    q.jobRunning = true;
    lock.unlock();
    job();
    job = nullptr;  // the job's captures are released off the lock too
    lock.lock();
    q.jobRunning = false;
  }
  q.threadRunning = false;
  q.idle.notify_all();
}

}  // namespace

void runInBackground(std::function<void()> job) {
  JobQueue& q = queue();
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    q.jobs.push_back(std::move(job));
    if (q.threadRunning) return;
    q.threadRunning = true;
  }
  // Only the caller that found no thread running gets here, and no other can
  // until the thread it starts has emptied the queue.
  platform::startBackgroundThread(drain);
}

void waitForBackgroundJobs() {
  JobQueue& q = queue();
  std::unique_lock<std::mutex> lock(q.mutex);
  q.idle.wait(lock, [&] { return !q.threadRunning && q.jobs.empty(); });
  lock.unlock();
  platform::joinBackgroundThread();  // and the thread is gone, not just idle
}

}  // namespace kiln::text
