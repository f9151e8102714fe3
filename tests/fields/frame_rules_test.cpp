// The per-frame rules of the pipeline: field grid, render scale, stabiliser
// size, easing rates, warm-up, frame step and bar clock.
#include "fields/frame_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kiln::fields {
namespace {

// Height is 480 * h / w, so 1080x1920 gives 853.3 and then 853. 100x2 would give 9.6 and is raised
// to 16. In the last case 480 * 2147483647 does not fit a 32-bit int, so it also checks that the
// cap holds there.
TEST(FieldGrid, FollowsTheViewportAspectAt480Wide) {
  struct Case {
    int w, h, expected;
  };
  for (const Case& c : {Case{1920, 1080, 270}, Case{1080, 1920, 853}, Case{640, 480, 360},
                        Case{3840, 2160, 270}, Case{100, 2, 16}, Case{0, 0, 480},
                        // Tall strips stop at four times the width.
                        Case{480, 1920, 1920}, Case{12, 600, 1920}, Case{0, 2147483647, 1920}}) {
    EXPECT_EQ(fieldHeightFor(c.w, c.h), c.expected) << c.w << "x" << c.h;
  }
}

TEST(RenderScale, AutoCapsAt3840By2160AndOnlyWhenItSavesMoreThan8Percent) {
  struct Case {
    int entry, w, h;
    float expected;
  };
  // Entry 0 is automatic: 5120x2880 gives 3840 / 5120 = 0.75, while 4096x2160 would give 0.9375,
  // too small a saving, and stays at 1. Entries 1 to 3 ignore the cap, and the unknown entry 7
  // means full size.
  for (const Case& c : {Case{0, 3840, 2160, 1.0f}, Case{0, 4096, 2160, 1.0f},
                        Case{0, 5120, 2880, 0.75f}, Case{0, 7680, 4320, 0.5f}, Case{0, 1, 1, 1.0f},
                        Case{0, 0, 0, 1.0f}, Case{1, 7680, 4320, 1.0f}, Case{2, 1920, 1080, 0.75f},
                        Case{3, 1920, 1080, 0.5f}, Case{7, 1920, 1080, 1.0f}}) {
    EXPECT_NEAR(renderScaleFor(c.entry, c.w, c.h), c.expected, 1e-6)
        << "entry " << c.entry << " " << c.w << "x" << c.h;
  }
}

TEST(RenderScale, InternalSizeAndWhenItIsDrawnScaled) {
  EXPECT_EQ(internalSize(5120, 2880, 0.75f), (Size{3840, 2160}));
  EXPECT_EQ(internalSize(1920, 1080, 0.75f), (Size{1440, 810}));
  // The floor of 16 applies to each side, even where that exceeds the viewport's own height of 10.
  EXPECT_EQ(internalSize(20, 10, 0.5f), (Size{16, 16}));
  EXPECT_EQ(internalSize(3, 5, 0.5f), (Size{16, 16}));  // 2.5 rounds away from zero, then the floor
  EXPECT_TRUE(drawsScaled(0.75f));
  EXPECT_FALSE(drawsScaled(0.999f));
  EXPECT_FALSE(drawsScaled(1.0f));
}

TEST(StabiliserSize, AllocatedSizeCappedAtTheInternalSizeWhenScaled) {
  // At full scale the internal size is ignored, so 2048 stays although it exceeds 1920x1080.
  EXPECT_EQ(stabiliserSize(2048, 2048, 1.0f, {1920, 1080}), (Size{2048, 2048}));
  EXPECT_EQ(stabiliserSize(2048, 2048, 0.75f, {1440, 810}), (Size{1440, 810}));
  EXPECT_EQ(stabiliserSize(0, 0, 1.0f, {16, 16}), (Size{1, 1}));
}

TEST(Rates, EdgeEaseAndTrailDecayFollowTheFrameTime) {
  EXPECT_NEAR(edgeEaseRate(0.8f, 1.0f / 60.0f), 0.28f, 1e-5);
  EXPECT_FLOAT_EQ(edgeEaseRate(0.0f, 1.0f / 60.0f), 1.0f);
  EXPECT_FLOAT_EQ(edgeEaseRate(0.001f, 1.0f / 60.0f), 1.0f);
  // NaN must take the same path as a zero setting, an instant ease; a NaN rate would fail this
  // comparison.
  EXPECT_FLOAT_EQ(edgeEaseRate(NAN, 1.0f / 60.0f), 1.0f);
  // At 30 frames per second the per-frame fade is the square of 60's.
  EXPECT_NEAR(trailDecay(0.92f, 1.0f / 60.0f), 0.92f, 1e-6);
  EXPECT_NEAR(trailDecay(0.92f, 1.0f / 30.0f), 0.92f * 0.92f, 1e-6);
  // A decay of 1 or more would never fade, so the setting is held at 0.999.
  EXPECT_NEAR(trailDecay(1.5f, 1.0f / 60.0f), 0.999f, 1e-6);
}

TEST(WarmUp, FirstTwoRunsAfterARestartAreCold) {
  WarmUp w;
  std::vector<bool> seen;
  for (int run = 0; run < 3; ++run) {
    // Read before ran() counts the run, so runs 0 and 1 see cold and run 2 sees warm.
    seen.push_back(w.warm());
    w.ran();
  }
  w.restart();
  seen.push_back(w.warm());
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true, false}));
}

TEST(FrameStep, FirstFrameStallAndBackwardsTime) {
  FrameStep step;
  EXPECT_FLOAT_EQ(step.last(), 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(step.advance(10.0), 1.0f / 60.0f);     // first frame
  EXPECT_FLOAT_EQ(step.advance(10.02), 0.02f);           // ordinary step
  EXPECT_FLOAT_EQ(step.advance(11.02), 1.0f / 15.0f);    // one-second stall
  // The step is 0.001 s because the stall still stored 11.02 as the last time, not a clamped one.
  EXPECT_FLOAT_EQ(step.advance(11.021), 1.0f / 240.0f);  // too short
  EXPECT_FLOAT_EQ(step.advance(5.0), 1.0f / 60.0f);      // backwards
  // 5.0 became the last time despite the backwards jump; a zero difference gives the default step,
  // not the 1/240 minimum.
  EXPECT_FLOAT_EQ(step.advance(5.0), 1.0f / 60.0f);      // standing still
  step.forgetHostTime();
  EXPECT_FLOAT_EQ(step.last(), 1.0f / 60.0f);
  // With 5.0 still remembered this would return 0.05, which lies within the limits.
  EXPECT_FLOAT_EQ(step.advance(5.05), 1.0f / 60.0f);  // no last time again
}

TEST(BarClock, CountsABarWhenThePhaseFallsBackByMoreThanHalf) {
  BarClock bars;
  EXPECT_FLOAT_EQ(bars.advance(0.95f), 0.95f);
  // The fall of 0.93 adds one bar to the phase, 1 + 0.02.
  EXPECT_FLOAT_EQ(bars.advance(0.02f), 1.02f);
  EXPECT_FLOAT_EQ(bars.advance(0.6f), 1.6f);
  // A small fall lowers the total from 1.6 to 1.3, so callers can see it run backwards.
  EXPECT_FLOAT_EQ(bars.advance(0.3f), 1.3f);  // back by 0.3: no new bar
  EXPECT_FLOAT_EQ(bars.bars(), 1.0f);
}

}  // namespace
}  // namespace kiln::fields
