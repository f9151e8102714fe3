// The field passes on llvmpipe against CPU references: mask values in the
// three modes, both blurs, smoothing with its warm-up; the motion field with
// its threshold, warm-up and trail decay; the stabiliser's easing and the
// reveal history's threshold and warm-up; and the physics: direction of the
// body velocity, a still subject, the spring settling, the acceleration
// clamp and the displacement bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "field_fixtures.h"
#include "fields/input_stabiliser.h"
#include "fields/mask_field.h"
#include "fields/motion_field.h"
#include "fields/physics_field.h"

namespace kiln::fields::testing {
namespace {

// A small field grid; the pictures are twice its size so that the mask
// pass's four samples land on texel centres.
constexpr int kGridW = 64;
constexpr int kGridH = 48;
constexpr int kPicW = 2 * kGridW;
constexpr int kPicH = 2 * kGridH;

class GlFieldPass : public kiln::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    ASSERT_TRUE(quad.Initialise());
  }
  void TearDown() override {
    for (GLuint t : textures) glDeleteTextures(1, &t);
    mask.release();
    motion.release();
    stabiliser.release();
    physics.release();
    quad.Release();
  }

  InputView input(const Picture& p) {
    textures.push_back(p.upload());
    return InputView{textures.back(), 1.0f, 1.0f};
  }
  static std::vector<Texel> readTexels(GLuint fbo, int w, int h) {
    return kiln::testing::readTexels(fbo, w, h);
  }
  static std::vector<Texel> read(const ffglex::FFGLFBO& t) {
    return kiln::testing::readTexels(t.GetGLID(), t.GetWidth(), t.GetHeight());
  }
  static const Texel& at(const std::vector<Texel>& v, int x, int y) {
    return v[static_cast<size_t>(y) * kGridW + x];
  }

  // One frame of the mask pass (following the input at once) and both
  // physics runs over a disc centred at cx, at 60 frames per second.
  void physicsFrame(float cx, float inertia, float radius = 16.0f) {
    MaskField::Settings settings;
    settings.edgeSmooth = 0.0f;
    mask.run(input(disc(kPicW, kPicH, cx, 48.0f, radius)), settings, quad);
    physics.run(mask.latest().GetTextureID(), 1.0f / 60.0f, inertia, quad);
  }

  void readyMask() {
    ASSERT_TRUE(mask.compileMask() && mask.compileBlur());
    ASSERT_TRUE(mask.makeTargets(kGridW, kGridH));
  }

  ffglex::FFGLScreenQuad quad;
  MaskField mask;
  MotionField motion;
  InputStabiliser stabiliser;
  PhysicsField physics;
  std::vector<GLuint> textures;
};

// ---- mask ----

TEST_F(GlFieldPass, MaskInEachModeMatchesTheCpuSamples) {
  struct Case {
    const char* what;
    Picture picture;
    MaskMode mode;
    float lumaKey;
  };
  const Case cases[] = {
      {"alpha of a disc", disc(kPicW, kPicH, 50.0f, 40.0f, 21.0f), MaskMode::kAlpha, 0.12f},
      {"luma key on a grey ramp", greyRamp(kPicW, kPicH), MaskMode::kLumaKey, 0.3f},
      {"luma key on a disc", disc(kPicW, kPicH, 50.0f, 40.0f, 21.0f, 0.1f), MaskMode::kLumaKey,
       0.12f},
      {"full frame on a disc", disc(kPicW, kPicH, 50.0f, 40.0f, 21.0f), MaskMode::kFullFrame,
       0.12f},
  };
  readyMask();
  for (const Case& c : cases) {
    MaskField::Settings settings;
    settings.mode = c.mode;
    settings.lumaKey = c.lumaKey;
    ASSERT_TRUE(mask.makeTargets(kGridW, kGridH));  // fresh warm-up: the field is unsmoothed
    mask.run(input(c.picture), settings, quad);
    const std::vector<Texel> field = read(mask.latest());
    int mismatches = 0;
    for (int y = 0; y < kGridH; ++y)
      for (int x = 0; x < kGridW; ++x) {
        const auto expected = maskTexel(c.picture, x, y, static_cast<int>(c.mode), c.lumaKey);
        const Texel& got = at(field, x, y);
        if (std::abs(got[0] - expected[0]) > 2e-3 || std::abs(got[3] - expected[1]) > 2e-3) {
          if (++mismatches < 5)
            ADD_FAILURE() << c.what << " at " << x << "," << y << ": r " << got[0] << " vs "
                          << expected[0] << ", a " << got[3] << " vs " << expected[1];
        }
      }
    EXPECT_EQ(mismatches, 0) << c.what;
  }
}

