// The body spring that the main wrapper shifts the effect by: its step
// against a CPU reference on hand-made fields (edge-weighted mean velocity,
// acceleration clamp, spring, warm-up, partial tiles of the sums), and the
// shift it gives over moving pictures, read back in output pixels: never
// folding the picture, lagging and overshooting a disc that starts and stops,
// and leaving a letter behind a moving performer in as many pieces as
// without inertia. Also: no float field history keeps a non-finite value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fields/body_spring.h"
#include "gl_support.h"
#include "host/media/performer.h"
#include "tools/field_probe.h"

namespace kiln::fields::testing {
namespace {

using kiln::testing::makeTexture;
using kiln::testing::readTexels;
using kiln::testing::Texel;
using tools::FieldProbe;
using tools::ProbeLook;

TEST(BodySumLayout, CoversEveryRowKeepsLoopsShortAndSpansManyBlocks) {
  // llvmpipe ends a fragment's loop after 65,535 iterations: both loops (the
  // sums' run down a column, the spring's over the sums) stay far below
  // that; the parts of a column cover each of its rows once; and the sums'
  // target spans many 64 x 64 blocks, so that many threads draw it.
  for (int h : {16, 48, 270, 853, 1920}) {
    const BodySumLayout l = bodySumLayout(kFieldWidth, h);
    EXPECT_EQ(l.sums.width, kFieldWidth * l.parts) << h;
    EXPECT_EQ(l.sums.height, 1) << h;
    EXPECT_GE(l.parts * l.rows, h) << h;
    EXPECT_LT((l.parts - 1) * l.rows, h) << h;
    EXPECT_LE(l.rows, 4096) << h;
    EXPECT_LE(l.sums.width * l.sums.height, 4096) << h;
    EXPECT_GE(l.sums.width / 64, 15) << h;
  }
}

// ---- the step against a CPU reference ----

struct SpringState {
  double D[2] = {0, 0}, sv[2] = {0, 0}, vbar[2] = {0, 0}, acc[2] = {0, 0};
};

// Mean of the velocities weighted by half the central difference of the soft
// mask (clamped at the border), then one step of the spring.
SpringState referenceStep(const std::vector<Texel>& mask, const std::vector<Texel>& phys, int w,
                          int h, const SpringState& prev, double dt, bool warm, double inertia) {
  auto g = [&](int x, int y) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return static_cast<double>(mask[static_cast<size_t>(y) * w + x][1]);
  };
  double sx = 0, sy = 0, sw = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double wt = 0.5 * std::hypot(g(x + 1, y) - g(x - 1, y), g(x, y + 1) - g(x, y - 1));
      sx += wt * phys[static_cast<size_t>(y) * w + x][0];
      sy += wt * phys[static_cast<size_t>(y) * w + x][1];
      sw += wt;
    }
  SpringState s;
  s.vbar[0] = sw > 1e-3 ? sx / sw : 0.0;
  s.vbar[1] = sw > 1e-3 ? sy / sw : 0.0;
  const double k = 101.0, c = 2.0 * 0.35 * std::sqrt(k);
  for (int a = 0; a < 2; ++a) {
    s.acc[a] = warm ? std::clamp((s.vbar[a] - prev.vbar[a]) / dt, -6.0, 6.0) : 0.0;
    const double sv =
        prev.sv[a] + (-k * prev.D[a] - c * prev.sv[a] - 3.0 * s.acc[a] * inertia) * dt;
    const double D = std::clamp(prev.D[a] + sv * dt, -0.08, 0.08);
    s.sv[a] = warm ? sv : 0.0;
    s.D[a] = warm ? D : 0.0;
  }
  return s;
}

class GlBodySpring : public kiln::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    ASSERT_TRUE(quad.Initialise());
    ASSERT_TRUE(spring.compile());
  }
  void TearDown() override {
    for (GLuint t : textures) glDeleteTextures(1, &t);
    spring.release();
    quad.Release();
  }
  GLuint upload(const std::vector<Texel>& texels, int w, int h) {
    textures.push_back(makeTexture(w, h, GL_RGBA32F, GL_FLOAT, texels.data()));
    return textures.back();
  }

  ffglex::FFGLScreenQuad quad;
  BodySpring spring;
  std::vector<GLuint> textures;
};

