#include "debris/step_clock.h"

#include <cmath>

namespace kiln::debris {

namespace {
// The seed walks the golden ratio over a prime-length cycle of steps.
constexpr uint64_t kSeedCycle = 9973;
constexpr float kSeedStride = 0.61803f;
}  // namespace

float aspectOf(int width, int height) {
  if (height <= 0) return 1.7778f;
  return static_cast<float>(width) / static_cast<float>(height);
}

StepValues StepClock::advance(float dt) {
  ++counter_;
  ptime_ = std::fmod(ptime_ + dt, kParticleTimeWrap);
  if (!(ptime_ >= 0.0f)) ptime_ = 0.0f;  // a negative or non-finite step restarts the clock
  StepValues v;
  v.seed = static_cast<float>(counter_ % kSeedCycle) * kSeedStride + 1.0f;
  v.ptime = ptime_;
  return v;
}

}  // namespace kiln::debris
