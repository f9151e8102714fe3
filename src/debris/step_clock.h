// The per-step values of the debris simulation that live on the CPU: the
// picture's aspect, the frame counter with its hash seed and the particle
// time that animates flicker and twinkle.
#pragma once

#include <cstdint>

namespace kiln::debris {

// The particle time wraps here so that it keeps its float precision.
inline constexpr float kParticleTimeWrap = 4096.0f;

// Width over height of the debris source picture; 16:9 when the height is
// not positive.
float aspectOf(int width, int height);

struct StepValues {
  float seed = 1.0f;   // hash seed of this step
  float ptime = 0.0f;  // particle time after this step, seconds
};

class StepClock {
 public:
  // Counts one simulation step of dt seconds.
  StepValues advance(float dt);

  uint64_t steps() const { return counter_; }
  float particleTime() const { return ptime_; }

 private:
  uint64_t counter_ = 0;
  float ptime_ = 0.0f;
};

}  // namespace kiln::debris