TEST_F(GlBodySpring, StepMatchesTheCpuReference) {
  struct Grid {
    int w, h;
    double cx, cy;  // the soft disc's centre in texels
  };
  // The tall grid puts the disc in the last, partial row and column of tiles.
  for (const Grid grid : {Grid{64, 48, 30.0, 20.0}, Grid{100, 601, 88.0, 590.0}}) {
    const int w = grid.w, h = grid.h;
    std::vector<Texel> mask(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double d = std::hypot(x + 0.5 - grid.cx, y + 0.5 - grid.cy);
        const float soft = static_cast<float>(std::clamp((9.0 - d) / 4.0 + 0.5, 0.0, 1.0));
        mask[static_cast<size_t>(y) * w + x] = {soft, soft, soft, 0.5f};
      }
    ASSERT_TRUE(spring.makeTargets(w, h));
    // Body velocities per frame: edges move at (v, -v/2) with a ripple; the
    // flat inside and empty space carry a large velocity that must not count.
    // Frame 2 is the first warm one; 0.5 in one frame is beyond the clamp.
    const double speeds[] = {0.3, 0.3, 0.0, 0.5, 0.55, 0.55, 0.1, 0.0, 0.0};
    const double dts[] = {1 / 60.0, 1 / 60.0, 1 / 60.0, 1 / 30.0, 1 / 15.0,
                          1 / 60.0, 1 / 60.0, 1 / 30.0, 1 / 30.0};
    SpringState cpu;
    for (int frame = 0; frame < 9; ++frame) {
      std::vector<Texel> phys(mask.size());
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const float soft = mask[static_cast<size_t>(y) * w + x][1];
          const bool edge = soft > 0.0f && soft < 1.0f;
          const float v = static_cast<float>(speeds[frame] * (1.0 + 0.2 * std::sin(x * 0.7)));
          phys[static_cast<size_t>(y) * w + x] =
              edge ? Texel{v, -0.5f * v, 0.0f, 0.0f} : Texel{3.0f, 3.0f, 0.0f, 0.0f};
        }
      const bool warm = spring.warmUp().warm();
      spring.run(upload(mask, w, h), upload(phys, w, h), static_cast<float>(dts[frame]), 1.5f,
                 quad);
      cpu = referenceStep(mask, phys, w, h, cpu, dts[frame], warm, 1.5);
      const std::vector<Texel> got = readTexels(spring.latest().GetGLID(), 2, 1);
      const double want[8] = {cpu.D[0],    cpu.D[1],    cpu.sv[0],  cpu.sv[1],
                              cpu.vbar[0], cpu.vbar[1], cpu.acc[0], cpu.acc[1]};
      for (int i = 0; i < 8; ++i) {
        ASSERT_NEAR(got[i / 4][i % 4], want[i], 1e-4 + 1e-4 * std::abs(want[i]))
            << w << "x" << h << " frame " << frame << " value " << i;
      }
      if (frame < 2) {
        EXPECT_EQ(got[0], (Texel{0, 0, 0, 0})) << "warm-up frame " << frame;
      }
    }
    EXPECT_GT(std::abs(cpu.D[0]), 1e-3);  // the spring was driven
  }
}

TEST_F(GlBodySpring, NoEdgeGivesNoVelocity) {
  // A full-frame mask has no gradient: the mean velocity is 0, not 0 / 0.
  const std::vector<Texel> full(64 * 48, Texel{1, 1, 1, 1});
  const std::vector<Texel> moving(64 * 48, Texel{0.7f, 0.2f, 0, 0});
  ASSERT_TRUE(spring.makeTargets(64, 48));
  for (int frame = 0; frame < 4; ++frame)
    spring.run(upload(full, 64, 48), upload(moving, 64, 48), 1 / 60.0f, 1.0f, quad);
  EXPECT_EQ(readTexels(spring.latest().GetGLID(), 2, 1)[1], (Texel{0, 0, 0, 0}));
}

// ---- the shift over moving pictures ----

// The largest |shift| and the figures over a run of the performer.
struct PerformerRun {
  long folded = 0;
  double maxGradient = 0.0, largestShift = 0.0;
};