TEST_F(GlFieldPass, LumaKeyThresholdsAndTransparentPixels) {
  // Luminance 0.08 or less is out, 0.16 or more is in, transparent is out whatever its colour.
  Picture p(kPicW, kPicH);
  for (int y = 0; y < kPicH; ++y)
    for (int x = 0; x < kPicW; ++x) {
      const int band = x / 32;  // four bands, each 16 field texels wide
      const float grey[] = {0.08f, 0.16f, 0.5f, 0.9f};
      p.at(x, y) = band == 3 ? Texel{0.0f, 0.0f, 0.0f, 0.0f}  // transparent
                             : Texel{grey[band], grey[band], grey[band], 1.0f};
    }
  readyMask();
  MaskField::Settings settings;
  settings.mode = MaskMode::kLumaKey;
  mask.run(input(p), settings, quad);
  const std::vector<Texel> field = read(mask.latest());
  EXPECT_NEAR(at(field, 8, 20)[0], 0.0f, 1e-3);
  EXPECT_NEAR(at(field, 24, 20)[0], 1.0f, 1e-3);
  EXPECT_NEAR(at(field, 40, 20)[0], 1.0f, 1e-3);
  EXPECT_NEAR(at(field, 56, 20)[0], 0.0f, 1e-3);
  EXPECT_NEAR(at(field, 56, 20)[3], 0.0f, 1e-3);
}

TEST_F(GlFieldPass, BlursMatchACpuConvolutionOfTheSameTaps) {
  const Picture p = disc(kPicW, kPicH, 60.0f, 44.0f, 18.0f);
  readyMask();
  mask.run(input(p), {}, quad);
  std::vector<double> r(static_cast<size_t>(kGridW) * kGridH);
  for (int y = 0; y < kGridH; ++y)
    for (int x = 0; x < kGridW; ++x)
      r[static_cast<size_t>(y) * kGridW + x] = maskTexel(p, x, y, 0, 0.12)[0];
  const auto small =
      blurCpu(blurCpu(r, kGridW, kGridH, true, 4, 1, 8.0), kGridW, kGridH, false, 4, 1, 8.0);
  const auto wide =
      blurCpu(blurCpu(r, kGridW, kGridH, true, 7, 3, 32.0), kGridW, kGridH, false, 7, 3, 32.0);
  // The first run has no warm history: the field is the blurs as they are.
  const std::vector<Texel> work = read(mask.latest());
  double worstSmall = 0.0, worstWide = 0.0;
  for (size_t i = 0; i < r.size(); ++i) {
    worstSmall = std::max(worstSmall, std::abs(work[i][1] - small[i]));
    worstWide = std::max(worstWide, std::abs(work[i][2] - wide[i]));
    ASSERT_NEAR(work[i][0], r[i], 2e-3) << "r passes through at " << i;
  }
  EXPECT_LT(worstSmall, 3e-3);
  EXPECT_LT(worstWide, 3e-3);
  // The wide blur spreads well beyond the soft one outside the disc.
  const size_t outside = static_cast<size_t>(22) * kGridW + 44;  // 14 texels right of the centre
  EXPECT_GT(wide[outside], small[outside] + 0.05);
}

TEST_F(GlFieldPass, FullFrameKeepsEveryBlurAtOneUpToTheBorder) {
  readyMask();
  MaskField::Settings settings;
  settings.mode = MaskMode::kFullFrame;
  mask.run(input(flat(kPicW, kPicH, {0.0f, 0.0f, 0.0f, 0.0f})), settings, quad);
  const std::vector<Texel> field = read(mask.latest());
  for (auto [x, y] : {std::pair{0, 0}, {kGridW - 1, kGridH - 1}, {30, 20}}) {
    EXPECT_NEAR(at(field, x, y)[0], 1.0f, 1e-3);
    EXPECT_NEAR(at(field, x, y)[1], 1.0f, 1e-3);
    EXPECT_NEAR(at(field, x, y)[2], 1.0f, 1e-3);
    EXPECT_NEAR(at(field, x, y)[3], 0.0f, 1e-3);
  }
}

