// Pass timing: the GPU time of each of the eight stages of a frame, summed
// over 30 frames and printed as one line of averages to standard error.
// Switched on for the whole process by the environment variable
// "FX_PASS_TIMES" (any value), read once when the library is loaded.
//
// Every frame begins all eight stages in order, so a stage's time runs from
// its begin to the next stage's begin (or the report). Reading the results
// waits for the GPU: this is a diagnosis aid, not something to leave on.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "diagnostics/frame_stages.h"
#include "diagnostics/timer_queries.h"

namespace kiln::diagnostics {

inline constexpr int kPassStages = kStageCount;
inline constexpr int kPassReportFrames = 30;

// "passes ms: stab %.3f fields %.3f ... debris %.3f\n" with the stage
// averages in stage order: stab, fields, hist, pre, state, main, blit, debris.
std::string formatPassTimes(const std::array<double, kPassStages>& averageMs);

class PassTimer {
 public:
  using Sink = std::function<void(const std::string& line)>;

  PassTimer(bool enabled, TimerQueries& queries, Sink sink);

  bool enabled() const { return enabled_; }

  // Closes the running stage and opens stage `stage` (0..7). The queries are
  // made on first use, in the GL context current then; frames drawn in any
  // other context are not timed, since query names belong to one context.
  void beginStage(int stage);

  // Closes the running stage, waits for and adds up the results of the
  // stages begun since the last report, and every 30th call prints the
  // averages and starts new sums.
  void report();

  // The teardown chain's part (GL context current): when the current context
  // owns the queries they are deleted and the timer is unclaimed, so the next
  // timed frame, in this context or another, makes them again. Sums and the
  // frame count carry on. Does nothing in any other context.
  void release();

 private:
  bool ownsCurrentContext();

  const bool enabled_;
  TimerQueries& queries_;
  Sink sink_;
  // The context the queries live in; claimed once by the first frame.
  std::atomic<void*> owner_{nullptr};
  bool created_ = false;
  std::array<uint32_t, kPassStages> ids_{};
  std::array<bool, kPassStages> used_{};
  int open_ = -1;
  std::array<double, kPassStages> sumsMs_{};
  uint64_t frames_ = 0;
};

// The process-wide timer: "FX_PASS_TIMES" as read at load, real GL queries,
// lines to standard error. Unlocked: only the render thread of the context
// that owns its queries gets past the switch.
PassTimer& passTimer();

}  // namespace kiln::diagnostics
