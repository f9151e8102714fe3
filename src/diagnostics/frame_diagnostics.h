// What one effect instance's frame calls into the diagnostics: the
// process-wide pass timer and the instance's own performance log, in the
// order a frame needs them.
//
//   frameStart()             after the field targets exist, before stage 0
//   beginStage(0) ... (7)    at the start of each of the eight stages, in order
//   frameEnd(w, h, scale)    at the end of a successful frame
//   release()                in the teardown chain (Clean), GL context current
#pragma once

#include <string>
#include <utility>

#include "diagnostics/frame_stages.h"
#include "diagnostics/pass_timer.h"
#include "diagnostics/perf_log.h"

namespace kiln::diagnostics {

class FrameDiagnostics {
 public:
  // The process-wide pass timer and a performance log naming the plugin
  // `displayName` (16 characters at most).
  explicit FrameDiagnostics(std::string displayName)
      : timer_(passTimer()), log_(std::move(displayName)) {}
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

// The frame pipeline's side: the same calls with the stages named.
class FrameMarks {
 public:
  explicit FrameMarks(std::string displayName) : diagnostics_(std::move(displayName)) {}

  void beginFrame() { diagnostics_.frameStart(); }
  // Opens the stage's slot (closing the previous one).
  void beginStage(Stage stage) { diagnostics_.beginStage(static_cast<int>(stage)); }
  // Closes the last slot; the frame was drawn at w x h with render scale s.
  void endFrame(int width, int height, float scale) { diagnostics_.frameEnd(width, height, scale); }
  // Deletes the GL queries; part of the GL teardown, with the context current.
  void release() { diagnostics_.release(); }

 private:
  FrameDiagnostics diagnostics_;
};

}  // namespace kiln::diagnostics