TEST_F(GlFieldPass, SmoothingIgnoresHistoryForTwoRunsThenEases) {
  // Alpha 0.5, 0.6, 0.5: the second run must not ease (warm-up), the third must.
  const float alphas[] = {0.5f, 0.6f, 0.5f};
  struct Case {
    float edgeSmooth;
    float expected[3];
  };
  // amin = 1 - (0.9 * 0.8)^1 = 0.28; a = amin + smoothstep(0.06, 0.35, 0.1).
  const double a = 0.28 + smoothstepCpu(0.06, 0.35, 0.1);
  for (const Case& c : {Case{0.8f, {0.5f, 0.6f, static_cast<float>(0.6 - 0.1 * a)}},
                        Case{0.0f, {0.5f, 0.6f, 0.5f}}}) {
    readyMask();
    for (int run = 0; run < 3; ++run) {
      const float al = alphas[run];
      MaskField::Settings settings;
      settings.edgeSmooth = c.edgeSmooth;
      settings.dt = 1.0f / 60.0f;
      mask.run(input(flat(kPicW, kPicH, {0.3f * al, 0.3f * al, 0.3f * al, al})), settings, quad);
      EXPECT_NEAR(at(read(mask.latest()), 32, 24)[0], c.expected[run], 2e-3)
          << "edge smooth " << c.edgeSmooth << " run " << run;
    }
    EXPECT_TRUE(mask.warmUp().warm());
  }
}

// Without the wide copy (nothing reads it) the other channels are what they
// are with it, frame after frame; the first frame that makes it again takes
// it unsmoothed, as the blurs made it (a field made anew each frame, never
// warm, holds the blurs as they are).
TEST_F(GlFieldPass, WideCopyIsMadeOnlyWhenWantedAndComesBackUnsmoothed) {
  readyMask();
  MaskField always, raw;
  ASSERT_TRUE(always.compileMask() && always.compileBlur());
  ASSERT_TRUE(raw.compileMask() && raw.compileBlur());
  ASSERT_TRUE(always.makeTargets(kGridW, kGridH));
  for (int frame = 0; frame < 10; ++frame) {
    SCOPED_TRACE(frame);
    const InputView picture = input(disc(kPicW, kPicH, 30.0f + 6.0f * frame, 48.0f, 16.0f));
    MaskField::Settings settings;
    settings.dt = 1.0f / 60.0f;
    always.run(picture, settings, quad);
    settings.wide = frame < 4 || frame >= 8;
    mask.run(picture, settings, quad);
    ASSERT_TRUE(raw.makeTargets(kGridW, kGridH));
    raw.run(picture, settings, quad);
    const std::vector<Texel> got = read(mask.latest()), want = read(always.latest());
    const std::vector<Texel> made = read(raw.latest());
    // Texels off in r, g or a; and in b: off the wide field's (before the
    // break), not 0 (during it), off the unsmoothed copy (its first frame back).
    size_t differing = 0, wideOff = 0, wideLit = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      differing += got[i][0] != want[i][0] || got[i][1] != want[i][1] || got[i][3] != want[i][3];
      wideLit += made[i][2] > 0.05f;
      const float wideWant = frame < 4 ? want[i][2] : frame < 8 ? 0.0f : made[i][2];
      wideOff += (frame >= 4 && frame < 8 ? made[i][2] : got[i][2]) != wideWant;
    }
    EXPECT_EQ(differing, 0u);
    const bool easing = frame == 9;  // from here the copy eases again
    EXPECT_TRUE(easing || wideOff == 0u) << wideOff << " texels";
    EXPECT_EQ(wideLit > 100u, settings.wide);
  }
  always.release();
  raw.release();
}

// ---- motion ----

