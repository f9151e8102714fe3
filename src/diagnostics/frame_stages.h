// The eight named stages of a frame, in order. The frame pipeline marks their
// boundaries; pass timing and the performance log count and name them.
#pragma once

namespace kiln::diagnostics {

enum class Stage {
  kStab,    // input stabiliser and reveal history
  kFields,  // mask, motion, physics and body spring on the field grid
  kHist,    // never runs: nothing enables it; only its timing slot opens
  kPre,     // never runs: nothing enables it; only its timing slot opens
  kState,   // never runs: nothing enables it; only its timing slot opens
  kMain,    // the effect's main pass
  kBlit,    // the scaled picture up into the host's framebuffer
  kDebris,  // debris simulation and composite
};
inline constexpr int kStageCount = 8;

// "stab", "fields", "hist", "pre", "state", "main", "blit", "debris".
inline const char* stageName(Stage stage) {
  static const char* const kNames[kStageCount] = {"stab",  "fields", "hist", "pre",
                                                  "state", "main",   "blit", "debris"};
  return kNames[static_cast<int>(stage)];
}

}  // namespace kiln::diagnostics
