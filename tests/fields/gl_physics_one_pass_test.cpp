// The physics writes the spring velocity and physField in one draw, reading
// the flow window's gradients and changes from a pass made once per frame.
// These tests run, next to it, the program the field used before (drawn
// twice, each run keeping half of what it computes and sampling the mask
// itself at every window point) over a moving performer: each step of the
// former program starts from the field's own latest pairs, so the two
// outputs of every step are compared from the same history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fields/mask_field.h"
#include "fields/physics_field.h"
#include "fields_tests_embedded.h"
#include "gl_support.h"
#include "host/media/performer.h"

namespace kiln::fields::testing {
namespace {

using kiln::testing::Texel;

// A small field grid under a picture twice its size.
constexpr int kGridW = 96;
constexpr int kGridH = 56;
constexpr int kPicW = 2 * kGridW;
constexpr int kPicH = 2 * kGridH;

std::vector<Texel> read(const ffglex::FFGLFBO& t) {
  return kiln::testing::readTexels(t.GetGLID(), t.GetWidth(), t.GetHeight());
}

// The former two runs from given latest pairs: stage 0 into `velocity`,
// stage 1 into `phys`.
struct StagedPhysics {
  bool open(GLenum format) {
    return gpu::compilePass(program, glsl::staged_physics_glsl) &&
           phys.Create(kGridW, kGridH, format) && velocity.Create(kGridW, kGridH, format);
  }
  void run(GLuint maskField, const PhysicsField& from, float dt, float inertia,
           const ffglex::FFGLScreenQuad& quad) {
    program.Use();
    program.Set("fieldTex", 0);
    program.Set("physTex", 1);
    program.Set("physVTex", 2);
    program.Set("fieldTexel", 1.0f / kGridW, 1.0f / kGridH);
    program.Set("dt", dt);
    program.Set("warm", from.warmUp().warm() ? 1.0f : 0.0f);
    program.Set("inertia", inertia);
    gpu::bindUnits({{0, maskField},
                    {1, from.latest().GetTextureID()},
                    {2, from.latestVelocity().GetTextureID()}});
    program.Set("stage", 0);
    gpu::drawInto(velocity, quad);
    program.Set("stage", 1);
    gpu::drawInto(phys, quad);
    gpu::unbindUnits({0, 1, 2});
    glUseProgram(0);
  }
  void release() {
    program.Release();
    phys.Release();
    velocity.Release();
  }

  ffglex::FFGLShader program;
  ffglex::FFGLFBO velocity, phys;
};

// How far one output is from the other's.
struct Difference {
  double largest = 0.0;      // absolute
  double beyondStep = -1.0;  // largest excess over the half floats' spacing at the value
  int channels = 0;          // that differ at all
  int moving = 0;            // texels whose first pair is above 0.05 in length

  void add(const std::vector<Texel>& got, const std::vector<Texel>& want) {
    for (size_t i = 0; i < got.size(); ++i) {
      for (int c = 0; c < 4; ++c) {
        const double d = std::abs(static_cast<double>(got[i][c]) - want[i][c]);
        if (d == 0.0) continue;
        ++channels;
        largest = std::max(largest, d);
        // Spacing of half floats at the larger magnitude (subnormals: 2^-24).
        const double m = std::max(std::abs(got[i][c]), std::abs(want[i][c]));
        const double spacing = std::ldexp(1.0, std::max(std::ilogb(m), -14) - 10);
        beyondStep = std::max(beyondStep, d - spacing);
      }
      moving += std::hypot(want[i][0], want[i][1]) > 0.05;
    }
  }
};

class GlPhysicsOnePass : public kiln::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    ASSERT_TRUE(quad.Initialise());
    ASSERT_TRUE(mask.compileMask() && mask.compileBlur());
    ASSERT_TRUE(mask.makeTargets(kGridW, kGridH));
    ASSERT_TRUE(physics.compilePhysics());
  }
  void TearDown() override {
    glDeleteTextures(1, &picture);
    mask.release();
    physics.release();
    staged.release();
    quad.Release();
  }