TEST_F(GlFieldPass, MotionRespondsWhereTheDiscMovedAndNowhereElse) {
  ASSERT_TRUE(motion.compile());
  ASSERT_TRUE(motion.makeTargets(kGridW, kGridH));
  const Picture before = disc(kPicW, kPicH, 50.0f, 48.0f, 20.0f, 1.0f);
  const Picture after = disc(kPicW, kPicH, 58.0f, 48.0f, 20.0f, 1.0f);
  MotionField::Settings settings;  // sens 0.6, decay 0.92, dt 1/60
  // Two warm-up frames and one still frame: no motion at all.
  for (int frame = 0; frame < 3; ++frame) motion.run(input(before), settings, quad);
  for (const Texel& t : read(motion.latest())) ASSERT_EQ(t[1], 0.0f);

  motion.run(input(after), settings, quad);
  const std::vector<Texel> moved = read(motion.latest());
  const double thr = 0.14 + (0.012 - 0.14) * 0.6;
  int changed = 0, mismatches = 0;
  for (int y = 0; y < kGridH; ++y)
    for (int x = 0; x < kGridW; ++x) {
      double l0 = 0.0, l1 = 0.0;
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
          l0 += lumaOf(before.at(2 * x + i, 2 * y + j)) / 4.0;
          l1 += lumaOf(after.at(2 * x + i, 2 * y + j)) / 4.0;
        }
      const double raw = smoothstepCpu(thr, 2.5 * thr + 0.02, std::abs(l1 - l0));
      const Texel& t = at(moved, x, y);
      if (raw > 0.5) ++changed;
      if (std::abs(t[1] - raw) > 0.02 || std::abs(t[0] - raw) > 0.02 || std::abs(t[2] - l1) > 2e-3)
        ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(changed, 20);
  EXPECT_EQ(at(moved, 27, 24)[1], 0.0f);  // inside both discs
  EXPECT_EQ(at(moved, 5, 5)[1], 0.0f);    // far away

  // A still frame: no new change, the trail fades and spreads.
  motion.run(input(after), settings, quad);
  const std::vector<Texel> trail = read(motion.latest());
  for (auto [x, y] : {std::pair{38, 24}, {18, 24}, {37, 30}}) {
    const double nb = (at(moved, x + 1, y)[0] + at(moved, x - 1, y)[0] + at(moved, x, y + 1)[0] +
                       at(moved, x, y - 1)[0]) /
                      4.0;
    const double expected = (0.5 * at(moved, x, y)[0] + 0.5 * nb) * 0.92;
    EXPECT_EQ(at(trail, x, y)[1], 0.0f);
    EXPECT_NEAR(at(trail, x, y)[0], expected, 2e-3) << x << "," << y;
  }
}

// Luminance changes against a flat grey reference, one band per change:
// just below the threshold, half-way up the smoothstep, and past its top.
TEST_F(GlFieldPass, MotionThresholdFollowsTheSensitivity) {
  struct Case {
    float sens;
    double thr;  // mix(0.14, 0.012, sens)
  };
  ASSERT_TRUE(motion.compile());
  for (const Case& c : {Case{0.6f, 0.0632}, Case{1.0f, 0.012}, Case{0.0f, 0.14}}) {
    ASSERT_TRUE(motion.makeTargets(kGridW, kGridH));
    const double top = 2.5 * c.thr + 0.02;
    const double deltas[4] = {c.thr - 0.004, 0.5 * (c.thr + top), top + 0.01, 0.0};
    const Picture reference = flat(kPicW, kPicH, {0.2f, 0.2f, 0.2f, 1.0f});
    Picture changed(kPicW, kPicH);
    for (int y = 0; y < kPicH; ++y)
      for (int x = 0; x < kPicW; ++x) {
        const float v = static_cast<float>(0.2 + deltas[x / 32]);
        changed.at(x, y) = {v, v, v, 1.0f};
      }
    MotionField::Settings settings;
    settings.sens = c.sens;
    for (int frame = 0; frame < 3; ++frame) motion.run(input(reference), settings, quad);
    motion.run(input(changed), settings, quad);
    const std::vector<Texel> field = read(motion.latest());
    for (int band = 0; band < 4; ++band) {
      const double expected = smoothstepCpu(c.thr, top, deltas[band]);
      EXPECT_NEAR(at(field, 16 * band + 8, 24)[1], expected, 2e-3)
          << "sens " << c.sens << " change " << deltas[band];
    }
  }
}

