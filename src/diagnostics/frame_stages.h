// The eight named stages of a frame, in order. The frame pipeline marks their
// boundaries; pass timing and the performance log count and name them.
#pragma once

namespace kiln::diagnostics {

enum class Stage { kStab, kFields, kHist, kPre, kState, kMain, kBlit, kDebris };
inline constexpr int kStageCount = 8;

// "stab", "fields", "hist", "pre", "state", "main", "blit", "debris".
inline const char* stageName(Stage stage) {
  static const char* const kNames[kStageCount] = {"stab",  "fields", "hist", "pre",
                                                  "state", "main",   "blit", "debris"};
  return kNames[static_cast<int>(stage)];
}

}  // namespace kiln::diagnostics
