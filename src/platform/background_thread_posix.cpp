#include <mutex>
#include <thread>

#include "platform/background_thread.h"

namespace platform {

namespace {

struct Slot {
  std::mutex mutex;
  std::thread thread;
  // At process exit a finished thread that nobody joined is let go: a
  // joinable std::thread destroyed would terminate the process.
  ~Slot() {
    if (thread.joinable()) thread.detach();
  }
};

// Static storage, not the heap: unloading the library frees it (a heap
// object reachable only from the unloaded library would be a leak).
Slot& slot() {
  static Slot s;
  return s;
}

}  // namespace

void startBackgroundThread(void (*fn)()) {
  Slot& s = slot();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.thread.joinable()) s.thread.join();  // already past its fn
  s.thread = std::thread(fn);
}

void joinBackgroundThread() {
  Slot& s = slot();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.thread.joinable()) s.thread.join();
}

}  // namespace platform
