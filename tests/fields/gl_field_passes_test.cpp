// The field passes on llvmpipe against CPU references: mask values in the
// three modes, both blurs, smoothing with its warm-up, the motion field, and
// the direction of the physics velocity and inertia displacement.
#include <gtest/gtest.h>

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

class GlFieldPass : public framework::testing::GlTest {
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
    return framework::testing::readTexels(fbo, w, h);
  }
  static std::vector<Texel> read(const ffglex::FFGLFBO& t) {
    return framework::testing::readTexels(t.GetGLID(), t.GetWidth(), t.GetHeight());
  }
  static const Texel& at(const std::vector<Texel>& v, int x, int y) {
    return v[static_cast<size_t>(y) * kGridW + x];
  }

  void readyMask() {
    ASSERT_TRUE(mask.compileMask() && mask.compileBlur() && mask.compileSmoothing());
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
  const std::vector<Texel> work = read(mask.workTarget());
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

// ---- physics ----

struct PhysicsRun {
  Texel phys;     // at the disc's last centre
  Texel inertia;  // the low-passed displacement there
};

TEST_F(GlFieldPass, BodyVelocityAndInertiaFollowTheDirectionOfMotion) {
  ASSERT_TRUE(physics.compilePhysics() && physics.compileInertia());
  auto runDisc = [&](float step, float inertia) {
    readyMask();
    EXPECT_TRUE(physics.makeTargets(kGridW, kGridH, true));
    MaskField::Settings settings;
    settings.edgeSmooth = 0.0f;  // the mask follows the input at once
    float cx = 64.0f;
    for (int frame = 0; frame < 10; ++frame, cx += step) {
      mask.run(input(disc(kPicW, kPicH, cx, 48.0f, 16.0f)), settings, quad);
      physics.run(mask.latest().GetTextureID(), 1.0f / 60.0f, inertia, quad);
    }
    EXPECT_TRUE(physics.runInertia(static_cast<float>(kGridH) / kGridW, quad));
    const int fx = static_cast<int>((cx - step) / 2.0f);
    return PhysicsRun{at(read(physics.latest()), fx, 24), at(read(physics.inertiaField()), fx, 24)};
  };

  for (float step : {2.0f, -2.0f}) {
    const PhysicsRun r = runDisc(step, 1.0f);
    const float sign = step > 0 ? 1.0f : -1.0f;
    // One field texel per frame at 60 frames per second is about 0.94 uv/s.
    EXPECT_GT(sign * r.phys[0], 0.2f) << "step " << step;
    EXPECT_LT(std::abs(r.phys[1]), 0.3f * std::abs(r.phys[0])) << "step " << step;
    // The spring lags behind the body's acceleration.
    EXPECT_LT(sign * r.phys[2], -1e-3f) << "step " << step;
    EXPECT_LT(sign * r.inertia[0], -1e-3f) << "step " << step;
    EXPECT_LE(std::abs(r.phys[2]), 0.08f);
  }
  // Without inertia the spring is never driven.
  const PhysicsRun still = runDisc(2.0f, 0.0f);
  EXPECT_GT(still.phys[0], 0.2f);
  EXPECT_EQ(still.phys[2], 0.0f);
  EXPECT_EQ(still.phys[3], 0.0f);
}

TEST_F(GlFieldPass, PhysicsWritesNothingDuringWarmUp) {
  ASSERT_TRUE(physics.compilePhysics());
  readyMask();
  ASSERT_TRUE(physics.makeTargets(kGridW, kGridH, false));
  for (int frame = 0; frame < 2; ++frame) {
    mask.run(input(disc(kPicW, kPicH, 40.0f + 10.0f * frame, 48.0f, 16.0f)), {}, quad);
    physics.run(mask.latest().GetTextureID(), 1.0f / 60.0f, 1.0f, quad);
    for (const Texel& t : read(physics.latest()))
      ASSERT_TRUE(t[0] == 0.0f && t[1] == 0.0f && t[2] == 0.0f && t[3] == 0.0f);
  }
  EXPECT_TRUE(physics.warmUp().warm());
}

}  // namespace
}  // namespace kiln::fields::testing