TEST(GlInertiaShift, NeverFoldsThePerformerAtAnyRateOrSize) {
  ASSERT_NE(kiln::testing::sharedContext(), nullptr);
  struct Case {
    int w, h;
    double fps;
    int frames;
  };
  // From 0.45 s on the arms swing at their fastest and the body sways.
  const Case cases[] = {
      {640, 360, 15, 8}, {640, 360, 60, 16}, {1920, 1080, 15, 4}, {1920, 1080, 60, 8}};
  for (const Case& c : cases) {
    FieldProbe one(ProbeLook::kShift), two(ProbeLook::kShift);
    ASSERT_TRUE(one.open(c.w, c.h) && two.open(c.w, c.h));
    two.fx.set("Inertia", 2.0f);
    PerformerRun r[2];
    for (int n = 0; n < c.frames; ++n) {
      const double t = 0.45 + n / c.fps;
      const host::Image picture = host::renderPerformer(c.w, c.h, t);
      FieldProbe* probes[2] = {&one, &two};
      for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(probes[i]->frame(picture, 10.0 + t));
        const std::vector<float> out = probes[i]->readOutput();
        const tools::ShiftFigures f = tools::shiftFigures(out, c.w, c.h);
        r[i].folded += f.folded;
        r[i].maxGradient = std::max(r[i].maxGradient, f.maxGradient);
        for (size_t p = 0; p < out.size(); p += 4)
          r[i].largestShift =
              std::max(r[i].largestShift, std::hypot(double{out[p]}, double{out[p + 1]}));
      }
    }
    const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " at " +
                             std::to_string(static_cast<int>(c.fps)) + " fps";
    EXPECT_EQ(r[0].folded, 0) << what;
    EXPECT_EQ(r[1].folded, 0) << what;
    EXPECT_LE(r[0].maxGradient, 0.5) << what;
    EXPECT_LE(r[1].maxGradient, 1.0) << what;
    // The body did drive the shift (about 0.2 % of the width or more).
    EXPECT_GT(r[1].largestShift, 0.002 * c.w) << what;
    one.close();
    two.close();
  }
}

// A grey disc, still for 6 frames, then 6 px per frame to the right for 16
// frames, then still, at 320 x 180 and 30 frames per second (0.56 of the
// width per second, as 12 px per frame at 640 x 360). The shift at
// the disc, in pixels: behind it when it starts, back near 0 at constant
// speed, ahead of it when it stops, then one small swing back and rest.
TEST(GlInertiaShift, DiscLagsWhenItStartsAndOvershootsWhenItStops) {
  ASSERT_NE(kiln::testing::sharedContext(), nullptr);
  const int w = 320, h = 180;
  FieldProbe probe(ProbeLook::kShift);
  ASSERT_TRUE(probe.open(w, h));
  std::vector<double> shift;
  for (int n = 0; n < 44; ++n) {
    const double cx = 80.0 + 6.0 * std::clamp(n - 6, 0, 16);
    host::Image disc(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double a = std::clamp(22.1 - std::hypot(x + 0.5 - cx, y + 0.5 - 90.0), 0.0, 1.0);
        uint8_t* p = disc.pixel(x, y);
        p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(160 * a));
        p[3] = static_cast<uint8_t>(std::lround(255 * a));
      }
    ASSERT_TRUE(probe.frame(disc, 10.0 + n / 30.0));
    shift.push_back(probe.readOutput()[(static_cast<size_t>(90) * w + 160) * 4]);
  }
  probe.close();
  auto range = [&](int from, int to) {  // min and max over frames [from, to)
    const auto [lo, hi] = std::minmax_element(shift.begin() + from, shift.begin() + to);
    return std::pair{*lo, *hi};
  };
  std::string trace;
  for (double s : shift) trace += std::to_string(std::lround(10 * s) / 10.0).substr(0, 5) + " ";
  EXPECT_EQ(range(0, 7), (std::pair{0.0, 0.0})) << trace;  // still: no shift
  const auto start = range(7, 13);                         // the start
  EXPECT_GE(start.first, -7.0) << trace;
  EXPECT_LE(start.first, -3.0) << trace;
  EXPECT_LE(start.second, 0.0) << trace;
  const auto cruise = range(16, 23);  // constant speed
  EXPECT_GE(cruise.first, -2.0) << trace;
  EXPECT_LE(cruise.second, 2.0) << trace;
  const auto stop = range(23, 30);  // the stop
  EXPECT_GE(stop.second, 2.5) << trace;
  EXPECT_LE(stop.second, 6.5) << trace;
  const auto rebound = range(30, 38);
  EXPECT_LT(rebound.first, 0.0) << trace;
  EXPECT_GE(rebound.first, -2.5) << trace;
  const auto rest = range(40, 44);
  EXPECT_LE(std::max(-rest.first, rest.second), 0.5) << trace;
}

