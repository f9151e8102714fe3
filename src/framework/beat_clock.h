// The bar clock of the main pass (`beatClock`, bars elapsed, fractional).
// While the host sends beat information it follows the host's bar phase,
// counting a bar each time the phase falls back. When the host has sent none
// (never, or not for kSilenceSeconds of the effect's clock) it runs on the
// effect's own clock at 120 bpm, four beats to a bar. When the host's beat
// comes back it takes over from where the clock stands: its bar phase is
// shifted by whole beats so that the count never goes back and moves ahead
// by less than one beat.
#pragma once

#include "fields/frame_rules.h"

namespace kiln::framework {

class BeatClock {
 public:
  // 120 bpm at four beats to a bar.
  static constexpr float kOwnBarsPerSecond = 0.5f;
  // The host's beat counts as gone after this long without beat information.
  static constexpr float kSilenceSeconds = 2.0f;

  // One frame: whether beat information arrived since the last frame, the
  // host's (last) bar phase, and the time and time step of the effect's
  // clock in seconds. Returns the bars elapsed.
  float advance(bool beatArrived, float barPhase, float time, float deltaTime);

  // Whether the last frame followed the host's beat.
  bool followsHost() const { return hostLeads_; }

 private:
  kiln::fields::BarClock hostBars_;
  float offset_ = 0.0f;  // whole beats, in bars, added to the host's count
  float value_ = 0.0f;
  float lastHeard_ = 0.0f;
  bool heard_ = false;
  bool hostLeads_ = false;
  bool ownRan_ = false;
};

}  // namespace kiln::framework
