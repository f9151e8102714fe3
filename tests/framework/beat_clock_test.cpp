#include "framework/beat_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiln::framework {
namespace {

// One frame of the effect's clock at `time`, the step since the last frame,
// and the host's beat when it sent one.
struct Tick {
  float time;
  float deltaTime;
  bool beat;
  float phase;
  float bars;  // expected
};

void run(BeatClock& clock, const std::vector<Tick>& ticks) {
  for (const Tick& t : ticks) {
    SCOPED_TRACE("time " + std::to_string(t.time));
    EXPECT_FLOAT_EQ(clock.advance(t.beat, t.phase, t.time, t.deltaTime), t.bars);
  }
}

TEST(BeatClock, HostWithABeatFromTheStartCountsItsBars) {
  BeatClock clock;
  run(clock, {{0.1f, 0.1f, true, 0.95f, 0.95f},
              {0.2f, 0.1f, true, 0.02f, 1.02f},
              {0.3f, 0.1f, true, 0.6f, 1.6f},
              {0.4f, 0.1f, true, 0.3f, 1.3f},  // back by 0.3: no new bar
              // A host that repeats its beat only now and then is still the host.
              {2.3f, 1.9f, false, 0.3f, 1.3f},
              {2.4f, 0.1f, true, 0.9f, 1.9f}});
  EXPECT_TRUE(clock.followsHost());
}

TEST(BeatClock, WithoutAHostBeatRunsAtTwoBeatsASecond) {
  BeatClock clock;
  run(clock, {{0.25f, 0.25f, false, 0.0f, 0.125f},
              {1.0f, 0.75f, false, 0.0f, 0.5f},
              {1.0f, 0.0f, false, 0.0f, 0.5f},  // a clock standing still
              {5.0f, 4.0f, false, 0.0f, 2.5f}});
  EXPECT_FALSE(clock.followsHost());
}

TEST(BeatClock, ReturningHostTakesOverWithoutGoingBack) {
  // 3.125 s alone: 1.5625 bars, beat 6.25. The host's phase 0.1 is beat 0.4
  // of its bar; shifted by six beats it continues at beat 6.4.
  BeatClock clock;
  run(clock, {{3.125f, 3.125f, false, 0.0f, 1.5625f},
              {3.2f, 0.075f, true, 0.1f, 1.6f},
              {3.4f, 0.2f, true, 0.7f, 2.2f},
              {3.6f, 0.2f, true, 0.05f, 2.55f}});  // the host's next bar
  EXPECT_TRUE(clock.followsHost());

  // Silent for more than two seconds: the count stands still, then runs on
  // from where it stood; a beat then takes over again, never going back.
  run(clock, {{5.5f, 1.9f, false, 0.05f, 2.55f},
              {6.1f, 0.5f, false, 0.05f, 2.8f},
              {6.2f, 0.1f, true, 0.75f, 3.0f}});
}

TEST(BeatClock, ClockGoingBackRestartsTheSilence) {
  // A host-time clock that wraps: the beat from before the wrap still counts
  // for two seconds from the wrap.
  BeatClock clock;
  run(clock, {{4095.0f, 0.1f, true, 0.5f, 0.5f},
              {0.5f, 0.0f, false, 0.5f, 0.5f},
              {2.4f, 0.25f, false, 0.5f, 0.5f},
              {2.6f, 0.25f, false, 0.5f, 0.625f}});
}

}  // namespace
}  // namespace kiln::framework
