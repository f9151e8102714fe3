#include "text/background_jobs.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <new>
#include <utility>

#include "platform/background_thread.h"

namespace kiln::text {

namespace {

struct JobQueue {
  std::mutex mutex;
  std::condition_variable idle;
  std::list<std::function<void()>> jobs;  // an empty list holds no heap memory
  bool threadRunning = false;
  bool jobRunning = false;
};

// Never destroyed: a thread let go at process exit may still be leaving it.
// In static storage, not on the heap, so that unloading the library with the
// queue empty (FF_DEINITIALISE waits for the thread) leaves nothing behind.
JobQueue& queue() {
  alignas(JobQueue) static unsigned char storage[sizeof(JobQueue)];
  static JobQueue* const q = new (storage) JobQueue;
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
