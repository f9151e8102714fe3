/*
 * Caches whether the log is on and looks again when a deadline passes: poll() serves the cached
 * state or has evaluate() search the folders.
 */
#include "diagnostics/perf_switch.h"

#include "platform/platform.h"
#include "platform/user_folders.h"

namespace kiln::diagnostics {

PerfSwitch::PerfSwitch(Sources sources) : sources_(std::move(sources)) {}

PerfSwitchState PerfSwitch::poll(double now) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With a deadline of 103, a clock set back to 50 looks at once (103 > 60); one at 95 waits.
    const bool due = now >= nextCheck_ || nextCheck_ > now + kClockJump;
    if (!due) return state_;
    // Moved before the look, so threads polling meanwhile return the old state.
    nextCheck_ = now + kCheckInterval;
  }
  PerfSwitchState fresh = evaluate();
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = fresh;
  return state_;
}

PerfSwitchState PerfSwitch::evaluate() {
  std::lock_guard<std::mutex> look(lookMutex_);
  PerfSwitchState state;
  state.on = sources_.forced && sources_.forced();
  if (folders_.empty() && sources_.familyFolders) folders_ = sources_.familyFolders();
  for (const std::string& folder : folders_) {
    probe_.assign(folder).append("perf_on");
    if (platform::fileStatus(probe_)) {
      state.on = true;
      state.folder = folder;
      return state;
    }
  }
  // Reached when no folder held the entry.
  if (state.on && !folders_.empty()) state.folder = folders_.front();
  return state;
}

PerfSwitch& perfSwitch() {
  static PerfSwitch instance({[] { return platform::familyFolders(); },
                              [] { return platform::getEnv("FX_PERF").has_value(); }});
  return instance;
}

}  // namespace kiln::diagnostics
