// Whether the performance log is on, and the folder its file goes to. Shared
// by every instance of the process and looked at again at most every 3
// seconds: the log is on while "FX_PERF" is set or an entry named "perf_on"
// exists in one of the family folders. The first folder holding "perf_on"
// is the log's folder; when only "FX_PERF" switches it on, the first family
// folder is (none at all: the file goes to the current directory).
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kiln::diagnostics {

struct PerfSwitchState {
  bool on = false;
  std::string folder;  // with its trailing separator; empty = current directory
};

class PerfSwitch {
 public:
  // The candidate family folders in order, and whether "FX_PERF" is set.
  struct Sources {
    std::function<std::vector<std::string>()> familyFolders;
    std::function<bool()> forced;
  };

  static constexpr double kCheckInterval = 3.0;  // seconds between looks
  static constexpr double kClockJump = 10.0;     // a next look further ahead: the clock jumped

  explicit PerfSwitch(Sources sources);

  // The state at monotonic time `now` (seconds), re-evaluated first when the
  // next look is due or lies more than 10 seconds ahead of `now`.
  PerfSwitchState poll(double now);

 private:
  PerfSwitchState evaluate();

  Sources sources_;
  // Instances may run on several host threads; the lock covers the three
  // fields below only and is never held while the file system is probed.
  std::mutex mutex_;
  PerfSwitchState state_;
  double nextCheck_ = 0.0;
  // One look at a time, with its own storage kept from look to look, so that
  // a look that finds the log off makes no allocation.
  std::mutex lookMutex_;
  std::vector<std::string> folders_;  // the family folders, asked again while there are none
  std::string probe_;                 // folder + "perf_on"
};

// The process-wide switch: the real family folders and environment.
PerfSwitch& perfSwitch();

}  // namespace kiln::diagnostics