// A flash after the warm-up fills the trail; still frames then fade it by
// Motion_Decay per 1/60 s, so at 30 frames per second by its square. During
// the warm-up a changing picture leaves no trace at all.
TEST_F(GlFieldPass, MotionIsSilentDuringWarmUpAndItsTrailFadesPerFrameTime) {
  ASSERT_TRUE(motion.compile());
  for (float dt : {1.0f / 60.0f, 1.0f / 30.0f}) {
    ASSERT_TRUE(motion.makeTargets(kGridW, kGridH));
    MotionField::Settings settings;  // decay 0.92
    settings.dt = dt;
    const float dark[] = {0.8f, 0.1f, 0.1f};  // every warm-up frame differs from the one before
    for (float level : {dark[0], dark[1]}) {
      motion.run(input(flat(kPicW, kPicH, {level, level, level, 1.0f})), settings, quad);
      const Texel t = at(read(motion.latest()), 30, 20);
      EXPECT_EQ(t[0], 0.0f) << "warm-up, dt " << dt;
      EXPECT_EQ(t[1], 0.0f) << "warm-up, dt " << dt;
    }
    const Picture bright = flat(kPicW, kPicH, {0.9f, 0.9f, 0.9f, 1.0f});
    motion.run(input(bright), settings, quad);
    EXPECT_NEAR(at(read(motion.latest()), 30, 20)[0], 1.0f, 1e-3);
    const double factor = std::pow(0.92, 60.0 * dt);
    for (int still = 1; still <= 2; ++still) {
      motion.run(input(bright), settings, quad);
      const Texel t = at(read(motion.latest()), 30, 20);
      EXPECT_EQ(t[1], 0.0f);
      EXPECT_NEAR(t[0], std::pow(factor, still), 2e-3) << "dt " << dt << " still frame " << still;
    }
  }
}

// ---- stabiliser and reveal history ----

TEST_F(GlFieldPass, StabiliserEasesTheKeyEdgeOnceWarm) {
  ASSERT_TRUE(stabiliser.compile());
  const Size size{kPicW, kPicH};
  InputStabiliser::Settings settings;  // edge smooth 0.8, dt 1/60: amin 0.28
  auto frameAt = [&](float alpha) {
    const InputView host =
        input(flat(kPicW, kPicH, {0.6f * alpha, 0.4f * alpha, 0.2f * alpha, alpha}));
    const InputView out = stabiliser.run(host, size, settings, quad);
    EXPECT_NE(out.texture, host.texture);
    const ffglex::FFGLFBO& t = stabiliser.latestStabilised();
    return readTexels(t.GetGLID(), t.GetWidth(), t.GetHeight())[1000];
  };
  EXPECT_NEAR(frameAt(1.0f)[3], 1.0f, 1e-6);
  EXPECT_NEAR(frameAt(0.9f)[3], 0.9f, 1.0f / 255.0f);  // still warming up: the new alpha
  // Warm: alpha moves by amin 0.28 of a change this small.
  EXPECT_NEAR(frameAt(1.0f)[3], 0.9f + 0.1f * 0.28f, 1.0f / 255.0f);
  const Texel eased = frameAt(0.9f);
  EXPECT_NEAR(eased[3], 0.928f - 0.028f * 0.28f, 1.5f / 255.0f);
  EXPECT_NEAR(eased[0], 0.6f * eased[3], 1.5f / 255.0f);  // the new frame's colour
  // A frame where the stage does not run restarts the warm-up.
  stabiliser.skip();
  EXPECT_NEAR(frameAt(0.9f)[3], 0.9f, 1.0f / 255.0f);
}

TEST_F(GlFieldPass, RevealHistoryMarksMovingAreasButNotSinglePixels) {
  ASSERT_TRUE(stabiliser.compile());
  const Size size{kPicW, kPicH};
  InputStabiliser::Settings settings;
  settings.edgeSmooth = 0.0f;  // the stabilised copy is the input itself
  settings.revealWish = true;
  // A disc that jumps by 8 texels and a single pixel that blinks on.
  Picture before = disc(kPicW, kPicH, 40.0f, 48.0f, 16.0f, 1.0f);
  Picture after = disc(kPicW, kPicH, 48.0f, 48.0f, 16.0f, 1.0f);
  after.at(110, 20) = {1.0f, 1.0f, 1.0f, 1.0f};
  for (int frame = 0; frame < 3; ++frame) stabiliser.run(input(before), size, settings, quad);
  ASSERT_NE(stabiliser.revealTexture(), 0u);
  const ffglex::FFGLFBO& reveal = stabiliser.latestReveal();
  for (const Texel& t : readTexels(reveal.GetGLID(), kPicW, kPicH)) ASSERT_EQ(t[0], 0.0f);

  stabiliser.run(input(after), size, settings, quad);
  const std::vector<Texel> r = readTexels(stabiliser.latestReveal().GetGLID(), kPicW, kPicH);
  auto texel = [&](int x, int y) { return r[static_cast<size_t>(y) * kPicW + x]; };
  EXPECT_NEAR(texel(60, 48)[0], 1.0f, 1.0f / 255.0f);  // newly covered, right edge
  EXPECT_NEAR(texel(28, 48)[0], 1.0f, 1.0f / 255.0f);  // uncovered, left edge
  EXPECT_EQ(texel(44, 48)[0], 0.0f);                   // inside both discs
  EXPECT_EQ(texel(110, 20)[0], 0.0f);                  // the single pixel
  EXPECT_EQ(texel(5, 5)[0], 0.0f);

  // Still again: the history fades by the decay and spreads.
  stabiliser.run(input(after), size, settings, quad);
  const ffglex::FFGLFBO& faded = stabiliser.latestReveal();
  const Texel t = readTexels(faded.GetGLID(), kPicW, kPicH)[static_cast<size_t>(48) * kPicW + 60];
  EXPECT_EQ(t[1], 0.0f);
  EXPECT_GT(t[0], 0.3f);
  EXPECT_LT(t[0], 0.93f);
}

