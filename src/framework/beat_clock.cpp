#include "framework/beat_clock.h"

#include <cmath>

namespace kiln::framework {

float BeatClock::advance(bool beatArrived, float barPhase, float time, float deltaTime) {
  if (beatArrived) {
    heard_ = true;
    lastHeard_ = time;
  }
  // The effect's clock went back (a host-time clock wraps): the silence
  // starts again from here.
  if (heard_ && time < lastHeard_) lastHeard_ = time;

  if (!heard_ || time - lastHeard_ > kSilenceSeconds) {
    hostLeads_ = false;
    ownRan_ = true;
    if (deltaTime > 0.0f) value_ += kOwnBarsPerSecond * deltaTime;
    return value_;
  }

  const float host = hostBars_.advance(barPhase);
  if (!hostLeads_) {
    hostLeads_ = true;
    // A host that led from the start keeps its own count. Otherwise the
    // fewest whole beats that keep the count from going back.
    if (ownRan_) offset_ = std::ceil(4.0f * (value_ - host)) / 4.0f;
  }
  value_ = host + offset_;
  return value_;
}

}  // namespace kiln::framework
