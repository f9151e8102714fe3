// The physics writes the spring velocity and physField in one draw. These
// tests run, next to it, the program the field used before (drawn twice,
// each run keeping half of what it computes) over a moving performer with
// its own pairs and warm-up, and compare both pairs texel for texel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fields/mask_field.h"
#include "fields/physics_field.h"
#include "fields_tests_embedded.h"
#include "gl_support.h"
#include "host/performer.h"

namespace kiln::fields::testing {
namespace {

using framework::testing::Texel;

// A small field grid under a picture twice its size.
constexpr int kGridW = 96;
constexpr int kGridH = 56;
constexpr int kPicW = 2 * kGridW;
constexpr int kPicH = 2 * kGridH;

std::vector<Texel> read(const ffglex::FFGLFBO& t) {
  return framework::testing::readTexels(t.GetGLID(), t.GetWidth(), t.GetHeight());
}

// The former two runs: stage 0 into the velocity pair, stage 1 into physField.
class StagedPhysics {
 public:
  bool open() {
    return compilePass(program, glsl::staged_physics_glsl) &&
           phys.create(kGridW, kGridH, GL_RGBA16F) && velocity.create(kGridW, kGridH, GL_RGBA16F);
  }
  void clear() {
    for (int m = 0; m < 2; ++m) {
      clearTarget(phys.member(m));
      clearTarget(velocity.member(m));
    }
  }
  void run(GLuint maskField, float dt, float inertia, const ffglex::FFGLScreenQuad& quad) {
    program.Use();
    program.Set("fieldTex", 0);
    program.Set("physTex", 1);
    program.Set("physVTex", 2);
    program.Set("fieldTexel", 1.0f / kGridW, 1.0f / kGridH);
    program.Set("dt", dt);
    program.Set("warm", warm.warm() ? 1.0f : 0.0f);
    program.Set("inertia", inertia);
    bindUnits(
        {{0, maskField}, {1, phys.latest().GetTextureID()}, {2, velocity.latest().GetTextureID()}});
    program.Set("stage", 0);
    drawInto(velocity.next(), quad);
    program.Set("stage", 1);
    drawInto(phys.next(), quad);
    unbindUnits({0, 1, 2});
    glUseProgram(0);
    velocity.flip();
    phys.flip();
    warm.ran();
  }
  void release() {
    program.FreeGLResources();
    phys.release();
    velocity.release();
  }

  ffglex::FFGLShader program;
  PingPong velocity, phys;
  WarmUp warm;
};

class GlPhysicsOnePass : public framework::testing::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    ASSERT_TRUE(quad.Initialise());
    ASSERT_TRUE(mask.compileMask() && mask.compileBlur() && mask.compileSmoothing());
    ASSERT_TRUE(mask.makeTargets(kGridW, kGridH));
    ASSERT_TRUE(physics.compilePhysics());
    ASSERT_TRUE(physics.makeTargets(kGridW, kGridH));
    ASSERT_TRUE(staged.open());
    staged.clear();
  }
  void TearDown() override {
    glDeleteTextures(1, &picture);
    mask.release();
    physics.release();
    staged.release();
    quad.Release();
  }

  // The mask field of the stand-in performer at time t.
  void maskFrame(double t) {
    const host::Image p = host::renderPerformer(kPicW, kPicH, t);
    glDeleteTextures(1, &picture);
    picture =
        framework::testing::makeTexture(kPicW, kPicH, GL_RGBA8, GL_UNSIGNED_BYTE, p.rgba.data());
    mask.run(InputView{picture, 1.0f, 1.0f}, MaskField::Settings{}, quad);
  }

  ffglex::FFGLScreenQuad quad;
  MaskField mask;
  PhysicsField physics;
  StagedPhysics staged;
  GLuint picture = 0;
};

bool sameBits(const Texel& a, const Texel& b) { return std::memcmp(a.data(), b.data(), 16) == 0; }

std::string show(const Texel& v) {
  return "(" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) +
         ", " + std::to_string(v[3]) + ")";
}

// Warm-up, then a performer swinging at steps of 1/60, 1/15 and 1/30 s with
// "Inertia" 1.5: every texel of both pairs is the two runs' to the bit.
TEST_F(GlPhysicsOnePass, OneDrawGivesTheTwoRunsBitForBit) {
  const float steps[] = {1.0f / 60.0f, 1.0f / 15.0f, 1.0f / 30.0f};
  int moving = 0;
  double t = 0.45;
  for (int n = 0; n < 8; ++n) {
    const float dt = steps[n % 3];
    t += dt;
    maskFrame(t);
    const GLuint field = mask.latest().GetTextureID();
    staged.run(field, dt, 1.5f, quad);
    physics.run(field, dt, 1.5f, quad);
    const struct {
      const char* what;
      std::vector<Texel> got, want;
    } pairs[] = {{"physField", read(physics.latest()), read(staged.phys.latest())},
                 {"velocity", read(physics.latestVelocity()), read(staged.velocity.latest())}};
    for (const auto& pair : pairs) {
      int differ = 0;
      for (size_t i = 0; i < pair.got.size(); ++i)
        if (!sameBits(pair.got[i], pair.want[i]) && differ++ < 3)
          ADD_FAILURE() << pair.what << " frame " << n << " texel " << i << ": "
                        << show(pair.got[i]) << " != " << show(pair.want[i]);
      EXPECT_EQ(differ, 0) << pair.what << " frame " << n;
    }
    for (const Texel& v : pairs[0].got) moving += std::hypot(v[0], v[1]) > 0.05f;
  }
  EXPECT_GT(moving, 200) << "the performer must move for the comparison to mean something";
}

}  // namespace
}  // namespace kiln::fields::testing
