#include "wordpulse/background_rows.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "text/background_jobs.h"

namespace kiln::wordpulse {

void BackgroundRows::start(kiln::text::RowBatch batch) {
  drop();
  auto slot = std::make_shared<Slot>();
  slot->batch = std::move(batch);
  slot_ = slot;
  kiln::text::runInBackground([slot] {
    if (!slot->dropped.load(std::memory_order_acquire)) kiln::text::composeBatch(slot->batch);
    slot->ready.store(true, std::memory_order_release);
  });
}

bool BackgroundRows::ready() const {
  return slot_ != nullptr && slot_->ready.load(std::memory_order_acquire);
}

void BackgroundRows::drop() {
  if (slot_ != nullptr) slot_->dropped.store(true, std::memory_order_release);
  slot_.reset();
}

bool textChangesOnRenderThread() {
  static const bool sync = [] {
    const char* value = std::getenv("KILN_WORDPULSE_SYNC_TEXT");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return sync;
}

}  // namespace kiln::wordpulse
