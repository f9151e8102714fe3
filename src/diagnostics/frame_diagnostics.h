// What one effect instance's frame calls into the diagnostics: the
// process-wide pass timer and the instance's own performance log, in the
// order a frame needs them.
//
//   frameStart()             after the field targets exist, before stage 0
//   beginStage(0) ... (7)    at the start of each of the eight stages, in order
//   frameEnd(w, h, scale)    at the end of a successful frame
//   release()                in the teardown chain (Clean), GL context current
#pragma once

#include "diagnostics/pass_timer.h"
#include "diagnostics/perf_log.h"

namespace kiln::diagnostics {

class FrameDiagnostics {
 public:
  FrameDiagnostics() : timer_(passTimer()) {}
  FrameDiagnostics(PassTimer& timer, PerfLog log) : timer_(timer), log_(std::move(log)) {}

  void frameStart() { log_.frameStart(); }
  void beginStage(int stage) { timer_.beginStage(stage); }
  // Closes the pass timer (reporting every 30th frame), then the log's frame.
  void frameEnd(int width, int height, double scale) {
    timer_.report();
    log_.frameEnd(width, height, scale);
  }
  void release() {
    timer_.release();
    log_.release();
  }

  const PerfLog& perfLog() const { return log_; }

 private:
  PassTimer& timer_;
  PerfLog log_;
};

}  // namespace kiln::diagnostics