TEST_F(GlFieldPass, StabiliserKeepsThePreviousColourUnderAFadingAlpha) {
  ASSERT_TRUE(stabiliser.compile());
  const Size size{kPicW, kPicH};
  InputStabiliser::Settings settings;  // amin 0.28
  auto frame = [&](Texel straight, float alpha) {
    const Texel pm{straight[0] * alpha, straight[1] * alpha, straight[2] * alpha, alpha};
    stabiliser.run(input(flat(kPicW, kPicH, pm)), size, settings, quad);
    const ffglex::FFGLFBO& t = stabiliser.latestStabilised();
    return readTexels(t.GetGLID(), t.GetWidth(), t.GetHeight())[2000];
  };
  const Texel red{0.9f, 0.2f, 0.1f, 1.0f};
  const Texel blue{0.1f, 0.2f, 0.9f, 1.0f};
  for (int i = 0; i < 3; ++i) frame(red, 0.2f);  // warm, settled at alpha 0.2
  // A nearly transparent blue frame: alpha eases down, the colour stays red.
  const Texel out = frame(blue, 0.01f);
  const double k = 0.28 + smoothstepCpu(0.1, 0.45, 0.19);
  const double alpha = 0.2 + (0.01 - 0.2) * k;
  EXPECT_NEAR(out[3], alpha, 1.5 / 255.0);
  for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(out[ch], red[ch] * out[3], 2.0 / 255.0) << ch;
  // Above alpha 0.02 the new frame's colour wins again.
  const Texel back = frame(blue, 0.2f);
  EXPECT_NEAR(back[2] / back[3], 0.9f, 0.05f);
  EXPECT_NEAR(back[0] / back[3], 0.1f, 0.05f);
}

// Changed texels count when their luminance moves by at least 0.14 - 0.11 x
// Motion_Sens (0.074 at 0.6, 0.03 at 1); the stabilised copy holds 8-bit values.
TEST_F(GlFieldPass, RevealThresholdFollowsTheSensitivity) {
  struct Case {
    float sens;
    int below, above;  // changes in 1/255 steps on either side of the threshold
  };
  for (const Case& c : {Case{0.6f, 17, 20}, Case{1.0f, 6, 9}}) {
    stabiliser.release();  // a fresh start for each case
    ASSERT_TRUE(stabiliser.compile());
    InputStabiliser::Settings settings;
    settings.edgeSmooth = 0.0f;
    settings.revealWish = true;
    settings.motionSens = c.sens;
    const float base = 51.0f / 255.0f;
    const Picture still = flat(kPicW, kPicH, {base, base, base, 1.0f});
    Picture moved = still;
    for (int y = 30; y < 60; ++y)
      for (int x = 0; x < kPicW; ++x) {
        const float v = base + static_cast<float>(x < kPicW / 2 ? c.below : c.above) / 255.0f;
        moved.at(x, y) = {v, v, v, 1.0f};
      }
    const Size size{kPicW, kPicH};
    for (int frame = 0; frame < 3; ++frame) stabiliser.run(input(still), size, settings, quad);
    stabiliser.run(input(moved), size, settings, quad);
    const std::vector<Texel> r = readTexels(stabiliser.latestReveal().GetGLID(), kPicW, kPicH);
    EXPECT_EQ(r[static_cast<size_t>(45) * kPicW + 30][1], 0.0f) << "sens " << c.sens;
    EXPECT_NEAR(r[static_cast<size_t>(45) * kPicW + 100][1], 1.0f, 1.0f / 255.0f)
        << "sens " << c.sens;
  }
}

