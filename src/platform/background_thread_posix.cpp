#include <mutex>
#include <thread>

#include "platform/background_thread.h"

namespace platform {

namespace {

struct Slot {
  std::mutex mutex;
  std::thread thread;
};

// Never destroyed: a joinable std::thread destroyed at exit would terminate
// the process.
Slot& slot() {
  static Slot* const s = new Slot;
  return *s;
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
