// Word-strip rows composed on the process's background thread. The job owns
// its batch through a shared slot, so an instance that drops the job or is
// deleted while it runs is never touched by it; a dropped job skips its work
// when it has not started yet. Only the render thread calls these.
#pragma once

#include <atomic>
#include <memory>

#include "text/text_strip.h"

namespace kiln::wordpulse {

class BackgroundRows {
 public:
  // Starts composing `batch`; an earlier job is dropped.
  void start(kiln::text::RowBatch batch);
  bool active() const { return slot_ != nullptr; }
  // The job finished; batch() may be read.
  bool ready() const;
  const kiln::text::RowBatch& batch() const { return slot_->batch; }
  // Forgets the job (its result, if it still comes, is thrown away).
  void drop();

 private:
  struct Slot {
    std::atomic<bool> ready{false};
    std::atomic<bool> dropped{false};
    kiln::text::RowBatch batch;
  };
  std::shared_ptr<Slot> slot_;
};

// Whether text changes are made on the render thread in the frame that sees
// them, as an offline render that needs every frame exact wants: set by the
// environment variable KILN_WORDPULSE_SYNC_TEXT=1, read once per process.
bool textChangesOnRenderThread();

}  // namespace kiln::wordpulse