TEST_F(GlFieldPass, RevealIsSilentWhileEitherWarmUpRuns) {
  ASSERT_TRUE(stabiliser.compile());
  const Size size{kPicW, kPicH};
  InputStabiliser::Settings settings;
  settings.edgeSmooth = 0.0f;
  settings.revealWish = true;
  const Picture a = disc(kPicW, kPicH, 40.0f, 48.0f, 16.0f, 1.0f);
  const Picture b = disc(kPicW, kPicH, 80.0f, 48.0f, 16.0f, 1.0f);
  // The first frame differs from the cleared copy, the second from the first.
  for (const Picture* p : {&a, &b}) {
    stabiliser.run(input(*p), size, settings, quad);
    for (const Texel& t : readTexels(stabiliser.latestReveal().GetGLID(), kPicW, kPicH))
      ASSERT_TRUE(t[0] == 0.0f && t[1] == 0.0f);
  }
  stabiliser.run(input(a), size, settings, quad);
  const std::vector<Texel> r = readTexels(stabiliser.latestReveal().GetGLID(), kPicW, kPicH);
  EXPECT_NEAR(r[static_cast<size_t>(48) * kPicW + 40][1], 1.0f, 1.0f / 255.0f);
  // Turning the reveal wish off and on again restarts its warm-up.
  settings.revealWish = false;
  stabiliser.run(input(b), size, settings, quad);
  settings.revealWish = true;
  stabiliser.run(input(a), size, settings, quad);
  const std::vector<Texel> again = readTexels(stabiliser.latestReveal().GetGLID(), kPicW, kPicH);
  EXPECT_EQ(again[static_cast<size_t>(48) * kPicW + 80][1], 0.0f);
}

// ---- physics ----

TEST_F(GlFieldPass, BodyVelocityAndInertiaFollowTheDirectionOfMotion) {
  ASSERT_TRUE(physics.compilePhysics());
  auto runDisc = [&](float step, float inertia) {
    readyMask();
    EXPECT_TRUE(physics.makeTargets(kGridW, kGridH));
    MaskField::Settings settings;
    settings.edgeSmooth = 0.0f;  // the mask follows the input at once
    float cx = 64.0f;
    for (int frame = 0; frame < 10; ++frame, cx += step) {
      mask.run(input(disc(kPicW, kPicH, cx, 48.0f, 16.0f)), settings, quad);
      physics.run(mask.latest().GetTextureID(), 1.0f / 60.0f, inertia, quad);
    }
    const int fx = static_cast<int>((cx - step) / 2.0f);
    return at(read(physics.latest()), fx, 24);
  };

  for (float step : {2.0f, -2.0f}) {
    const Texel r = runDisc(step, 1.0f);
    const float sign = step > 0 ? 1.0f : -1.0f;
    // One field texel per frame at 60 frames per second is about 0.94 uv/s.
    EXPECT_GT(sign * r[0], 0.2f) << "step " << step;
    EXPECT_LT(std::abs(r[1]), 0.3f * std::abs(r[0])) << "step " << step;
    // The spring lags behind the body's acceleration.
    EXPECT_LT(sign * r[2], -1e-3f) << "step " << step;
    EXPECT_LE(std::abs(r[2]), 0.08f);
  }
  // Without inertia the spring is never driven.
  const Texel still = runDisc(2.0f, 0.0f);
  EXPECT_GT(still[0], 0.2f);
  EXPECT_EQ(still[2], 0.0f);
  EXPECT_EQ(still[3], 0.0f);
}

TEST_F(GlFieldPass, PhysicsWritesNothingDuringWarmUp) {
  ASSERT_TRUE(physics.compilePhysics());
  readyMask();
  ASSERT_TRUE(physics.makeTargets(kGridW, kGridH));
  for (int frame = 0; frame < 2; ++frame) {
    mask.run(input(disc(kPicW, kPicH, 40.0f + 10.0f * frame, 48.0f, 16.0f)), {}, quad);
    physics.run(mask.latest().GetTextureID(), 1.0f / 60.0f, 1.0f, quad);
    for (const Texel& t : read(physics.latest()))
      ASSERT_TRUE(t[0] == 0.0f && t[1] == 0.0f && t[2] == 0.0f && t[3] == 0.0f);
  }
  EXPECT_TRUE(physics.warmUp().warm());
}

