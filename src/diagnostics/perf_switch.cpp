#include "diagnostics/perf_switch.h"

#include "platform/platform.h"
#include "platform/user_folders.h"

namespace kiln::diagnostics {

PerfSwitch::PerfSwitch(Sources sources) : sources_(std::move(sources)) {}

PerfSwitchState PerfSwitch::poll(double now) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool due = now >= nextCheck_ || nextCheck_ > now + kClockJump;
    if (!due) return state_;
    nextCheck_ = now + kCheckInterval;
  }
  PerfSwitchState fresh = evaluate();
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = fresh;
  return state_;
}

PerfSwitchState PerfSwitch::evaluate() const {
  PerfSwitchState state;
  state.on = sources_.forced && sources_.forced();
  const std::vector<std::string> folders =
      sources_.familyFolders ? sources_.familyFolders() : std::vector<std::string>{};
  for (const std::string& folder : folders) {
    if (platform::fileStatus(folder + "perf_on")) {
      state.on = true;
      state.folder = folder;
      return state;
    }
  }
  if (state.on && !folders.empty()) state.folder = folders.front();
  return state;
}

PerfSwitch& perfSwitch() {
  static PerfSwitch instance({[] { return platform::familyFolders(); },
                              [] { return platform::getEnv("FX_PERF").has_value(); }});
  return instance;
}

}  // namespace kiln::diagnostics