// A striped ring behind the performer at 30 frames per second: with
// "Inertia" 1 the visible ring breaks into exactly as many pieces as with 0
// in every frame (the shift moves the picture as one piece).
TEST(GlInertiaShift, LetterBehindAMovingSubjectBreaksIntoTheSamePieces) {
  ASSERT_NE(kiln::testing::sharedContext(), nullptr);
  const int w = 320, h = 180;
  const int kMinPiece = 8;  // pixels; smaller slivers are edge sampling
  FieldProbe still(ProbeLook::kLetter), moving(ProbeLook::kLetter);
  ASSERT_TRUE(still.open(w, h) && moving.open(w, h));
  still.fx.set("Inertia", 0.0f);
  moving.fx.set("Inertia", 1.0f);
  int mostPieces = 0, framesShifted = 0;
  for (int n = 0; n < 12; ++n) {
    const double t = 0.45 + n / 30.0;
    const host::Image picture = host::renderPerformer(w, h, t);
    ASSERT_TRUE(still.frame(picture, 10.0 + t) && moving.frame(picture, 10.0 + t));
    const host::Image a = still.readPicture(), b = moving.readPicture();
    const int pieces = tools::letterPieces(a, kMinPiece);
    EXPECT_EQ(tools::letterPieces(b, kMinPiece), pieces) << "frame " << n;
    mostPieces = std::max(mostPieces, pieces);
    framesShifted += a.rgba != b.rgba;
  }
  EXPECT_GE(mostPieces, 2);     // the performer does cut the ring
  EXPECT_GE(framesShifted, 3);  // and the shift did move the picture
  still.close();
  moving.close();
}

// ---- non-finite history ----

// Writes one value into every channel of one texel of a target.
void poke(const ffglex::FFGLFBO& target, int x, int y, float value) {
  kiln::testing::setTexel(target.GetGLID(), x, y, value);
}

bool allFinite(const ffglex::FFGLFBO& t) {
  for (const Texel& texel : readTexels(t.GetGLID(), t.GetWidth(), t.GetHeight()))
    for (float v : texel)
      if (!std::isfinite(v)) return false;
  return true;
}

// NaN and infinities put into the float histories (mask, physics, spring
// velocity, body spring) of a running instance are gone after the next
// frame, and a few frames on the picture is its twin's again. (The probe
// reads no motion field, so its pass does not run; GlPipeline checks that
// history with an effect that reads it.)
TEST(GlFieldHistory, NonFiniteTexelsAreDroppedAndThePictureRecovers) {
  ASSERT_NE(kiln::testing::sharedContext(), nullptr);
  const int w = 96, h = 32;  // a 480 x 160 field grid
  FieldProbe hurt(ProbeLook::kShift), twin(ProbeLook::kShift);
  ASSERT_TRUE(hurt.open(w, h) && twin.open(w, h));
  hurt.fx.set("Inertia", 2.0f);
  twin.fx.set("Inertia", 2.0f);
  auto frame = [&](int n) {
    const double t = 0.45 + n / 30.0;
    const host::Image picture = host::renderPerformer(w, h, t);
    return hurt.frame(picture, 10.0 + t) && twin.frame(picture, 10.0 + t);
  };
  for (int n = 0; n < 6; ++n) ASSERT_TRUE(frame(n));

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const kiln::framework::FXBase& fx = hurt.fx;
  poke(fx.maskFieldPass().latest(), 240, 80, nan);
  poke(fx.physicsFieldPass().latest(), 240, 60, nan);
  poke(fx.physicsFieldPass().latestVelocity(), 250, 80, -inf);
  poke(fx.bodySpringPass().latest(), 0, 0, nan);
  poke(fx.bodySpringPass().latest(), 1, 0, inf);
  ASSERT_FALSE(allFinite(fx.bodySpringPass().latest()));

  ASSERT_TRUE(frame(6));
  EXPECT_TRUE(allFinite(fx.maskFieldPass().latest()));
  EXPECT_TRUE(allFinite(fx.physicsFieldPass().latest()));
  EXPECT_TRUE(allFinite(fx.physicsFieldPass().latestVelocity()));
  EXPECT_TRUE(allFinite(fx.bodySpringPass().latest()));
  for (float v : hurt.readOutput()) ASSERT_TRUE(std::isfinite(v));

  // The damped spring forgets the kick: 0.8 s later both shift alike.
  for (int n = 7; n < 30; ++n) ASSERT_TRUE(frame(n));
  const std::vector<float> a = hurt.readOutput(), b = twin.readOutput();
  EXPECT_GT(std::hypot(b[0], b[1]), 0.3f);  // the twin is shifted: the match means something
  EXPECT_NEAR(a[0], b[0], 0.25);
  EXPECT_NEAR(a[1], b[1], 0.25);
  hurt.close();
  twin.close();
}

}  // namespace
}  // namespace kiln::fields::testing
