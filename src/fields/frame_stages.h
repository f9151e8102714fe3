// The eight named stages of a frame, in order, and the marks the pipeline
// sets at their boundaries. The marks do nothing yet; pass timing and the
// performance log attach here.
#pragma once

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
  void beginFrame() {}
  // Opens the stage's slot (closing the previous one).
  void beginStage(Stage) {}
  // Closes the last slot; the frame was drawn at w x h with render scale s.
  void endFrame(int width, int height, float scale) {}
};

}  // namespace kiln::fields
