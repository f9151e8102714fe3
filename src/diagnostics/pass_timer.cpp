/*
 * Times stages with one elapsed query each and averages them over 30 timed frames. beginStage()
 * closes the open query and starts the next, and report() closes the last, reads the used ones and
 * adds them to the sums. The first GL context to begin a stage claims the timer, and calls from
 * other contexts return early until release() gives up the claim.
 */
#include "diagnostics/pass_timer.h"

#include <cstdio>

#include "diagnostics/format_text.h"
#include "platform/platform.h"

namespace kiln::diagnostics {

std::string formatPassTimes(const std::array<double, kPassStages>& averageMs) {
  std::string line = "passes ms:";
  for (int i = 0; i < kPassStages; ++i)
    line += formatText(" %s %.3f", stageName(static_cast<Stage>(i)), averageMs[i]);
  return line + "\n";
}

PassTimer::PassTimer(bool enabled, TimerQueries& queries, Sink sink)
    : enabled_(enabled), queries_(queries), sink_(std::move(sink)) {}

bool PassTimer::ownsCurrentContext() {
  void* context = queries_.currentContext();
  if (context == nullptr) return false;
  void* expected = nullptr;
  // The exchange succeeds only while no context holds the claim. On failure it loads the holder
  // into expected, so the next line still accepts a context that claimed earlier.
  if (owner_.compare_exchange_strong(expected, context)) return true;
  return expected == context;
}

void PassTimer::beginStage(int stage) {
  if (!enabled_ || stage < 0 || stage >= kPassStages) return;
  if (!ownsCurrentContext()) return;
  if (!created_) {
    queries_.create(ids_.data(), kPassStages);
    created_ = true;
  }
  if (open_ >= 0) queries_.endElapsed();
  queries_.beginElapsed(ids_[stage]);
  used_[stage] = true;
  open_ = stage;
}

void PassTimer::report() {
  if (!enabled_) return;
  if (owner_.load() != queries_.currentContext() || !created_) return;
  if (open_ >= 0) {
    queries_.endElapsed();
    open_ = -1;
  }
  for (int k = 0; k < kPassStages; ++k) {
    // A query not begun since the last report has no new result to read.
    if (!used_[k]) continue;
    // Nanoseconds to milliseconds: a result of 2500000 adds 2.5.
    sumsMs_[k] += static_cast<double>(queries_.result(ids_[k])) / 1e6;
    used_[k] = false;
  }
  ++frames_;
  if (frames_ % kPassReportFrames != 0) return;
  std::array<double, kPassStages> averages{};
  for (int k = 0; k < kPassStages; ++k) {
    // Divides by 30 even for a stage that ran in fewer frames, so its average is per frame, not
    // per run.
    averages[k] = sumsMs_[k] / kPassReportFrames;
    sumsMs_[k] = 0.0;
  }
  if (sink_) sink_(formatPassTimes(averages));
}

void PassTimer::release() {
  if (!enabled_ || !created_) return;
  void* context = queries_.currentContext();
  if (context == nullptr || owner_.load() != context) return;
  // The open query is ended before its name is deleted; results not yet reported are dropped.
  if (open_ >= 0) queries_.endElapsed();
  queries_.release(ids_.data(), kPassStages);
  created_ = false;
  used_.fill(false);
  open_ = -1;
  owner_.store(nullptr);
}

namespace {

// Read while the library is loaded (dynamic initialisation of this file),
// never again: the switch holds for the life of the process.
const bool kPassTimesSwitch = platform::getEnv("FX_PASS_TIMES").has_value();

void toStandardError(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

PassTimer& passTimer() {
  static PassTimer timer(kPassTimesSwitch, glTimerQueries(), toStandardError);
  return timer;
}

}  // namespace kiln::diagnostics
