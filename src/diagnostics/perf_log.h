// The performance log of one plugin instance: every 5 seconds, while the
// process-wide switch is on, one line with the frame rate, the GPU time and
// the CPU time of the render call, appended to "perf.log" in the switch's
// folder.
//
// GPU time is taken with pairs of timestamps around the frame; up to four
// pairs are in flight and results are read only once the GPU has them, so
// the log never waits. When the switch is off a frame costs one clock read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "diagnostics/perf_switch.h"
#include "diagnostics/timer_queries.h"

namespace kiln::diagnostics {

struct PerfLine {
  std::string time;  // "%Y-%m-%d %H:%M:%S"
  std::string name;  // the plugin's display name, at most 16 characters
  int width = 0;
  int height = 0;
  double scale = 1.0;
  double fps = 0.0;
  double gpuMs = -1.0;  // average; -1 when the window has no GPU sample
  double gpuMaxMs = 0.0;
  double cpuMs = 0.0;
  double cpuMaxMs = 0.0;
};

// One line of the log, newline included.
std::string formatPerfLine(const PerfLine& line);

// The local wall-clock time as "%Y-%m-%d %H:%M:%S".
std::string localTimeText();

class PerfLog {
 public:
  static constexpr double kWindow = 5.0;  // seconds per line
  static constexpr int kPairs = 4;        // timestamp pairs in flight

  struct Sources {
    PerfSwitch* perfSwitch = nullptr;
    TimerQueries* queries = nullptr;
    std::function<double()> monotonicSeconds;
    std::function<std::string()> timeText;
    std::string displayName;
  };

  // The process-wide switch, GL queries, the monotonic clock, local time and
  // the plugin's display name as given.
  explicit PerfLog(std::string displayName);
  explicit PerfLog(Sources sources);

  // At the start of a render call (after the field targets exist): looks at
  // the switch when due, collects finished GPU samples and opens this
  // frame's timestamp pair. Needs the instance's GL context current.
  void frameStart();

  // At the end of a successful render call, with the host viewport size and
  // the render scale: closes the timestamp pair, adds the CPU time and,
  // when the window is over, writes a line and starts a new window.
  void frameEnd(int width, int height, double scale);

  // Deletes the queries (the teardown chain, GL context current). They are
  // made again on the next frame that measures.
  void release();

  bool enabled() const { return enabled_; }
  const std::string& folder() const { return folder_; }

 private:
  void resetWindow(double now);
  void collectGpuSamples();
  void writeLine(double now, int width, int height, double scale);

  Sources sources_;
  double nextCheck_ = 0.0;
  bool enabled_ = false;
  std::string folder_;

  bool created_ = false;
  std::array<uint32_t, 2 * kPairs> ids_{};  // pair p: ids_[2p] begin, ids_[2p + 1] end
  std::array<bool, kPairs> pending_{};
  int slot_ = 0;

  double nextWrite_ = 0.0;
  double windowStart_ = 0.0;
  double frameStart_ = 0.0;
  int frames_ = 0;
  double cpuTotalMs_ = 0.0;
  double cpuMaxMs_ = 0.0;
  int gpuSamples_ = 0;
  double gpuTotalMs_ = 0.0;
  double gpuMaxMs_ = 0.0;
};

}  // namespace kiln::diagnostics
