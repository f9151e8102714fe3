// One background thread shared by the whole process, for CPU work that must
// not hold up the render thread (rasterising word rows). Jobs run one at a
// time in submission order. The thread is started by the first job and ends
// by itself as soon as the queue is empty; no static destructor waits for it.
// The host's deinitialise call waits for it (platform/background_thread.h
// says how an unload is kept from pulling the code out from under it).
// Jobs must not touch their submitter directly; they work on data they own
// (shared with the submitter through a shared_ptr).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "ffgl/plugin_log.h"

namespace kiln::text {

void runInBackground(std::function<void()> job);

// Blocks until every job submitted so far has finished and the thread has
// ended. For tests and benchmarks; never called on the render path.
void waitForBackgroundJobs();

// One value worked on in the background for an owner that picks it up in a
// later frame. The job owns the value through a shared slot, so an owner
// that drops the job or is deleted while it runs is never touched by it; a
// dropped job skips its work when it has not started yet. Only the owner's
// thread calls these.
template <class Value>
class BackgroundResult {
 public:
  BackgroundResult() = default;
  BackgroundResult(const BackgroundResult&) = delete;
  BackgroundResult& operator=(const BackgroundResult&) = delete;
  ~BackgroundResult() { drop(); }

  // Runs work(value) on the background thread; an earlier job is dropped.
  // What the work says goes to the log channel of the thread that started
  // it (its instance's), to be delivered on that instance's next call.
  void start(Value value, void (*work)(Value&)) {
    drop();
    auto slot = std::make_shared<Slot>();
    slot->value = std::move(value);
    slot_ = slot;
    runInBackground([slot, work, channel = kiln::log::currentChannel()] {
      kiln::log::Scope scope(channel);
      if (!slot->dropped.load(std::memory_order_acquire)) work(slot->value);
      slot->ready.store(true, std::memory_order_release);
    });
  }
  bool active() const { return slot_ != nullptr; }
  // The job finished; result() may be read until the next start or drop.
  bool ready() const { return slot_ != nullptr && slot_->ready.load(std::memory_order_acquire); }
  const Value& result() const { return slot_->value; }
  // Forgets the job (its result, if it still comes, is thrown away).
  void drop() {
    if (slot_ != nullptr) slot_->dropped.store(true, std::memory_order_release);
    slot_.reset();
  }

 private:
  struct Slot {
    std::atomic<bool> ready{false};
    std::atomic<bool> dropped{false};
    Value value;
  };
  std::shared_ptr<Slot> slot_;
};

}  // namespace kiln::text