  // The mask field of the stand-in performer at time t, with two swaying
  // discs cut by the frame's edges: the flow window reaches past the grid
  // there.
  void maskFrame(double t) {
    host::Image p = host::renderPerformer(kPicW, kPicH, t);
    const struct {
      double cx, cy, r;
    } discs[] = {
        {4.0 + 8.0 * std::sin(3.0 * t), 0.3 * kPicH, 14.0},
        {kPicW - 5.0 + 6.0 * std::cos(3.0 * t), kPicH - 6.0 - 4.0 * std::sin(2.0 * t), 12.0}};
    for (int y = 0; y < kPicH; ++y)
      for (int x = 0; x < kPicW; ++x)
        for (const auto& d : discs)
          if (std::hypot(x + 0.5 - d.cx, y + 0.5 - d.cy) <= d.r) {
            uint8_t* px = p.pixel(x, y);
            px[0] = px[1] = px[2] = 200;
            px[3] = 255;
          }
    glDeleteTextures(1, &picture);
    picture = kiln::testing::makeTexture(kPicW, kPicH, GL_RGBA8, GL_UNSIGNED_BYTE, p.rgba.data());
    mask.run(InputView{picture, 1.0f, 1.0f}, MaskField::Settings{}, quad);
  }

  // Warm-up, then the performer swinging at steps of 1/60, 1/15 and 1/30 s
  // with "Inertia" 1.5; both programs step from the field's pairs, made in
  // `format`. Returns the differences of physField and of the velocity pair
  // over all steps.
  std::pair<Difference, Difference> compare(GLenum format) {
    EXPECT_TRUE(physics.makeTargets(kGridW, kGridH, format));
    EXPECT_TRUE(staged.open(format));
    const float steps[] = {1.0f / 60.0f, 1.0f / 15.0f, 1.0f / 30.0f};
    Difference phys, velocity;
    double t = 0.45;
    for (int n = 0; n < 8; ++n) {
      const float dt = steps[n % 3];
      t += dt;
      maskFrame(t);
      const GLuint field = mask.latest().GetTextureID();
      staged.run(field, physics, dt, 1.5f, quad);
      physics.run(field, dt, 1.5f, quad);
      phys.add(read(physics.latest()), read(staged.phys));
      velocity.add(read(physics.latestVelocity()), read(staged.velocity));
    }
    return {phys, velocity};
  }

  ffglex::FFGLScreenQuad quad;
  MaskField mask;
  PhysicsField physics;
  StagedPhysics staged;
  GLuint picture = 0;
};

// The bounds of one step in float pairs: the body velocity and displacement
// within 1e-5; the spring velocity takes 3 x Inertia times the body
// velocity's difference (its drive is 3 x acc x Inertia x dt).
constexpr double kPhysBound = 1e-5;
constexpr double kVelocityBound = 3.0 * 1.5 * kPhysBound;

// In float pairs the arithmetic shows unrounded: filtering the per-texel
// gradients instead of the signal itself, and the signal's difference
// taken before filtering instead of after, change the result by float
// rounding only.
TEST_F(GlPhysicsOnePass, InFloatPairsEveryStepIsTheTwoRunsWithinRounding) {
  const auto [phys, velocity] = compare(GL_RGBA32F);
  std::printf(
      "float pairs: physField largest %.3g (%d channels differ), velocity largest %.3g "
      "(%d channels differ)\n",
      phys.largest, phys.channels, velocity.largest, velocity.channels);
  EXPECT_LE(phys.largest, kPhysBound);
  EXPECT_LE(velocity.largest, kVelocityBound);
  EXPECT_GT(phys.moving, 200) << "the performer must move for the comparison to mean something";
}

// In the half-float pairs the field keeps, a value rarely differs from the
// two runs', and then by the float bound or one half-float step.
TEST_F(GlPhysicsOnePass, InHalfFloatPairsFewValuesDifferAndOnlyByRounding) {
  const auto [phys, velocity] = compare(GL_RGBA16F);
  std::printf(
      "half-float pairs: physField largest %.3g (%d channels differ), velocity largest "
      "%.3g (%d channels differ)\n",
      phys.largest, phys.channels, velocity.largest, velocity.channels);
  const int channels = 8 * kGridW * kGridH * 4;
  EXPECT_LE(phys.beyondStep, kPhysBound);
  EXPECT_LE(velocity.beyondStep, kVelocityBound);
  EXPECT_LT(phys.channels, channels / 100);
  EXPECT_LT(velocity.channels, channels / 100);
  EXPECT_GT(phys.moving, 200) << "the performer must move for the comparison to mean something";
}

}  // namespace
}  // namespace kiln::fields::testing
