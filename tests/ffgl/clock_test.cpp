/*
 * Feeds the instance clock hand-picked times and checks the frame count, time and step it derives.
 * The first argument of Update selects which of the two times counts: the host's seconds or the
 * nanosecond reading.
 */
#include "ffgl/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(InstanceClock, FirstFrameSeesFrameOneAndSecondsSinceConstruction) {
  ffglqs::InstanceClock clock;
  clock.startNanos = 1'000'000'000;
  clock.Update(false, 0.0, 3'500'000'000);
  EXPECT_EQ(clock.frame, 1);
  EXPECT_FLOAT_EQ(clock.time, 2.5f);
  EXPECT_FLOAT_EQ(clock.deltaTime, 2.5f);
  clock.Update(false, 0.0, 3'600'000'000);
  EXPECT_EQ(clock.frame, 2);
  EXPECT_NEAR(clock.deltaTime, 0.1f, 1e-6f);
}

// 5000.5 - 4096 gives 904.5. The later 4096.2 wraps to 0.2, far below that, so the step is held at
// 0 instead of going negative.
TEST(InstanceClock, HostTimeWrapsAt4096AndNeverStepsBackwards) {
  ffglqs::InstanceClock clock;
  clock.Update(true, 5000.5, 0);
  EXPECT_FLOAT_EQ(clock.time, 904.5f);
  EXPECT_FLOAT_EQ(clock.deltaTime, 0.25f);  // first step clamped
  clock.Update(true, 4096.2, 0);
  EXPECT_NEAR(clock.time, 0.2f, 1e-4f);
  EXPECT_EQ(clock.deltaTime, 0.0f);
  clock.Update(true, 4096.3, 0);
  EXPECT_NEAR(clock.deltaTime, 0.1f, 1e-4f);
}

TEST(InstanceClock, HostTimeWithoutSetTimeStaysAtZero) {
  ffglqs::InstanceClock clock;
  for (int i = 0; i < 3; ++i) clock.Update(true, 0.0, 123456789);
  EXPECT_EQ(clock.time, 0.0f);
  EXPECT_EQ(clock.deltaTime, 0.0f);
  EXPECT_EQ(clock.frame, 3);
}

// -4097 wraps to -1, not to 4095.
TEST(InstanceClock, NegativeHostTimeKeepsItsSign) {
  ffglqs::InstanceClock clock;
  clock.Update(true, -4097.0, 0);
  EXPECT_FLOAT_EQ(clock.time, -1.0f);
  EXPECT_EQ(clock.deltaTime, 0.0f);
}

}  // namespace
