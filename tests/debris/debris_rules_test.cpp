// The CPU side of a debris step: preset choice, seed, particle time, aspect.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "debris/materials.h"
#include "debris/step_clock.h"

namespace kiln::debris {
namespace {

// Checks the plain CPU rules that feed a debris step, with no GL context: the material entry
// becomes a table index, the clock gives each step its seed and particle time, and a viewport
// gives its aspect.
TEST(DebrisRules, PresetIndexFromTheMaterialEntry) {
  struct Case {
    int entry, effectPreset, index;
  };
  // Entry 1 takes the effect preset clamped to 0..9, so 12 gives 9 and -2 gives 0. Other entries
  // ignore it and use entry minus 2 under the same clamp: 7 gives 5, 99 gives 9.
  for (const Case& c :
       {Case{1, 0, 0}, Case{1, 5, 5}, Case{1, 12, 9}, Case{1, -2, 0}, Case{2, 7, 0}, Case{7, 0, 5},
        Case{11, 0, 9}, Case{12, 0, 9}, Case{99, 3, 9}, Case{-4, 3, 0}})
    EXPECT_EQ(presetIndexFor(c.entry, c.effectPreset), c.index)
        << "entry " << c.entry << ", effect preset " << c.effectPreset;
  EXPECT_EQ(material(42).mShape, material(9).mShape);
  EXPECT_EQ(material(-1).mShape, material(0).mShape);
}

TEST(DebrisRules, SeedWalksTheGoldenRatioOverAPrimeCycle) {
  StepClock clock;
  EXPECT_FLOAT_EQ(clock.advance(1.0f / 60.0f).seed, 1.61803f);
  EXPECT_FLOAT_EQ(clock.advance(1.0f / 60.0f).seed, 2.0f * 0.61803f + 1.0f);
  // Two steps are done, so 9970 more make 9972. Step 9973 then counts as 0 and its seed is 0 *
  // 0.61803 + 1.
  for (int n = 3; n < 9973; ++n) clock.advance(1.0f / 60.0f);
  EXPECT_EQ(clock.steps(), 9972u);
  EXPECT_FLOAT_EQ(clock.advance(1.0f / 60.0f).seed, 1.0f);  // step 9973
  EXPECT_FLOAT_EQ(clock.advance(1.0f / 60.0f).seed, 1.61803f);
}

TEST(DebrisRules, ParticleTimeStaysBelowItsWrapAndFinite) {
  StepClock clock;
  float last = 0.0f;
  bool wrapped = false;
  for (int n = 0; n < 62000; ++n) {
    const float t = clock.advance(1.0f / 15.0f).ptime;
    ASSERT_GE(t, 0.0f);
    ASSERT_LT(t, kParticleTimeWrap);
    wrapped = wrapped || t < last;
    last = t;
  }
  EXPECT_TRUE(wrapped);
  for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    // The same clock takes both values, so a NaN kept in its sum would spoil later steps too.
    const float t = clock.advance(bad).ptime;
    EXPECT_TRUE(std::isfinite(t));
    EXPECT_GE(t, 0.0f);
  }
}

TEST(DebrisRules, AspectFallsBackToSixteenNinths) {
  EXPECT_FLOAT_EQ(aspectOf(1920, 1080), 1920.0f / 1080.0f);
  EXPECT_FLOAT_EQ(aspectOf(1080, 1920), 0.5625f);
  EXPECT_FLOAT_EQ(aspectOf(640, 0), 1.7778f);
  EXPECT_FLOAT_EQ(aspectOf(640, -3), 1.7778f);
}

}  // namespace
}  // namespace kiln::debris