TEST_F(GlFieldPass, StillDiscGivesNoFlowAndADrivenSpringSettles) {
  ASSERT_TRUE(physics.compilePhysics());
  readyMask();
  ASSERT_TRUE(physics.makeTargets(kGridW, kGridH));
  auto maxAbs = [&](int first, int last) {
    float m = 0.0f;
    for (const Texel& t : read(physics.latest()))
      for (int ch = first; ch <= last; ++ch) m = std::max(m, std::abs(t[ch]));
    return m;
  };
  // Standing still from the start: nothing moves, nothing is driven.
  for (int frame = 0; frame < 8; ++frame) physicsFrame(50.0f, 1.0f);
  EXPECT_EQ(maxAbs(0, 1), 0.0f);
  EXPECT_EQ(maxAbs(2, 3), 0.0f);

  // Moving right one field texel per frame, then stopping: the displacement
  // swings through zero (about 1.6 Hz, damping ratio 0.35) and dies out.
  float cx = 50.0f;
  for (int frame = 0; frame < 12; ++frame, cx += 2.0f) physicsFrame(cx, 1.0f);
  const int fx = static_cast<int>(cx / 2.0f);
  std::vector<float> dx;
  for (int frame = 0; frame < 150; ++frame) {
    physicsFrame(cx, 1.0f);
    dx.push_back(at(read(physics.latest()), fx, 24)[2]);
  }
  std::vector<int> crossings;
  for (size_t i = 1; i < dx.size(); ++i)
    if ((dx[i - 1] < 0.0f) != (dx[i] < 0.0f)) crossings.push_back(static_cast<int>(i));
  ASSERT_GE(crossings.size(), 3u);
  EXPECT_GT(*std::max_element(dx.begin(), dx.end()), 0.01f);  // the stop swung it forward
  // Half a period of the damped spring is about 20 frames at 60 per second.
  EXPECT_NEAR(crossings[2] - crossings[1], 20, 3);
  EXPECT_LE(maxAbs(0, 1), 1e-3f);
  EXPECT_LE(maxAbs(2, 3), 5e-4f);
}

// On the first warm frame the spring starts from rest, so its displacement
// is -3 x acc x Inertia x dt^2 with acc = clamp(vel / dt, -6, 6).
TEST_F(GlFieldPass, SpringDriveClampsTheAccelerationAtSix) {
  ASSERT_TRUE(physics.compilePhysics());
  const double dt = 1.0 / 60.0;
  for (float inertia : {1.0f, 2.0f}) {
    readyMask();
    ASSERT_TRUE(physics.makeTargets(kGridW, kGridH));
    int clamped = 0, free = 0;
    for (float cx : {40.0f, 40.0f, 52.0f}) physicsFrame(cx, inertia);
    const std::vector<Texel> phys = read(physics.latest());
    const std::vector<Texel> spring = read(physics.latestVelocity());
    for (size_t i = 0; i < phys.size(); ++i)
      for (int axis = 0; axis < 2; ++axis) {
        const double acc = phys[i][axis] / dt;
        (std::abs(acc) > 6.0 ? clamped : free) += acc != 0.0;
        const double sv = -3.0 * std::clamp(acc, -6.0, 6.0) * inertia * dt;
        ASSERT_NEAR(spring[i][axis], sv, 2e-3 * std::abs(sv) + 1e-5) << "texel " << i;
        ASSERT_NEAR(phys[i][2 + axis], sv * dt, 2e-3 * std::abs(sv * dt) + 1e-6) << "texel " << i;
      }
    EXPECT_GT(clamped, 20) << "inertia " << inertia;
    EXPECT_GT(free, 20) << "inertia " << inertia;
  }
}

// A disc swinging hard at the spring's own frequency: the displacement is
// held at 0.08 per component.
TEST_F(GlFieldPass, DisplacementStaysWithinItsBound) {
  ASSERT_TRUE(physics.compilePhysics());
  readyMask();
  ASSERT_TRUE(physics.makeTargets(kGridW, kGridH));
  float largest = 0.0f;
  for (int frame = 0; frame < 120; ++frame) {
    const float cx = 64.0f + ((frame / 10) % 2 == 0 ? -12.0f : 12.0f);
    physicsFrame(cx, 2.0f, 20.0f);
    for (const Texel& t : read(physics.latest()))
      largest = std::max({largest, std::abs(t[2]), std::abs(t[3])});
  }
  EXPECT_LE(largest, 0.0801f);  // 0.08 as a half float
  EXPECT_GE(largest, 0.079f);   // and the bound was reached
}

}  // namespace
}  // namespace kiln::fields::testing
