#include "framework/beat_clock.h"

#include <cmath>

namespace kiln::framework {

float BeatClock::advance(bool beatArrived, float barPhase, float time, float deltaTime) {
  if (beatArrived) {
    heard = true;
    lastHeard = time;
  }
  // The effect's clock went back (a host-time clock wraps): the silence
  // starts again from here.
  if (heard && time < lastHeard) lastHeard = time;

  if (!heard || time - lastHeard > kSilenceSeconds) {
    hostLeads = false;
    ownRan = true;
    if (deltaTime > 0.0f) value += kOwnBarsPerSecond * deltaTime;
    return value;
  }

  const float host = hostBars.advance(barPhase);
  if (!hostLeads) {
    hostLeads = true;
    // A host that led from the start keeps its own count. Otherwise the
    // fewest whole beats that keep the count from going back.
    if (ownRan) offset = std::ceil(4.0f * (value - host)) / 4.0f;
  }
  value = host + offset;
  return value;
}

}  // namespace kiln::framework
