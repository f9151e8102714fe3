// The eight named stages of a frame, in order, and the marks the pipeline
// sets at their boundaries, which feed pass timing and the performance log.
#pragma once

#include "diagnostics/frame_diagnostics.h"

namespace kiln::fields {

enum class Stage { kStab, kFields, kHist, kPre, kState, kMain, kBlit, kDebris };
inline constexpr int kStageCount = 8;

// "stab", "fields", "hist", "pre", "state", "main", "blit", "debris".
inline const char* stageName(Stage stage) {
  static const char* const kNames[kStageCount] = {"stab",  "fields", "hist", "pre",
                                                  "state", "main",   "blit", "debris"};
  return kNames[static_cast<int>(stage)];
}

class FrameMarks {
 public:
  void beginFrame() { diagnostics.frameStart(); }
  // Opens the stage's slot (closing the previous one).
  void beginStage(Stage stage) { diagnostics.beginStage(static_cast<int>(stage)); }
  // Closes the last slot; the frame was drawn at w x h with render scale s.
  void endFrame(int width, int height, float scale) { diagnostics.frameEnd(width, height, scale); }
  // Deletes the GL queries; part of the GL teardown, with the context current.
  void release() { diagnostics.release(); }

 private:
  kiln::diagnostics::FrameDiagnostics diagnostics;
};

}  // namespace kiln::fields
