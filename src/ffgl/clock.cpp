/*
 * Advances an instance's time by the wall clock or the host's clock, and reads two environment
 * switches once per process.
 */
#include "ffgl/clock.h"

#include <cmath>

#include "platform/platform.h"

namespace ffglqs {

void InstanceClock::Update(bool useHostTime, double hostTime, int64_t nowNanos) {
  ++frame;
  if (!useHostTime) {
    int64_t elapsed = nowNanos - startNanos;
    time = static_cast<float>(elapsed) / 1000000.0f / 1000.0f;
    deltaTime = time - lastTime;
    lastTime = time;
    return;
  }
  float t = static_cast<float>(std::fmod(hostTime, 4096.0));
  time = t;
  float d = t - lastTime;
  // At the wrap, 4095.9 to 0.1 makes d negative, so the step is 0; a 2-second stall counts as
  // 0.25.
  deltaTime = d > 0.25f ? 0.25f : (d > 0.0f ? d : 0.0f);
  lastTime = t;
}

bool HostTimeClockEnabled() {
  static const bool enabled = platform::getEnv("FX_DEMO_CLOCK").has_value();
  return enabled;
}

bool OfflineRenderEnabled() {
  static const bool enabled = platform::getEnv("FX_OFFLINE").has_value();
  return enabled;
}

}  // namespace ffglqs
